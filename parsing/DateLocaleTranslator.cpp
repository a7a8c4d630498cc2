/*
 * Maps month names and AM/PM designators between the user's locale and English. The constructor
 * copies the names from UserLocale and marks in foreign_ which short month names need translating;
 * the const methods then work from these copies alone. The Has checks search the text for the
 * strings that the matching Translate call would replace, and MonthNumber falls back on
 * TranslateMonths when no whole name fits.
 */
#include "parsing/DateLocaleTranslator.h"

#include "platform/Locale.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

const std::string_view kEnglishShort[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
const std::string_view kEnglishLong[12] = {"january", "february", "march",     "april",   "may",      "june",
                                           "july",    "august",   "september", "october", "november", "december"};

void ReplaceFirst(std::string &s, std::string_view from, std::string_view to) {
  // An empty search string is found at position 0, so without this return the replacement would be
  // inserted in front of the text.
  if (from.empty()) return;
  size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
}

} // namespace

TDateLocaleTranslator::TDateLocaleTranslator() {
  const LocaleInfo &l = UserLocale();
  amPm_ = {l.amDesignator, l.pmDesignator};
  shortMonths_ = l.shortMonthNames;
  longMonths_ = l.longMonthNames;
  // Needs shortMonths_ to be filled already. An empty name is not foreign, which keeps
  // HasLocaleMonth from finding it in every text.
  for (int i = 0; i < 12; ++i)
    foreign_[i] = !shortMonths_[i].empty() && !SameText(shortMonths_[i], kEnglishShort[i]);
}

bool TDateLocaleTranslator::HasLocaleAmPm(std::string_view text) const {
  for (const std::string &d : amPm_)
    if (!d.empty() && text.find(d) != std::string_view::npos) return true;
  return false;
}

std::string TDateLocaleTranslator::TranslateAmPm(std::string_view text) const {
  std::string s(text);
  ReplaceFirst(s, amPm_[0], "AM");
  ReplaceFirst(s, amPm_[1], "PM");
  return s;
}

// Locale names that already are the English abbreviations (in any letter case) are
// left alone: every reader of the result takes them as they are.
bool TDateLocaleTranslator::IsForeignMonth(int i) const { return foreign_[i]; }

bool TDateLocaleTranslator::HasLocaleMonth(std::string_view text) const {
  for (int i = 0; i < 12; ++i)
    if (IsForeignMonth(i) && text.find(shortMonths_[i]) != std::string_view::npos) return true;
  return false;
}

std::string TDateLocaleTranslator::TranslateMonths(std::string_view text) const {
  std::string s(text);
  for (int i = 0; i < 12; ++i)
    if (IsForeignMonth(i)) ReplaceFirst(s, shortMonths_[i], kEnglishShort[i]);
  return s;
}

std::optional<int> TDateLocaleTranslator::MonthNumber(std::string_view text) const {
  for (int i = 0; i < 12; ++i) {
    // Compares the whole text, and the lowest month wins when a name fits several.
    if ((!longMonths_[i].empty() && SameText(text, longMonths_[i])) ||
        (!shortMonths_[i].empty() && SameText(text, shortMonths_[i])) || SameText(text, kEnglishLong[i]) ||
        SameText(text, kEnglishShort[i]))
      return i + 1;
  }
  // A locale abbreviation embedded in a longer text translates, then must read as a month.
  std::string s = LowerCase(TranslateMonths(text));
  for (int i = 0; i < 12; ++i)
    ReplaceFirst(s, kEnglishShort[i], std::to_string(i + 1));
  // The comparison with std::to_string lets only the plain spelling through: "5" gives 5, "05"
  // gives nothing.
  if (auto n = TryStrToInt64(s); n && *n >= 1 && *n <= 12 && s == std::to_string(*n)) return static_cast<int>(*n);
  return std::nullopt;
}

} // namespace tabuvert
