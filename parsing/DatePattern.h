#pragma once
// Date format names ("yyyy-mm-dd hh24:mi:ss") and the anchored PCRE2 patterns built
// from them. The 85 known formats are compiled once per process and shared; a
// pattern also carries a hand-written matcher for the plain numeric layouts, so the
// common formats are matched without running a regular expression at all.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabuvert {

// What one capture group of a date pattern stands for.
enum class TDatePart : uint8_t {
  Century, // first half of "yyyy" in "yyyymmdd"
  Year,    // "yyyy", or its last two digits in "yyyymmdd"
  Year2,   // "yy"
  Month,
  MonthName,
  Day,
  Hour,
  Minute,
  Second,
  Fraction,
  AmPm,
  Unused // time-zone offset, GMT, UTC
};

// One captured text; found is false when the format has no such part.
struct TDateField {
  std::string_view text;
  bool found = false;
};

// The texts a match captured, by part (the first group of each part wins).
struct TDateFields {
  TDateField century, year, year2, month, monthName, day, hour, minute, second, fraction, amPm;
  TDateField *Slot(TDatePart part);
};

// The detector's format names in their detection order.
constexpr size_t kDetectorFormatCount = 85;
const std::array<const char *, kDetectorFormatCount> &DetectorFormatNames();

// The fourteen building blocks: pattern piece -> block name ("(\d{4})" -> "YEAR_4_REG").
const std::vector<std::pair<std::string, std::string>> &DateBuildingBlocks();

class TDatePattern {
public:
  // Builds and compiles the pattern of a format name. Raises Error when PCRE2
  // rejects the built pattern (never for the known formats).
  explicit TDatePattern(std::string formatName);
  ~TDatePattern();
  TDatePattern(const TDatePattern &) = delete;
  TDatePattern &operator=(const TDatePattern &) = delete;

  const std::string &FormatName() const { return formatName_; }
  const std::string &PatternText() const { return pattern_; }
  const std::vector<TDatePart> &GroupParts() const { return groupParts_; }
  bool HasFastMatcher() const { return !fast_.empty(); }

  // Case-sensitive match of the whole text (empty matches disallowed). On success the
  // captured texts, which view into text, are stored in fields.
  bool Match(std::string_view text, TDateFields &fields) const;
  // True when text has the format's layout even if a month, day or time part is out of
  // range ("2020-13-01" for "yyyy-mm-dd").
  bool MatchesShape(std::string_view text) const;
  // The same match, always through PCRE2; for tests that compare both paths.
  bool MatchWithRegex(std::string_view text, TDateFields &fields) const;

  struct FastStep {
    enum Kind : uint8_t { Literal, Space, Fixed, Variable, Century } kind;
    char ch;        // Literal
    uint8_t width;  // Fixed: digit count
    uint8_t max;    // Fixed/Variable: largest value of a two-digit text, 0 for none
    TDatePart part; // Fixed/Variable/Century
  };

private:
  bool FastMatch(std::string_view text, TDateFields &fields) const;

  std::string formatName_;
  std::string pattern_;
  std::vector<TDatePart> groupParts_;
  std::vector<FastStep> fast_;
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

// The shared pattern of a detector format name (case-sensitive), or nullptr.
const TDatePattern *FindDatePattern(std::string_view formatName);
// The builder's output for any format name, without compiling it.
std::string BuildDatePatternText(std::string_view formatName);

// How many regular expressions this module has compiled in the process so far.
size_t DateRegexCompileCount();

// Finds the leftmost match of a compiled helper regex; used by the kind parsers for
// the trailing time-zone offset. Returns the match's start and length, or npos.
std::pair<size_t, size_t> FindTrailingZoneOffset(std::string_view text);

} // namespace tabuvert
