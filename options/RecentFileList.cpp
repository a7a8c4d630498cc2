/*
 * Keeps a most-recent-first list of file names as numbered values in a settings store. Add and
 * Remove read the whole list, change it in memory and write it all back through Store, with
 * nothing cached between calls. Both bring names to the same full form first, so that entries can
 * be compared as plain text.
 */
#include "options/RecentFileList.h"

#include <algorithm>
#include <filesystem>

#include "platform/KnownFolders.h"
#include "platform/SettingsStore.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

std::string FullPath(const std::string &fileName) {
  std::error_code ec;
  auto p = std::filesystem::absolute(fileName, ec);
  // Normalizing works on the text alone: "/a/b/../c" becomes "/a/c" and links are not followed. If
  // no absolute path can be formed, the name is used as given.
  return ec ? fileName : p.lexically_normal().string();
}

std::string ValueName(size_t i) { return "File" + IntToStr(int64_t(i) + 1); }

} // namespace

TRecentFileList::TRecentFileList(std::string registryKey, std::string storePath, int capacity)
    : registryKey_(std::move(registryKey)), storePath_(std::move(storePath)), capacity_(std::max(1, capacity)) {}

std::string TRecentFileList::KeyPath() const { return std::string(kProgramKey) + "\\" + registryKey_; }

std::vector<std::string> TRecentFileList::Files() const {
  SettingsStore store(storePath_.empty() ? RegistryIniPath() : storePath_);
  std::vector<std::string> files;
  for (size_t i = 0;; ++i) {
    std::string name = ValueName(i);
    // The first missing number ends the list, so values must be numbered without gaps. An empty
    // value is skipped but does not end it.
    if (!store.ValueExists(KeyPath(), name)) break;
    std::string f = store.ReadString(KeyPath(), name);
    if (!f.empty()) files.push_back(f);
  }
  return files;
}

void TRecentFileList::Store(const std::vector<std::string> &files) const {
  SettingsStore store(storePath_.empty() ? RegistryIniPath() : storePath_);
  // Old values go first; otherwise a shorter list would leave higher numbers behind, and Files
  // would read them back.
  for (const std::string &name : store.ValueNames(KeyPath()))
    store.DeleteValue(KeyPath(), name);
  store.CreateKey(KeyPath());
  // The cut falls on the oldest entries: adding an eleventh name at capacity 10 drops the last
  // one.
  for (size_t i = 0; i < files.size() && i < size_t(capacity_); ++i)
    store.WriteString(KeyPath(), ValueName(i), files[i]);
}

void TRecentFileList::Add(const std::string &fileName) {
  // The store keeps one value per line: a name with a line break cannot be kept.
  if (fileName.empty() || fileName.find_first_of("\r\n") != std::string::npos) return;
  std::string full = FullPath(fileName);
  std::vector<std::string> files = Files();
  files.erase(std::remove(files.begin(), files.end(), full), files.end());
  files.insert(files.begin(), full);
  Store(files);
}

void TRecentFileList::Remove(const std::string &fileName) {
  std::string full = FullPath(fileName);
  std::vector<std::string> files = Files();
  files.erase(std::remove(files.begin(), files.end(), full), files.end());
  Store(files);
}

void TRecentFileList::Clear() { Store({}); }

} // namespace tabuvert
