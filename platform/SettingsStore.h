#pragma once
// Stands in for the current user's registry: registry.ini in the application-data
// folder, one section per key path spelled as the program names it
// ("Software\Quenlor\Tabuvert"), values as text. The file can hold enciphered
// passwords, so it is kept readable by its owner only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

class IniFile;

class SettingsStore {
public:
  explicit SettingsStore(std::string path); // the file need not exist
  ~SettingsStore();

  // The store of this user (RegistryIniPath()); re-reads the file on each call.
  static std::unique_ptr<SettingsStore> OpenUserStore();

  bool KeyExists(std::string_view key) const;
  void CreateKey(std::string_view key); // an empty section
  void DeleteKey(std::string_view key);
  bool ValueExists(std::string_view key, std::string_view name) const;
  std::string ReadString(std::string_view key, std::string_view name, std::string_view def = "") const;
  void WriteString(std::string_view key, std::string_view name, std::string_view value);
  void DeleteValue(std::string_view key, std::string_view name);
  std::vector<std::string> ValueNames(std::string_view key) const;
  std::vector<std::string> SubKeys(std::string_view key) const; // direct children, by name

private:
  std::unique_ptr<IniFile> ini_;
};

} // namespace tabuvert
