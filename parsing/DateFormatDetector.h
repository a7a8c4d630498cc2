#pragma once
// Recognises which of the known date formats a text has: the first of the 85
// ordered formats whose pattern matches the trimmed, upper-cased text wins.
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

class TDatePattern;

extern const char *const kCannotDetect;    // "Cannot Detect"
extern const char *const kExcelDateTime;   // "Excel DateTime"
extern const char *const kExcelDate;       // "Excel Date"
extern const char *const kExcelTime;       // "Excel Time"
extern const char *const kAutoDetect;      // "Auto Detect"
extern const char *const kDetectPerRecord; // "detect per record"

class TDateFormatDetector {
public:
  TDateFormatDetector();
  // The format name of text, "Excel DateTime" / "Excel Date" for serial numbers,
  // or "Cannot Detect". Uses the shared compiled patterns; compiles nothing.
  std::string Detect(std::string_view text) const;
  // The patterns in detection order.
  const std::vector<const TDatePattern *> &Patterns() const { return patterns_; }

private:
  std::vector<const TDatePattern *> patterns_;
};

} // namespace tabuvert
