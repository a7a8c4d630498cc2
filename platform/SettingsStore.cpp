/*
 * Maps registry-style keys and values onto the sections and entries of one IniFile. Changes are
 * written back at once, since the IniFile is made with its default auto-save.
 */
#include "platform/SettingsStore.h"

#include "platform/IniFile.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"

namespace tabuvert {

SettingsStore::SettingsStore(std::string path) : ini_(std::make_unique<IniFile>(std::move(path))) {
  // The IniFile constructor only reads, so the flag is in place before the first write, when it
  // takes effect.
  ini_->SetPrivate(true);
}

// Defined here because destroying the unique_ptr needs the complete IniFile, which the header only
// declares.
SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::OpenUserStore() {
  return std::make_unique<SettingsStore>(RegistryIniPath());
}

bool SettingsStore::KeyExists(std::string_view key) const { return ini_->SectionExists(key); }

void SettingsStore::CreateKey(std::string_view key) {
  // Without this return, an existing key would have its file rewritten twice for no change.
  if (KeyExists(key)) return;
  // An IniFile writes a section together with its first value; write and drop a marker.
  ini_->WriteString(key, "@", "");
  ini_->DeleteKey(key, "@");
}

void SettingsStore::DeleteKey(std::string_view key) { ini_->EraseSection(key); }

bool SettingsStore::ValueExists(std::string_view key, std::string_view name) const {
  return ini_->ValueExists(key, name);
}

std::string SettingsStore::ReadString(std::string_view key, std::string_view name, std::string_view def) const {
  return ini_->ReadString(key, name, def);
}

void SettingsStore::WriteString(std::string_view key, std::string_view name, std::string_view value) {
  ini_->WriteString(key, name, value);
}

void SettingsStore::DeleteValue(std::string_view key, std::string_view name) { ini_->DeleteKey(key, name); }

std::vector<std::string> SettingsStore::ValueNames(std::string_view key) const { return ini_->ReadSection(key); }

std::vector<std::string> SettingsStore::SubKeys(std::string_view key) const {
  std::vector<std::string> r;
  // The trailing backslash limits the match to descendants: for key "A", "A\B\C" qualifies, "AB\C"
  // does not.
  std::string prefix = std::string(key) + "\\";
  for (const auto &s : ini_->ReadSections()) {
    if (!StartsText(prefix, s)) continue;
    std::string rest = s.substr(prefix.size());
    if (rest.empty()) continue;
    // Only the first path step counts, so "A\B\C" yields "B" even when no section "A\B" exists. A
    // later "A\b\D" adds nothing, as the names are compared without regard to case, and the first
    // spelling stays.
    std::string child = rest.substr(0, rest.find('\\'));
    bool seen = false;
    for (const auto &c : r)
      seen = seen || SameText(c, child);
    if (!seen) r.push_back(child);
  }
  return r;
}

} // namespace tabuvert
