#pragma once
// Date parsing for one destination kind: detects the format of sample values, turns
// a value of a known format into the text a writer sends, and decodes values into
// date-time values. Kind parsers override the virtual steps; the base class is the
// parser of a table structure without a kind.
//
// A parser builds its tables on first use and keeps the conversion in progress in
// its fields, so one parser serves one conversion at a time.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/RttiUtil.h"
#include "db/access/FieldType.h"
#include "parsing/DateFormatDetector.h"
#include "parsing/DateLocaleTranslator.h"
#include "parsing/DateTime.h"

namespace tabuvert {

class TDatePattern;
struct TDateFields;

// Sample rows of a source: up to ten rows of texts, addressed by column index.
using TSampleRows = std::vector<std::vector<std::string>>;

// What the parser knows about one format name; built once per name and parser.
struct TDateFormatInfo {
  std::string name;
  const TDatePattern *pattern = nullptr; // nullptr for names outside the detector table
  bool prepared = false;                 // values go through PrepareValue
  bool excel = false;                    // "Excel DateTime", "Excel Date" or "Excel Time"
  bool hasMonthName = false;             // upper-cased name contains "MON"
  bool hasAmPm = false;                  // name contains "AM"
  bool hasZone = false;                  // name contains "TZR"
  bool isoDate = false;                  // name contains "ISODate"
  bool hasWeekday = false;               // name contains "dy"
  bool monthCached = false;              // values were found to carry locale month names
  bool amPmCached = false;               // values were found to carry locale AM/PM designators
};

// The text inside an ISODate("...") wrapper; empty when the value lacks exactly that wrapper.
std::string ExtractIsoDate(std::string_view value);

class TDateFormatParser : public TObject {
public:
  TDateFormatParser();
  ~TDateFormatParser() override;

  // Virtual steps, overridden by the kind parsers.
  virtual void InitPreparedFormats() {}
  virtual void PrepareValue() {}
  virtual void FinishValue() {}
  virtual std::string ToKindFormat(const std::string &formatName) const { return formatName; }
  virtual std::string DetectKindFormat(const std::string &value);
  virtual std::string ToSqlFormat(const std::string &format, TFieldType kind) const;

  // ClearLocaleCaches, then the detector's answer.
  std::string DetectFormat(const std::string &value);
  // The kind form of "yyyy-mm-dd hh24:mi:ss".
  std::string DefaultFormat() const;
  // The kind format of a sample column: the last text that is neither empty nor "N/A"
  // decides; undetectable or missing columns give DefaultFormat.
  std::string DetectColumnFormat(const TSampleRows &rows, size_t column);
  // The format name of the column's last non-empty text, or "CANNOT DETECT".
  std::string DetectRawColumnFormat(const TSampleRows &rows, size_t column);
  // The text a writer sends for value read with the requested format (a kind format,
  // a format name, or "detect per record"). Values that fit no pattern come back unchanged.
  std::string ConvertValue(const std::string &value, const std::string &requested);
  // The same into out, reusing its storage: the per-row form for writers.
  void ConvertValueTo(const std::string &value, const std::string &requested, std::string &out);
  // The date-time value of value read with a format name (or kind format). A value
  // that is not of the format's layout gives 1 January 1900; parts that form no valid
  // date or time (month 13, 31 April, an unknown month name) raise Error.
  TDateTime DecodeDateTime(const std::string &value, const std::string &formatName);
  // "Auto Detect" followed by every kind format in table order.
  const std::vector<std::string> &FormatChoices();
  void ClearLocaleCaches();

  const TDateFormatDetector &Detector() const { return detector_; }
  const TDateLocaleTranslator &Translator() const { return translator_; }
  // Kind format -> format name, in the detector's order (first place, last name).
  const std::vector<std::pair<std::string, std::string>> &KindFormats();
  bool IsPreparedFormat(const std::string &formatName);
  // The effective format name for a requested kind format or format name.
  std::string FormatNameOf(const std::string &requested);

protected:
  // The conversion in progress.
  const std::string &RequestedFormat() const { return requested_; }
  const std::string &EffectiveFormat() const { return format_->name; }
  const TDateFormatInfo &FormatInfo() const { return *format_; }
  std::string &CurrentValue() { return value_; }

  void AddPreparedFormat(const std::string &formatName) { preparedNames_.insert(formatName); }
  // Locale steps of the current value.
  void MonthStep();
  void AmPmStep();
  // Matches the current value against the effective format's pattern, case-sensitively.
  bool MatchCurrentValue(TDateFields &fields) const;
  // The month of a month-name group; nothing when it names no month.
  std::optional<int> MonthOfName(std::string_view text) const { return translator_.MonthNumber(text); }

  std::string scratch_; // reusable buffer for the kind parsers

private:
  void EnsureBuilt();
  TDateFormatInfo *InfoFor(const std::string &formatName);
  TDateFormatInfo *Resolve(const std::string &requested);
  void ConvertSerialNumber();

  TDateFormatDetector detector_;
  TDateLocaleTranslator translator_;
  bool built_ = false;
  std::vector<std::pair<std::string, std::string>> kindFormats_;
  std::unordered_map<std::string, std::string> kindToName_;
  std::unordered_set<std::string> preparedNames_;
  std::vector<std::string> choices_;
  std::unordered_map<std::string, std::unique_ptr<TDateFormatInfo>> infos_;
  std::unordered_map<std::string, TDateFormatInfo *> resolved_;
  std::string lastRequested_;
  TDateFormatInfo *lastFormat_ = nullptr;

  std::string requested_;
  TDateFormatInfo *format_ = nullptr;
  std::string value_;
};

} // namespace tabuvert
