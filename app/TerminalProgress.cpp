/*
 * Turns progress counts into one terminal line that is redrawn in place. The outputer passes each
 * event to the inner output first and then drives TTerminalProgress through Begin, Update and End,
 * which format the state and draw it. The flag open_ records that the cursor still stands on an
 * unfinished line, so that Begin or the destructor can end it when End was not called. Sink and
 * clock are passed in as functions, so the drawing itself depends on neither stderr nor real time.
 */
#include "app/TerminalProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "engine/ConvertStatus.h"

namespace tabuvert {

std::string ProgressClockText(double milliseconds) {
  // Written as a negation so that NaN, for which every comparison is false, also becomes 0.
  if (!(milliseconds > 0)) milliseconds = 0;
  auto seconds = int64_t(std::llround(milliseconds / 1000.0));
  char buf[48];
  // Hours are not reduced to days: 90000 seconds show as 25:00:00.
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)(seconds / 3600), (long long)(seconds / 60 % 60),
                (long long)(seconds % 60));
  return buf;
}

namespace {

int64_t RowsPerSecond(const TProgressState &s) {
  // Under a millisecond there is no meaningful rate, and a zero time would divide by zero.
  if (s.elapsedMs < 1 || s.done <= 0) return 0;
  return int64_t(double(s.done) * 1000.0 / s.elapsedMs);
}

} // namespace

std::string FormatProgressLine(const TProgressState &s) {
  std::string line = s.item + ": " + std::to_string(s.done);
  if (s.total >= 0) {
    // An empty item counts as complete. The cap holds the percentage at 100 when more rows arrive
    // than the total announced.
    int64_t percent = s.total > 0 ? std::min<int64_t>(100, s.done * 100 / s.total) : 100;
    line += " / " + std::to_string(s.total) + " rows (" + std::to_string(percent) + "%)";
  } else {
    line += " rows";
  }
  line += ", " + std::to_string(RowsPerSecond(s)) + " rows/s, elapsed " + ProgressClockText(s.elapsedMs);
  // The time so far is scaled up to all rows and then reduced by itself: 10000 of 40000 rows in 4
  // seconds gives 16 - 4, so 00:00:12. With nothing done yet, or more done than the total, dashes
  // stand in; an unknown total shows no remaining time.
  if (s.total > 0 && s.done > 0 && s.done <= s.total)
    line += ", remaining " + ProgressClockText(s.elapsedMs * double(s.total) / double(s.done) - s.elapsedMs);
  else if (s.total >= 0)
    line += ", remaining --:--:--";
  if (s.failed > 0) line += ", " + std::to_string(s.failed) + " failed";
  return line;
}

std::string FormatProgressEnd(const TProgressState &s) {
  std::string line = s.item + ": " + std::to_string(s.done) + " rows in " + ProgressClockText(s.elapsedMs) + ", " +
                     std::to_string(RowsPerSecond(s)) + " rows/s";
  if (s.failed > 0) line += ", " + std::to_string(s.failed) + " failed";
  return line;
}

std::string FitToWidth(const std::string &text, int width) {
  if (width <= 0) return text;
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx. Skipping them counts
    // characters, and the cut below falls only where a new one begins.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue; // inside a character
    if (count == width) return text.substr(0, i);
    ++count;
  }
  return text;
}

TTerminalProgress::TTerminalProgress(Sink sink, Clock clock, int width)
    : sink_(std::move(sink)), clock_(std::move(clock)), width_(width) {}

TTerminalProgress::~TTerminalProgress() {
  if (open_) sink_("\n");
}

void TTerminalProgress::Draw(const std::string &line) {
  // Carriage return, the text, then erase what a longer earlier text left behind. One
  // column stays free so the cursor never wraps to the next line.
  sink_("\r" + FitToWidth(line, width_ > 1 ? width_ - 1 : width_) + "\x1b[K");
  // Read after the write, so the pause before the next redraw starts once the line is out.
  lastDrawMs_ = clock_();
  open_ = true;
}

void TTerminalProgress::Begin(const std::string &item, int64_t total) {
  if (open_) sink_("\n"); // the previous item ended without its end (it failed)
  open_ = false;
  state_ = TProgressState{};
  state_.item = item;
  state_.total = total;
  beginMs_ = clock_();
  Draw(FormatProgressLine(state_));
}

void TTerminalProgress::Update(int64_t done, int64_t total, int64_t failed) {
  state_.done = done;
  state_.total = total;
  state_.failed = failed;
  double now = clock_();
  // Skipping loses nothing, since each call brings full counts, not increments. With no open line
  // it draws at once.
  if (open_ && now - lastDrawMs_ < MinRedrawMs) return;
  state_.elapsedMs = now - beginMs_;
  Draw(FormatProgressLine(state_));
}

// Draws without regard to the redraw interval, so the final counts appear even right after an
// update.
void TTerminalProgress::End(int64_t done, int64_t total, int64_t failed) {
  state_.done = done;
  state_.total = total;
  state_.failed = failed;
  state_.elapsedMs = clock_() - beginMs_;
  Draw(FormatProgressEnd(state_));
  sink_("\n");
  open_ = false;
}

bool TTerminalProgress::StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int TTerminalProgress::StderrWidth() {
  struct winsize ws {};
  // The call fails when stderr is no terminal, and some terminals report 0 columns; both get 80.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

TTerminalProgress::Sink TTerminalProgress::StderrSink() {
  return [](const std::string &bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  };
}

TTerminalProgress::Clock TTerminalProgress::SteadyClock() {
  return [] {
    using namespace std::chrono;
    // The absolute value has no meaning, only differences do. A steady clock does not jump when
    // the system time is set.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
  };
}

std::string ProgressItemName(const std::string &sourceText) {
  static const std::string table = "From Table: ", query = "From Query: ";
  // A table name is returned whole; only queries and other texts are squeezed and shortened below.
  if (sourceText.starts_with(table)) return sourceText.substr(table.size());
  std::string text = sourceText.starts_with(query) ? "query " + sourceText.substr(query.size()) : sourceText;
  std::string name;
  bool blank = false;
  for (char c : text) { // line breaks and runs of blanks become one blank
    bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (space && blank) continue;
    name.push_back(space ? ' ' : c);
    blank = space;
  }
  // The dots come on top of the 40 characters, so a shortened name can have 43.
  std::string fitted = FitToWidth(name, 40);
  return fitted.size() < name.size() ? fitted + "..." : fitted;
}

// inner is kept by reference and must outlive this object; progress must not be null, as the
// events use it untested.
TTerminalProgressOutputer::TTerminalProgressOutputer(TConvertOutputer &inner,
                                                     std::unique_ptr<TTerminalProgress> progress)
    : inner_(inner), progress_(std::move(progress)) {
  SetLogFileName(inner.LogFileName());
}

void TTerminalProgressOutputer::BindStatus() {
  inner_.SetStatus(Status());
  TConvertOutputer::BindStatus();
}

void TTerminalProgressOutputer::OutputLine(const std::string &text) { inner_.OutputLine(text); }

void TTerminalProgressOutputer::OnConvertBegin(TConvertStatus &s) {
  inner_.OnConvertBegin(s);
  progress_->Begin(ProgressItemName(s.SourceText), s.Total);
}

void TTerminalProgressOutputer::OnRecordDone(TConvertStatus &s) {
  inner_.OnRecordDone(s);
  // Failed rows count as done, or an item with errors would never reach 100%: 90 converted and 10
  // failed of 100 show as 100 done, 10 failed.
  progress_->Update(s.Converted + s.Errors, s.Total, s.Errors);
}

void TTerminalProgressOutputer::OnConvertEnd(TConvertStatus &s) {
  inner_.OnConvertEnd(s);
  progress_->End(s.Converted + s.Errors, s.Total, s.Errors);
}

} // namespace tabuvert
