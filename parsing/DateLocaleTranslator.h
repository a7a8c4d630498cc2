#pragma once
// Turns the user locale's month names and AM/PM designators in date texts into the
// English forms the date patterns and the servers understand. The locale is read
// once, at construction. All checks are case-sensitive.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tabuvert {

class TDateLocaleTranslator {
public:
  TDateLocaleTranslator();

  bool HasLocaleAmPm(std::string_view text) const;
  // Replaces the first occurrence of the locale's AM and of its PM designator by "AM" and "PM".
  std::string TranslateAmPm(std::string_view text) const;
  bool HasLocaleMonth(std::string_view text) const;
  // Replaces the first occurrence of each locale short month name (January first) by
  // its English abbreviation ("jan".."dec"). Names that are already English stay.
  std::string TranslateMonths(std::string_view text) const;
  // The month (1-12) a month-name text names: a locale or English short or long name
  // (letter case aside); nothing for any other text.
  std::optional<int> MonthNumber(std::string_view text) const;

  const std::array<std::string, 2> &AmPm() const { return amPm_; }
  const std::array<std::string, 12> &LocaleMonths() const { return shortMonths_; }

private:
  bool IsForeignMonth(int i) const;
  std::array<std::string, 2> amPm_;
  std::array<std::string, 12> shortMonths_;
  std::array<std::string, 12> longMonths_;
  std::array<bool, 12> foreign_{}; // the locale name differs from the English abbreviation
};

} // namespace tabuvert
