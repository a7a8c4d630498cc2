/*
 * Runs saving, loading, comparing and describing over the owned models in list order. A save
 * gathers the keys of all models in one open file object and writes it at the end, while a load
 * lets each model read the file by itself. The session variants add the recent list around these,
 * and saving also makes a backup first.
 */
#include "options/DataConvertModelList.h"

#include "base/Log.h"
#include "options/MyIniFile.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"

namespace tabuvert {

namespace {
// The recent list is a convenience: failing to update it never fails a save or a load.
void AddToRecent(TRecentFileList *recent, const std::string &fileName) {
  if (!recent) return;
  try {
    recent->Add(fileName);
  } catch (const Error &e) {
    GlobalLog().Warn("Cannot update the recent session files: " + e.message());
  }
}
} // namespace

void TDataConvertModelList::SaveToFile(const std::string &fileName, const std::string &sectionName) const {
  // One read and one write of the file for all models.
  TMyIniFile ini(fileName);
  for (const auto &m : models_)
    m->SaveToIni(ini, sectionName);
  ini.UpdateFile();
}

void TDataConvertModelList::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  for (const auto &m : models_) {
    m->LoadFromFile(fileName, sectionName);
    // Derived state is rebuilt right after a model's own load, before the next model is read.
    m->Refresh();
  }
}

bool TDataConvertModelList::IsSame(const TDataConvertModelList &other) const {
  // Equal sizes keep the index valid for both lists in the loop below.
  if (models_.size() != other.models_.size()) return false;
  for (size_t i = 0; i < models_.size(); ++i)
    if (!other.models_[i]->IsSame(*models_[i])) return false;
  return true;
}

std::vector<std::string> TDataConvertModelList::GetDescriptions() const {
  std::vector<std::string> r;
  for (const auto &m : models_)
    r.push_back(m->GetDescription());
  return r;
}

void TDataConvertModelList::SaveSessionFile(const std::string &fileName, const TSessionFileSetting &setting,
                                            TRecentFileList *recent) const {
  // The backup has to precede SaveToFile, which overwrites the file; if it raises, the recent list
  // and the session file are left as they were.
  BackupFile(fileName);
  AddToRecent(recent, fileName);
  SaveToFile(fileName, setting.ModelSection());
}

void TDataConvertModelList::LoadSessionFile(const std::string &fileName, const TSessionFileSetting &setting,
                                            TRecentFileList *recent) {
  AddToRecent(recent, fileName);
  LoadFromFile(fileName, setting.ModelSection());
}

} // namespace tabuvert
