/*
 * Supplies the default SQL dialect that the database kinds override, and free functions for
 * grouping field types, testing value texts, naming parameters and formatting times. The helper's
 * methods build on each other through virtual calls: QualifiedName and QuoteNameList both use
 * QuoteName, so a kind that replaces it changes them too. Nothing here keeps state between calls;
 * the only outside input is the clock, read by the shorter ExpandDateMacros.
 */
#include "db/DBHelper.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// The base returns the name without quotes; a kind that needs quoting overrides this.
std::string TDBHelper::QuoteName(const std::string &name) const { return name; }

// Doubles single quotes, so O'Brien becomes O''Brien. Backslashes pass unchanged.
std::string TDBHelper::EscapeString(const std::string &text) const { return ReplaceAll(text, "'", "''"); }

std::string TDBHelper::GetParamExpression(const std::string &paramName, const std::string &) const {
  return ":" + paramName;
}

std::string TDBHelper::GetLobParamExpression(const std::string &paramName, const std::string &) const {
  return ":" + paramName;
}

// The base returns an empty text for a kind without such a function. It raises for one that claims
// to have it but does not override this method.
std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
  if (HasStringToDateFunction()) throw Error("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  return "";
}

bool TDBHelper::CanCountFromResult(TDBConnection *, const std::string &) const { return true; }

void TDBHelper::AdjustColumnTypes(NameValueList &) const {}

// Both names are trimmed before quoting, so that outer blanks do not end up inside the quotes. A
// blank schema leaves the table name alone, without a dot.
std::string TDBHelper::QualifiedName(const std::string &schema, const std::string &table) const {
  std::string t = QuoteName(Trim(table));
  std::string s = Trim(schema);
  return s.empty() ? t : QuoteName(s) + "." + t;
}

// ftVarBytes belongs to this group, so IsLobKind is true for it as well.
bool IsBlobKind(TFieldType t) {
  return t == TFieldType::ftVarBytes || t == TFieldType::ftBlob || t == TFieldType::ftGraphic ||
         t == TFieldType::ftOraBlob;
}

bool IsMemoKind(TFieldType t) {
  return t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo || t == TFieldType::ftOraClob ||
         t == TFieldType::ftWideMemo;
}

bool IsLobKind(TFieldType t) { return IsBlobKind(t) || IsMemoKind(t); }

bool IsDateTimeKind(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime ||
         t == TFieldType::ftTimeStamp || t == TFieldType::ftTimeStampOffset;
}

bool IsNumberKind(TFieldType t) {
  switch (t) {
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftWord:
  case TFieldType::ftFloat:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
  case TFieldType::ftAutoInc:
  case TFieldType::ftLargeint:
  case TFieldType::ftShortint: return true;
  default: return false;
  }
}

std::string QuoteNameList(const TDBHelper &helper, const std::vector<std::string> &names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ",";
    out += helper.QuoteName(names[i]);
  }
  return out;
}

// The search is case-sensitive: "varchar(20)" matches, while "VARCHAR(20)" and a plain "varchar"
// do not.
bool IsVarcharWithLength(const std::string &typeText) {
  return typeText.find("varchar") != std::string::npos && typeText.find('(') != std::string::npos &&
         typeText.find(')') != std::string::npos;
}

bool IsNullText(std::string_view text) { return text == "null" || text == "(null)"; }

bool IsEmptyValue(std::string_view text) {
  return text.empty() || text == "-" || text == "--" || SameText(text, "N/A");
}

std::string FieldValueAsText(const TDBField &field) { return field.AsString(); }

// "Unit price/EUR" becomes "p_Unit_price_0". Different columns can give the same result, as "a b"
// and "a-b" both give "p_a_b_0".
std::string MakeParamName(const std::string &columnName) {
  // Every character that cannot be part of a parameter name becomes "_" (line breaks are
  // dropped), so that the name reads back whole from the statement text.
  std::string s;
  for (char c : columnName) {
    // isalnum is undefined for negative values, which a plain char may have for bytes from 0x80
    // up.
    unsigned char u = (unsigned char)c;
    if (c == '\r' || c == '\n') continue;
    // The slash is kept for now because the cut below looks for it. Bytes from 0x80 up are kept so
    // that UTF-8 letters stay whole.
    if (c == '/' || std::isalnum(u) || c == '_' || u >= 0x80)
      s += c;
    else
      s += '_';
  }
  // Everything from the first slash on is dropped.
  size_t slash = s.find('/');
  if (slash != std::string::npos) s = s.substr(0, slash);
  s = "p_" + s;
  // cut to 28 characters, never inside a UTF-8 sequence
  size_t chars = 0, i = 0;
  // Each round takes one lead byte and the continuation bytes (10xxxxxx) after it as one
  // character. The limit includes "p_", so 26 characters of the column name remain.
  while (i < s.size() && chars < 28) {
    ++i;
    while (i < s.size() && ((unsigned char)s[i] & 0xC0) == 0x80)
      ++i;
    ++chars;
  }
  return s.substr(0, i) + "_0";
}

std::string FormatElapsed(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  // whole seconds, a half second going to the even neighbour; then split, so that the
  // seconds never read 60
  int64_t secs = milliseconds / 1000, rest = milliseconds % 1000;
  // 1500 ms becomes 2 s and 2500 ms stays 2 s; 59700 ms becomes 60 s and prints as 00:01:00.
  if (rest > 500 || (rest == 500 && secs % 2 == 1)) ++secs;
  char buf[48];
  // Hours are not wrapped at 24, so 100 hours print as 100:00:00.
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", (long long)(secs / 3600), (long long)(secs / 60 % 60),
                (long long)(secs % 60));
  return buf;
}

// With 25 of 100 done in 10000 ms the estimate is 10000 / 0.25 - 10000 = 30000 ms. If done exceeds
// total the result is negative, which FormatElapsed shows as zero.
int64_t EstimateRemaining(int64_t done, int64_t total, int64_t elapsedMilliseconds) {
  if (done == 0 || total == 0) return 0;
  double r = double(elapsedMilliseconds) / (double(done) / double(total)) - double(elapsedMilliseconds);
  return int64_t(std::llround(r));
}

// #mm# is the month and #mi# the minute. Text without any "#" is returned at once.
std::string ExpandDateMacros(const std::string &text, const std::tm &now) {
  if (text.find('#') == std::string::npos) return text;
  char y[16], mo[16], d[16], h[16], mi[16], se[16];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions here and in the next line.
  std::snprintf(y, sizeof y, "%.4d", now.tm_year + 1900);
  std::snprintf(mo, sizeof mo, "%.2d", now.tm_mon + 1);
  std::snprintf(d, sizeof d, "%.2d", now.tm_mday);
  std::snprintf(h, sizeof h, "%.2d", now.tm_hour);
  std::snprintf(mi, sizeof mi, "%.2d", now.tm_min);
  std::snprintf(se, sizeof se, "%.2d", now.tm_sec);
  std::string s = ReplaceAllText(text, "#yyyy#", y);
  s = ReplaceAllText(s, "#mm#", mo);
  s = ReplaceAllText(s, "#dd#", d);
  s = ReplaceAllText(s, "#hh#", h);
  s = ReplaceAllText(s, "#mi#", mi);
  return ReplaceAllText(s, "#ss#", se);
}

// Reads the clock on every call. Texts that must agree on one moment need the other overload with
// a shared time.
std::string ExpandDateMacros(const std::string &text) {
  std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  return ExpandDateMacros(text, now);
}

} // namespace tabuvert
