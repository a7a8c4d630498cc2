// The outputs of a running item: the elapsed-time text and estimate, the status events
// reaching an output once bound, and the lines of the log-file output.
#include <gtest/gtest.h>

#include "engine/ConvertStatus.h"
#include "engine/LogConvertOutputer.h"
#include "engine/Outputer.h"
#include "platform/FileUtil.h"
#include "session/SessionTestUtil.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::OutputLines;
using tabuvert::test::TempDir;

// Checks the time helpers against tables of inputs, then drives a status object by hand and
// watches what reaches its outputs. An output is first given the status with SetStatus and then
// hooked up with BindStatus; from then on, calls such as ConvertBegin on the status arrive at that
// output. One output records the events as a string of letters, so order and count are compared
// together, while the log output is judged by the lines it leaves in a temporary folder.
TEST(ElapsedText, HoursMinutesAndRoundedSeconds) {
  const struct {
    double ms;
    const char *text;
  } cases[] = {
      {0, "00:00:00"},
      {499, "00:00:00"},
      {500, "00:00:01"},
      {59600, "00:01:00"},
      {3723400, "01:02:03"},
      {-20, "00:00:00"},
      {100 * 3600000.0, "100:00:00"},
  };
  // Rounding to the nearest second comes before the split into fields, so 59600 ms becomes 60 s
  // and carries into 00:01:00. Hours may grow past two digits.
  for (const auto &c : cases)
    EXPECT_EQ(ElapsedText(c.ms), c.text) << c.ms;
}

TEST(RemainingMs, EstimateFromRateAndZeroWithoutCounts) {
  // 25 of 100 in 1000 ms is 40 ms each, so the other 75 need 3000 ms.
  EXPECT_DOUBLE_EQ(RemainingMs(25, 100, 1000), 3000);
  EXPECT_DOUBLE_EQ(RemainingMs(0, 100, 1000), 0);
  EXPECT_DOUBLE_EQ(RemainingMs(7, -1, 1000), 0);
  EXPECT_DOUBLE_EQ(RemainingMs(120, 100, 1000), 0); // more than counted: no negative estimate
}

namespace {

// Records the events in the order they arrive.
class TRecordingOutputer : public TConvertOutputer {
public:
  std::string events;
  void OnConvertError(TConvertStatus &) override { events += "E"; }
  void OnConvertStopped(TConvertStatus &) override { events += "S"; }
  void OnConvertBegin(TConvertStatus &) override { events += "B"; }
  void OnConvertEnd(TConvertStatus &) override { events += "N"; }
  void OnRecordDone(TConvertStatus &) override { events += "R"; }
};

// A finished item: started an hour, two minutes and three seconds before its end.
TConvertStatus Finished(int64_t converted, int64_t errors, std::string source, std::string target) {
  TConvertStatus s;
  s.Reset();
  s.Total = converted + errors;
  s.Converted = converted;
  s.Errors = errors;
  // 3723400 ms is 1 h 2 min 3.4 s, logged as 01:02:03. Setting it relative to StartTime keeps the
  // span fixed whatever Reset stored there.
  s.EndTime = s.StartTime + 3723400;
  s.SourceText = std::move(source);
  s.TargetText = std::move(target);
  return s;
}

} // namespace

TEST(ConvertOutputer, BindingRoutesEveryEventAndUnbindingStopsThem) {
  TConvertStatus status;
  TRecordingOutputer out;
  out.BindStatus(); // no status yet: nothing to bind, no crash
  out.SetStatus(&status);
  out.BindStatus();
  status.ConvertBegin();
  status.RecordDone();
  status.ConvertError();
  status.ConvertStopped();
  status.ConvertEnd();
  EXPECT_EQ(out.events, "BRESN");

  TRecordingOutputer other; // binding another output replaces the first
  other.SetStatus(&status);
  other.BindStatus();
  status.RecordDone();
  EXPECT_EQ(out.events, "BRESN");
  EXPECT_EQ(other.events, "R");

  // With no output bound, the status calls below must still run without a receiver.
  other.UnbindStatus();
  status.ConvertBegin();
  status.ConvertEnd();
  EXPECT_EQ(other.events, "R");
}

TEST(Outputer, LinesGoToTheLogFileOnlyWhenOneIsSet) {
  TempDir d;
  TLogConvertOutputer none;
  none.OutputLine("nowhere"); // no file: nothing written, no error
  TLogConvertOutputer out(d.File("run.log"));
  out.OutputLine("first");
  out.OutputLine("second");
  // Both lines are there, so a second OutputLine appends instead of rewriting the file.
  EXPECT_EQ(OutputLines(d.File("run.log")), (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(FileExists(d.File("nowhere")));
}

TEST(LogConvertOutputer, ItemLinesWithAndWithoutFailures) {
  const struct {
    const char *name;
    int64_t converted, errors;
    const char *source, *target;
    std::vector<std::string> lines;
  } cases[] = {
      {"clean with descriptions",
       1000,
       0,
       "From Table: shop.orders",
       "To Table: orders",
       {"From Table: shop.orders", "To Table: orders", "1000 records    Elapsed: 01:02:03"}},
      {"failed rows",
       997,
       3,
       "From Table: shop.orders",
       "To Table: orders",
       {"From Table: shop.orders", "To Table: orders", "997 records    Elapsed: 01:02:03.  3 rows can not convert."}},
      {"one description missing", 5, 0, "From Table: shop.orders", "", {"5 records    Elapsed: 01:02:03"}},
  };
  for (const auto &c : cases) {
    // A new folder for each case, because the log appends and would otherwise still hold the
    // previous case's lines.
    TempDir d;
    TLogConvertOutputer out(d.File("run.log"));
    TConvertStatus status = Finished(c.converted, c.errors, c.source, c.target);
    out.SetStatus(&status);
    out.BindStatus();
    status.ConvertBegin(); // nothing for begin and record
    status.RecordDone();
    status.ConvertEnd();
    // The counts and times set by Finished must come through the event calls unchanged. In the
    // last case the empty target text drops both description lines, although the source text is
    // set.
    EXPECT_EQ(OutputLines(d.File("run.log")), c.lines) << c.name;
  }
}

TEST(LogConvertOutputer, ErrorAndStopTextsAreWrittenAsTheyArrive) {
  TempDir d;
  TLogConvertOutputer out(d.File("run.log"));
  TConvertStatus status;
  out.SetStatus(&status);
  out.BindStatus();
  // The text has to be in the status before the event is raised, since the output reads it from
  // there: ErrorText for an error, MessageText for a stop.
  status.ErrorText = "Write Data Error, at:  Row 7";
  status.ConvertError();
  status.MessageText = "Maxinum error count (50) exceeded. ";
  status.ConvertStopped();
  EXPECT_EQ(OutputLines(d.File("run.log")),
            (std::vector<std::string>{"Write Data Error, at:  Row 7", "Maxinum error count (50) exceeded. "}));
}
