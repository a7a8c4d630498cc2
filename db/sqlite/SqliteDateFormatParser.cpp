/*
 * Rewrites date and time texts of many formats into the year-first form SQLite's date functions
 * read, such as "2024-03-05 14:07:09". PrepareValue works on the current value in place: it
 * unwraps ISO dates or translates AM/PM and month names, then has BuildCanonical assemble the
 * result in scratch_ and swaps it in on success. A value that cannot be converted keeps its text.
 * FinishValue trims blanks and control characters from both ends.
 */
#include "db/sqlite/SqliteDateFormatParser.h"

#include <charconv>

#include "parsing/DatePattern.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// Appends a one- or two-digit number with two digits; a longer text as it is.
void AppendTwoDigits(std::string &out, std::string_view digits) {
  if (digits.size() == 1) out += '0';
  out += digits;
}

// Keeps the last two digits only: 7 gives "07", 123 gives "23".
void AppendTwoDigits(std::string &out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

bool ContainsUpper(std::string_view s, const char (&word)[3]) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    char a = s[i], b = s[i + 1];
    // Adding 32 to an ASCII capital gives its small letter, so word must be in capitals; "PM" also
    // finds "pm" and "Pm".
    if ((a == word[0] || a == word[0] + 32) && (b == word[1] || b == word[1] + 32)) return true;
  }
  return false;
}

} // namespace

void TSqliteDateFormatParser::InitPreparedFormats() {
  for (const char *name : DetectorFormatNames()) {
    std::string n(name);
    // Leaves out "yyyymm" and every name containing "excel" in any case.
    if (n == "yyyymm" || LowerCase(n).find("excel") != std::string::npos) continue;
    AddPreparedFormat(n);
  }
}

void TSqliteDateFormatParser::PrepareValue() {
  std::string &value = CurrentValue();
  if (FormatInfo().isoDate) {
    // The wrapped text is converted by its own format; anything else stays as it came.
    std::string inner = ExtractIsoDate(value);
    if (inner.empty()) return;
    const TDatePattern *p = FindDatePattern(Detector().Detect(inner));
    // The inner text must have a format of its own; another ISODate would only be wrapped again.
    if (!p || p->FormatName() == "ISODate") return;
    TDateFormatInfo innerInfo;
    innerInfo.name = p->FormatName();
    innerInfo.pattern = p;
    innerInfo.hasAmPm = innerInfo.name.find("AM") != std::string::npos;
    if (BuildCanonical(inner, innerInfo)) value.swap(scratch_);
    return;
  }
  const bool translate = FormatInfo().hasAmPm || FormatInfo().hasMonthName;
  std::string original;
  if (translate) {
    // The two steps below may change the value, so a copy is kept to restore if the build fails.
    original = value;
    AmPmStep();
    MonthStep();
  }
  if (BuildCanonical(value, FormatInfo()))
    value.swap(scratch_);
  else if (translate)
    value.swap(original);
}

// Writes only to scratch_, which may be half filled when this returns false; callers then must not
// use it. Month and day are written only after a year.
bool TSqliteDateFormatParser::BuildCanonical(const std::string &value, const TDateFormatInfo &format) {
  TDateFields f;
  if (!format.pattern || !format.pattern->Match(value, f)) return false;
  std::string &out = scratch_;
  out.clear();
  if (f.century.found || f.year.found || f.year2.found) {
    if (f.year2.found) {
      int y = 0;
      std::from_chars(f.year2.text.data(), f.year2.text.data() + f.year2.text.size(), y);
      // Two-digit years fall in the 2000s: "07" gives 2007.
      out += std::to_string(2000 + y);
    } else {
      if (f.century.found) out += f.century.text;
      out += f.year.text;
    }
    if (f.month.found) {
      out += '-';
      AppendTwoDigits(out, f.month.text);
    } else if (f.monthName.found) {
      auto m = MonthOfName(Trim(f.monthName.text));
      // An unknown month name fails the whole value.
      if (!m) return false;
      out += '-';
      AppendTwoDigits(out, *m);
    }
    if (f.day.found) {
      out += '-';
      AppendTwoDigits(out, f.day.text);
    }
  }
  if (f.hour.found) {
    // A value with only a time starts with this blank, which FinishValue's trimming removes.
    out += ' ';
    if (f.amPm.found) {
      int h = 0;
      std::from_chars(f.hour.text.data(), f.hour.text.data() + f.hour.text.size(), h);
      // 3 PM becomes 15 and 12 AM becomes 00, while 12 PM stays 12 and hours already above 12 are
      // unchanged.
      if (ContainsUpper(value, "PM") && h >= 1 && h <= 11)
        h += 12;
      else if (ContainsUpper(value, "AM") && h == 12)
        h = 0;
      AppendTwoDigits(out, h);
    } else {
      AppendTwoDigits(out, f.hour.text);
    }
    if (f.minute.found) {
      out += ':';
      AppendTwoDigits(out, f.minute.text);
      if (f.second.found) {
        out += ':';
        AppendTwoDigits(out, f.second.text);
        if (f.fraction.found) {
          out += '.';
          out += f.fraction.text;
        }
      }
    }
  }
  return true;
}

void TSqliteDateFormatParser::FinishValue() {
  std::string &v = CurrentValue();
  size_t b = 0, e = v.size();
  while (b < e && static_cast<unsigned char>(v[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(v[e - 1]) <= ' ')
    --e;
  if (b != 0 || e != v.size()) v = v.substr(b, e - b);
}

void RegisterSqliteDateFormatParser() { TRttiUtil::RegisterClass<TSqliteDateFormatParser>(); }

} // namespace tabuvert
