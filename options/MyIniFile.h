#pragma once
// The INI access of session files. Reads follow the Windows profile rules (blanks
// around a value and one pair of enclosing quotes removed; values up to 307,200
// characters; integers in decimal, or hexadecimal after "0x" or "$"); writes change
// only their own lines, and a value whose blanks or quotes a read would strip is
// written inside one pair of double quotes, so that every value reads back as written;
// a line that already reads as the value written is left as it is.
// The file is read when the object is made; writes reach the file on UpdateFile().
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

class IniFile;

class TMyIniFile {
public:
  static constexpr size_t kMaxValueLength = 307200; // characters

  explicit TMyIniFile(const std::string &fileName); // the file need not exist
  ~TMyIniFile();
  TMyIniFile(const TMyIniFile &) = delete;
  TMyIniFile &operator=(const TMyIniFile &) = delete;

  const std::string &FileName() const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = "") const;
  // An integer in decimal or hexadecimal ("0x10", "$10"); anything else gives def.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // A whole number from min to max (decimal or hexadecimal); def when the key is missing or
  // its value empty. Any other value raises Error naming the file, the key and the value.
  int ReadNumber(std::string_view section, std::string_view key, int def, int min = INT32_MIN,
                 int max = INT32_MAX) const;
  // "Session file <name>, [<section>] <key>", where a message about a key's value begins.
  std::string KeyPlace(std::string_view section, std::string_view key) const;
  // A value as a message shows it: quoted, control characters as \xNN, at most 60 characters.
  static std::string Shown(std::string_view value);
  // True for an integer other than 0 and for "True"; false for 0 and "False"; else def.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSections() const;                        // section names in file order
  std::vector<std::string> ReadSection(std::string_view section) const; // keys in file order

  // A value is one line: a line break raises Error (nothing is written).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value); // "1" / "0"
  void DeleteKey(std::string_view section, std::string_view key);

  // Writes the file (keeping every line this object did not change); raises Error when
  // the file cannot be written.
  void UpdateFile();

  // How a value is read back from its written text, and how it is written so that it
  // reads back unchanged.
  static std::string DecodeValue(std::string_view written);
  static std::string EncodeValue(std::string_view value);
  static bool TryParseInteger(std::string_view text, int64_t &value);

private:
  std::unique_ptr<IniFile> ini_;
};

} // namespace tabuvert
