/*
 * Text helpers that work byte by byte and do not consult the locale. Case is folded for ASCII
 * letters only, so UTF-8 sequences pass through unchanged and a folded text keeps its length. The
 * integer and boolean parsers rest on TryStrToInt64, and the quote-aware splitters and
 * QuoteFieldIf share the rule that a doubled quote stands for one.
 */
#include "platform/StrUtil.h"

#include <algorithm>
#include <charconv>

namespace tabuvert {

static inline char lowerc(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
static inline char upperc(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
static inline bool isblank_(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (auto &c : r)
    c = lowerc(c);
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (auto &c : r)
    c = upperc(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerc(a[i]) != lowerc(b[i])) return false;
  return true;
}

// Letters are folded to lower case, which decides where other characters sort: '_' (0x5F) comes
// before 'b' (0x62), so "A_" precedes "AB". When one text is a prefix of the other, the shorter
// comes first.
int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes of 0x80 and above sort after ASCII whether or not char is
    // signed.
    unsigned char x = (unsigned char)lowerc(a[i]), y = (unsigned char)lowerc(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  // The size test must come first, as the subtraction would wrap around for a suffix longer than
  // s.
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

bool ContainsText(std::string_view s, std::string_view part) {
  return LowerCase(s).find(LowerCase(part)) != std::string::npos;
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isblank_(s[i]))
    ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && isblank_(s[n - 1]))
    --n;
  return std::string(s.substr(0, n));
}

// The result points into the caller's text and must not outlive it; Trim returns a copy instead.
std::string_view TrimView(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && isblank_(s[i]))
    ++i;
  while (n > i && isblank_(s[n - 1]))
    --n;
  return s.substr(i, n - i);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// Empty parts are kept: "a,,b" gives three parts, "a," gives two, and an empty text gives one
// empty part.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> r;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      r.emplace_back(s.substr(start));
      break;
    }
    r.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
  return r;
}

std::string Join(const std::vector<std::string> &parts, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r += sep;
    r += parts[i];
  }
  return r;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  // An empty search text matches at every position, so the loop would not end.
  if (from.empty()) return s;
  size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    // Continuing behind the inserted text keeps it from being searched again; replacing "a" by
    // "aa" would otherwise go on forever.
    p += to.size();
  }
  return s;
}

std::string ReplaceAllText(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  // The search runs on lowered copies but the pieces are cut from s. This works because folding
  // keeps every byte at its position.
  std::string low = LowerCase(s), lfrom = LowerCase(from), r;
  size_t p = 0;
  for (;;) {
    size_t q = low.find(lfrom, p);
    if (q == std::string::npos) break;
    r.append(s.substr(p, q - p));
    r.append(to);
    p = q + from.size();
  }
  r.append(s.substr(p));
  return r;
}

std::optional<int64_t> TryStrToInt64(std::string_view s) {
  std::string t = Trim(s);
  if (t.empty()) return std::nullopt;
  const char *b = t.data(), *e = t.data() + t.size();
  // std::from_chars takes a minus sign but no plus sign.
  if (*b == '+') ++b;
  int64_t v = 0;
  auto res = std::from_chars(b, e, v);
  // The whole text must be used up, so "12x" is refused, as is a number beyond 64 bits.
  if (res.ec != std::errc() || res.ptr != e) return std::nullopt;
  return v;
}

bool StrToBoolDef(std::string_view s, bool def) {
  std::string t = Trim(s);
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  // Any non-zero integer is true, which covers both the "-1" of lists and the "1" of INI files.
  if (auto v = TryStrToInt64(t)) return *v != 0;
  return def;
}

std::string BoolToListStr(bool b) { return b ? "-1" : "0"; }
std::string BoolToIniStr(bool b) { return b ? "1" : "0"; }

int StrToIntDef(std::string_view s, int def) {
  auto v = TryStrToInt64(s);
  // A number outside 32 bits gives def, not a cut-off value: "2147483648" is one too large.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return def;
  return int(*v);
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  auto v = TryStrToInt64(s);
  return v ? *v : def;
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> r;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      r.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break; without this step "a\r\nb" would get an empty line in the
      // middle.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  // A break at the very end opens no further line: "a\n" gives just "a", while "a\n\nb" keeps its
  // empty middle line.
  if (start < text.size()) r.emplace_back(text.substr(start));
  return r;
}

std::string EscapeControls(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    // A line feed (0x0A) becomes the four characters "\x0A", from its high digit 0 and low digit
    // 10. Bytes from 0x80 up are copied, so UTF-8 text stays readable.
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// i must stand on the opening quote. On return it is just past the closing quote, or at the end of
// s when that quote is absent. "a""b" in quotes yields a"b.
std::string ReadQuotedField(std::string_view s, size_t &i) {
  std::string field;
  ++i; // the opening quote
  while (i < s.size()) {
    if (s[i] == '"') {
      if (i + 1 < s.size() && s[i + 1] == '"') {
        field += '"';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    field += s[i++];
  }
  return field;
}

std::vector<std::string> SplitQuotedFields(std::string_view s, char sep) {
  std::vector<std::string> fields;
  size_t i = 0;
  for (;;) {
    std::string field = i < s.size() && s[i] == '"' ? ReadQuotedField(s, i) : std::string();
    // Text between a closing quote and the separator is added to the field, so "ab"c reads as abc.
    while (i < s.size() && s[i] != sep)
      field += s[i++];
    fields.push_back(std::move(field));
    // The end is tested before the separator is stepped over, so "a;" split at ';' goes round once
    // more and yields a final empty field.
    if (i >= s.size()) break;
    ++i; // the separator
  }
  return fields;
}

std::string QuoteFieldIf(std::string_view field, std::string_view specials) {
  // A quote inside the field forces quoting even when specials does not list it, so a"b becomes
  // "a""b" and ReadQuotedField can restore it.
  if (field.find_first_of(specials) == std::string_view::npos && field.find('"') == std::string_view::npos)
    return std::string(field);
  return '"' + ReplaceAll(std::string(field), "\"", "\"\"") + '"';
}

// Unlike SplitQuotedFields, this keeps the quotes in the parts, so a part can be split again at
// another separator. Splitting a;"x|y"|b at '|' gives a;"x|y" and b.
std::vector<std::string> SplitOutsideQuotes(std::string_view s, char sep) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  bool fieldStart = true;
  for (size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (quoted) {
      parts.back() += ch;
      if (ch == '"') {
        // A doubled quote is copied whole and the quoted stretch goes on; a single one ends it.
        if (i + 1 < s.size() && s[i + 1] == '"')
          parts.back() += s[++i];
        else
          quoted = false;
      }
      continue;
    }
    if (ch == sep) {
      parts.emplace_back();
      fieldStart = true;
      continue;
    }
    parts.back() += ch;
    // A quote opens a quoted stretch only at the start of a field; in 5" pipe it is an ordinary
    // character. Besides sep, the characters ';', '|' and '#' start a field, so quotes of nested
    // fields are recognised whichever separator is being split at.
    if (ch == '"' && fieldStart) quoted = true;
    fieldStart = ch == ';' || ch == '|' || ch == '#';
  }
  return parts;
}

bool ContainsOutsideQuotes(std::string_view s, char c) { return SplitOutsideQuotes(s, c).size() > 1; }

} // namespace tabuvert
