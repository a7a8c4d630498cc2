/*
 * Rewrites date texts into one form, year-month-day hour:minute:second.fraction, before they reach
 * SQLite. PrepareValue takes the current value, unwraps an ISODate or translates AM/PM marks and
 * month names, and lets BuildCanonical match it against the format's pattern. BuildCanonical
 * leaves its result in scratch_, which is swapped with the value only on success, so a text that
 * does not match keeps its form. FinishValue must come afterwards, since it also removes the
 * leading space that a time without a date gets.
 */
#include "kinds/sqlite/SqliteDateFormatParser.h"

#include <charconv>

#include "parsing/DatePattern.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// A small fixed buffer for the canonical text (at most 4+1+2+1+2 + 1+2+1+2+1+2 + 1 +
// the fraction, which the patterns limit to nine digits).
struct TextBuffer {
  // The longest text by the count above is 29 characters. The Put for texts cuts at 63 bytes,
  // while the Put for single characters relies on that count.
  char data[64];
  size_t size = 0;
  void Put(char c) { data[size++] = c; }
  void Put(std::string_view s) {
    for (char c : s.substr(0, sizeof data - 1 - size))
      data[size++] = c;
  }
  // A one- or two-digit number with two digits; a longer text as it is.
  void PutTwoDigits(std::string_view digits) {
    if (digits.size() == 1) Put('0');
    Put(digits);
  }
  void PutTwoDigits(int v) {
    // Writes the last two digits only: 7 gives "07" and 12 gives "12".
    Put(static_cast<char>('0' + v / 10 % 10));
    Put(static_cast<char>('0' + v % 10));
  }
};

int ToInt(std::string_view digits) {
  int v = 0;
  // from_chars leaves v untouched if there is no digit at the start or the number does not fit, so
  // the result is then 0.
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return v;
}

bool ContainsUpper(std::string_view s, const char (&word)[3]) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    char a = s[i], b = s[i + 1];
    // The word must be given in capitals; adding 32 gives the ASCII small letter, so "PM", "pm"
    // and "Pm" all match.
    if ((a == word[0] || a == word[0] + 32) && (b == word[1] || b == word[1] + 32)) return true;
  }
  return false;
}

} // namespace

void TSqliteDateFormatParser::InitPreparedFormats() {
  for (const char *name : DetectorFormatNames()) {
    std::string n(name);
    // "yyyymm" is compared exactly, whereas "excel" is found anywhere in the name and in any case.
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
    // A wrapper inside a wrapper is not unwrapped again; the value then stays as it came.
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
    // The two steps work on the value itself, so a copy is kept to restore the text if no
    // canonical form can be built. Other formats save the copy.
    original = value;
    AmPmStep();
    MonthStep();
  }
  if (BuildCanonical(value, FormatInfo()))
    value.swap(scratch_);
  else if (translate)
    value.swap(original);
}

// With month, day and two-digit year matched, "3/7/24 2:05 PM" gives "2024-03-07 14:05". On false
// scratch_ is unchanged, because the text is collected in a local buffer first.
bool TSqliteDateFormatParser::BuildCanonical(const std::string &value, const TDateFormatInfo &format) {
  TDateFields f;
  if (!format.pattern || !format.pattern->Match(value, f)) return false;
  TextBuffer out;
  if (f.century.found || f.year.found || f.year2.found) {
    if (f.year2.found) {
      // Two-digit years fall in 2000 to 2099: "24" gives 2024 and "99" gives 2099. The loop writes
      // the four digits from the thousands down.
      int y = 2000 + ToInt(f.year2.text);
      for (int div = 1000; div > 0; div /= 10)
        out.Put(static_cast<char>('0' + y / div % 10));
    } else {
      // Century and year are joined as matched, so "19" and "98" give "1998".
      if (f.century.found) out.Put(f.century.text);
      out.Put(f.year.text);
    }
    if (f.month.found) {
      out.Put('-');
      out.PutTwoDigits(f.month.text);
    } else if (f.monthName.found) {
      auto m = MonthOfName(Trim(f.monthName.text));
      // An unknown month name fails the whole conversion, so no date without its month is
      // produced.
      if (!m) return false;
      out.Put('-');
      out.PutTwoDigits(*m);
    }
    if (f.day.found) {
      out.Put('-');
      out.PutTwoDigits(f.day.text);
    }
  }
  if (f.hour.found) {
    out.Put(' ');
    if (f.amPm.found) {
      int h = ToInt(f.hour.text);
      // Hours 1 to 11 PM move up by 12, so 2 PM gives 14; 12 PM stays 12 and 12 AM becomes 00.
      // Other hours are kept.
      if (ContainsUpper(value, "PM") && h >= 1 && h <= 11)
        h += 12;
      else if (ContainsUpper(value, "AM") && h == 12)
        h = 0;
      out.PutTwoDigits(h);
    } else {
      out.PutTwoDigits(f.hour.text);
    }
    if (f.minute.found) {
      out.Put(':');
      out.PutTwoDigits(f.minute.text);
      // Seconds are written only after minutes and a fraction only after seconds, so a missing
      // part also drops the finer ones. The fraction keeps its digits without padding.
      if (f.second.found) {
        out.Put(':');
        out.PutTwoDigits(f.second.text);
        if (f.fraction.found) {
          out.Put('.');
          out.Put(f.fraction.text);
        }
      }
    }
  }
  scratch_.assign(out.data, out.size);
  return true;
}

// Trims control characters and spaces at both ends; a value made only of them becomes empty. The
// unsigned cast keeps UTF-8 bytes above 127 from counting as negative and being trimmed.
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
