#pragma once
// Runs a session: every item of a TConvertSession, one after the other, through one record
// loop. Each item's result is decided and reported; the failure of one item never ends
// the run. Progress and totals go to the result output, item results to the batch output
// when there is one. The same executor serves the window face and the command line.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace tabuvert {

class TBatchOutputer;
class TConvertOutputer;
class TExecutableSession;
class TGridDataConverter;

class TSessionExecutor {
public:
  virtual ~TSessionExecutor();

  // The session to run (not owned).
  virtual void SetSession(TExecutableSession *session) { session_ = session; }
  // True when the run ended without an uncaught error.
  virtual bool Execute() = 0;
  // Asks the running session to stop.
  virtual void Stop() = 0;

  // The result output (not owned).
  void SetOutputer(TConvertOutputer *outputer) { outputer_ = outputer; }
  TConvertOutputer *Outputer() const { return outputer_; }
  TExecutableSession *Session() const { return session_; }

protected:
  TExecutableSession *session_ = nullptr;
  TConvertOutputer *outputer_ = nullptr;
};

class TConvertSessionExecutor : public TSessionExecutor {
public:
  // Item results, as the batch output and the totals see them.
  static constexpr const char *kSuccess = "Success";
  static constexpr const char *kPartly = "Partly";
  static constexpr const char *kFailed = "Failed";

  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  // The session's convert item goes to the loop.
  void SetSession(TExecutableSession *session) override;
  // Item-level reports (not owned); none by default.
  void SetBatchOutputer(TBatchOutputer *batch) { batch_ = batch; }
  TBatchOutputer *BatchOutputer() const { return batch_; }

  // With a window face, each run first dumps the session into "recent.<ext>" in the
  // application-data folder (a copy to reopen after a crash); the command line does not.
  void SetDumpsRecentSession(bool on) { dumpsRecent_ = on; }

  bool Execute() override;
  // Sets the stop flag and stops the record loop before its next record; the item loop
  // ends before the next item and the stopped item is "Partly".
  void Stop() override;

  TGridDataConverter &Converter() const { return *converter_; }
  int ItemCount() const { return itemCount_; }
  int64_t TotalRecords() const { return totalRecords_; }

protected:
  virtual void ConvertItems();

  // OutputLine on the result output and the same text at debug level on the global logger.
  void Output(const std::string &text);

private:
  void DumpRecentSession();
  // The failure lines and the error log; the result "Failed" unless rows is above 0 (the item
  // left that many rows in the target), which makes it "Partly".
  void ReportItemFailure(const std::exception &e, const std::string &place, int64_t rows = 0);
  void ReportItemResult(const std::string &result, int64_t rows);

  bool stopRequested_ = false;
  int itemCount_ = 0;
  int64_t totalRecords_ = 0;
  bool dumpsRecent_ = false;
  std::unique_ptr<TGridDataConverter> converter_;
  TBatchOutputer *batch_ = nullptr;
  bool itemEnded_ = false; // the running item reached its end event
};

} // namespace tabuvert
