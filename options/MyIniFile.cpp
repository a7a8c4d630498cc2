/*
 * Every typed read goes through ReadString, which takes the written text from the IniFile, decodes
 * it and cuts it to the length limit; ReadInteger, ReadNumber and ReadBool then interpret that
 * text and differ in how they treat text they can't use. WriteString is the counterpart: it
 * encodes a value so that DecodeValue gives it back. Changes collect in the shared IniFile, so a
 * caller must finish with UpdateFile to keep them.
 */
#include "options/MyIniFile.h"

#include <charconv>

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Cuts s after max UTF-8 characters.
void CutToCharacters(std::string &s, size_t max) {
  if (s.size() <= max) return;
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Continuation bytes (binary 10xxxxxx) are not counted, so the cut lands just before a lead
    // byte and never splits a character. With max 2, "aéb" (4 bytes) is cut at byte 3 and leaves
    // "aé".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars == max) {
      s.resize(i);
      return;
    }
    ++chars;
  }
}

} // namespace

TMyIniFile::TMyIniFile(const std::string &fileName) : ini_(std::make_unique<IniFile>(fileName, false)) {}

TMyIniFile::~TMyIniFile() = default;

const std::string &TMyIniFile::FileName() const { return ini_->FileName(); }

std::string TMyIniFile::DecodeValue(std::string_view written) {
  std::string v = Trim(written);
  // Trimming comes first, so blanks inside the quotes survive. The length test keeps a lone quote
  // character from being taken as a pair.
  if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

std::string TMyIniFile::EncodeValue(std::string_view value) {
  // Guards exactly the values whose ends DecodeValue would strip. A value already in quotes gets a
  // second pair, since a read removes just one.
  bool guard = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                  (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()));
  return guard ? "\"" + std::string(value) + "\"" : std::string(value);
}

bool TMyIniFile::TryParseInteger(std::string_view text, int64_t &value) {
  std::string t = Trim(text);
  std::string_view s = t;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  // A sign belongs before the base prefix: "-0x10" gives -16, while "0x-10" and "--1" are refused
  // here.
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  uint64_t u = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), u, base);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  // The negative range reaches one further than the positive, to 2^63. Negating while still
  // unsigned avoids overflow for that lowest value. On every failure the caller's value stays
  // untouched.
  if (u > uint64_t(INT64_MAX) + (neg ? 1 : 0)) return false;
  value = neg ? int64_t(0 - u) : int64_t(u);
  return true;
}

std::string TMyIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  // The default stands in for a missing key only; a key that is present but empty returns empty
  // text.
  if (!ini_->ValueExists(section, key)) return std::string(def);
  std::string v = DecodeValue(ini_->ReadString(section, key));
  CutToCharacters(v, kMaxValueLength);
  return v;
}

int TMyIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  int64_t v = 0;
  // A missing key reads as empty text, which fails to parse and so gives def. The parse is 64 bits
  // wide, so a number too large for int is noticed instead of being truncated.
  if (!TryParseInteger(ReadString(section, key), v) || v < INT32_MIN || v > INT32_MAX) return def;
  return int(v);
}

int TMyIniFile::ReadNumber(std::string_view section, std::string_view key, int def, int min, int max) const {
  std::string text = ReadString(section, key);
  // Tested before parsing, because empty text would otherwise raise like any other unreadable
  // value. The default is returned without a check against min and max.
  if (Trim(text).empty()) return def;
  int64_t v = 0;
  if (TryParseInteger(text, v) && v >= min && v <= max) return int(v);
  throw Error(KeyPlace(section, key) + ": " + Shown(text) + " is not a whole number from " + std::to_string(min) +
              " to " + std::to_string(max));
}

std::string TMyIniFile::KeyPlace(std::string_view section, std::string_view key) const {
  return "Session file " + EscapeControls(FileName()) + ", [" + std::string(section) + "] " + std::string(key);
}

std::string TMyIniFile::Shown(std::string_view value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "\"";
  size_t chars = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    // Counts at lead bytes, so the text ends between characters. A control character counts as one
    // although it is shown as four, such as \x09 for a tab.
    if ((c & 0xC0) != 0x80 && ++chars > 60) {
      out += "...";
      break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

bool TMyIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  std::string s = ReadString(section, key);
  if (SameText(s, "true")) return true;
  if (SameText(s, "false")) return false;
  int64_t v = 0;
  // Numbers follow the integer rules, so "2" and "$1" are true and "0x0" is false; a word such as
  // "yes" gives def.
  return TryParseInteger(s, v) ? v != 0 : def;
}

bool TMyIniFile::SectionExists(std::string_view section) const { return ini_->SectionExists(section); }

bool TMyIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return ini_->ValueExists(section, key);
}

std::vector<std::string> TMyIniFile::ReadSections() const { return ini_->ReadSections(); }

std::vector<std::string> TMyIniFile::ReadSection(std::string_view section) const { return ini_->ReadSection(section); }

void TMyIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos)
    throw Error("Cannot write key \"" + std::string(key) + "\" to \"" + FileName() +
                    "\": a value must not hold a line break.",
                ErrorKind::Write);
  // A line that already reads as this value stays as it is (its spelling and blanks too).
  if (ini_->ValueExists(section, key) && DecodeValue(ini_->ReadString(section, key)) == value) return;
  ini_->WriteString(section, key, EncodeValue(value));
}

void TMyIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  // Digits and a sign have nothing a read would strip, so no encoding is needed. Unlike
  // WriteString, this writes without comparing with the present value.
  ini_->WriteString(section, key, IntToStr(value));
}

void TMyIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  ini_->WriteString(section, key, BoolToIniStr(value));
}

void TMyIniFile::DeleteKey(std::string_view section, std::string_view key) { ini_->DeleteKey(section, key); }

void TMyIniFile::UpdateFile() { ini_->UpdateFile(); }

} // namespace tabuvert
