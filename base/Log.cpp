/*
 * Stamps log text with the time and keeps it in files or in memory. TLogger::Log puts the level
 * prefix in front and passes the text to its appenders, which add the time themselves. Loggers,
 * per-file state and the debug memory live in function-local statics, created on first use. The
 * debug memory receives lines from the "Global" logger only after TDebugHelper::Init, and error
 * reports need both an error memory and a hook to have been set.
 */
#include "base/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

namespace tabuvert {

std::string LogLevelPrefix(uint8_t level) {
  switch (level) {
  case 1: return "[info]\t";
  case 2: return "[warn]\t";
  case 3: return "[error]\t";
  case 4: return "[fatal]\t";
  default: return "[debug]\t";
  }
}

std::string LogTimeStamp() {
  using namespace std::chrono;
  // One clock reading supplies both the seconds and the milliseconds, so the two parts belong to
  // the same instant. The remainder keeps the part within the second: 1700000000123 ms gives 123.
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

TLogAppender::~TLogAppender() = default;

namespace {
// One lock per log file, and whether the file has taken a line and has been reported as
// no longer writable.
struct LogFileState {
  std::mutex lock;
  bool written = false;
  bool reported = false;
};

// Finds or creates the state for this exact spelling of the file name. Entries are never removed,
// so the reference stays valid after mapLock is released, and a slow write to one file does not
// hold up lookups for another.
LogFileState &FileState(const std::string &fileName) {
  static std::mutex mapLock;
  static std::map<std::string, std::unique_ptr<LogFileState>> states;
  std::lock_guard<std::mutex> g(mapLock);
  auto &m = states[fileName];
  if (!m) m = std::make_unique<LogFileState>();
  return *m;
}
} // namespace

void TFileLogAppender::AppendLine(const std::string &fileName, const std::string &text) {
  if (fileName.empty()) return;
  std::string line = "[" + LogTimeStamp() + "] " + text + "\r\n";
  LogFileState &state = FileState(fileName);
  std::lock_guard<std::mutex> g(state.lock);
  try {
    AppendFileText(fileName, line);
    state.written = true;
  } catch (const Error &e) {
    // A log that cannot be written from the start fails the run (the caller tells it); one
    // that stops taking lines later (a full disk) is told once on standard error, and the
    // run goes on without it.
    if (!state.written) throw;
    if (!state.reported) {
      state.reported = true;
      std::fprintf(stderr, "tabuvert: the log file can no longer be written, its further lines are lost: %s\n",
                   e.what());
      std::fflush(stderr);
    }
  }
}

void TFileLogAppender::Append(const std::string &text) { AppendLine(fileName_, text); }

void TMemoryLogAppender::Append(const std::string &text) {
  lines_.push_back(LogTimeStamp() + "\t" + text);
  if (cap_ == 0) return;
  // The first 1000 calls only count; call 1001 finds counter_ at 1000, resets it and checks the
  // size. This avoids joining all lines on each append, but the text can exceed the cap between
  // checks.
  if (counter_ >= 1000) {
    counter_ = 0;
    std::string all = Text();
    if (all.size() > size_t(cap_)) {
      // Six characters go to the dots that mark the cut: a cap of 524288 keeps the last 524282.
      // The cut can fall inside a line.
      size_t tail = cap_ > 6 ? size_t(cap_ - 6) : 0;
      std::string kept = "......" + all.substr(all.size() - tail);
      lines_.clear();
      size_t start = 0;
      for (;;) {
        size_t p = kept.find("\r\n", start);
        if (p == std::string::npos) {
          lines_.push_back(kept.substr(start));
          break;
        }
        lines_.push_back(kept.substr(start, p - start));
        start = p + 2;
      }
    }
  } else {
    ++counter_;
  }
}

std::string TMemoryLogAppender::Text() const { return Join(lines_, "\r\n"); }

void TLogger::AddAppender(TLogAppender *a) { appenders_.push_back(a); }

void TLogger::RemoveAppender(TLogAppender *a) {
  // erase returns the iterator after the removed entry, so an appender added twice loses both
  // entries.
  for (auto it = appenders_.begin(); it != appenders_.end();)
    it = (*it == a) ? appenders_.erase(it) : it + 1;
}

void TLogger::Log(uint8_t level, const std::string &text) {
  for (auto *a : appenders_)
    if (level >= a->MinLevel()) a->Append(LogLevelPrefix(level) + text);
}

namespace {
struct LoggerRegistry {
  std::vector<std::unique_ptr<TLogger>> loggers;
};
LoggerRegistry &Registry() {
  static LoggerRegistry r;
  return r;
}
} // namespace

TLogger &TLog::GetLogger(const std::string &name) {
  for (auto &l : Registry().loggers)
    if (SameText(l->Name(), name)) return *l;
  // The vector holds pointers, so a TLogger keeps its address when the vector grows and references
  // handed out earlier stay valid.
  Registry().loggers.push_back(std::make_unique<TLogger>(name));
  return *Registry().loggers.back();
}

void TLog::RemoveAppender(TLogAppender *a) {
  for (auto &l : Registry().loggers)
    l->RemoveAppender(a);
}

TLogger &GlobalLog() {
  static TLogger &g = TLog::GetLogger("Global");
  return g;
}

namespace {
TMemoryLogAppender &DebugMemory() {
  static TMemoryLogAppender m(524288, LogLevel::Debug);
  return m;
}
bool g_debugAttached = false;
TMemoryLogAppender *g_errorMemory = nullptr;
std::function<void(const std::string &)> g_reportHook;
} // namespace

void TDebugHelper::Init() {
  // A second attachment would store each "Global" line twice.
  if (g_debugAttached) return;
  GlobalLog().AddAppender(&DebugMemory());
  g_debugAttached = true;
}

std::string TDebugHelper::GetLog() { return DebugMemory().Text(); }
void TDebugHelper::ClearLog() { DebugMemory().Clear(); }

void TExceptionStat::SetErrorMemory(TMemoryLogAppender *memory) { g_errorMemory = memory; }
TMemoryLogAppender *TExceptionStat::ErrorMemory() { return g_errorMemory; }
void TExceptionStat::SetReportHook(std::function<void(const std::string &)> hook) { g_reportHook = std::move(hook); }

void TExceptionStat::ReportIfErrors(const std::string &message) {
  if (!g_errorMemory || !g_errorMemory->HasText()) return;
  // The hook runs before the memory is cleared, so it can still read the errors through
  // ErrorMemory.
  ShowErrorReport(message);
  g_errorMemory->Clear();
}

void TExceptionStat::ShowErrorReport(const std::string &message) {
  if (g_reportHook) g_reportHook(message);
}

} // namespace tabuvert
