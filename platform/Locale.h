#pragma once
// The user's locale as the program sees it: read once from the environment
// (LC_ALL / LC_NUMERIC / LC_TIME / LANG) without changing the process locale,
// with the C locale as the fallback. Nothing else in a conversion may depend on
// the process locale.
#include <array>
#include <string>

namespace tabuvert {

struct LocaleInfo {
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  std::array<std::string, 12> longMonthNames;  // "January".."December"
  std::array<std::string, 12> shortMonthNames; // "Jan".."Dec"
  std::array<std::string, 7> longDayNames;     // "Sunday".."Saturday"
  std::array<std::string, 7> shortDayNames;    // "Sun".."Sat"
  std::string amDesignator = "AM";
  std::string pmDesignator = "PM";
  std::string languageName = "English";
};

const LocaleInfo &UserLocale();                       // read once, then cached
void SetUserLocaleForTesting(const LocaleInfo *info); // nullptr restores the real one
LocaleInfo CLocaleInfo();                             // the fallback values

} // namespace tabuvert
