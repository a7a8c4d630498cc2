#pragma once
// Counters and texts of the conversion item that runs, and the events that report them.
// The record loop keeps one status for all items of a session and resets it per item.
#include <cstdint>
#include <functional>
#include <string>

namespace tabuvert {

class TConvertStatus;
using TConvertStatusEvent = std::function<void(TConvertStatus &)>;

class TConvertStatus {
public:
  TConvertStatusEvent OnConvertBegin;   // an item starts
  TConvertStatusEvent OnConvertEnd;     // an item ends (also after a stop)
  TConvertStatusEvent OnConvertError;   // ErrorText holds a new failure
  TConvertStatusEvent OnConvertStopped; // MessageText tells why the item stopped early
  TConvertStatusEvent OnRecordDone;     // after each record
  TConvertStatusEvent OnConvertNotice;  // NoticeText tells something about the target

  int64_t Total = -1;    // rows the reader counted; -1 when unknown
  int64_t Converted = 0; // rows read so far minus errors, never below 0
  int64_t Errors = 0;    // records that failed
  double StartTime = 0;  // milliseconds of the monotonic clock
  double EndTime = 0;
  std::string MessageText; // why the loop stopped early
  std::string ErrorText;   // the latest failure
  std::string SourceText;  // what is read
  std::string TargetText;  // what is written
  std::string NoticeText;  // the latest notice of the writer (a table emptied, the rows left)

  // Zeroes the counters, empties the texts and sets the start time (Total is kept).
  void Reset();

  void ConvertBegin() { Fire(OnConvertBegin); }
  void ConvertEnd() { Fire(OnConvertEnd); }
  void ConvertError() { Fire(OnConvertError); }
  void ConvertStopped() { Fire(OnConvertStopped); }
  void RecordDone() { Fire(OnRecordDone); }
  void ConvertNotice() { Fire(OnConvertNotice); }

  // Milliseconds of the monotonic clock.
  static double TickCount();

private:
  void Fire(const TConvertStatusEvent &event) {
    if (event) event(*this);
  }
};

} // namespace tabuvert
