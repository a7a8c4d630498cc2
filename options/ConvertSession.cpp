/*
 * Ties one conversion together: the task session remembers its file and recent list, and the
 * convert session on top of it owns the options models and a single conversion item that is set up
 * anew for each item number. Loading, saving and comparing go through the model list in the order
 * the constructor filled it. ConfigOne has to come before the current item's names are asked for,
 * because they are read from whatever source and destination options the item map prepared last.
 */
#include "options/ConvertSession.h"

#include "base/Log.h"
#include "engine/ConvertItem.h"
#include "options/ConvertMiscOptions.h"
#include "options/ConvertRowsSelectOptions.h"
#include "options/ConvertTypeOptions.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/ItemMapOptions.h"
#include "options/RecentFileList.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// ---- TTaskSession ----

TTaskSession::TTaskSession(const TSessionFileSetting &setting)
    : setting_(setting), recent_(std::make_unique<TRecentFileList>(setting.RegistryKey)) {}

TTaskSession::~TTaskSession() = default;

void TTaskSession::SetFileSetting(const TSessionFileSetting &setting) {
  // The list is rebuilt because its registry key comes from the setting. The old list is destroyed
  // here, so a reference taken earlier from RecentFiles must not be used afterwards.
  setting_ = setting;
  recent_ = std::make_unique<TRecentFileList>(setting.RegistryKey);
}

void TTaskSession::AddToRecent(const std::string &fileName) {
  // The recent list is a convenience: it never fails a save or a load.
  try {
    recent_->Add(fileName);
  } catch (const std::exception &e) {
    GlobalLog().Warn(std::string("Cannot update the recent session files: ") + e.what());
  }
}

void TTaskSession::SaveToFile(const std::string &fileName) {
  fileName_ = fileName;
  // Has to come before SaveModels, which would otherwise change the file before its former state
  // is copied.
  BackupFile(fileName);
  AddToRecent(fileName);
  SaveModels(fileName);
}

void TTaskSession::LoadFromFile(const std::string &fileName) {
  fileName_ = fileName;
  AddToRecent(fileName);
}

// ---- TConvertSession ----

TConvertSession::TConvertSession(BareTag, TConvertSessionObjectFactory *factory,
                                 std::unique_ptr<TConvertTypeOptions> typeOptions, const TSessionFileSetting &setting)
    : TTaskSession(setting), factory_(factory), item_(std::make_unique<TConvertItem>()) {
  if (!typeOptions) throw Error("TConvertSession: no conversion type.");
  typeOptions_ = models_.Add(std::move(typeOptions));
  // The source set, destination set and item map stay null in this constructor, so a derived
  // session has to override the methods that use them, such as GetItemCount and ConfigOne.
  rowsSelect_ = models_.Add(std::make_unique<TConvertRowsSelectOptions>());
  misc_ = models_.Add(std::make_unique<TConvertMiscOptions>());
}

TConvertSession::TConvertSession(TConvertSessionObjectFactory &factory,
                                 std::unique_ptr<TConvertTypeOptions> typeOptions, const TSessionFileSetting &setting)
    : TTaskSession(setting), factory_(&factory), item_(std::make_unique<TConvertItem>()) {
  if (!typeOptions) throw Error("TConvertSession: no conversion type.");
  // The type model goes in first because the factory calls below take it as their argument. The
  // list owns the models, and the members are plain pointers that are valid only as long as the
  // list keeps them.
  typeOptions_ = models_.Add(std::move(typeOptions));
  sourceSet_ = models_.Add(factory.NewSourceSetOptions(*typeOptions_));
  destSet_ = models_.Add(factory.NewDestSetOptions(*typeOptions_));
  itemMap_ = models_.Add(factory.NewItemMapOptions(*typeOptions_));
  // The map is linked to both sets here, once all three exist and before any item is counted or
  // prepared.
  itemMap_->SetSourceSet(sourceSet_);
  itemMap_->SetDestSet(destSet_);
  rowsSelect_ = models_.Add(std::make_unique<TConvertRowsSelectOptions>());
  misc_ = models_.Add(std::make_unique<TConvertMiscOptions>());
}

TConvertSession::~TConvertSession() = default;

std::string TConvertSession::ItemNoun() const { return TConvertTypeOptions::SetItemNoun(typeOptions_->SourceType); }

int TConvertSession::GetItemCount() const { return itemMap_->GetItemCount(); }

void TConvertSession::ConfigOne(int i) {
  // Has to run first: the current source and destination options read below belong to item i only
  // after the map has prepared it.
  itemMap_->PrepareItem(i);
  for (const auto &description : models_.GetDescriptions())
    GlobalLog().Debug(description);
  item_->SetSeveralItems(GetItemCount() > 1);
  item_->SetSource(&sourceSet_->CurrentSourceOptions());
  item_->SetDest(&destSet_->CurrentDestOptions());
  item_->SetRowsSelection(rowsSelect_);
  item_->SetErrorTolerance(misc_);
}

void TConvertSession::AfterConvertOne(int i) { itemMap_->AfterItem(i); }

std::string TConvertSession::GetSourceItemName() const { return sourceSet_->CurrentSourceOptions().GetItemName(); }

std::string TConvertSession::GetDestItemName() const { return destSet_->CurrentDestOptions().GetItemName(); }

// A session built with only the type, rows-select and misc models has no item map and gets an
// empty name.
std::string TConvertSession::GetItemSourceName(int i) const { return itemMap_ ? itemMap_->ItemSourceName(i) : ""; }

std::string TConvertSession::GetItemText() const { return sourceSet_->CurrentSourceOptions().GetItemText(); }

bool TConvertSession::IsEmpty() const {
  if (!FileName().empty()) return false;
  // A one-table destination always names its database; it is empty until a table is chosen.
  const bool noDest = dynamic_cast<const T1ItemDestSetOptions *>(destSet_)
                          ? destSet_->CurrentDestOptions().GetItemName().empty()
                          : destSet_->GetItemText().empty();
  return noDest || GetItemCount() == 0;
}

std::string TConvertSession::GetSummary() const {
  return "From : " + sourceSet_->GetItemText(0) + "\r\n" + "To : " + destSet_->GetItemText();
}

bool TConvertSession::WritesData() const { return item_->WritesData(); }

void TConvertSession::SaveToFile(const std::string &fileName) { TTaskSession::SaveToFile(fileName); }

void TConvertSession::SaveModels(const std::string &fileName) const { models_.SaveToFile(fileName, ModelSection()); }

void TConvertSession::LoadFromFile(const std::string &fileName) {
  TTaskSession::LoadFromFile(fileName);
  models_.LoadFromFile(fileName, ModelSection());
  // Only an empty type is taken from the extension, and a side that the file names itself is kept:
  // with "TxtToTable" from the extension and no side given, the source becomes "Txt" and the
  // destination "Table".
  if (typeOptions_->ConvertType.empty() && factory_) {
    typeOptions_->ConvertType = factory_->ConvertTypeOfExtension(ExtractFileExt(fileName));
    // The item types follow the kind, so that messages name the right items.
    if (typeOptions_->SourceType.empty())
      typeOptions_->SourceType = TConvertTypeOptions::SourceTypeOf(typeOptions_->ConvertType);
    if (typeOptions_->DestType.empty())
      typeOptions_->DestType = TConvertTypeOptions::DestTypeOf(typeOptions_->ConvertType);
  }
  // A session into one table cannot run without it: refused here, before anything runs,
  // rather than failing later on the columns of a table of no name.
  if (!typeOptions_->IsManyToMany() && destSet_) {
    // The cast gives null for a destination that is not a table, which then passes. A table name
    // of blanks counts as empty. The file name and the models already hold the new file's values
    // when this throws.
    auto *dest = dynamic_cast<TTableDestOptions *>(&destSet_->CurrentDestOptions());
    if (dest && Trim(dest->DestTable()).empty())
      throw Error("Session file " + EscapeControls(fileName) + ", [" + ModelSection() +
                  "] DestTable: missing or empty; the session needs the name of its target table");
  }
}

bool TConvertSession::IsSame(const TTaskSession &other) const {
  // A session that is not a convert session gives null here and counts as different. The file name
  // and the file setting play no part in the comparison.
  const auto *o = dynamic_cast<const TConvertSession *>(&other);
  return o && models_.IsSame(o->models_);
}

std::unique_ptr<TTaskSession> TConvertSession::Clone() const {
  if (!factory_) throw Error("TConvertSession.Clone: no session object factory.");
  // Only a copy of the type options is handed over, so the chosen items, row selection and misc
  // options do not travel to the new session.
  return factory_->NewSession(typeOptions_->Clone());
}

} // namespace tabuvert
