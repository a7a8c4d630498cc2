#pragma once
// The recent session files of one kind, most recent first, kept in the settings store
// under "Software\Quenlor\Tabuvert\" + the kind's registry key as values "File1",
// "File2", ... Every operation opens the store, does its work and closes it again.
#include <string>
#include <vector>

namespace tabuvert {

class TRecentFileList {
public:
  static constexpr const char *kProgramKey = "Software\\Quenlor\\Tabuvert";
  static constexpr int kDefaultCapacity = 10;

  // registryKey: the kind's subkey; storePath: the settings store file (empty: the user's store).
  explicit TRecentFileList(std::string registryKey, std::string storePath = "", int capacity = kDefaultCapacity);

  std::string KeyPath() const; // kProgramKey + "\" + registry key
  std::vector<std::string> Files() const;
  // Puts the file (as a full path) first; an earlier entry of it goes, and the list keeps
  // at most its capacity of entries.
  void Add(const std::string &fileName);
  void Remove(const std::string &fileName);
  void Clear();

private:
  void Store(const std::vector<std::string> &files) const;
  std::string registryKey_;
  std::string storePath_;
  int capacity_;
};

} // namespace tabuvert
