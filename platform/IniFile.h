#pragma once
// INI file with the semantics of the Windows profile functions: sections and keys
// are found without regard to case, values are texts (blanks around them trimmed),
// a read falls back to its default, and a write changes only its own line.
// The file is read once when the object is made; with auto-save (the default)
// every change is written back at once, otherwise on UpdateFile(). A file keeps its
// byte-order mark and its line breaks (bare LF stays LF); a new file gets CR LF.
// A missing file reads as empty; a path that names no regular file, or a file larger
// than kMaxInputFileBytes, raises Error when it is read.
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

class IniFile {
public:
  explicit IniFile(std::string path, bool autoSave = true);
  ~IniFile();
  IniFile(const IniFile &) = delete;
  IniFile &operator=(const IniFile &) = delete;

  const std::string &FileName() const { return path_; }

  // Files that hold secrets are created readable by their owner only (0600).
  void SetPrivate(bool priv) { private_ = priv; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = "") const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const; // any integer or True/False
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value); // "1" / "0"

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSections() const;                              // in file order
  std::vector<std::string> ReadSection(std::string_view section) const;       // keys in file order
  std::vector<std::string> ReadSectionValues(std::string_view section) const; // "key=value" lines
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  void UpdateFile();        // writes the file now (creating its folder is the caller's job)
  void Reload();            // reads the file again, dropping unsaved changes
  std::string Text() const; // the file text as it would be written

private:
  struct Line {
    std::string text;
  };
  int FindSection(std::string_view section) const; // index of the "[name]" line, -1
  int FindKey(int sectionLine, std::string_view key) const;
  int SectionEnd(int sectionLine) const; // index after the last line of the section
  void Changed();

  std::string path_;
  bool autoSave_;
  bool private_ = false;
  bool bom_ = false;
  bool lfOnly_ = false;
  bool dirty_ = false;
  std::vector<std::string> lines_;
};

} // namespace tabuvert
