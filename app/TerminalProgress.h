#pragma once
// A live progress line for an unattended run whose standard error is a terminal: the
// item, rows done of the total, percent, rows per second, elapsed and remaining time,
// redrawn in place at most ten times a second and ended with the item's final counts.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Outputer.h"

namespace tabuvert {

// One state of the line. total < 0: unknown.
struct TProgressState {
  std::string item;
  int64_t done = 0;
  int64_t total = -1;
  int64_t failed = 0;
  double elapsedMs = 0;
};

// "h:mm:ss" style as "00:00:03"; hours grow beyond two digits when needed.
std::string ProgressClockText(double milliseconds);
// "orders: 12000 / 30000 rows (40%), 4000 rows/s, elapsed 00:00:03, remaining 00:00:04".
std::string FormatProgressLine(const TProgressState &state);
// "orders: 30000 rows in 00:00:07, 4285 rows/s" (+ ", 3 failed").
std::string FormatProgressEnd(const TProgressState &state);
// The text cut to at most width characters (code points); width 0: unlimited.
std::string FitToWidth(const std::string &text, int width);

class TTerminalProgress {
public:
  using Clock = std::function<double()>;                 // milliseconds, monotonic
  using Sink = std::function<void(const std::string &)>; // receives the terminal bytes

  static constexpr double MinRedrawMs = 100;

  // width: the terminal's columns (0: unlimited).
  TTerminalProgress(Sink sink, Clock clock, int width = 0);
  ~TTerminalProgress(); // ends an open line
  TTerminalProgress(const TTerminalProgress &) = delete;
  TTerminalProgress &operator=(const TTerminalProgress &) = delete;

  // An item starts: draws its line at once.
  void Begin(const std::string &item, int64_t total);
  // Rows done so far; redraws only when the last drawing is MinRedrawMs old.
  void Update(int64_t done, int64_t total, int64_t failed);
  // The item ended: its final line, then a line break.
  void End(int64_t done, int64_t total, int64_t failed);
  bool LineOpen() const { return open_; }

  // Standard error's sink, clock and width; IsTerminal tells whether stderr is a terminal.
  static bool StderrIsTerminal();
  static int StderrWidth();
  static Sink StderrSink();
  static Clock SteadyClock();

private:
  void Draw(const std::string &line);

  Sink sink_;
  Clock clock_;
  int width_;
  TProgressState state_;
  double beginMs_ = 0;
  double lastDrawMs_ = 0;
  bool open_ = false;
};

// The short name of an item for the progress line, from the status's source text
// ("From Table: shop.orders" -> "shop.orders"; a query's first words).
std::string ProgressItemName(const std::string &sourceText);

// Stands in front of another result output (the log output): every call and status event
// goes on to it unchanged, and the status events also drive a progress line.
class TTerminalProgressOutputer : public TConvertOutputer {
public:
  TTerminalProgressOutputer(TConvertOutputer &inner, std::unique_ptr<TTerminalProgress> progress);

  void BindStatus() override; // the inner output gets the status, this output its events
  void ClearOutput() override { inner_.ClearOutput(); }
  void OutputLine(const std::string &text) override;

  void OnConvertError(TConvertStatus &s) override { inner_.OnConvertError(s); }
  void OnConvertStopped(TConvertStatus &s) override { inner_.OnConvertStopped(s); }
  void OnConvertBegin(TConvertStatus &s) override;
  void OnConvertEnd(TConvertStatus &s) override;
  void OnRecordDone(TConvertStatus &s) override;
  bool ShowsTotal() const override { return true; }

  TTerminalProgress &Progress() { return *progress_; }

private:
  TConvertOutputer &inner_;
  std::unique_ptr<TTerminalProgress> progress_;
};

} // namespace tabuvert
