/*
 * Keeps an INI file as a list of raw lines and scans that list for each lookup, so comments, blank
 * lines and the order of entries survive a rewrite. Reload fills lines_ and notes the byte-order
 * mark and the kind of line break, which Text puts back. Reads by key go through FindSection and
 * FindKey; edits change lines_ and end in Changed, which with auto-save writes the whole file
 * through UpdateFile. An index from a finder holds only until lines_ is next edited.
 */
#include "platform/IniFile.h"

#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
// Blanks around and inside the brackets are dropped: " [ Main ] ; note" gives "Main". name may be
// null when only the yes or no matters, as in SectionEnd.
bool IsSectionLine(const std::string &l, std::string *name) {
  std::string t = Trim(l);
  if (t.size() < 2 || t.front() != '[') return false;
  // A name may itself hold ']' (a saved logon named after a file path): a line that
  // ends with ']' closes there, otherwise at the first ']' (a comment may follow).
  size_t close = t.back() == ']' ? t.size() - 1 : t.find(']');
  if (close == std::string::npos) return false;
  if (name) *name = Trim(std::string_view(t).substr(1, close - 1));
  return true;
}
// Blank lines count as comments, so one test skips both.
bool IsComment(const std::string &l) {
  std::string t = TrimLeft(l);
  return t.empty() || t[0] == ';';
}
} // namespace

IniFile::IniFile(std::string path, bool autoSave) : path_(std::move(path)), autoSave_(autoSave) { Reload(); }

IniFile::~IniFile() = default;

void IniFile::Reload() {
  // Everything is reset before the read, so a missing file leaves an empty list with the settings
  // of a new file, not remains of the earlier content.
  lines_.clear();
  bom_ = false;
  lfOnly_ = false;
  dirty_ = false;
  std::string text, refused;
  if (!TryReadFile(path_, text, kMaxInputFileBytes, &refused)) {
    // A missing file is an empty one; a file that exists but cannot be one is an error.
    if (!refused.empty()) throw Error("Cannot open file \"" + EscapeControls(path_) + "\". " + refused, ErrorKind::IO);
    return;
  }
  // The mark has to go before the split: Trim does not remove it, so it would stand before the '['
  // of a header on the first line and hide that section.
  if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
      (unsigned char)text[2] == 0xBF) {
    bom_ = true;
    text.erase(0, 3);
  }
  // A file written with bare LF line breaks keeps them; new files get CR LF.
  lfOnly_ = text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos;
  lines_ = SplitLines(text);
}

int IniFile::FindSection(std::string_view section) const {
  std::string name;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (IsSectionLine(lines_[i], &name) && SameText(name, section)) return int(i);
  return -1;
}

// sectionLine must be the header itself, as the scan starts one line below it. For the last
// section the result is lines_.size().
int IniFile::SectionEnd(int sectionLine) const {
  size_t i = size_t(sectionLine) + 1;
  while (i < lines_.size() && !IsSectionLine(lines_[i], nullptr))
    ++i;
  return int(i);
}

// Compares trimmed names, so "Port = 1" is found as "port". The first of several equal keys wins,
// and a line without '=' is passed over.
int IniFile::FindKey(int sectionLine, std::string_view key) const {
  int end = SectionEnd(sectionLine);
  for (int i = sectionLine + 1; i < end; ++i) {
    const std::string &l = lines_[size_t(i)];
    if (IsComment(l)) continue;
    size_t p = l.find('=');
    if (p == std::string::npos) continue;
    if (SameText(Trim(std::string_view(l).substr(0, p)), Trim(key))) return i;
  }
  return -1;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  int s = FindSection(section);
  if (s < 0) return std::string(def);
  int k = FindKey(s, key);
  if (k < 0) return std::string(def);
  const std::string &l = lines_[size_t(k)];
  // Cutting at the first '=' leaves later ones in the value: "filter=a=b" reads as "a=b".
  return Trim(std::string_view(l).substr(l.find('=') + 1));
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  // With "" as the inner default, an absent key, an empty value and a text that is no integer all
  // end in def.
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return StrToBoolDef(ReadString(section, key, ""), def);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(Trim(key)) + "=" + std::string(value);
  int s = FindSection(section);
  if (s < 0) {
    // A blank line sets the new section apart, unless the file is empty or already ends in one.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(line);
  } else {
    int k = FindKey(s, key);
    if (k >= 0) {
      // An identical line returns before Changed, which spares rewriting the file.
      if (lines_[size_t(k)] == line) return;
      lines_[size_t(k)] = line;
    } else {
      // After the section's last non-blank line, so blank separators stay between sections.
      int end = SectionEnd(s);
      // With "[A]", "x=1", "", "[B]" the section ends at index 3; the blank line moves end back to
      // 2, so the new key lands right below "x=1". The bound s + 1 keeps it below the header.
      while (end > s + 1 && Trim(lines_[size_t(end - 1)]).empty())
        --end;
      lines_.insert(lines_.begin() + end, line);
    }
  }
  Changed();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, BoolToIniStr(value));
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) >= 0; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  int s = FindSection(section);
  return s >= 0 && FindKey(s, key) >= 0;
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> r;
  std::string name;
  for (const auto &l : lines_)
    if (IsSectionLine(l, &name)) r.push_back(name);
  return r;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> r;
  for (const auto &kv : ReadSectionValues(section))
    r.push_back(kv.substr(0, kv.find('=')));
  return r;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> r;
  int s = FindSection(section);
  if (s < 0) return r;
  int end = SectionEnd(s);
  for (int i = s + 1; i < end; ++i) {
    const std::string &l = lines_[size_t(i)];
    if (IsComment(l)) continue;
    size_t p = l.find('=');
    if (p == std::string::npos) continue;
    r.push_back(Trim(std::string_view(l).substr(0, p)) + "=" + Trim(std::string_view(l).substr(p + 1)));
  }
  return r;
}

void IniFile::EraseSection(std::string_view section) {
  int s = FindSection(section);
  if (s < 0) return;
  int end = SectionEnd(s);
  // The range stops at the next header, so the section's comments and trailing blank lines go with
  // it.
  lines_.erase(lines_.begin() + s, lines_.begin() + end);
  Changed();
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  int s = FindSection(section);
  if (s < 0) return;
  int k = FindKey(s, key);
  if (k < 0) return;
  lines_.erase(lines_.begin() + k);
  Changed();
}

std::string IniFile::Text() const {
  std::string r;
  if (bom_) r = "\xEF\xBB\xBF";
  // The last line gets a break too, even if the file that was read ended without one.
  for (const auto &l : lines_) {
    r += l;
    r += lfOnly_ ? "\n" : "\r\n";
  }
  return r;
}

void IniFile::Changed() {
  dirty_ = true;
  if (autoSave_) UpdateFile();
}

void IniFile::UpdateFile() {
  // dirty_ is cleared after the write, so when WriteFileText raises, the flag stays set and lines_
  // still holds the change.
  WriteFileText(path_, Text(), private_);
  dirty_ = false;
}

} // namespace tabuvert
