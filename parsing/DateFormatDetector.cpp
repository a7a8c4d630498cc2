/*
 * Detect names a text's date format by trying the shared patterns in table order on a cleaned
 * copy, then the spreadsheet serial number layout, and falls back to kCannotDetect.
 */
#include "parsing/DateFormatDetector.h"

#include "parsing/DatePattern.h"

namespace tabuvert {

const char *const kCannotDetect = "Cannot Detect";
const char *const kExcelDateTime = "Excel DateTime";
const char *const kExcelDate = "Excel Date";
const char *const kExcelTime = "Excel Time";
const char *const kAutoDetect = "Auto Detect";
const char *const kDetectPerRecord = "detect per record";

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Serial day numbers as a spreadsheet writes them: 1-5 digits, optionally a dot and
// more digits. Like the regex "$", a single final line feed is allowed.
const char *SerialNumberFormat(std::string_view s) {
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  size_t i = 0;
  while (i < s.size() && IsDigit(s[i]))
    ++i;
  // "45000" gives "Excel Date" and "45000.5" gives "Excel DateTime", while "123456" has six
  // leading digits and gives nothing.
  if (i < 1 || i > 5) return nullptr;
  if (i == s.size()) return kExcelDate;
  if (s[i] != '.') return nullptr;
  for (++i; i < s.size(); ++i)
    if (!IsDigit(s[i])) return nullptr;
  return kExcelDateTime;
}

} // namespace

TDateFormatDetector::TDateFormatDetector() {
  // Detect dereferences these pointers untested, so each name in the table needs a pattern.
  for (const char *name : DetectorFormatNames())
    patterns_.push_back(FindDatePattern(name));
}

std::string TDateFormatDetector::Detect(std::string_view text) const {
  std::string_view t = text;
  // The cast keeps bytes above 127 from turning negative and being trimmed as blanks.
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ')
    t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
    t.remove_suffix(1);
  std::string upper(t);
  for (char &c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  // At most one pair of each kind is removed, double quotes first.
  for (char q : {'"', '\''}) {
    if (upper.size() >= 2 && upper.front() == q && upper.back() == q) upper = upper.substr(1, upper.size() - 2);
  }
  TDateFields fields;
  for (const TDatePattern *p : patterns_)
    if (p->Match(upper, fields)) return p->FormatName();
  // This tests the text as given, so "45000 " is no serial number.
  if (const char *serial = SerialNumberFormat(text)) return serial;
  return kCannotDetect;
}

} // namespace tabuvert
