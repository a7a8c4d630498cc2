#pragma once
// Outputs of a running conversion. The record loop keeps a TConvertStatus and raises its
// events; a TConvertOutputer subscribes to them and shows the item's progress and result.
// The session executor also writes lines to it and, for sessions of many items, reports
// each item to a TBatchOutputer. A TProgressMonitor is a progress display (a bar with its
// labels) that an output drives. Outputs never own what they are given.
#include <cstdint>
#include <string>

namespace tabuvert {

class TConvertStatus;

// Milliseconds as "hh:mm:ss" (whole seconds, rounded); negative counts as 0.
std::string ElapsedText(double milliseconds);
// Estimated remaining milliseconds after processed of total records in elapsed
// milliseconds: elapsed * total / processed - elapsed, or 0 when either count is not
// positive (or the estimate would be negative).
double RemainingMs(int64_t processed, int64_t total, double elapsed);

class TOutputer {
public:
  virtual ~TOutputer() = default;

  // The file that OutputLine appends to; empty: none.
  const std::string &LogFileName() const { return logFileName_; }
  void SetLogFileName(std::string fileName) { logFileName_ = std::move(fileName); }

  // Attaches the output to what it reports on.
  virtual void BindStatus() = 0;
  virtual void ClearOutput() {}
  // Appends the text as a line ("[time] text") to the log file when one is set.
  virtual void OutputLine(const std::string &text);

private:
  std::string logFileName_;
};

class TConvertOutputer : public TOutputer {
public:
  // The status of the record loop (not owned); given before BindStatus.
  void SetStatus(TConvertStatus *status) { status_ = status; }
  TConvertStatus *Status() const { return status_; }

  // Sets the status's five events to this output's operations (replacing what was bound
  // before). Nothing without a status.
  void BindStatus() override;
  // Clears the status's five events.
  void UnbindStatus();

  virtual void OnConvertError(TConvertStatus &) {}   // ErrorText holds a new failure
  virtual void OnConvertStopped(TConvertStatus &) {} // MessageText tells why the item stopped
  virtual void OnConvertBegin(TConvertStatus &) {}
  virtual void OnConvertEnd(TConvertStatus &) {}
  virtual void OnRecordDone(TConvertStatus &) {}
  // NoticeText holds what the writer tells about the target; shown as an output line.
  virtual void OnConvertNotice(TConvertStatus &status);
  // Whether the output shows the total of records (a progress display). A run whose output
  // shows none does not count the source rows: the total is then known at the end.
  virtual bool ShowsTotal() const { return false; }

  // Milliseconds since the status's start: up to its end time once set, else up to now.
  static double ElapsedMs(const TConvertStatus &status);

private:
  TConvertStatus *status_ = nullptr;
};

// A progress display: a bar with a message, a percentage and a notice.
class TProgressMonitor {
public:
  virtual ~TProgressMonitor() = default;
  // -1: unknown total.
  virtual void SetTotal(int64_t n) = 0;
  // n done; the display may refresh only every few calls.
  virtual void ShowProgress(int64_t n) = 0;
  // n done at the end; always shown.
  virtual void ShowFinal(int64_t n) = 0;
  virtual void ResetProgress() = 0;
  virtual void ShowNotice(const std::string &text) = 0;
  virtual void ShowMessageText(const std::string &text) = 0;
};

// Item-level reports of a session of many items. For each finished item the executor
// calls BeginItem, ItemResult, ItemRows (not for "Failed" items) and ItemDest, in order.
class TBatchOutputer {
public:
  virtual ~TBatchOutputer() = default;
  virtual void BeginItem(const std::string &sourceName) = 0;
  // "Success", "Partly" or "Failed".
  virtual void ItemResult(const std::string &result) = 0;
  virtual void ItemRows(int64_t n) = 0;
  virtual void ItemDest(const std::string &destName) = 0;
  virtual void BeginBatch() = 0;
  virtual void SetItemCount(int n) = 0;
  virtual void TotalRecords(int64_t n) = 0;
  virtual void BatchNotice(const std::string &text) = 0;
};

} // namespace tabuvert
