/*
 * Collects separators, month and day names and AM/PM texts from the environment's locale into a
 * LocaleInfo. ReadLocale starts from the C values and replaces those the system supplies in usable
 * form; UserLocale caches the result for the life of the process, unless an override is set.
 */
#include "platform/Locale.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace tabuvert {

LocaleInfo CLocaleInfo() {
  LocaleInfo l;
  l.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  l.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  l.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  l.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return l;
}

static LocaleInfo ReadLocale() {
  LocaleInfo info = CLocaleInfo();
  // A separate locale object is queried through nl_langinfo_l, so the process locale stays as it
  // is. A null result means the environment names a locale that cannot be loaded, and the C values
  // stand.
  locale_t loc = newlocale(LC_ALL_MASK, "", (locale_t)0);
  if (!loc) return info;
  auto get = [&](nl_item item) -> std::string {
    const char *s = nl_langinfo_l(item, loc);
    return s ? std::string(s) : std::string();
  };
  std::string dec = get(RADIXCHAR), th = get(THOUSEP);
  // The field holds a single byte, so an empty or multi-byte text leaves the default in place.
  if (dec.size() == 1) info.decimalSeparator = dec[0];
  if (th.size() == 1) info.thousandSeparator = th[0];
  static const nl_item mon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                  MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item abmon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                    ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  // DAY_1 is Sunday, which matches the order of the arrays in CLocaleInfo.
  static const nl_item day[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  static const nl_item abday[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  for (int i = 0; i < 12; ++i) {
    if (auto s = get(mon[i]); !s.empty()) info.longMonthNames[i] = s;
    if (auto s = get(abmon[i]); !s.empty()) info.shortMonthNames[i] = s;
  }
  for (int i = 0; i < 7; ++i) {
    if (auto s = get(day[i]); !s.empty()) info.longDayNames[i] = s;
    if (auto s = get(abday[i]); !s.empty()) info.shortDayNames[i] = s;
  }
  if (auto s = get(AM_STR); !s.empty()) info.amDesignator = s;
  if (auto s = get(PM_STR); !s.empty()) info.pmDesignator = s;
  const char *name = nullptr;
#ifdef _NL_IDENTIFICATION_LANGUAGE
  name = nl_langinfo_l(_NL_IDENTIFICATION_LANGUAGE, loc);
#endif
  if (name && *name) info.languageName = name;
  // The texts taken from loc were copied into info as strings, so nothing in it points into the
  // freed locale.
  freelocale(loc);
  return info;
}

static const LocaleInfo *g_override = nullptr;

const LocaleInfo &UserLocale() {
  // The override is checked first, so setting one before the first call also puts off reading the
  // environment.
  if (g_override) return *g_override;
  static const LocaleInfo info = ReadLocale();
  return info;
}

// Only the pointer is kept: the caller's object must outlive its use as the override.
void SetUserLocaleForTesting(const LocaleInfo *info) { g_override = info; }

} // namespace tabuvert
