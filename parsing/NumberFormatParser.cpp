/*
 * Recognises how a source number or boolean is written and rewrites it as a plain number text.
 * DetectNumberFormat judges one sample, and ConvertNumberTo applies the notation it is handed
 * without detecting again, so one verdict can serve a whole column. The decimal separator fixed at
 * construction enters both steps: it settles an ambiguous comma in detection and shapes parameter
 * values in conversion. ConvertNumber is a wrapper that supplies a fresh output string.
 */
#include "parsing/NumberFormatParser.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>

#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Compares without regard to ASCII case; the Chinese words have no case.
bool IsWord(std::string_view t, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (SameText(t, w)) return true;
  return false;
}

bool IsBooleanText(std::string_view text) {
  return IsWord(TrimView(text), {"true", "false", "y", "n", "yes", "no", "\xE6\x98\xAF", "\xE5\x90\xA6"});
}

bool IsTrueText(std::string_view text) {
  return IsWord(TrimView(text), {"true", "y", "yes", "\xE6\x98\xAF"}); // "是"
}

// Takes upper-case digits only and needs at least one letter, so "1A" is hexadecimal while "12"
// and an empty text are not.
bool IsHexText(std::string_view text) {
  bool letter = false;
  for (char c : text) {
    if (c >= 'A' && c <= 'F')
      letter = true;
    else if (c < '0' || c > '9')
      return false;
  }
  return letter;
}

void AppendReplacing(std::string &out, std::string_view s, char from, char to) {
  for (char c : s)
    out.push_back(c == from ? to : c);
}

void AppendWithout(std::string &out, std::string_view s, char drop) {
  for (char c : s)
    if (c != drop) out.push_back(c);
}

// Decimal comma with an optional trailing minus: "12,50-" -> "-12.50", "1.234,5" -> "1234.5".
void NethedlandToPlain(std::string_view text, std::string &out) {
  std::string_view body = text;
  if (!text.empty() && text.back() == '-') {
    out.push_back('-');
    // The body stops before the first minus, as the sign has already been written in front.
    body = text.substr(0, text.find('-'));
  }
  for (char c : body) {
    if (c == '.') continue;
    out.push_back(c == ',' ? '.' : c);
  }
}

// "FF" becomes "255". An empty text or one beyond 64 bits fails through the error code, and
// trailing characters fail because parsing stops short of the end. The buffer has room for the 20
// digits of the largest value.
void HexToDecimal(std::string_view text, std::string &out) {
  uint64_t v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size())
    throw Error("'" + std::string(text) + "' is not a valid integer value", ErrorKind::SetValue);
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// "NumberLong(42)" -> "42"; the closing parenthesis may be missing.
void UnwrapCall(std::string_view text, std::string_view prefix, std::string &out) {
  // Text before the prefix is dropped, and without the prefix nothing is appended.
  size_t p = text.find(prefix);
  std::string_view inner = p == std::string_view::npos ? std::string_view() : text.substr(p + prefix.size());
  if (!inner.empty() && inner.back() == ')') inner.remove_suffix(1);
  out.append(inner);
}

void StripEnclosing(std::string &s, char q) {
  // The size test keeps a lone quote, which is both first and last character, from being taken as
  // a pair.
  if (s.size() >= 2 && s.front() == q && s.back() == q) {
    s.pop_back();
    s.erase(0, 1);
  }
}

void TrimInPlace(std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b]))
    ++b;
  while (e > b && IsBlank(s[e - 1]))
    --e;
  if (b == 0 && e == s.size()) return;
  // The tail goes first, because erasing the front would shift the index e.
  s.erase(e);
  s.erase(0, b);
}

} // namespace

std::string NumberFormatName(TNumberFormat nf) {
  switch (nf) {
  case TNumberFormat::nfUndefined: return "nfUndefined";
  case TNumberFormat::nfNethedland: return "nfNethedland";
  case TNumberFormat::nfBoolean: return "nfBoolean";
  case TNumberFormat::nfHex: return "nfHex";
  case TNumberFormat::nfDollar: return "nfDollar";
  case TNumberFormat::nfNumberInt: return "nfNumberInt";
  case TNumberFormat::nfNumberLong: return "nfNumberLong";
  case TNumberFormat::nfNormal: return "nfNormal";
  }
  // Reached only by a value that is none of the enumerators.
  return "nfUndefined";
}

TNumberFormatParser::TNumberFormatParser() : decimalSeparator_(UserLocale().decimalSeparator) {}

TNumberFormatParser::TNumberFormatParser(char decimalSeparator) : decimalSeparator_(decimalSeparator) {}

// The tests run in order and the first hit wins, so a trailing minus or a decimal comma decides
// before words, hexadecimal digits or prefixes are looked at.
TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view text) const {
  if (!text.empty() && text.back() == '-') return TNumberFormat::nfNethedland;
  size_t comma = text.find(',');
  // Three characters after the comma are ambiguous: "0,125" is a decimal, but "1,234" is one only
  // if the user's separator is a comma. With another length a second comma decides: "12,5" is a
  // decimal, while "1,234,567" has thousands commas and goes on to the tests below.
  if (comma != std::string_view::npos) {
    std::string_view after = text.substr(comma + 1);
    // A point after the comma makes it a thousands comma ("1,234.50").
    bool decimalComma = after.find('.') == std::string_view::npos &&
                        (after.size() == 3 ? (text.substr(0, comma) == "0" || decimalSeparator_ == ',')
                                           : after.find(',') == std::string_view::npos);
    if (decimalComma) return TNumberFormat::nfNethedland;
  }
  if (IsBooleanText(text)) return TNumberFormat::nfBoolean;
  if (IsHexText(text)) return TNumberFormat::nfHex;
  std::string_view t = TrimView(text);
  if (t.starts_with("$") || t.starts_with("US$")) return TNumberFormat::nfDollar;
  if (t.starts_with("NumberInt")) return TNumberFormat::nfNumberInt;
  if (t.starts_with("NumberLong")) return TNumberFormat::nfNumberLong;
  return TNumberFormat::nfNormal;
}

std::string TNumberFormatParser::ConvertNumber(std::string_view text, TNumberFormat nf, std::string_view target) const {
  std::string out;
  // The comparison is exact, so "db" gives the SQL form.
  ConvertNumberTo(text, nf, target == "DB", out);
  return out;
}

// Earlier content of out is replaced. The text must not be a view into out, which is cleared
// before the text is read.
void TNumberFormatParser::ConvertNumberTo(std::string_view text, TNumberFormat nf, bool forDB, std::string &out) const {
  // Most values are already plain numbers, which the steps below would leave as they are.
  if ((nf == TNumberFormat::nfNormal || nf == TNumberFormat::nfUndefined) && !forDB && IsPlainNumber(text)) {
    out.assign(text.data(), text.size());
    return;
  }
  out.clear();
  const bool commaLocale = decimalSeparator_ == ',';
  switch (nf) {
  case TNumberFormat::nfNethedland:
    // With a comma locale and a parameter value, "1.234,5-" first becomes "-1234.5" and then
    // "-1234,5".
    NethedlandToPlain(text, out);
    // A parameter value under a decimal-comma locale keeps its comma, but its minus sign
    // moves to the front and its thousands dots go, so that it reads as a number there.
    if (forDB && commaLocale)
      for (char &c : out)
        if (c == '.') c = ',';
    break;
  // Whatever is not a true word becomes 0, an empty text included.
  case TNumberFormat::nfBoolean: out.push_back(IsTrueText(text) ? '1' : '0'); break;
  case TNumberFormat::nfHex: HexToDecimal(text, out); break;
  case TNumberFormat::nfDollar: {
    // The amount after the sign, without its thousands commas ("$1,234.50" -> "1234.50").
    size_t p = text.find('$');
    AppendWithout(out, p == std::string_view::npos ? text : text.substr(p + 1), ',');
    break;
  }
  case TNumberFormat::nfNumberInt: UnwrapCall(text, "NumberInt(", out); break;
  case TNumberFormat::nfNumberLong: UnwrapCall(text, "NumberLong(", out); break;
  case TNumberFormat::nfNormal:
  case TNumberFormat::nfUndefined:
    // For a parameter under a comma locale "3.5" becomes "3,5". Otherwise commas count as
    // thousands marks and go: "1,234.50" becomes "1234.50".
    if (forDB && commaLocale)
      AppendReplacing(out, text, '.', ',');
    else
      AppendWithout(out, text, ',');
    break;
  }
  if (forDB && decimalSeparator_ != ' ' && decimalSeparator_ != ',' && decimalSeparator_ != '.') {
    for (char &c : out)
      if (c == '.') c = decimalSeparator_;
  }
  StripEnclosing(out, '\'');
  StripEnclosing(out, '"');
  // Trimming comes last so that it also removes blanks that stood inside the quotes, or after the
  // sign as in "US$ 12".
  TrimInPlace(out);
}

// Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and an
// empty text fail. An exponent mark needs a digit of its own, which rules out "1e".
bool TNumberFormatParser::IsPlainNumber(std::string_view text) {
  size_t i = 0, n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9')
    ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9')
      ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exp = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
      ++i, ++exp;
    if (exp == 0) return false;
  }
  // The whole text must be used up; a blank, a thousands comma or a second point leaves a rest and
  // gives false.
  return i == n;
}

} // namespace tabuvert
