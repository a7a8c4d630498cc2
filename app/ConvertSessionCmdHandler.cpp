/*
 * Runs one session file and reports whether it converted completely. RunSession passes the file to
 * the plugged-in hook, while RunWithSessionLayer does the work with a session, a log outputer and
 * an executor made by the factory. While the executor runs, the converter's message callback polls
 * for a stop signal and item results are collected on the side.
 */
#include "app/ConvertSessionCmdHandler.h"

#include "app/AppPlugins.h"
#include "app/TerminalProgress.h"
#include "engine/Converter.h"
#include "engine/LogConvertOutputer.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "options/ConvertSession.h"
#include "options/SessionObjectFactory.h"
#include "platform/Error.h"
#include "platform/StopSignal.h"

namespace tabuvert {

namespace {

// Keeps the item results the executor reports; nothing is shown or logged.
class TItemResults : public TBatchOutputer {
public:
  void BeginItem(const std::string &) override {}
  void ItemResult(const std::string &result) override {
    ++items;
    // One result other than kSuccess marks the whole run incomplete; later successes do not clear
    // it.
    if (result != TConvertSessionExecutor::kSuccess) incomplete = true;
  }
  void ItemRows(int64_t) override {}
  void ItemDest(const std::string &) override {}
  void BeginBatch() override {}
  void SetItemCount(int) override {}
  void TotalRecords(int64_t) override {}
  void BatchNotice(const std::string &) override {}

  int items = 0;
  bool incomplete = false;
};

} // namespace

bool TConvertSessionCmdHandler::RunWithSessionLayer(TDBToDBSessionObjectFactory *factory,
                                                    const std::string &sessionFile, const std::string &logFile) {
  if (!factory) throw Error("session file: " + sessionFile + " can not run: there is no session object factory.");
  // SIGINT and SIGTERM stop the run between records; after one, no further session starts.
  InstallStopSignals();
  // A signal that has already arrived ends the call before the session file is even loaded.
  if (StopSignalReceived()) return false;
  std::unique_ptr<TConvertSession> session = factory->LoadSession(sessionFile);
  std::unique_ptr<TLogConvertOutputer> logOutputer = factory->CreateLogOutputer(sessionFile, logFile);
  std::unique_ptr<TConvertSessionExecutor> executor = factory->CreateSessionExecutor(sessionFile);

  TConvertOutputer *outputer = logOutputer.get();
  std::unique_ptr<TTerminalProgressOutputer> progress;
  if (TTerminalProgress::StderrIsTerminal()) {
    progress = std::make_unique<TTerminalProgressOutputer>(
        *logOutputer,
        std::make_unique<TTerminalProgress>(TTerminalProgress::StderrSink(), TTerminalProgress::SteadyClock(),
                                            TTerminalProgress::StderrWidth()));
    outputer = progress.get();
  }
  TItemResults results;
  executor->SetSession(session.get());
  executor->SetOutputer(outputer);
  executor->SetBatchOutputer(&results);
  TConvertSessionExecutor *running = executor.get();
  // The flag lives inside the lambda, hence mutable, so Stop is called at most once however often
  // the callback runs.
  executor->Converter().SetProcessMessages([running, stopped = false]() mutable {
    if (!stopped && StopSignalReceived()) {
      stopped = true;
      running->Stop();
    }
  });
  bool ran = executor->Execute();
  if (int signal = StopSignalReceived())
    logOutputer->OutputLine(std::string("The run was stopped by the signal ") + StopSignalName(signal) + ".");

  // The executor goes first because it was given plain pointers to the session and the outputers.
  // The progress outputer was built on the log outputer, so it goes before that one.
  executor.reset();
  progress.reset();
  logOutputer.reset();
  session.reset();
  return ran && !results.incomplete;
}

bool TConvertSessionCmdHandler::IsAvailable() { return bool(AppPlugins().runSession); }

bool TConvertSessionCmdHandler::RunSession(const std::string &sessionFile, const std::string &logFile) {
  if (!IsAvailable()) throw Error("running session files is not available in this build.");
  return AppPlugins().runSession(factory_, sessionFile, logFile);
}

} // namespace tabuvert
