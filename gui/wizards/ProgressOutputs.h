#pragma once
// The run page's displays of a running conversion: a progress bar with its message,
// percentage and notice labels for the current item, the output text, and the same bar
// for the items of a set. The conversion runs on the window's thread and calls these
// between records.
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <string>

#include "engine/Outputer.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace tabuvert {

class TGUIProgressMonitor : public TProgressMonitor {
public:
  void Bind(QProgressBar *bar, QLabel *message, QLabel *percent, QLabel *notice);
  void SetUnit(const std::string &unit) { unit_ = unit; }
  void SetRefreshInterval(int64_t records) { interval_ = records; }
  // Updates closer together than this are skipped (0: none skipped); the final counts show.
  void SetMinUpdateMs(qint64 ms) { minUpdateMs_ = ms; }
  int64_t RefreshInterval() const { return interval_; }
  void SetStartTime() { started_.start(); }
  int64_t Total() const { return total_; }

  void SetTotal(int64_t n) override;
  void ShowProgress(int64_t n) override;
  void ShowFinal(int64_t n) override;
  void ResetProgress() override;
  void ShowNotice(const std::string &text) override;
  void ShowMessageText(const std::string &text) override;
  void AppendMessage(const std::string &text);

private:
  void SetBar(int64_t n);
  void ShowPercent(int64_t n);

  QPointer<QProgressBar> bar_;
  QPointer<QLabel> message_, percent_, notice_;
  std::string unit_ = "records";
  int64_t interval_ = 1;
  // At a million records a second even one update per hundred records would be all the
  // run did: the display follows at most ten times a second.
  qint64 minUpdateMs_ = 100;
  int64_t total_ = -1;
  bool unknownTotal_ = true;
  QElapsedTimer started_;
  QElapsedTimer shown_; // the last display update
};

class TProgressConvertOutputer : public TConvertOutputer {
public:
  void Bind(QProgressBar *bar, QLabel *message, QLabel *percent, QLabel *notice, QPlainTextEdit *output);
  TGUIProgressMonitor &Monitor() { return monitor_; }

  void ClearOutput() override;
  void OutputLine(const std::string &text) override;
  void OnConvertError(TConvertStatus &status) override;
  void OnConvertBegin(TConvertStatus &status) override;
  void OnConvertEnd(TConvertStatus &status) override;
  void OnRecordDone(TConvertStatus &status) override;
  bool ShowsTotal() const override { return true; }

  // Records between display updates for a total: 1 below 100 (and when unknown), about 1 %
  // up to 10,000, else 100.
  static int64_t RefreshIntervalFor(int64_t total);

private:
  TGUIProgressMonitor monitor_;
  QPointer<QPlainTextEdit> output_;
};

class TProgressBatchOutputer : public TBatchOutputer {
public:
  // Each finished item: its source name, result ("Success", "Partly", "Failed") and rows.
  std::function<void(const std::string &source, const std::string &result, int64_t rows)> OnItemDone;

  void Bind(QProgressBar *bar, QLabel *message, QLabel *percent, QLabel *notice, const std::string &unit);
  TGUIProgressMonitor &Monitor() { return monitor_; }

  void BeginItem(const std::string &sourceName) override;
  void ItemResult(const std::string &result) override;
  void ItemRows(int64_t n) override;
  void ItemDest(const std::string &destName) override;
  void BeginBatch() override;
  void SetItemCount(int n) override;
  void TotalRecords(int64_t n) override;
  void BatchNotice(const std::string &text) override;

private:
  void Update();

  TGUIProgressMonitor monitor_;
  std::string source_, dest_, result_;
  int64_t rows_ = 0;
  int counted_ = 0;
  int items_ = 0;
};

} // namespace tabuvert
