/*
 * Restarts an item's counters and supplies its millisecond clock.
 */
#include "engine/ConvertStatus.h"

#include <chrono>

namespace tabuvert {

void TConvertStatus::Reset() {
  Converted = 0;
  Errors = 0;
  // SourceText and TargetText stay: the converter's Init fills them before StartConvert resets.
  MessageText.clear();
  ErrorText.clear();
  StartTime = TickCount();
  EndTime = 0;
}

double TConvertStatus::TickCount() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace tabuvert
