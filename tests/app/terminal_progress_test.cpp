/*
 * Checks the progress line from the inside out: first the text for a given state, then when and
 * how it is drawn, then the output that puts it in front of a log. Time comes from a function the
 * test supplies and the drawn bytes go to a string, so nothing depends on a real clock or
 * terminal. An item goes through begin, updates and end, and its line stays open until the end,
 * the next item or destruction closes it.
 */
#include <gtest/gtest.h>

#include "app/TerminalProgress.h"

using namespace tabuvert;

namespace {

// Rates are cut to whole rows and times rounded to the nearest second: 7 rows in 1500 ms show 4
// rows/s and 00:00:02. The remaining time does not use the cut rate: 50 of 100 rows after 3723 s
// show 0 rows/s, yet 01:02:03 remain. A total of -1 means unknown and drops percentage and
// remaining time.
TEST(ProgressLine, Formats) {
  struct Case {
    TProgressState state;
    std::string line;
  } cases[] = {
      {{"orders", 12000, 30000, 0, 3000},
       "orders: 12000 / 30000 rows (40%), 4000 rows/s, elapsed 00:00:03, remaining 00:00:05"},
      {{"orders", 0, 30000, 0, 0}, "orders: 0 / 30000 rows (0%), 0 rows/s, elapsed 00:00:00, remaining --:--:--"},
      {{"q", 7, -1, 0, 1500}, "q: 7 rows, 4 rows/s, elapsed 00:00:02"},
      {{"empty", 0, 0, 0, 10}, "empty: 0 / 0 rows (100%), 0 rows/s, elapsed 00:00:00, remaining --:--:--"},
      // More rows than counted at the start (rows added meanwhile).
      {{"t", 120, 100, 0, 2000}, "t: 120 / 100 rows (100%), 60 rows/s, elapsed 00:00:02, remaining --:--:--"},
      {{"t", 50, 100, 3, 3723000}, "t: 50 / 100 rows (50%), 0 rows/s, elapsed 01:02:03, remaining 01:02:03, 3 failed"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatProgressLine(c.state), c.line);
  EXPECT_EQ(FormatProgressEnd({"orders", 30000, 30000, 0, 7000}), "orders: 30000 rows in 00:00:07, 4285 rows/s");
  EXPECT_EQ(FormatProgressEnd({"orders", 10, 12, 2, 0}), "orders: 10 rows in 00:00:00, 0 rows/s, 2 failed");
  EXPECT_EQ(ProgressClockText(360000000), "100:00:00");
  EXPECT_EQ(ProgressClockText(-5), "00:00:00");
}

// The width counts characters, not UTF-8 bytes: "Zoë" has four bytes and fits into 3. A width of 0
// means no limit.
TEST(ProgressLine, FitsTheTerminalWithoutSplittingCharacters) {
  EXPECT_EQ(FitToWidth("abcdef", 4), "abcd");
  EXPECT_EQ(FitToWidth("abcdef", 0), "abcdef");
  EXPECT_EQ(FitToWidth("Zoë 李雷 🦊", 6), "Zoë 李雷");
  EXPECT_EQ(FitToWidth("Zoë", 3), "Zoë");
}

// The lambdas hold this, so the object must not be copied or moved. progress is declared last and
// destroyed first, because its destructor may still write to bytes.
struct FakeTerminal {
  double now = 0;
  std::string bytes;
  int draws = 0;
  TTerminalProgress progress{[this](const std::string &b) {
                               bytes += b;
                               if (!b.empty() && b[0] == '\r') ++draws;
                             },
                             [this] { return now; }, 30};
};

// At 99 ms nothing is redrawn, at exactly 100 ms it is. The second loop then draws at 200, 300 and
// so on up to 10100, which makes 100.
TEST(TerminalProgress, RedrawsAtMostTenTimesASecond) {
  FakeTerminal t;
  t.progress.Begin("orders", 100000);
  EXPECT_EQ(t.draws, 1);
  for (int i = 1; i <= 99; ++i) {
    t.now = i;
    t.progress.Update(i, 100000, 0);
  }
  EXPECT_EQ(t.draws, 1); // all within 100 ms of the first drawing
  t.now = 100;
  t.progress.Update(100, 100000, 0);
  EXPECT_EQ(t.draws, 2);
  // One record per millisecond for ten seconds: ten drawings a second.
  for (int i = 101; i <= 10100; ++i) {
    t.now = i;
    t.progress.Update(i, 100000, 0);
  }
  EXPECT_EQ(t.draws, 2 + 100);
  EXPECT_EQ(t.bytes.find('\n'), std::string::npos);
}

// The clear sequence after each text removes what a longer earlier drawing left behind. The free
// last column keeps the line from wrapping, after which \r would no longer reach its start.
TEST(TerminalProgress, LinesAreRedrawnInPlaceAndEndedPerItem) {
  FakeTerminal t;
  t.progress.Begin("customers", 2000);
  t.now = 500;
  t.progress.Update(1000, 2000, 0);
  t.now = 1000;
  t.progress.End(2000, 2000, 0);
  EXPECT_FALSE(t.progress.LineOpen());
  // Width 30: each drawing keeps 29 columns.
  EXPECT_EQ(t.bytes, "\rcustomers: 0 / 2000 rows (0%)\x1b[K"
                     "\rcustomers: 1000 / 2000 rows (\x1b[K"
                     "\rcustomers: 2000 rows in 00:00\x1b[K\n");

  // An item that ends without its end (it failed) is closed by the next item's line,
  // and the last one when the progress ends.
  {
    FakeTerminal u;
    u.progress.Begin("a", -1);
    u.progress.Begin("b", -1);
    EXPECT_EQ(u.bytes, "\ra: 0 rows, 0 rows/s, elapsed \x1b[K\n\rb: 0 rows, 0 rows/s, elapsed \x1b[K");
    EXPECT_TRUE(u.progress.LineOpen());
  }
}

TEST(TerminalProgress, EndsAnOpenLineWhenDestroyed) {
  std::string bytes;
  {
    TTerminalProgress p([&](const std::string &b) { bytes += b; }, [] { return 0.0; });
    p.Begin("x", 1);
  }
  EXPECT_EQ(bytes.back(), '\n');
}

} // namespace

// ---- In front of the log output ----

#include "engine/ConvertStatus.h"
#include "engine/LogConvertOutputer.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "support/TestSupport.h"

namespace {

// Runs one item of three records with one failure through the output.
void RunItem(TConvertOutputer &out, TConvertStatus &status) {
  out.SetStatus(&status);
  out.BindStatus();
  out.OutputLine("Start Convert");
  status.Total = 3;
  status.Reset();
  status.SourceText = "From Table: shop.orders";
  status.TargetText = "To Table: orders";
  status.ConvertBegin();
  for (int i = 1; i <= 3; ++i) {
    if (i == 2) {
      status.Errors = 1;
      status.ErrorText = "Write Data Error, at: 2";
      status.ConvertError();
    }
    // Failed records are taken off: Converted goes 1, 1, 2 for the three records, with Errors at 1
    // from the second on.
    status.Converted = i - status.Errors;
    status.RecordDone();
  }
  // A fixed duration of zero keeps the elapsed time equal in the two logs that are compared.
  status.EndTime = status.StartTime;
  status.ConvertEnd();
}

std::vector<std::string> TextOfLines(const std::string &file) {
  std::vector<std::string> r;
  for (const auto &line : SplitLines(ReadFileBytes(file)))
    if (!line.empty()) r.push_back(line.substr(line.find("] ") + 2)); // without the time stamp
  return r;
}

TEST(TerminalProgressOutputer, LogLinesStayTheSameAndTheLineFollowsTheItem) {
  tabuvert::test::TempDir d;
  TConvertStatus plainStatus, status;
  TLogConvertOutputer plain(d.File("plain.log"));
  RunItem(plain, plainStatus);

  TLogConvertOutputer log(d.File("tee.log"));
  // Each reading of this clock adds 40 ms, so redraws become due without waiting.
  double now = 0;
  std::string bytes;
  TTerminalProgressOutputer out(
      log, std::make_unique<TTerminalProgress>([&](const std::string &b) { bytes += b; }, [&] { return now += 40; }));
  RunItem(out, status);
  EXPECT_EQ(TextOfLines(d.File("tee.log")), TextOfLines(d.File("plain.log")));
  EXPECT_EQ(TextOfLines(d.File("tee.log")),
            (std::vector<std::string>{"Start Convert", "Write Data Error, at: 2", "From Table: shop.orders",
                                      "To Table: orders", "2 records    Elapsed: 00:00:00.  1 rows can not convert."}));
  EXPECT_TRUE(bytes.starts_with("\rshop.orders: 0 / 3 rows (0%)")) << bytes;
  // The progress counts the failed record as handled, so it ends at 3 rows where the log says 2
  // records.
  EXPECT_NE(bytes.find("\rshop.orders: 3 rows in 00:00:00, "), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.ends_with(", 1 failed\x1b[K\n")) << bytes;
  EXPECT_FALSE(out.Progress().LineOpen());
}

// A query is folded onto one line, and a long name keeps its first 40 characters, here "query "
// and 34 x, before the dots.
TEST(TerminalProgressOutputer, ItemNames) {
  EXPECT_EQ(ProgressItemName("From Table: shop.orders"), "shop.orders");
  EXPECT_EQ(ProgressItemName("From Query: select id,\r\n   name from t"), "query select id, name from t");
  EXPECT_EQ(ProgressItemName("From Query: " + std::string(60, 'x')), "query " + std::string(34, 'x') + "...");
}

} // namespace
