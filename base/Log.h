#pragma once
// Named loggers with appenders. A logger hands "prefix + text" to each appender
// whose minimum level the message reaches. File appenders open-append-close per
// line under one lock per file; memory appenders keep lines and trim themselves.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabuvert {

enum class LogLevel : uint8_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

// "[debug]\t" .. "[fatal]\t"; a value outside 1..4 gets the debug prefix.
std::string LogLevelPrefix(uint8_t level);
// Local time as "yyyy-mm-dd hh:mm:ss:zzz".
std::string LogTimeStamp();

class TLogAppender {
public:
  explicit TLogAppender(LogLevel minLevel = LogLevel::Debug) : minLevel_(uint8_t(minLevel)) {}
  virtual ~TLogAppender();
  uint8_t MinLevel() const { return minLevel_; }
  void SetMinLevel(LogLevel l) { minLevel_ = uint8_t(l); }
  virtual void Append(const std::string &text) = 0;

private:
  uint8_t minLevel_;
};

class TFileLogAppender : public TLogAppender {
public:
  TFileLogAppender(std::string fileName, LogLevel minLevel = LogLevel::Debug)
      : TLogAppender(minLevel), fileName_(std::move(fileName)) {}
  const std::string &FileName() const { return fileName_; }
  // Writes "[" + time + "] " + text + CR LF; nothing when the file name is empty.
  // Raises Error naming the file when it cannot be opened or written before it ever took a
  // line; a file that took lines and then fails is told once on standard error, and its
  // further lines are dropped.
  void Append(const std::string &text) override;
  // The same line writer and lock, for outputs that write into a log file.
  static void AppendLine(const std::string &fileName, const std::string &text);

private:
  std::string fileName_;
};

class TMemoryLogAppender : public TLogAppender {
public:
  TMemoryLogAppender(int cap, LogLevel minLevel = LogLevel::Debug) : TLogAppender(minLevel), cap_(cap) {}
  void Append(const std::string &text) override;
  std::string Text() const; // lines joined by CR LF
  bool HasText() const { return !Text().empty(); }
  void Clear() { lines_.clear(); }
  size_t LineCount() const { return lines_.size(); }

private:
  std::vector<std::string> lines_;
  int counter_ = 0;
  int cap_;
};

class TLogger {
public:
  explicit TLogger(std::string name) : name_(std::move(name)) {}
  const std::string &Name() const { return name_; }
  void AddAppender(TLogAppender *a); // not owned
  void RemoveAppender(TLogAppender *a);
  void Log(uint8_t level, const std::string &text);
  void Log(LogLevel level, const std::string &text) { Log(uint8_t(level), text); }
  void Debug(const std::string &t) { Log(LogLevel::Debug, t); }
  void Info(const std::string &t) { Log(LogLevel::Info, t); }
  void Warn(const std::string &t) { Log(LogLevel::Warn, t); }
  void Error(const std::string &t) { Log(LogLevel::Error, t); }
  void Fatal(const std::string &t) { Log(LogLevel::Fatal, t); }

private:
  std::string name_;
  std::vector<TLogAppender *> appenders_;
};

class TLog {
public:
  // The logger of that name (case-insensitive), created on first request; lives to process end.
  static TLogger &GetLogger(const std::string &name);
  // Detaches an appender from every logger (called by owners before they free it).
  static void RemoveAppender(TLogAppender *a);
};

// The "Global" logger.
TLogger &GlobalLog();

// Owns the debug memory on "Global" (cap 524288 characters, level debug).
class TDebugHelper {
public:
  static void Init(); // attaches the debug memory; idempotent
  static std::string GetLog();
  static void ClearLog();
};

// The error memory exists while the window face runs; ReportIfErrors shows the
// error report (through a hook the window face installs) and clears it.
class TExceptionStat {
public:
  static void SetErrorMemory(TMemoryLogAppender *memory); // nullptr when none
  static TMemoryLogAppender *ErrorMemory();
  static void SetReportHook(std::function<void(const std::string &)> hook);
  static void ReportIfErrors(const std::string &message);
  static void ShowErrorReport(const std::string &message); // through the hook; nothing without one
};

} // namespace tabuvert
