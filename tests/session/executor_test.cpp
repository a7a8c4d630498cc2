// The session executor over sessions of in-memory items: the lines and totals it writes,
// item results for the batch output, failing items, stop requests and structure-only
// destinations.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/Log.h"
#include "engine/ConvertItem.h"
#include "engine/ConvertStatus.h"
#include "engine/Converter.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "engine/LogConvertOutputer.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "options/ConvertMiscOptions.h"
#include "options/ConvertRowsSelectOptions.h"
#include "options/ConvertSession.h"
#include "options/ConvertTypeOptions.h"
#include "platform/Error.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::LogCapture;
using tabuvert::test::OutputLines;
using tabuvert::test::TempDir;
using Lines = std::vector<std::string>;

namespace {

// One column of numbered rows.
class TNumberReader : public TDataReader {
public:
  // Rows are numbered from 1 to the given count, and each value is its row number as text. A test
  // can therefore pick a failing row by its value.
  TNumberReader(int rows, std::string badFile, bool failOpen)
      : rows_(rows), badFile_(std::move(badFile)), failOpen_(failOpen) {}
  void Open() override {
    // Fails before the reader is marked open, so no row of this item is ever offered.
    if (failOpen_) throw Error("Table 'shop.gone' doesn't exist");
    index_ = 1, open_ = true;
  }
  void Close() override { open_ = false; }
  // Moves forward only: an index behind the current row leaves the position unchanged.
  void GotoIndex(int64_t index) override { index_ = std::max(index_, index); }
  // False before opening and after closing. With 3 rows it turns false once the index reaches 4,
  // which is why messages after the last row carry the row count plus one.
  bool HasNext() override { return open_ && index_ <= rows_; }
  void Next() override { ++index_; }
  std::string GetColumnName(int) override { return "n"; }
  TFieldValue GetValue(int) override {
    value_ = std::to_string(index_);
    return TFieldValue(value_);
  }
  int64_t GetRecordCount() override { return rows_; }
  int GetColumnCount() override { return 1; }
  std::string GetSourceText() override { return "From Table: src"; }
  std::string GetBadFileName() override { return badFile_; }
  // The two counting calls only note which one was made, so a test can read the executor's choice.
  void AllowLateRecordCount() override { countings.push_back("late"); }
  void SkipRecordCount() override { countings.push_back("skip"); }

  std::vector<std::string> countings; // how each opening was told to count

private:
  int64_t rows_;
  std::string badFile_;
  bool failOpen_;
  bool open_ = false;
  std::string value_;
};

// Stands in for a table writer: it keeps the last value set and fails at chosen points, either on
// a record or when the work is finished.
class TFailingWriter : public TDataWriter {
public:
  std::set<std::string> failing; // values whose record fails
  bool failAfterWork = false;
  int64_t written = 0;
  const std::vector<std::string> &FieldNames() override { return names_; }
  void SetValue(int, TFieldValue value) override { value_ = value.Text(); }
  void Write() override {
    // Thrown before the counter moves, so a rejected record is not counted as written.
    if (failing.count(value_)) throw Error("UNIQUE constraint failed: t.n", ErrorKind::Write);
    ++written;
  }
  void AfterWork() override {
    // Fails after the rows have been taken, as a commit at the end could.
    if (failAfterWork) throw Error("cannot commit");
  }
  std::string GetDescription() override { return "To Table: dst"; }

private:
  std::vector<std::string> names_{"n"};
  std::string value_;
};

class TStructureOnlyDest : public TWriterDest {
public:
  using TWriterDest::TWriterDest;
  // Tells the executor that there are no rows to move, so the item is finished once it is
  // configured.
  bool WritesRows() override { return false; }
};

struct FakeItem {
  // Not explicit, so item lists can mix plain names with the results of the helper functions
  // below. An item has 3 rows unless told otherwise.
  FakeItem(const char *n, int r = 3) : name(n), rows(r) {}
  std::string name;
  int rows;
  std::set<std::string> failingValues;
  bool configFails = false;
  bool openFails = false;
  bool afterWorkFails = false;
};

FakeItem ConfigFails(const char *name) {
  FakeItem it(name);
  it.configFails = true;
  return it;
}
FakeItem OpenFails(const char *name) {
  FakeItem it(name);
  it.openFails = true;
  return it;
}
// The value is a row number as text: with 4 rows and "2", the second record fails and the other
// three are written.
FakeItem FailingValue(const char *name, int rows, const char *value) {
  FakeItem it(name, rows);
  it.failingValues = {value};
  return it;
}
FakeItem AfterWorkFails(const char *name) {
  FakeItem it(name);
  it.afterWorkFails = true;
  return it;
}

// A session whose items are readers and writers in memory.
class TFakeSession : public TConvertSession {
public:
  TFakeSession(const std::string &convertType, std::vector<FakeItem> items, std::string dir, bool structureOnly = false)
      : TConvertSession(BareTag{}, nullptr, std::make_unique<TConvertTypeOptions>(convertType),
                        TSessionFileSetting{"TestSessions", "", "tst", "Load"}),
        items_(std::move(items)), dir_(std::move(dir)), structureOnly_(structureOnly) {
    // A limit of 0 does not end the item at its first bad record here: an item of 4 rows with one
    // failing still writes 3.
    MiscOptions().ErrorsToAllow = 0;
  }

  // Indexes of the items whose after-step was called, in order. An index is added even if that
  // step then throws.
  std::vector<int> afterItems;
  bool afterFails = false;
  // When set, replaces the plain item count, which lets a test make the count itself fail.
  std::function<int()> itemCount;

  int GetItemCount() const override { return itemCount ? itemCount() : int(items_.size()); }
  void ConfigOne(int i) override {
    // Set before anything can throw, because the name methods use it and the executor still asks
    // for the destination name of an item that failed to configure.
    current_ = size_t(i);
    const FakeItem &it = items_.at(current_);
    if (it.configFails) throw Error("Unknown table '" + it.name + "'");
    // Each item gets a new reader and writer, so no position, count or failure setting carries
    // over from the item before.
    reader_ = std::make_unique<TNumberReader>(it.rows, dir_ + "/" + it.name + "_bad.csv", it.openFails);
    writer_ = std::make_unique<TFailingWriter>();
    writer_->failing = it.failingValues;
    writer_->failAfterWork = it.afterWorkFails;
    // The source and destination get plain pointers to the reader and writer; the session owns all
    // four objects and has to outlive the run.
    source_ = std::make_unique<TReaderSource>(reader_.get());
    dest_ = structureOnly_ ? std::make_unique<TStructureOnlyDest>(writer_.get())
                           : std::make_unique<TWriterDest>(writer_.get());
    ConvertItem().SetSeveralItems(items_.size() > 1);
    ConvertItem().SetSource(source_.get());
    ConvertItem().SetDest(dest_.get());
    ConvertItem().SetRowsSelection(&RowsSelectOptions());
    ConvertItem().SetErrorTolerance(&MiscOptions());
  }
  void AfterConvertOne(int i) override {
    // Noted before the possible throw, so the call is visible even when the step fails.
    afterItems.push_back(i);
    if (afterFails) throw Error("cannot create the indexes");
  }
  std::string GetSourceItemName() const override { return items_.at(current_).name; }
  std::string GetDestItemName() const override { return "dst_" + items_.at(current_).name; }
  // This longer text names partly failed items in the closing list, while an item that could not
  // be configured is listed by GetItemSourceName.
  std::string GetItemText() const override { return "DB: shop, Table: " + items_.at(current_).name; }
  std::string GetItemSourceName(int i) const override { return items_.at(size_t(i)).name; }

private:
  std::vector<FakeItem> items_;
  std::string dir_;
  bool structureOnly_;
  size_t current_ = 0;
  std::unique_ptr<TNumberReader> reader_;
  std::unique_ptr<TFailingWriter> writer_;

public:
  // Usable only after an item has been configured, and then gives the reader of the latest one.
  TNumberReader &Reader() { return *reader_; }

private:
  // Declared after the reader and writer they point to, so they are destroyed before them.
  std::unique_ptr<TReaderSource> source_;
  std::unique_ptr<TWriterDest> dest_;
};

// Turns each call into one line of text, so that a test can compare the order of the calls as well
// as their values.
class TRecordingBatch : public TBatchOutputer {
public:
  Lines calls;
  void BeginItem(const std::string &n) override { calls.push_back("BeginItem " + n); }
  void ItemResult(const std::string &r) override { calls.push_back("ItemResult " + r); }
  void ItemRows(int64_t n) override { calls.push_back("ItemRows " + std::to_string(n)); }
  void ItemDest(const std::string &n) override { calls.push_back("ItemDest " + n); }
  void BeginBatch() override { calls.push_back("BeginBatch"); }
  void SetItemCount(int n) override { calls.push_back("SetItemCount " + std::to_string(n)); }
  void TotalRecords(int64_t n) override { calls.push_back("TotalRecords " + std::to_string(n)); }
  void BatchNotice(const std::string &t) override { calls.push_back("BatchNotice " + t); }
};

// An executor with a log-file output and a batch output around a fake session.
struct Runner {
  // The executor is the last member and so is destroyed first, before the outputs it was given.
  // The session belongs to the test and must live longer than the runner.
  Runner(const TempDir &d, TFakeSession &s, bool withBatch = true) : session(s), out(d.File("run.log")) {
    exec.SetSession(&session);
    exec.SetOutputer(&out);
    if (withBatch) exec.SetBatchOutputer(&batch);
  }
  Lines Lines_() const { return OutputLines(out.LogFileName()); }
  TFakeSession &session;
  TLogConvertOutputer out;
  TRecordingBatch batch;
  TConvertSessionExecutor exec;
};

// The end line of an item with the default 3 rows. It expects the item to finish within the first
// second.
const std::string kItemEnd = "3 records    Elapsed: 00:00:00";

// A log output with a progress display.
class TShowingOutputer : public TLogConvertOutputer {
public:
  bool ShowsTotal() const override { return true; }
};

} // namespace

// The source rows are counted only for an output that shows the total; without one the
// total is the rows read, as the log tells.
TEST(SessionExecutor, CountsTheRowsOnlyForAnOutputThatShowsTheTotal) {
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    TempDir d;
    TFakeSession session("TableToTable", {"orders"}, d.Path());
    TShowingOutputer showing;
    TLogConvertOutputer plain;
    // Both outputs write the same log lines and differ only in whether they show a total, so a
    // changed result can come only from that answer.
    TLogConvertOutputer &out = shown ? showing : plain;
    out.SetLogFileName(d.File("run.log"));
    TConvertSessionExecutor exec;
    exec.SetSession(&session);
    exec.SetOutputer(&out);
    EXPECT_TRUE(exec.Execute());
    // Exactly one call is expected, since the only item is opened once.
    EXPECT_EQ(session.Reader().countings, (Lines{shown ? "late" : "skip"}));
    EXPECT_EQ(exec.TotalRecords(), 3);
    EXPECT_EQ(OutputLines(d.File("run.log")), (Lines{"Start Convert", "From Table: src", "To Table: dst", kItemEnd,
                                                     "Total Convert Records: 3", "End Convert"}));
  }
}

TEST(SessionExecutor, OneItemPrintsNoItemTotals) {
  TempDir d;
  TFakeSession session("TableToTable", {"orders"}, d.Path());
  Runner run(d, session, false);
  EXPECT_TRUE(run.exec.Execute());
  // With a single item the lines with table totals are left out, although the record total is
  // still written.
  EXPECT_EQ(run.Lines_(), (Lines{"Start Convert", "From Table: src", "To Table: dst", kItemEnd,
                                 "Total Convert Records: 3", "End Convert"}));
  EXPECT_EQ(run.exec.TotalRecords(), 3);
  EXPECT_EQ(session.afterItems, (std::vector<int>{0}));
}

TEST(SessionExecutor, ThreeItemsWithAFailingConfigAndAFailingRecord) {
  TempDir d;
  LogCapture errors(LogLevel::Error);
  // One item for each outcome: a full success, a failure before any row is read, and 3 of 4 rows
  // written.
  TFakeSession session("TableSetToTableSet", {"orders", ConfigFails("gone"), FailingValue("logs", 4, "2")}, d.Path());
  Runner run(d, session);
  EXPECT_TRUE(run.exec.Execute());

  // The totals follow from the items: 3 + 0 + 3 = 6 records. Two items converted, one of them
  // fully, and the failed count of 2 takes in both the partly converted and the unconfigured one.
  // The bad file line says index 5 because the reader has moved past its 4 rows.
  EXPECT_EQ(run.Lines_(),
            (Lines{"Start Convert",
                   "From Table: src",
                   "To Table: dst",
                   kItemEnd,
                   "Convert Failed",
                   "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception",
                   "Unknown table 'gone'",
                   "Write Data Error, at:  Row 2\r\nCol: 0  Value: 2  Length: 1\r\n\r\nUNIQUE constraint failed: t.n",
                   "On record index 5, Please see the Bad File: " + d.File("logs_bad.csv") + ".",
                   "From Table: src",
                   "To Table: dst",
                   "3 records    Elapsed: 00:00:00.  1 rows can not convert.",
                   "Total Convert Records: 6",
                   "End Convert",
                   "Total 3 tables",
                   "Converted 2 tables", // the item that could not be set up did not convert
                   "Succeeded 1 tables",
                   "Failed (partly) 2 tables",
                   "Failed (partly) tables:",
                   "gone",
                   "DB: shop, Table: logs"}));

  // The item that could not be configured gets a result and a destination but no row count, as its
  // loop did not run.
  EXPECT_EQ(run.batch.calls, (Lines{"BeginBatch", "SetItemCount 3",                                                //
                                    "BeginItem orders", "ItemResult Success", "ItemRows 3", "ItemDest dst_orders", //
                                    "BeginItem gone", "ItemResult Failed", "ItemDest dst_gone",                    //
                                    "BeginItem logs", "ItemResult Partly", "ItemRows 3", "ItemDest dst_logs",      //
                                    "TotalRecords 6"}));
  EXPECT_TRUE(errors.Has("In ConvertSession.ConfigOne(1), Unknown table 'gone'"));
  // A partly converted item still gets its after-step; the one that failed to configure does not.
  EXPECT_EQ(session.afterItems, (std::vector<int>{0, 2}));
}

TEST(SessionExecutor, AFailingLoopFailsOnlyItsItem) {
  TempDir d;
  LogCapture log(LogLevel::Debug);
  // The failing item comes first, so the run has to recover from it to reach the second.
  TFakeSession session("TableSetToTable", {OpenFails("gone"), "orders"}, d.Path());
  Runner run(d, session);
  EXPECT_TRUE(run.exec.Execute());
  const Lines lines = run.Lines_();
  // There is no "From Table" line before the failure, because the reader throws while it is being
  // opened.
  EXPECT_EQ(
      Lines(lines.begin(), lines.begin() + 4),
      (Lines{"Start Convert", "Convert Failed", "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception",
             "Table 'shop.gone' doesn't exist"}));
  // Here the failed item is listed by its full item text, as it was configured before it failed.
  EXPECT_EQ(Lines(lines.end() - 5, lines.end()),
            (Lines{"Converted 1 tables", "Succeeded 1 tables", "Failed (partly) 1 tables",
                   "Failed (partly) tables:", "DB: shop, Table: gone"}));
  // The index is 0 because opening failed before the loop reached a first row.
  EXPECT_TRUE(log.Has("MaybeExceptReason: Table 'shop.gone' doesn't exist , DataIndex: 0. "));
  EXPECT_TRUE(log.Has("[error]\tIn GridDataConverter.Execute, Table 'shop.gone' doesn't exist"));
  EXPECT_EQ(session.afterItems, (std::vector<int>{1})); // a failed item gets no after-step
}

TEST(SessionExecutor, StopDuringTheSecondOfFiveItems) {
  TempDir d;
  TFakeSession session("TableSetToTableSet", {{"a", 5}, {"b", 5}, {"c", 5}, {"d", 5}, {"e", 5}}, d.Path());
  Runner run(d, session);
  int records = 0;
  run.exec.Converter().SetProcessMessages([&] {
    // Called once for each record. Item a uses 5 calls, so the seventh falls on the second record
    // of b. That record is still completed, which makes the total 5 + 2 = 7.
    if (++records == 7) run.exec.Stop(); // the second record of item b
  });
  EXPECT_TRUE(run.exec.Execute());

  const Lines lines = run.Lines_();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Stopped"), lines.end());
  // A stopped item counts as converted but only partly. Items c, d and e were not started and
  // appear only in the total of 5, not among the failures.
  EXPECT_EQ(Lines(lines.end() - 8, lines.end()),
            (Lines{"Total Convert Records: 7", "End Convert", "Total 5 tables", "Converted 2 tables",
                   "Succeeded 1 tables", "Failed (partly) 1 tables", "Failed (partly) tables:", "DB: shop, Table: b"}));
  // Nothing is reported for the items after the stop, yet the closing total still arrives.
  EXPECT_EQ(run.batch.calls, (Lines{"BeginBatch", "SetItemCount 5",                                      //
                                    "BeginItem a", "ItemResult Success", "ItemRows 5", "ItemDest dst_a", //
                                    "BeginItem b", "ItemResult Partly", "ItemRows 2", "ItemDest dst_b",  //
                                    "TotalRecords 7"}));

  // The next run starts afresh, also after a stop asked for between runs.
  run.exec.Converter().SetProcessMessages(nullptr);
  // Asked for while nothing is running. The next run clears the request, so the five items give 5
  // x 5 = 25 records.
  run.exec.Stop();
  EXPECT_TRUE(run.exec.Execute());
  EXPECT_EQ(run.exec.TotalRecords(), 25);
}

TEST(SessionExecutor, StructureOnlyDestinationNeverRunsTheLoop) {
  TempDir d;
  TFakeSession session("TableSetToTableSet", {"a", "b"}, d.Path(), true);
  Runner run(d, session);
  EXPECT_TRUE(run.exec.Execute());
  // There are no source and destination lines, because the loop that writes them does not run.
  // Both items still count as converted and succeeded.
  EXPECT_EQ(run.Lines_(), (Lines{"Start Convert", "Total Convert Records: 0", "End Convert", "Total 2 tables",
                                 "Converted 2 tables", "Succeeded 2 tables", "Failed (partly) 0 tables"}));
  // A row count of 0 is reported explicitly, unlike for an item that fails to configure.
  EXPECT_EQ(run.batch.calls, (Lines{"BeginBatch", "SetItemCount 2",                                      //
                                    "BeginItem a", "ItemResult Success", "ItemRows 0", "ItemDest dst_a", //
                                    "BeginItem b", "ItemResult Success", "ItemRows 0", "ItemDest dst_b", //
                                    "TotalRecords 0"}));
}

TEST(SessionExecutor, AnItemWhoseWriterCannotFinishIsNotASuccess) {
  TempDir d;
  TFakeSession session("TableToTable", {AfterWorkFails("orders")}, d.Path());
  Runner run(d, session);
  EXPECT_TRUE(run.exec.Execute());
  // All 3 rows went in before finishing failed, so the total stays 3. The index 4 is the reader's
  // position after the last row, and the usual line with the elapsed time is missing.
  EXPECT_EQ(run.Lines_(),
            (Lines{"Start Convert", "On record index 4, cannot commit", "Total Convert Records: 3", "End Convert"}));
  // Index 3 follows BeginBatch, SetItemCount and BeginItem.
  EXPECT_EQ(run.batch.calls[3], "ItemResult Partly");
}

TEST(SessionExecutor, AFailingAfterStepIsOnlyLogged) {
  TempDir d;
  LogCapture log(LogLevel::Debug);
  TFakeSession session("TableToTable", {"orders"}, d.Path());
  session.afterFails = true;
  Runner run(d, session);
  EXPECT_TRUE(run.exec.Execute());
  // The failure goes to the application log at debug level only; neither the return value nor the
  // item result changes.
  EXPECT_TRUE(log.Has("[debug]\tConvertSession.AfterConvertOne(0): cannot create the indexes"));
  EXPECT_EQ(run.batch.calls[3], "ItemResult Success");
}

TEST(SessionExecutor, AnErrorOutsideTheItemsEndsTheRunWithFalse) {
  TempDir d;
  LogCapture errors(LogLevel::Error);
  TFakeSession session("TableToTable", {"orders"}, d.Path());
  // The return type has to be written out, because a body that only throws would otherwise be
  // taken as returning nothing.
  session.itemCount = []() -> int { throw Error("Lost connection to MySQL server"); };
  Runner run(d, session);
  EXPECT_FALSE(run.exec.Execute());
  // The error is the only line: counting the items fails before "Start Convert" is written.
  EXPECT_EQ(run.Lines_(), (Lines{"Lost connection to MySQL server"}));
  EXPECT_TRUE(errors.Has("In TConvertSessionExecutor.Execute, Lost connection to MySQL server"));

  TConvertSessionExecutor none; // no session at all
  // Running without a session is answered with false and not with an exception.
  EXPECT_FALSE(none.Execute());
}

TEST(SessionExecutor, EventsAreUnboundAfterTheRun) {
  TempDir d;
  TFakeSession session("TableToTable", {"orders"}, d.Path());
  TConvertSessionExecutor exec;
  exec.SetSession(&session);
  {
    // The output lives only inside this block, while the executor and its converter go on existing
    // after it.
    TLogConvertOutputer out(d.File("run.log"));
    exec.SetOutputer(&out);
    EXPECT_TRUE(exec.Execute());
  }
  TConvertStatus &status = exec.Converter().Status();
  // A handler left in place would still refer to the destroyed output, so each of the five must be
  // empty once the run is over.
  EXPECT_FALSE(status.OnConvertEnd || status.OnConvertBegin || status.OnRecordDone || status.OnConvertError ||
               status.OnConvertStopped);
}
