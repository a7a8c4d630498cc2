/*
 * Turns the counts of a running conversion into bar positions, percentages, message lines and
 * output text. The monitor does the drawing; one outputer feeds it per record and the other per
 * batch item. A run sets the start time, total and interval first, then sends counts through
 * ShowProgress, which drops most of them, and ends with ShowFinal, which drops none. Widgets are
 * held weakly and checked before use, so one that is absent or already destroyed is skipped.
 */
#include "gui/wizards/ProgressOutputs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>

#include <cmath>
#include <cstdio>

#include "engine/ConvertStatus.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// The total must not be 0; ShowPercent calls this only for totals above 0. Rounded to whole
// percents: 1 of 3 gives "33 %".
std::string PercentText(int64_t n, int64_t total) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f %%", double(n) * 100.0 / double(total));
  return buf;
}

// With hint set, the tooltip repeats the text, so a message too long for its label can still be
// read.
void SetText(QLabel *label, const std::string &text, bool hint) {
  if (!label) return;
  label->setText(QString::fromStdString(text));
  if (hint) label->setToolTip(QString::fromStdString(text));
}

} // namespace

// ---- TGUIProgressMonitor ----

void TGUIProgressMonitor::Bind(QProgressBar *bar, QLabel *message, QLabel *percent, QLabel *notice) {
  bar_ = bar;
  message_ = message;
  percent_ = percent;
  notice_ = notice;
  if (notice_) notice_->setStyleSheet("color: blue;");
  // Binding puts the unit back to "records", so SetUnit has to come after Bind.
  unit_ = "records";
  ResetProgress();
}

void TGUIProgressMonitor::SetTotal(int64_t n) {
  total_ = n;
  // -1 stands for an unknown total. A maximum of 0 then makes the bar a busy indicator; known
  // totals are capped because QProgressBar counts in int.
  unknownTotal_ = n == -1;
  if (bar_) bar_->setMaximum(unknownTotal_ ? 0 : int(std::min<int64_t>(n, INT32_MAX)));
}

void TGUIProgressMonitor::SetBar(int64_t n) {
  if (!bar_) return;
  // With no known total the maximum stays one ahead of the value, 501 for 500 records, so the bar
  // doesn't look finished while rows still arrive.
  if (unknownTotal_) bar_->setMaximum(int(std::min<int64_t>(n + 1, INT32_MAX)));
  bar_->setValue(int(std::clamp<int64_t>(n, 0, bar_->maximum())));
}

void TGUIProgressMonitor::ShowPercent(int64_t n) {
  if (total_ > 0 && percent_) percent_->setText(QString::fromStdString(PercentText(n, total_)));
}

void TGUIProgressMonitor::ShowProgress(int64_t n) {
  if (interval_ <= 0) interval_ = 1;
  // The count test comes first, so the clock is read only for multiples of the interval. At
  // interval 100 and 100 ms, record 250 is dropped at once and record 300 is drawn only if the
  // last update is at least 100 ms old. Count 0 passes both tests.
  if (n % interval_ != 0) return;
  if (n != 0 && shown_.isValid() && shown_.elapsed() < minUpdateMs_) return;
  shown_.start();
  SetBar(n);
  std::string totalText;
  if (total_ > 0) {
    ShowPercent(n);
    totalText = IntToStr(total_);
  } else {
    // Without a total the message reads like "1200 records / > 1200 records" and the remaining
    // time is given as 0.
    totalText = "> " + IntToStr(n);
  }
  const double elapsed = started_.isValid() ? double(started_.elapsed()) : 0.0;
  const double remaining = total_ > 0 ? RemainingMs(n, total_, elapsed) : 0.0;
  SetText(message_,
          IntToStr(n) + " " + unit_ + " / " + totalText + " " + unit_ + "    Elapsed: " + ElapsedText(elapsed) +
              "    Remaining: " + ElapsedText(remaining),
          true);
}

void TGUIProgressMonitor::ShowFinal(int64_t n) {
  if (unknownTotal_ && bar_) bar_->setMaximum(int(std::min<int64_t>(n, INT32_MAX)));
  const bool wasUnknown = unknownTotal_;
  // SetBar would otherwise raise the maximum to n + 1 and leave the bar at 500 of 501. The flag is
  // put back afterwards, so the total still counts as unknown.
  unknownTotal_ = false; // the maximum is final now
  SetBar(n);
  unknownTotal_ = wasUnknown;
  ShowPercent(n);
}

void TGUIProgressMonitor::ResetProgress() {
  if (bar_) bar_->setValue(0);
  for (QLabel *l : {message_.data(), percent_.data(), notice_.data()})
    if (l) {
      l->clear();
      l->setToolTip({});
    }
  // Forgets the last update, so the first count of the next run isn't dropped for coming too soon
  // after it.
  shown_.invalidate();
}

void TGUIProgressMonitor::ShowNotice(const std::string &text) { SetText(notice_, text, true); }

void TGUIProgressMonitor::ShowMessageText(const std::string &text) { SetText(message_, text, true); }

void TGUIProgressMonitor::AppendMessage(const std::string &text) {
  if (message_) SetText(message_, message_->text().toStdString() + "    " + text, true);
}

// ---- TProgressConvertOutputer ----

void TProgressConvertOutputer::Bind(QProgressBar *bar, QLabel *message, QLabel *percent, QLabel *notice,
                                    QPlainTextEdit *output) {
  monitor_.Bind(bar, message, percent, notice);
  output_ = output;
}

int64_t TProgressConvertOutputer::RefreshIntervalFor(int64_t total) {
  if (total < 100) return 1;
  // Rounds up: 250 records give 3, and 10,000 give 100, which meets the fixed value used above
  // that. An unknown total of -1 has already returned 1.
  if (total <= 10000) return (total + 99) / 100;
  return 100;
}

void TProgressConvertOutputer::ClearOutput() {
  if (output_) output_->clear();
  monitor_.ResetProgress();
}

void TProgressConvertOutputer::OutputLine(const std::string &text) {
  if (output_) {
    output_->appendPlainText(QString::fromStdString(text));
    output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
  }
  // The base gets each line too, even when no output widget is bound.
  TConvertOutputer::OutputLine(text);
}

void TProgressConvertOutputer::OnConvertError(TConvertStatus &status) { OutputLine(status.ErrorText); }

void TProgressConvertOutputer::OnConvertBegin(TConvertStatus &status) {
  monitor_.SetStartTime();
  monitor_.SetTotal(status.Total);
  monitor_.SetRefreshInterval(RefreshIntervalFor(status.Total));
  monitor_.ShowProgress(0);
}

void TProgressConvertOutputer::OnRecordDone(TConvertStatus &status) {
  // A total counted while the rows already stream arrives during the run.
  if (status.Total != monitor_.Total()) {
    // The interval is derived from the total, so both change together; from -1 to 5000 the
    // interval goes from 1 to 50.
    monitor_.SetTotal(status.Total);
    monitor_.SetRefreshInterval(RefreshIntervalFor(status.Total));
  }
  monitor_.ShowProgress(status.Converted);
}

void TProgressConvertOutputer::OnConvertEnd(TConvertStatus &status) {
  // The total is set again before ShowFinal, which needs it for the maximum and the percentage.
  monitor_.SetTotal(status.Total);
  monitor_.ShowFinal(status.Converted);
  std::string text = IntToStr(status.Converted) + " records" + ",    Elapsed: " + ElapsedText(ElapsedMs(status));
  if (!status.SourceText.empty() && !status.TargetText.empty())
    text += ".    " + status.SourceText + ",    " + status.TargetText;
  text += ".    ";
  if (status.Errors > 0) text += IntToStr(status.Errors) + " rows can not convert.";
  monitor_.ShowMessageText(text);
  OutputLine(text);
  std::string notice;
  // An error puts its hint in front of the status message. When both are empty, ShowNotice isn't
  // called and an earlier notice stays.
  if (!status.ErrorText.empty()) notice = "Error, please see log.    ";
  notice += status.MessageText;
  if (!notice.empty()) monitor_.ShowNotice(notice);
}

// ---- TProgressBatchOutputer ----

void TProgressBatchOutputer::Bind(QProgressBar *bar, QLabel *message, QLabel *percent, QLabel *notice,
                                  const std::string &unit) {
  monitor_.Bind(bar, message, percent, notice);
  // Follows Bind, which has just reset the unit.
  monitor_.SetUnit(unit);
  monitor_.SetRefreshInterval(1);
  monitor_.SetMinUpdateMs(0); // one update per item
}

void TProgressBatchOutputer::BeginBatch() {
  monitor_.ResetProgress();
  monitor_.SetStartTime();
  source_.clear();
  dest_.clear();
  counted_ = 0;
  rows_ = 0;
}

void TProgressBatchOutputer::SetItemCount(int n) {
  monitor_.SetTotal(n);
  items_ = n;
}

void TProgressBatchOutputer::BeginItem(const std::string &sourceName) {
  source_ = sourceName;
  // An empty dest_ keeps Update silent until ItemDest names the destination, so the result and row
  // count reported before it are stored without being drawn.
  dest_.clear();
  result_.clear();
  rows_ = 0;
}

void TProgressBatchOutputer::ItemResult(const std::string &result) {
  // Failed items don't advance the bar: of 10 items with 2 failed, the count ends at 8.
  if (result != "Failed") ++counted_;
  result_ = result;
  Update();
}

void TProgressBatchOutputer::ItemRows(int64_t n) {
  rows_ = n;
  Update();
}

void TProgressBatchOutputer::ItemDest(const std::string &destName) {
  dest_ = destName;
  Update();
  // Result and rows must have been reported by now, because the callback passes on what is stored
  // at this moment.
  if (OnItemDone) OnItemDone(source_, result_, rows_); // the item's last report
}

void TProgressBatchOutputer::Update() {
  if (!source_.empty() && !dest_.empty()) monitor_.ShowProgress(counted_);
}

void TProgressBatchOutputer::TotalRecords(int64_t n) { monitor_.AppendMessage("Total Records: " + IntToStr(n)); }

void TProgressBatchOutputer::BatchNotice(const std::string &text) { monitor_.ShowNotice(text); }

} // namespace tabuvert
