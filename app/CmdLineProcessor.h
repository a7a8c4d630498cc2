#pragma once
// Base of the unattended runner: reads the key=value parameters, opens the
// "logfile" appender on the "cmdline" logger and runs Process under a guard.
#include <memory>
#include <string>
#include <vector>

#include "app/RunOutcome.h"

namespace tabuvert {

class TDBToDBSessionObjectFactory;
class TFileLogAppender;
class TLogger;

class TCmdLineProcessor {
public:
  // params: the process parameters without the program name, as typed.
  explicit TCmdLineProcessor(std::vector<std::string> params);
  virtual ~TCmdLineProcessor(); // detaches and frees the file appender
  TCmdLineProcessor(const TCmdLineProcessor &) = delete;
  TCmdLineProcessor &operator=(const TCmdLineProcessor &) = delete;

  // False without parameters. Otherwise opens the log file appender and returns Process;
  // an error escaping Process is logged at error level with its message alone.
  bool Execute();

  void SetSessionObjectFactory(TDBToDBSessionObjectFactory *f) { sessionObjectFactory_ = f; }

  const std::vector<std::string> &Params() const { return params_; }
  const std::string &LogFileName() const { return logFileName_; }
  // Value of the first parameter whose key (the text before the first "=") equals key
  // without regard to case, trimmed; empty when there is none.
  std::string ParamValue(const std::string &key) const;
  // What the run achieved; an error escaping Process counts as a problem.
  const TRunOutcome &Outcome() const { return outcome_; }

protected:
  virtual bool Process() { return false; }
  TLogger &Logger() const { return *logger_; }
  TDBToDBSessionObjectFactory *SessionObjectFactory() const { return sessionObjectFactory_; }
  TRunOutcome &Result() { return outcome_; }

private:
  std::vector<std::string> params_;
  std::string logFileName_;
  TDBToDBSessionObjectFactory *sessionObjectFactory_ = nullptr;
  TLogger *logger_;
  std::unique_ptr<TFileLogAppender> appender_;
  TRunOutcome outcome_;
};

// The key of one parameter: the text before its first "="; empty without "=".
std::string ParamKey(const std::string &param);

} // namespace tabuvert
