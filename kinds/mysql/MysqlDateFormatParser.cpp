/*
 * Translates date patterns into str_to_date specifiers and reshapes date texts to match them.
 * PrepareValue handles layouts that need reordering or shortening, and FinishValue then removes
 * zones and weekdays; zoneRemoved_ carries state from the first to the second, so they must run in
 * that order. ToSqlFormat drops the same parts from the pattern, so a change on one side needs its
 * counterpart on the other.
 */
#include "kinds/mysql/MysqlDateFormatParser.h"

#include "parsing/DatePattern.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string RemoveAll(std::string s, std::string_view what) { return ReplaceAll(std::move(s), what, ""); }

} // namespace

std::string TMysqlDateFormatParser::ToKindFormat(const std::string &formatName) const {
  // Order matters: longer tokens precede their own prefixes. With "yy" first, "yyyy" would become
  // "%y%y", and "hh24" would become "%h24".
  static const std::pair<const char *, const char *> kTokens[] = {
      {"yyyy", "%Y"}, {"yy", "%y"}, {"mm", "%m"}, {"mon", "%M"}, {"dy", "%w"}, {"dd", "%d"},
      {"hh24", "%H"}, {"hh", "%h"}, {"mi", "%i"}, {"ss", "%s"},  {"AM", "%p"}};
  std::string s = formatName;
  for (const auto &[from, to] : kTokens)
    s = ReplaceAll(std::move(s), from, to);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // A run of any length becomes one specifier, so "fff" and "ffffff" both give "%f".
    if (s[i] == 'f') {
      while (i < s.size() && s[i] == 'f')
        ++i;
      out += "%f";
    } else {
      out += s[i++];
    }
  }
  // A "%f" already present in the format became "%%f" in the loop; this restores it.
  return ReplaceAll(std::move(out), "%%f", "%f");
}

void TMysqlDateFormatParser::InitPreparedFormats() {
  for (const char *name : DetectorFormatNames())
    if (UpperCase(name).find("TZR") != std::string::npos) AddPreparedFormat(name);
  // PrepareValue compares this name and the next two by exact text, so their spelling must match
  // there.
  AddPreparedFormat("yyyy-mm-dd hh24:mi:ss.fffffff");
  AddPreparedFormat("yyyy/mm/dd AM hh:mi:ss");
  AddPreparedFormat("yyyy-mm-dd AM hh:mi:ss");
  AddPreparedFormat("dy, dd mon yyyy");
}

void TMysqlDateFormatParser::PrepareValue() {
  std::string &v = CurrentValue();
  const std::string &format = EffectiveFormat();
  if (format == "yyyy-mm-dd hh24:mi:ss.fffffff") {
    // MySQL keeps six fraction digits.
    if (!v.empty()) v.pop_back();
  } else if (format == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
    // The zone goes first so that the last character is the seventh fraction digit: "12.1234567
    // +08:00" becomes "12.1234567" and then "12.123456".
    ZoneStep();
    v = Trim(v);
    if (!v.empty()) v.pop_back();
    zoneRemoved_ = true;
  } else if (format == "yyyy/mm/dd AM hh:mi:ss" || format == "yyyy-mm-dd AM hh:mi:ss") {
    // The designator moves behind the time, where %p reads it.
    size_t first = v.find(' ');
    if (first == std::string::npos) return;
    size_t second = v.find(' ', first + 1);
    // For "2020/01/02 PM 03:04:05" the blanks are at 10 and 13, the designator is "PM", and the
    // result is "2020/01/02 03:04:05 PM".
    std::string designator = v.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    size_t at = v.find(" " + designator);
    if (at != std::string::npos) v.erase(at, designator.size() + 1);
    v += " " + designator;
  } else if (format == "dy mon dd hh24:mi:ss TZR yyyy") {
    // The year moves before the zone: "Wed Jan 02 10:11:12 +0800 2020" -> "... 10:11:12 2020 +0800".
    if (v.size() < 10) return;
    // The cuts have fixed widths: four for the year, one for the blank and five for the zone,
    // which is why ten characters are required. The remaining text keeps its trailing blank, so
    // the year is appended without one.
    std::string year = v.substr(v.size() - 4);
    std::string p = v.substr(0, v.size() - 5);
    std::string zone = p.substr(p.size() - 5);
    v = p.substr(0, p.size() - 5) + year + " " + zone;
  }
}

void TMysqlDateFormatParser::ZoneStep() {
  std::string &v = CurrentValue();
  // The numeric offset is removed before the words, so that "GMT+08:00" leaves "GMT" at the end
  // for the loop to find.
  auto [pos, len] = FindTrailingZoneOffset(v);
  if (pos != std::string::npos) v.erase(pos, len);
  for (const char *word : {"GMT", "UTC"}) {
    if (EndsWith(v, word)) {
      v.erase(v.find(word));
      break;
    }
  }
  // The blank that separated the offset would otherwise trail the value.
  while (!v.empty() && v.back() == ' ')
    v.pop_back();
}

void TMysqlDateFormatParser::FinishValue() {
  const TDateFormatInfo &f = FormatInfo();
  const bool zoneRemoved = zoneRemoved_;
  // The flag holds for one value only and is cleared before the next.
  zoneRemoved_ = false;
  MonthStep();
  AmPmStep();
  std::string &v = CurrentValue();
  if (f.isoDate) v = ExtractIsoDate(v);
  // Once only: a second pass would take the last digits of the fraction for an offset.
  if ((f.hasZone || f.isoDate) && !zoneRemoved) ZoneStep();
  if (f.hasWeekday) {
    // The weekday ends at the comma in "dy," formats and otherwise at the first blank. Without a
    // separator the value is only trimmed.
    size_t at = f.name.find("dy,") != std::string::npos ? v.find(',') : v.find(' ');
    v = Trim(at == std::string::npos ? std::string_view(v) : std::string_view(v).substr(at + 1));
  }
}

std::string TMysqlDateFormatParser::ToSqlFormat(const std::string &format, TFieldType) const {
  std::string s =
      UpperCase(format).find("ISODATE") != std::string::npos ? std::string("yyyy-mm-ddThh24:mi:ss.fffTZR") : format;
  s = ToKindFormat(s);
  // "Excel DateTime" has to precede "Excel Date", which is its prefix; otherwise "Time" would be
  // left behind.
  s = ReplaceAll(std::move(s), "Excel DateTime", "%Y-%m-%d %H:%i:%s");
  s = ReplaceAll(std::move(s), "Excel Date", "%Y-%m-%d");
  s = ReplaceAll(std::move(s), "Excel Time", "%H:%i:%s");
  // Matches PrepareValue, which moves the designator behind the time.
  s = ReplaceAll(std::move(s), "%p %h:%i:%s", "%h:%i:%s %p");
  for (const char *w : {" TZR", "TZR", "GMT,", "%w,", "%w "})
    s = RemoveAll(std::move(s), w);
  return Trim(s);
}

void RegisterMysqlDateFormatParser() { TRttiUtil::RegisterClass<TMysqlDateFormatParser>(); }

} // namespace tabuvert
