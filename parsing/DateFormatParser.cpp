/*
 * Conversion resolves the requested format to a cached TDateFormatInfo, puts the text in value_,
 * lets the virtual steps or the serial number step rewrite it there, and copies it out. Decoding
 * instead matches the text against the format's pattern and builds a date-time from the captured
 * parts. Both translate kind formats to detector names through tables that EnsureBuilt fills on
 * first use. The info records also carry locale flags, which stay set from value to value until
 * ClearLocaleCaches, called by DetectFormat, resets them.
 */
#include "parsing/DateFormatParser.h"

#include <charconv>
#include <cstdio>

#include "parsing/DatePattern.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

const char *const kDefaultFormatName = "yyyy-mm-dd hh24:mi:ss";

bool IsSkippedSample(const std::string &s) { return s.empty() || SameText(s, "N/A"); }

// A spreadsheet serial number: the user locale's decimal separator or a dot, blanks
// around it allowed. Nothing when the text is not a number.
std::optional<double> ReadSerialNumber(std::string_view text) {
  std::string s = Trim(text);
  const char sep = UserLocale().decimalSeparator;
  // from_chars ignores the locale and knows only the dot. With a comma as separator "1,5" reads as
  // 1.5, while "1.234,5" becomes "1.234.5" and gives nothing, because the number must reach the
  // end of the text.
  for (char &c : s)
    if (c == sep) c = '.';
  // from_chars does not accept a leading plus sign.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// The whole text must be a number that fits an int: an empty text, "1a" or an overflowing value
// raises instead of giving a partial result.
int ToInt(std::string_view digits) {
  int v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
    throw Error("Invalid argument to date encode");
  return v;
}

} // namespace

std::string ExtractIsoDate(std::string_view value) {
  static constexpr std::string_view kOpen = "ISODate(\"", kClose = "\")";
  size_t start = value.find(kOpen);
  if (start == std::string_view::npos) return {};
  start += kOpen.size();
  size_t end = value.find(kClose, start);
  if (end == std::string_view::npos) return {};
  return std::string(value.substr(start, end - start));
}

TDateFormatParser::TDateFormatParser() = default;
TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::EnsureBuilt() {
  if (built_) return;
  // Set before the virtual calls below, so that an override calling a method that starts with
  // EnsureBuilt returns at once instead of recursing. The work waits for first use because virtual
  // calls from the base constructor would not reach the overrides.
  built_ = true;
  for (const char *name : DetectorFormatNames()) {
    std::string kind = ToKindFormat(name);
    auto it = kindToName_.find(kind);
    if (it == kindToName_.end()) {
      kindToName_.emplace(kind, name);
      kindFormats_.emplace_back(kind, name);
    } else {
      // If names A and B both have kind format K, one entry remains, at A's place but with name B.
      // The map and the ordered list must change together, since lookups use one and the choices
      // the other.
      it->second = name;
      for (auto &kf : kindFormats_)
        if (kf.first == kind) kf.second = name;
    }
  }
  InitPreparedFormats();
  choices_.push_back(kAutoDetect);
  for (const auto &kf : kindFormats_)
    choices_.push_back(kf.first);
}

const std::vector<std::pair<std::string, std::string>> &TDateFormatParser::KindFormats() {
  EnsureBuilt();
  return kindFormats_;
}

const std::vector<std::string> &TDateFormatParser::FormatChoices() {
  EnsureBuilt();
  return choices_;
}

bool TDateFormatParser::IsPreparedFormat(const std::string &formatName) {
  EnsureBuilt();
  return preparedNames_.count(formatName) != 0;
}

std::string TDateFormatParser::FormatNameOf(const std::string &requested) {
  EnsureBuilt();
  auto it = kindToName_.find(requested);
  // A text that is no known kind format passes through as a format name, whether or not a pattern
  // exists for it.
  return it == kindToName_.end() ? requested : it->second;
}

TDateFormatInfo *TDateFormatParser::InfoFor(const std::string &formatName) {
  auto it = infos_.find(formatName);
  if (it != infos_.end()) return it->second.get();
  // Records live on the heap, so the raw pointers in resolved_, lastFormat_ and format_ stay valid
  // when the map grows. The prepared flag is copied once; a name added to preparedNames_ later
  // does not reach an existing record.
  auto info = std::make_unique<TDateFormatInfo>();
  info->name = formatName;
  info->pattern = FindDatePattern(formatName);
  info->prepared = preparedNames_.count(formatName) != 0;
  info->excel = formatName == kExcelDateTime || formatName == kExcelDate || formatName == kExcelTime;
  info->hasMonthName = UpperCase(formatName).find("MON") != std::string::npos;
  info->hasAmPm = formatName.find("AM") != std::string::npos;
  info->hasZone = formatName.find("TZR") != std::string::npos;
  info->isoDate = formatName.find("ISODate") != std::string::npos;
  info->hasWeekday = formatName.find("dy") != std::string::npos;
  TDateFormatInfo *raw = info.get();
  infos_.emplace(formatName, std::move(info));
  return raw;
}

TDateFormatInfo *TDateFormatParser::Resolve(const std::string &requested) {
  // Consecutive values usually share a format, and this shortcut spares them the hash lookup.
  if (lastFormat_ && requested == lastRequested_) return lastFormat_;
  auto it = resolved_.find(requested);
  TDateFormatInfo *info = it != resolved_.end() ? it->second : nullptr;
  if (!info) {
    // A kind format and its format name resolve to the same record, so they share its locale flags
    // too.
    info = InfoFor(FormatNameOf(requested));
    resolved_.emplace(requested, info);
  }
  lastRequested_ = requested;
  lastFormat_ = info;
  return info;
}

void TDateFormatParser::ClearLocaleCaches() {
  for (auto &entry : infos_)
    entry.second->monthCached = entry.second->amPmCached = false;
}

std::string TDateFormatParser::DetectFormat(const std::string &value) {
  ClearLocaleCaches();
  return detector_.Detect(value);
}

std::string TDateFormatParser::DefaultFormat() const { return ToKindFormat(kDefaultFormatName); }

std::string TDateFormatParser::DetectKindFormat(const std::string &value) {
  std::string kind = ToKindFormat(DetectFormat(value));
  // The comparison ignores case because ToKindFormat has already had the chance to change the
  // detector's answer.
  return SameText(kind, "CANNOT DETECT") ? DefaultFormat() : kind;
}

std::string TDateFormatParser::ToSqlFormat(const std::string &format, TFieldType) const { return format; }

std::string TDateFormatParser::DetectColumnFormat(const TSampleRows &rows, size_t column) {
  EnsureBuilt();
  const std::string def = DefaultFormat();
  if (rows.empty() || column >= rows.front().size()) return def;
  std::string result = def;
  for (const auto &row : rows) {
    // Each usable row overwrites the result, so "2024-01-05" followed by "abc" ends undetected and
    // gives the default, while "2024-01-05" followed by "N/A" keeps the first row's format.
    if (column >= row.size() || IsSkippedSample(row[column])) continue;
    result = DetectFormat(row[column]);
  }
  if (SameText(result, kCannotDetect)) return def;
  // The default is already in kind form and must not be converted a second time.
  return result == def ? result : ToKindFormat(result);
}

std::string TDateFormatParser::DetectRawColumnFormat(const TSampleRows &rows, size_t column) {
  EnsureBuilt();
  if (rows.empty() || column >= rows.front().size()) return "CANNOT DETECT";
  const std::string *last = nullptr;
  // Unlike in DetectColumnFormat, "N/A" counts as a text here, and only the last text is passed to
  // the detector.
  for (const auto &row : rows)
    if (column < row.size() && !row[column].empty()) last = &row[column];
  return last ? DetectFormat(*last) : std::string("CANNOT DETECT");
}

std::string TDateFormatParser::ConvertValue(const std::string &value, const std::string &requested) {
  std::string out;
  ConvertValueTo(value, requested, out);
  return out;
}

void TDateFormatParser::ConvertValueTo(const std::string &value, const std::string &requested, std::string &out) {
  EnsureBuilt();
  value_ = value;
  if (value.empty()) {
    out.clear();
    return;
  }
  // 17 is the length of "detect per record"; testing it first spares most requests the
  // case-insensitive comparison.
  if (requested.size() == 17 && SameText(requested, kDetectPerRecord)) {
    requested_ = requested;
    // The detector is asked directly because DetectFormat would clear the locale flags on every
    // row.
    format_ = InfoFor(detector_.Detect(value));
  } else {
    if (requested_ != requested) requested_ = requested;
    format_ = Resolve(requested);
  }
  if (format_->prepared)
    PrepareValue();
  else if (format_->excel)
    ConvertSerialNumber();
  FinishValue();
  out = value_;
}

void TDateFormatParser::ConvertSerialNumber() {
  // Text that is no number counts as 0 and so takes the time-only branch. "0.25" gives a time,
  // "45000" a date, and "45000.5" a date with a time.
  double serial = ReadSerialNumber(value_).value_or(0.0);
  TDateTime t = DateTimeFromSerial(serial);
  char buf[32];
  if (serial < 1)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  else if (value_.find('.') != std::string::npos || value_.find(UserLocale().decimalSeparator) != std::string::npos)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  value_ = buf;
}

void TDateFormatParser::MonthStep() {
  TDateFormatInfo &f = *format_;
  if (!f.hasMonthName) return;
  // Once one value has shown a locale month name, later values of this format are translated
  // without the search.
  if (f.monthCached || translator_.HasLocaleMonth(value_)) {
    f.monthCached = true;
    value_ = translator_.TranslateMonths(value_);
  }
}

void TDateFormatParser::AmPmStep() {
  TDateFormatInfo &f = *format_;
  // The flag can only be set for a format with "AM" in its name, so testing it first is enough for
  // later values.
  if (f.amPmCached || (f.hasAmPm && translator_.HasLocaleAmPm(value_))) {
    f.amPmCached = true;
    value_ = translator_.TranslateAmPm(value_);
  }
}

bool TDateFormatParser::MatchCurrentValue(TDateFields &fields) const {
  return format_->pattern && format_->pattern->Match(value_, fields);
}

TDateTime TDateFormatParser::DecodeDateTime(const std::string &value, const std::string &formatName) {
  EnsureBuilt();
  const std::string name = FormatNameOf(formatName);
  if (name == kExcelDateTime || name == kExcelDate || name == kExcelTime)
    return DateTimeFromSerial(ReadSerialNumber(value).value_or(0.0));
  if (name == "ISODate") {
    // The wrapped text is decoded by its own format.
    std::string inner = ExtractIsoDate(value);
    std::string innerFormat = detector_.Detect(inner);
    // Excluding "ISODate" keeps a wrapper inside a wrapper from recursing. An inner text without a
    // known pattern falls through to 1 January 1900.
    if (!inner.empty() && FindDatePattern(innerFormat) && innerFormat != "ISODate")
      return DecodeDateTime(inner, innerFormat);
    return EncodeDateTime(1900, 1, 1);
  }
  const TDatePattern *pattern = FindDatePattern(name);
  TDateFields f;
  if (!pattern || !pattern->Match(value, f)) {
    // Out-of-range parts in the format's layout are an invalid date, not a foreign text.
    if (pattern && pattern->MatchesShape(value)) throw Error("Invalid argument to date encode");
    return EncodeDateTime(1900, 1, 1);
  }

  // Parts the format does not capture keep these values, so a time-only format decodes to that
  // time on 1 January 1900.
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
  // Century "20" with year "24" gives 2024. A two-digit year without a century is counted from
  // 2000, so "99" gives 2099.
  if (f.century.found && f.year.found)
    year = ToInt(Trim(f.century.text)) * 100 + ToInt(Trim(f.year.text));
  else if (f.year.found)
    year = ToInt(Trim(f.year.text));
  else if (f.year2.found)
    year = 2000 + ToInt(Trim(f.year2.text));
  if (f.month.found) month = ToInt(Trim(f.month.text));
  if (f.monthName.found) {
    auto m = translator_.MonthNumber(Trim(f.monthName.text));
    if (!m) throw Error("Invalid argument to date encode");
    month = *m;
  }
  if (f.day.found) day = ToInt(Trim(f.day.text));
  if (f.hour.found) hour = ToInt(Trim(f.hour.text));
  if (f.minute.found) minute = ToInt(Trim(f.minute.text));
  if (f.second.found) second = ToInt(Trim(f.second.text));
  if (f.fraction.found) {
    // The fraction is cut or padded to three digits to give milliseconds: "5" becomes "500", and
    // "123456" becomes "123".
    std::string digits = Trim(f.fraction.text).substr(0, 3);
    digits.resize(3, '0');
    ms = ToInt(digits);
  }
  if (f.amPm.found) {
    // The designator is looked for in the whole translated value, not just in its group. 1 PM
    // becomes 13, 12 PM stays 12 and 12 AM becomes 0; an hour such as 15 stays as it is.
    std::string upper = UpperCase(translator_.TranslateAmPm(value));
    if (upper.find("PM") != std::string::npos && hour >= 1 && hour <= 11)
      hour += 12;
    else if (upper.find("AM") != std::string::npos && hour == 12)
      hour = 0;
  }
  return EncodeDateTime(year, month, day, hour, minute, second, ms);
}

} // namespace tabuvert
