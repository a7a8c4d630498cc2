#pragma once
// Number and boolean notations of source values, and their conversion into plain
// number texts for an SQL literal or for a parameter value. The decimal separator
// is the user's (platform/Locale.h), taken once when the parser is made; nothing
// here depends on the process locale.
#include <string>
#include <string_view>

namespace tabuvert {

// Notations in their fixed order; the names are written to the log.
enum class TNumberFormat { nfUndefined, nfNethedland, nfBoolean, nfHex, nfDollar, nfNumberInt, nfNumberLong, nfNormal };

// "nfNethedland" etc.
std::string NumberFormatName(TNumberFormat nf);

class TNumberFormatParser {
public:
  TNumberFormatParser(); // decimal separator of UserLocale()
  explicit TNumberFormatParser(char decimalSeparator);

  char DecimalSeparator() const { return decimalSeparator_; }

  // The notation of a column, judged from one of its values; never nfUndefined.
  TNumberFormat DetectNumberFormat(std::string_view text) const;

  // The value as a plain number text. target "DB" gives a parameter value (decimal
  // separator of the user), anything else a text for SQL (decimal point).
  // A hexadecimal value beyond 64 bits raises Error "'<text>' is not a valid integer value".
  std::string ConvertNumber(std::string_view text, TNumberFormat nf, std::string_view target) const;
  // The same, writing into out (reused between calls, so converting a column allocates little).
  void ConvertNumberTo(std::string_view text, TNumberFormat nf, bool forDB, std::string &out) const;

  // True when text is a plain decimal number literal: optional sign, digits with at most
  // one decimal point, optional exponent. Lets a caller that splices a converted value
  // into SQL text refuse (or quote) anything else.
  static bool IsPlainNumber(std::string_view text);

private:
  char decimalSeparator_;
};

} // namespace tabuvert
