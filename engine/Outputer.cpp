/*
 * Routes a conversion status's events to an output's virtual handlers and does the time arithmetic
 * for progress. BindStatus stores callbacks in the status, and what a handler passes to OutputLine
 * goes to the log file if one is named. SetStatus must come before BindStatus, which otherwise
 * does nothing.
 */
#include "engine/Outputer.h"

#include <cmath>
#include <cstdio>

#include "base/Log.h"
#include "engine/ConvertStatus.h"

namespace tabuvert {

std::string ElapsedText(double milliseconds) {
  // Rounded to whole seconds before splitting, so 59.6 s reads 00:01:00.
  int64_t seconds = milliseconds > 0 ? int64_t(std::llround(milliseconds / 1000.0)) : 0;
  char buf[48];
  // Hours do not wrap at a day: 90000 s gives 25:00:00.
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", (long long)(seconds / 3600), (long long)(seconds % 3600 / 60),
                (long long)(seconds % 60));
  return buf;
}

double RemainingMs(int64_t processed, int64_t total, double elapsed) {
  if (processed <= 0 || total <= 0) return 0;
  // Assumes a steady pace: 25 of 100 records in 1000 ms give 4000 - 1000 = 3000 ms.
  double r = elapsed * double(total) / double(processed) - elapsed;
  return r > 0 ? r : 0;
}

void TOutputer::OutputLine(const std::string &text) {
  if (!logFileName_.empty()) TFileLogAppender::AppendLine(logFileName_, text);
}

void TConvertOutputer::BindStatus() {
  if (!status_) return;
  // The callbacks capture this, so they must be cleared before the output is destroyed if the
  // status can still raise events.
  status_->OnConvertError = [this](TConvertStatus &s) { OnConvertError(s); };
  status_->OnConvertStopped = [this](TConvertStatus &s) { OnConvertStopped(s); };
  status_->OnConvertBegin = [this](TConvertStatus &s) { OnConvertBegin(s); };
  status_->OnConvertEnd = [this](TConvertStatus &s) { OnConvertEnd(s); };
  status_->OnRecordDone = [this](TConvertStatus &s) { OnRecordDone(s); };
  status_->OnConvertNotice = [this](TConvertStatus &s) { OnConvertNotice(s); };
}

void TConvertOutputer::OnConvertNotice(TConvertStatus &status) { OutputLine(status.NoticeText); }

void TConvertOutputer::UnbindStatus() {
  if (!status_) return;
  status_->OnConvertError = nullptr;
  status_->OnConvertStopped = nullptr;
  status_->OnConvertBegin = nullptr;
  status_->OnConvertEnd = nullptr;
  status_->OnRecordDone = nullptr;
  status_->OnConvertNotice = nullptr;
}

double TConvertOutputer::ElapsedMs(const TConvertStatus &status) {
  // An EndTime that is zero or before StartTime counts as not set, so the current tick is used.
  double end = status.EndTime >= status.StartTime && status.EndTime > 0 ? status.EndTime : TConvertStatus::TickCount();
  return end - status.StartTime;
}

} // namespace tabuvert
