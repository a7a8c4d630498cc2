// The record loop over small in-memory readers and a recording writer: counting, row
// windows, error limit, failure texts, stop requests and the bad-record file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/Log.h"
#include "engine/BadFileCreator.h"
#include "engine/ConvertItem.h"
#include "engine/Converter.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "options/ConvertMiscOptions.h"
#include "options/ConvertRowsSelectOptions.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "support/LogCapture.h"
#include "support/MemoryReader.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::LogCapture;
using tabuvert::test::NumberedRows;
using tabuvert::test::Row;
using tabuvert::test::TempDir;
using tabuvert::test::TMemoryReader;

namespace {

class TTextPreparer : public TValuePreparer {
public:
  void Prepare(int, TFieldValue value, TPreparedValue &out) override {
    out = TPreparedValue();
    std::string_view t = value.Text();
    if (value.IsNull()) return;
    if (t == "BADSET") throw Error("'BADSET' is not an integer");
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos) {
      out.kind = TParamValueKind::Int64, out.i = std::stoll(std::string(t));
      return;
    }
    out.kind = TParamValueKind::Text;
    if (t.find('"') != std::string_view::npos) {
      scratch_.assign(t);
      out.bytes = scratch_, out.scratch = true;
    } else {
      out.bytes = t;
    }
  }

private:
  std::string scratch_;
};

// Keeps every written record as "v1|v2|..." (null as "<null>"). SetValue fails on the text
// "BADSET"; Write fails when a record holds a null in a column named "*nn".
class TRecordingWriter : public TDataWriter {
public:
  explicit TRecordingWriter(std::vector<std::string> names) : names_(std::move(names)) {}
  std::vector<std::string> written;
  int beforeWork = 0, afterWork = 0;
  bool failBeforeWork = false, failAfterWork = false;
  TTableStruct sourceStruct;
  TSampleRows samples;
  bool wantSample = false;

  const std::vector<std::string> &FieldNames() override { return names_; }
  void BeforeWork() override {
    ++beforeWork;
    if (failBeforeWork) throw Error("cannot begin");
  }
  void AfterWork() override {
    ++afterWork;
    if (failAfterWork) throw Error("cannot commit");
  }
  void BeginRecord() override { line_.clear(), nullInNotNull_.reset(); }
  void SetValue(int column, TFieldValue value) override {
    if (value.Text() == "BADSET") throw Error("'BADSET' is not an integer", ErrorKind::SetValue);
    if (value.IsNull() && names_.at(size_t(column)).ends_with("nn")) nullInNotNull_ = names_[size_t(column)];
    line_ += (column ? "|" : "") + (value.IsNull() ? std::string("<null>") : value.ToString());
  }
  void Write() override {
    if (nullInNotNull_) throw Error("NOT NULL constraint failed: t." + *nullInNotNull_, ErrorKind::Write);
    written.push_back(line_);
  }
  // With prepares, the values reach the writer converted on the reading thread: whole
  // numbers as integers, texts with a quote copied into the converter's buffer, other texts
  // as views of the value; "BADSET" fails there. They are written as SetValue writes them.
  bool prepares = false;
  int preparedValues = 0;
  std::unique_ptr<TValuePreparer> CreateValuePreparer() override {
    return prepares ? std::make_unique<TTextPreparer>() : nullptr;
  }
  void SetPreparedValue(int column, TFieldValue value, const TPreparedValue &p) override {
    ++preparedValues;
    if (p.failed) throw Error(std::string(p.bytes), ErrorKind::SetValue);
    if (p.kind == TParamValueKind::Null && names_.at(size_t(column)).ends_with("nn"))
      nullInNotNull_ = names_[size_t(column)];
    std::string text = p.kind == TParamValueKind::Null    ? std::string("<null>")
                       : p.kind == TParamValueKind::Int64 ? std::to_string(p.i)
                                                          : std::string(p.bytes);
    EXPECT_EQ(p.kind == TParamValueKind::Null ? std::string("<null>") : value.ToString(), text);
    line_ += (column ? "|" : "") + text;
  }
  // With groupRows, rows read ahead whole may come that many at once, as one write; a group
  // holding a row that Write would refuse is refused whole, and its rows then come one by one.
  int groupRows = 0, groupsWritten = 0, groupsRefused = 0;
  int GroupRows() override { return groupRows; }
  bool WriteRows(const TPreparedRows &rows) override {
    std::vector<std::string> lines;
    for (int r = 0; r < groupRows; ++r) {
      std::string line;
      for (size_t c = 0; c < names_.size(); ++c) {
        TPreparedValue p;
        rows.Get(r, int(c), p);
        EXPECT_FALSE(p.failed);
        if (p.kind == TParamValueKind::Null && names_[c].ends_with("nn")) return ++groupsRefused, false;
        line += (c ? "|" : "") + (p.kind == TParamValueKind::Null    ? std::string("<null>")
                                  : p.kind == TParamValueKind::Int64 ? std::to_string(p.i)
                                                                     : std::string(p.bytes));
      }
      lines.push_back(line);
    }
    written.insert(written.end(), lines.begin(), lines.end());
    ++groupsWritten;
    return true;
  }
  std::string GetDescription() override { return "To Table: t"; }
  void InitBySourceTableStruct(const TTableStruct &source) override { sourceStruct = source; }
  bool NeedReadSourceSample() override { return wantSample; }
  void ReadSourceSample(const TSampleRows &rows) override { samples = rows; }

private:
  std::vector<std::string> names_;
  std::string line_;
  std::optional<std::string> nullInNotNull_;
};

std::vector<std::string> NumberTexts(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i)
    out.push_back(std::to_string(i));
  return out;
}

// One item: a reader and a writer with the item, options and loop around them, and the
// events it fired in order.
struct ItemRun {
  ItemRun(TDataReader *reader, TDataWriter *writer) : source(reader), dest(writer) {
    item.SetSource(&source);
    item.SetDest(&dest);
    item.SetRowsSelection(&rows);
    item.SetErrorTolerance(&misc);
    rows.LoadRowsType = "All";
    misc.ErrorsToAllow = 0;
    loop.SetConvertItem(&item);
    TConvertStatus &s = loop.Status();
    s.OnConvertBegin = [this](TConvertStatus &) { events.push_back("begin"); };
    s.OnConvertEnd = [this](TConvertStatus &) { events.push_back("end"); };
    s.OnConvertError = [this](TConvertStatus &st) { events.push_back("error"), errorTexts.push_back(st.ErrorText); };
    s.OnConvertStopped = [this](TConvertStatus &st) { events.push_back("stopped:" + st.MessageText); };
    s.OnRecordDone = [this](TConvertStatus &) { ++recordsDone; };
  }
  TConvertStatus &Status() { return loop.Status(); }

  TReaderSource source;
  TWriterDest dest;
  TConvertRowsSelectOptions rows;
  TConvertMiscOptions misc;
  TConvertItem item;
  TGridDataConverter loop;
  std::vector<std::string> events;
  std::vector<std::string> errorTexts;
  int recordsDone = 0;
};

class LoopTest : public ::testing::Test {
protected:
  std::string Bad(const std::string &name = "t_bad.csv") const { return dir.File(name); }
  TempDir dir;
};

} // namespace

TEST_F(LoopTest, PlainCopyKeepsNullsAndEmptyTextsApart) {
  TMemoryReader reader({"a", "b", "c"}, {{"1", "x", std::nullopt}, {"2", "", "y"}, {"3", "z", "é"}}, 3, Bad());
  reader.sourceText = "From Table: mem";
  TRecordingWriter writer({"a", "b", "c"});
  ItemRun run(&reader, &writer);
  run.loop.Execute();

  EXPECT_EQ(writer.written, (std::vector<std::string>{"1|x|<null>", "2||y", "3|z|é"}));
  TConvertStatus &s = run.Status();
  EXPECT_EQ(s.Total, 3);
  EXPECT_EQ(s.Converted, 3);
  EXPECT_EQ(s.Errors, 0);
  EXPECT_EQ(s.SourceText, "From Table: mem");
  EXPECT_EQ(s.TargetText, "To Table: t");
  EXPECT_GE(s.EndTime, s.StartTime);
  EXPECT_EQ(run.events, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(run.recordsDone, 3);
  EXPECT_EQ(run.loop.LoopCounter(), 3);
  EXPECT_EQ(writer.beforeWork, 1);
  EXPECT_EQ(writer.afterWork, 1);
  EXPECT_EQ(reader.closes, 1);
  EXPECT_FALSE(FileExists(Bad()));
}

TEST_F(LoopTest, ColumnSubsetAndTooFewWriteColumns) {
  TMemoryReader inner({"a", "b", "c"}, {{"1", "x", "p"}, {"2", "y", "q"}}, 2, Bad());
  TPartColumnDataReader subset(&inner, {2, 0});
  {
    TRecordingWriter writer({"c", "a"});
    ItemRun run(&subset, &writer);
    run.loop.Execute();
    EXPECT_EQ(writer.written, (std::vector<std::string>{"p|1", "q|2"}));
    EXPECT_EQ(run.Status().Converted, 2);
  }
  {
    // More read columns than write columns fails the item before any record; the reader is
    // closed all the same.
    TRecordingWriter writer({"a", "b"});
    ItemRun run(&inner, &writer);
    int closesBefore = inner.closes;
    try {
      run.loop.Execute();
      FAIL() << "no error";
    } catch (const Error &e) {
      EXPECT_STREQ(e.what(), "ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 3, "
                             "SourceOptions.OriginColumnCount: 3. ");
    }
    EXPECT_EQ(inner.closes, closesBefore + 1);
    EXPECT_TRUE(writer.written.empty());
    EXPECT_EQ(run.loop.StageName(), "");
  }
}

TEST_F(LoopTest, RowWindow) {
  struct Case {
    int skip, load;
    int64_t reportedCount;
    int first, last; // rows converted
  } cases[] = {
      {5, 10, 100, 6, 15},    {5, 10, -1, 6, 15}, // count unknown: the window holds all the same
      {95, 10, 100, 96, 100}, {0, 3, 100, 1, 3},  {99, 10, 100, 100, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("skip " + std::to_string(c.skip) + " load " + std::to_string(c.load) + " count " +
                 std::to_string(c.reportedCount));
    TMemoryReader reader({"n"}, NumberedRows(100), c.reportedCount, Bad());
    TRecordingWriter writer({"n"});
    ItemRun run(&reader, &writer);
    run.rows.LoadRowsType = "PART";
    run.rows.SkipRows = c.skip;
    run.rows.LoadRows = c.load;
    run.loop.Execute();
    EXPECT_EQ(writer.written, NumberTexts(c.first, c.last));
    EXPECT_EQ(run.Status().Total, c.last - c.first + 1);
    EXPECT_EQ(run.Status().Converted, c.last - c.first + 1);
  }
}

TEST_F(LoopTest, SkipBeyondTheTotalFailsInit) {
  for (int skip : {100, 150}) {
    TMemoryReader reader({"n"}, NumberedRows(100), 100, Bad());
    TRecordingWriter writer({"n"});
    ItemRun run(&reader, &writer);
    run.rows.LoadRowsType = "Part";
    run.rows.SkipRows = skip;
    run.rows.LoadRows = 10;
    try {
      run.loop.Execute();
      FAIL() << "no error";
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()), "Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (100)");
    }
    EXPECT_EQ(writer.beforeWork, 0);
    EXPECT_EQ(reader.closes, 1);
  }
}

// The reader's count is only a forecast: the end of the data ends the item, and the total
// reported is what was read.
TEST_F(LoopTest, CountThatFailedOrIsWrong) {
  struct Case {
    int rows;
    int64_t reportedCount;
  } cases[] = {{7, -1}, {7, 10}, {7, 3}, {7, 0}, {0, 0}, {0, -1}, {0, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows counted as " + std::to_string(c.reportedCount));
    TMemoryReader reader({"n"}, NumberedRows(c.rows), c.reportedCount, Bad());
    TRecordingWriter writer({"n"});
    ItemRun run(&reader, &writer);
    run.loop.Execute();
    EXPECT_EQ(writer.written, NumberTexts(1, c.rows));
    EXPECT_EQ(run.Status().Total, c.rows);
    EXPECT_EQ(run.Status().Converted, c.rows);
    EXPECT_EQ(run.events, (std::vector<std::string>{"begin", "end"}));
  }
}

TEST_F(LoopTest, WrongCountWithFailingRowsReportsRowsRead) {
  // Rows 2 and 5 of 8 fail; the reader had counted 20.
  std::vector<Row> rows;
  for (int i = 1; i <= 8; ++i)
    rows.push_back({std::to_string(i), i == 2 || i == 5 ? std::nullopt : std::optional<std::string>("v")});
  TMemoryReader reader({"id", "vnn"}, rows, 20, Bad());
  TRecordingWriter writer({"id", "vnn"});
  ItemRun run(&reader, &writer);
  run.loop.Execute();
  EXPECT_EQ(writer.written.size(), 6u);
  EXPECT_EQ(run.Status().Total, 8);
  EXPECT_EQ(run.Status().Converted, 6);
  EXPECT_EQ(run.Status().Errors, 2);
}

TEST_F(LoopTest, ErrorLimit) {
  struct Case {
    int errorsToAllow;
    int64_t errors, handled;
    bool stopped;
  } cases[] = {
      {50, 51, 51, true}, {0, 200, 200, false}, {-3, 200, 200, false}, {200, 200, 200, false}, {199, 200, 200, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE("ErrorsToAllow " + std::to_string(c.errorsToAllow));
    std::vector<Row> rows;
    for (int i = 1; i <= 200; ++i)
      rows.push_back({std::to_string(i), std::nullopt});
    TMemoryReader reader({"id", "vnn"}, rows, 200, Bad());
    TRecordingWriter writer({"id", "vnn"});
    ItemRun run(&reader, &writer);
    run.misc.ErrorsToAllow = c.errorsToAllow;
    LogCapture errors(LogLevel::Error);
    LogCapture all(LogLevel::Debug);
    run.loop.Execute();

    TConvertStatus &s = run.Status();
    EXPECT_EQ(s.Errors, c.errors);
    EXPECT_EQ(run.loop.LoopCounter(), c.handled);
    EXPECT_EQ(s.Converted, 0);
    EXPECT_EQ(s.Total, 200);
    std::string stop = "Maxinum error count (" + std::to_string(c.errorsToAllow) + ") exceeded. ";
    EXPECT_EQ(s.MessageText, c.stopped ? stop : "");
    EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "stopped:" + stop), c.stopped ? 1 : 0);
    EXPECT_EQ(run.events.back(), "end");
    // Five record failures at error level, then the bad-file notice; twenty described
    // write failures, then one line saying there are more.
    EXPECT_EQ(errors.Count("NOT NULL constraint failed: t.vnn"), 5u);
    EXPECT_EQ(errors.Count("Please see the Bad File: " + Bad() + "."), 1u);
    EXPECT_EQ(all.Count("TGridDataConverter.ConvertOneRecord DataWriter.Write  Row "), 20u);
    EXPECT_EQ(all.Count("DataWriter.Write Error Count>20"), 1u);
    EXPECT_EQ(all.Count(stop), c.stopped ? 1u : 0u);
  }
}

TEST_F(LoopTest, FailureTexts) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i)
    names.push_back("c" + std::to_string(i));
  Row good(10, std::optional<std::string>("g")), badSet = good, badWrite = good, badRead = good;
  badSet[2] = "BADSET";
  names[4] = "c4nn";
  badWrite[4] = std::nullopt;
  badWrite[1] = "  ä b  ";
  TMemoryReader reader(names, {good, badSet, badWrite, badRead, good}, 5, Bad());
  reader.failingReads.insert({4, 6});
  TRecordingWriter writer(names);
  ItemRun run(&reader, &writer);
  run.loop.Execute();

  EXPECT_EQ(writer.written.size(), 2u);
  EXPECT_EQ(run.Status().Errors, 3);
  EXPECT_EQ(run.Status().Converted, 2);
  // A failing column ends its record: the columns after it are never read.
  EXPECT_EQ(reader.lastColumnRead, (std::vector<int>{9, 2, 9, 6, 9}));
  std::string writeText = "Write Data Error, at:  Row 3\r\n";
  for (int i = 0; i < 10; ++i) {
    std::string v = i == 1 ? "ä b" : i == 4 ? "" : "g";
    writeText += "Col: " + std::to_string(i) + "  Value: " + v + "  Length: " +
                 (i == 1   ? "3"
                  : i == 4 ? "0"
                           : "1") +
                 "\r\n";
  }
  writeText += "\r\nNOT NULL constraint failed: t.c4nn";
  ASSERT_EQ(run.errorTexts.size(), 4u);
  EXPECT_EQ(run.errorTexts[0], "Set Value Error, at  Row 2, Col: 2 [c2], Value: BADSET\r\n'BADSET' is not an integer");
  EXPECT_EQ(run.errorTexts[1], writeText);
  EXPECT_EQ(run.errorTexts[2], "Read Data Error, at:  Row 4\r\ncannot read the cell");
  EXPECT_EQ(run.errorTexts[3], "On record index 6, Please see the Bad File: " + Bad() + ".");
  EXPECT_EQ(run.Status().ErrorText, run.errorTexts[3]);
  // The read failure is counted but not kept: the file holds rows 2 and 3 only.
  std::string file = ReadFileBytes(Bad());
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2);
}

TEST_F(LoopTest, BadFileBytesBackupAndRemovalOnACleanRerun) {
  std::vector<Row> rows = {{"1", "fine", "x"},
                           {"2", std::nullopt, "say \"hi\",\r\nbye\n"},
                           {"3", "ok", "z"},
                           {"4", std::nullopt, "Grüße ✓ 𝄞"}};
  auto runOnce = [&](std::vector<Row> data) {
    TMemoryReader reader({"id", "namenn", "note"}, std::move(data), 4, Bad());
    TRecordingWriter writer({"id", "namenn", "note"});
    ItemRun run(&reader, &writer);
    run.loop.Execute();
    return run.Status().Errors;
  };
  const std::string expected = "\xEF\xBB\xBF"
                               "\"2\",\"\",\"say \"\"hi\"\", bye\"\r\n"
                               "\"4\",\"\",\"Grüße ✓ 𝄞\"\r\n";
  EXPECT_EQ(runOnce(rows), 2);
  EXPECT_EQ(ReadFileBytes(Bad()), expected);

  // A second failing run keeps the first file as ".bak".
  rows[2][1] = std::nullopt;
  EXPECT_EQ(runOnce(rows), 3);
  EXPECT_EQ(ReadFileBytes(Bad() + ".bak"), expected);
  EXPECT_EQ(ReadFileBytes(Bad()), "\xEF\xBB\xBF"
                                  "\"2\",\"\",\"say \"\"hi\"\", bye\"\r\n"
                                  "\"3\",\"\",\"z\"\r\n"
                                  "\"4\",\"\",\"Grüße ✓ 𝄞\"\r\n");

  // A clean run removes the file left by the earlier one.
  for (Row &r : rows)
    r[1] = "n";
  EXPECT_EQ(runOnce(rows), 0);
  EXPECT_FALSE(FileExists(Bad()));
}

TEST_F(LoopTest, BadFileGoesToTheDocumentsFolderWhenTheReadersFolderCannotBeWritten) {
  // A folder below a regular file cannot be created, not even by root.
  WriteFileText(dir.File("plain"), "x");
  std::string unwritable = dir.File("plain") + "/sub/t_bad.csv";
  std::string documents = dir.File("docs");
  test::ScopedEnv documentsEnv("XDG_DOCUMENTS_DIR", documents);

  TMemoryReader reader({"id", "vnn"}, {{"1", std::nullopt}, {"2", "b"}}, 2, unwritable);
  TRecordingWriter writer({"id", "vnn"});
  ItemRun run(&reader, &writer);
  run.loop.Execute();
  std::string placed = documents + "/Tabuvert/t_bad.csv";
  EXPECT_EQ(ReadFileBytes(placed), "\xEF\xBB\xBF\"1\",\"\"\r\n");
  EXPECT_EQ(run.Status().ErrorText, "On record index 3, Please see the Bad File: " + placed + ".");

  // A clean rerun removes that copy as well.
  TMemoryReader clean({"id", "vnn"}, {{"1", "a"}}, 1, unwritable);
  ItemRun rerun(&clean, &writer);
  rerun.loop.Execute();
  EXPECT_FALSE(FileExists(placed));
}

TEST_F(LoopTest, StopRequestFromThePendingMessagesCallback) {
  TMemoryReader reader({"n"}, NumberedRows(10), 10, Bad());
  TRecordingWriter writer({"n"});
  ItemRun run(&reader, &writer);
  int pumps = 0;
  run.loop.SetProcessMessages([&] {
    if (++pumps == 3) run.loop.Stop();
  });
  run.loop.Execute();
  EXPECT_TRUE(run.loop.IsStopped());
  EXPECT_EQ(writer.written, NumberTexts(1, 3));
  EXPECT_EQ(run.Status().Converted, 3);
  EXPECT_EQ(run.Status().Total, 10);
  EXPECT_EQ(writer.afterWork, 1);
  EXPECT_EQ(run.events, (std::vector<std::string>{"begin", "end"}));

  // The next run starts afresh.
  run.loop.SetProcessMessages(nullptr);
  run.loop.Execute();
  EXPECT_FALSE(run.loop.IsStopped());
  EXPECT_EQ(writer.written.size(), 13u);
}

// Rows written in a group are the loop's before their turn: a stop request between them takes
// effect after the group, and the counts hold what the writer holds.
TEST_F(LoopTest, StopRequestInsideAGroupOfRowsEndsAfterIt) {
  TMemoryReader reader({"n"}, NumberedRows(12), 12, Bad());
  reader.readAhead = true;
  TRecordingWriter writer({"n"});
  writer.prepares = true;
  writer.groupRows = 4;
  ItemRun run(&reader, &writer);
  run.loop.SetReadAhead(4, 4);
  int pumps = 0;
  run.loop.SetProcessMessages([&] {
    if (++pumps == 2) run.loop.Stop();
  });
  run.loop.Execute();
  EXPECT_TRUE(run.loop.IsStopped());
  // The first block may have gone to the loop before its fourth row was read: no group then.
  if (writer.groupsWritten > 0)
    EXPECT_EQ(writer.written, NumberTexts(1, 4));
  else
    EXPECT_EQ(writer.written, NumberTexts(1, 2));
  EXPECT_EQ(run.Status().Converted, int64_t(writer.written.size()));
  EXPECT_EQ(writer.afterWork, 1);
}

TEST_F(LoopTest, StepFailures) {
  {
    TMemoryReader reader({"n"}, NumberedRows(3), 3, Bad());
    TRecordingWriter writer({"n"});
    writer.failBeforeWork = true;
    ItemRun run(&reader, &writer);
    EXPECT_THROW(run.loop.Execute(), Error);
    EXPECT_EQ(run.Status().ErrorText, "On record index 1, cannot begin");
    EXPECT_EQ(run.events, (std::vector<std::string>{"begin", "error"}));
    EXPECT_EQ(reader.closes, 1);
    EXPECT_TRUE(writer.written.empty());
  }
  {
    // A failing commit is the item's error but raises nothing; the item ends without its
    // end event.
    TMemoryReader reader({"n"}, NumberedRows(3), 3, Bad());
    TRecordingWriter writer({"n"});
    writer.failAfterWork = true;
    ItemRun run(&reader, &writer);
    EXPECT_NO_THROW(run.loop.Execute());
    EXPECT_EQ(run.Status().ErrorText, "On record index 4, cannot commit");
    EXPECT_EQ(run.events, (std::vector<std::string>{"begin", "error"}));
    EXPECT_EQ(reader.closes, 1);
  }
}

TEST_F(LoopTest, ManyIntoOneStartsTheWriterOnceAndFinishesItOnce) {
  struct CountingDest : TWriterDest {
    using TWriterDest::TWriterDest;
    int prepared = 0;
    void PrepareConvert() override { ++prepared; }
  };
  TRecordingWriter writer({"n"});
  writer.wantSample = true;
  CountingDest dest(&writer);
  TGridDataConverter loop;
  TConvertItem item;
  loop.SetConvertItem(&item);
  item.SetDest(&dest);
  item.SetSeveralItems(true);
  dest.manyToOne = true;
  for (int i = 0; i < 3; ++i) {
    TMemoryReader reader({"n"}, NumberedRows(i + 1), i + 1, Bad("t" + std::to_string(i) + "_bad.csv"));
    TTableStruct structure;
    structure.TableName = "src" + std::to_string(i);
    TReaderSource source(&reader, structure, TSampleRows(12, {std::to_string(i)}));
    item.SetSource(&source);
    dest.firstItem = i == 0;
    dest.lastItem = i == 2;
    loop.Execute();
    EXPECT_EQ(writer.beforeWork, 1);
    EXPECT_EQ(writer.afterWork, i == 2 ? 1 : 0);
    EXPECT_EQ(writer.sourceStruct.TableName, structure.TableName);
    EXPECT_EQ(writer.samples.size(), 10u);
  }
  EXPECT_EQ(dest.prepared, 1);
  EXPECT_EQ(writer.written, (std::vector<std::string>{"1", "1", "2", "1", "2", "3"}));

  // A later item whose first item never prepared a writer fails instead of writing nowhere.
  TGridDataConverter fresh;
  TConvertItem lone;
  TMemoryReader reader({"n"}, NumberedRows(1), 1, Bad());
  TReaderSource source(&reader);
  lone.SetSource(&source);
  lone.SetDest(&dest);
  fresh.SetConvertItem(&lone);
  EXPECT_THROW(fresh.Execute(), Error);
}

// ---- Reading ahead on a thread of its own ----

namespace {

// What a run leaves behind, for comparing the loop that reads ahead with the one that does not.
struct Outcome {
  std::vector<std::string> written, events, errorTexts;
  int64_t total = 0, converted = 0, errors = 0;
  std::string badFile, log, thrown;
  bool operator==(const Outcome &) const = default;
};

std::string WithoutTimes(const std::string &text) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\t)");
  return std::regex_replace(text, stamp, "");
}

// Rows of (id, "v", note) where the listed rows fail: "set" in SetValue, "write" in Write
// (a null in the column "vnn"), "read" when column 1 is read.
struct Faults {
  std::set<int> set, write, read;
};

Outcome RunOnce(const std::string &badFile, int rows, const Faults &faults, int errorsToAllow, int skip, int load,
                int blocks, bool prepares = false, int groups = 0) {
  std::vector<Row> data;
  for (int i = 1; i <= rows; ++i) {
    std::optional<std::string> v = faults.set.count(i) ? "BADSET" : "v" + std::to_string(i);
    if (faults.write.count(i)) v = std::nullopt;
    data.push_back({std::to_string(i), v, "note, \"" + std::to_string(i) + "\""});
  }
  TMemoryReader reader({"id", "vnn", "note"}, data, rows, badFile);
  reader.readAhead = blocks > 0;
  for (int r : faults.read)
    reader.failingReads.insert({r, 1});
  TRecordingWriter writer({"id", "vnn", "note"});
  writer.prepares = prepares;
  writer.groupRows = groups;
  ItemRun run(&reader, &writer);
  run.loop.SetReadAhead(blocks, 3);
  run.misc.ErrorsToAllow = errorsToAllow;
  if (load > 0) run.rows.LoadRowsType = "Part", run.rows.SkipRows = skip, run.rows.LoadRows = load;
  LogCapture log(LogLevel::Debug);
  Outcome o;
  try {
    run.loop.Execute();
  } catch (const std::exception &e) {
    o.thrown = e.what();
  }
  o.written = writer.written, o.events = run.events, o.errorTexts = run.errorTexts;
  o.total = run.Status().Total, o.converted = run.Status().Converted, o.errors = run.Status().Errors;
  o.badFile = FileExists(badFile) ? ReadFileBytes(badFile) : "<none>";
  o.log = WithoutTimes(log.Text());
  if (prepares && !o.written.empty()) {
    EXPECT_GT(writer.preparedValues, 0);
  }
  if (groups > 0 && o.written.size() >= 10) {
    EXPECT_GT(writer.groupsWritten, 0);
  }
  if (groups > 0 && !faults.write.empty() && faults.set.empty() && faults.read.empty() && load == 0) {
    EXPECT_GT(writer.groupsRefused, 0);
  }
  return o;
}

} // namespace

// Whatever the rows and their failures, reading ahead writes the same rows in the same order
// and reports, logs and keeps the same: row windows, the error limit, failing reads, values
// and writes, across block boundaries (blocks of three rows, two or eight blocks).
TEST_F(LoopTest, ReadingAheadChangesNothingButTheThread) {
  struct Case {
    const char *name;
    int rows;
    Faults faults;
    int errorsToAllow, skip, load;
  } cases[] = {
      {"clean", 40, {}, 0, 0, 0},
      {"mixed failures", 40, {{2, 9, 10}, {3, 4, 30}, {5, 12}}, 0, 0, 0},
      {"refused writes", 40, {{}, {5, 17, 18, 40}, {}}, 0, 0, 0},
      {"error limit", 60, {{}, {3, 6, 7, 8, 9, 11, 15, 16, 20, 40}, {}}, 5, 0, 0},
      {"row window", 50, {{12}, {13}, {20}}, 0, 10, 15},
      {"empty", 0, {}, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome serial = RunOnce(Bad(), c.rows, c.faults, c.errorsToAllow, c.skip, c.load, 0);
    EXPECT_EQ(serial.errors > 0, !c.faults.set.empty() || !c.faults.write.empty() || !c.faults.read.empty());
    for (int blocks : {2, 8})
      for (int mode : {0, 1, 2, 3}) {
        // Values converted on the reading thread (1..3), rows in groups of two or three (2, 3).
        const bool prepares = mode > 0;
        const int groups = mode > 1 ? mode : 0;
        SCOPED_TRACE(std::to_string(blocks) + " blocks" + (prepares ? ", values converted ahead" : "") +
                     (groups ? ", groups of " + std::to_string(groups) : ""));
        Outcome ahead = RunOnce(Bad(), c.rows, c.faults, c.errorsToAllow, c.skip, c.load, blocks, prepares, groups);
        EXPECT_EQ(ahead.written, serial.written);
        EXPECT_EQ(ahead.errorTexts, serial.errorTexts);
        EXPECT_EQ(ahead.log, serial.log);
        EXPECT_EQ(ahead.badFile, serial.badFile);
        EXPECT_TRUE(ahead == serial);
      }
  }
}

namespace {

// A reader whose reading thread can be watched and held: it counts the rows it moved past,
// and Next after the row stallAt waits until InterruptRead (then raises, as a cancelled read
// does) or until release; Next after the row failAt raises failure.
class TWatchedReader : public TMemoryReader {
public:
  using TMemoryReader::TMemoryReader;
  std::atomic<int> nexts{0};
  int stallAt = -1, failAt = -1;
  std::exception_ptr failure;
  std::atomic<bool> interrupted{false}, stalling{false};

  void Next() override {
    if (GetIndex() == stallAt) {
      std::unique_lock<std::mutex> guard(lock_);
      stalling = true;
      // Long enough to tell a stop that waited for the source from one that interrupted it.
      cv_.wait_for(guard, std::chrono::seconds(30), [this] { return interrupted || released; });
      stalling = false;
      if (interrupted) throw Error("Query execution was interrupted", ErrorKind::Read);
    }
    if (GetIndex() == failAt) std::rethrow_exception(failure);
    TMemoryReader::Next();
    ++nexts;
  }
  void InterruptRead() override {
    std::lock_guard<std::mutex> guard(lock_);
    interrupted = true;
    cv_.notify_all();
  }
  void Release() {
    std::lock_guard<std::mutex> guard(lock_);
    released = true;
    cv_.notify_all();
  }

private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool released = false;
};

// Waits (at most ten seconds) until done() holds.
template <class F> bool Eventually(F done) {
  for (int i = 0; i < 10000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// A writer whose first write waits until the reading thread has filled every block, then
// fails as a target that refuses writing does.
class TRefusingWriter : public TRecordingWriter {
public:
  TRefusingWriter(std::vector<std::string> names, TWatchedReader &reader, int rowsAhead)
      : TRecordingWriter(std::move(names)), reader_(reader), rowsAhead_(rowsAhead) {}
  bool readerFilledEveryBlock = false;
  void Write() override {
    readerFilledEveryBlock = Eventually([&] { return reader_.nexts >= rowsAhead_; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the reading thread now waits for a block
    throw Error("Cannot write to the SQLite database \"t.db\": disk I/O error", ErrorKind::Target);
  }

private:
  TWatchedReader &reader_;
  int rowsAhead_;
};

} // namespace

TEST_F(LoopTest, ReadingAheadTargetFailureWhileTheReaderWaitsForABlock) {
  TWatchedReader reader({"n"}, NumberedRows(1000), 1000, Bad());
  reader.readAhead = true;
  // Two blocks of four rows: the loop holds one, the reading thread fills the other and the
  // one the loop takes next, then waits.
  TRefusingWriter writer({"n"}, reader, 8);
  ItemRun run(&reader, &writer);
  run.loop.SetReadAhead(2, 4);
  try {
    run.loop.Execute();
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::Target);
    EXPECT_STREQ(e.what(), "Cannot write to the SQLite database \"t.db\": disk I/O error");
  }
  EXPECT_TRUE(writer.readerFilledEveryBlock);
  EXPECT_LE(reader.nexts, 12); // it read no further than the blocks hold
  EXPECT_EQ(reader.closes, 1);
  EXPECT_EQ(run.Status().Converted, 0);
  EXPECT_EQ(run.events, (std::vector<std::string>{"begin"}));
}

// A stop while the reading thread waits on its source ends the item: the rows read before
// are written, the read is interrupted rather than waited for, and the item ends as a stop.
TEST_F(LoopTest, ReadingAheadStopWhileTheReaderWaitsOnItsSource) {
  TWatchedReader reader({"n"}, NumberedRows(10), 10, Bad());
  reader.readAhead = true;
  reader.stallAt = 3;
  TRecordingWriter writer({"n"});
  ItemRun run(&reader, &writer);
  run.loop.SetProcessMessages([&] {
    if (reader.stalling && writer.written.size() == 3) run.loop.Stop();
  });
  run.loop.Execute();
  EXPECT_TRUE(run.loop.IsStopped());
  EXPECT_TRUE(reader.interrupted);
  EXPECT_EQ(writer.written, NumberTexts(1, 3));
  EXPECT_EQ(writer.afterWork, 1);
  EXPECT_EQ(run.Status().Converted, 3);
  EXPECT_EQ(run.Status().Total, 10);
  EXPECT_EQ(run.events, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(reader.closes, 1);

  // A stop from another thread does the same.
  TWatchedReader again({"n"}, NumberedRows(10), 10, Bad());
  again.readAhead = true;
  again.stallAt = 5;
  TRecordingWriter second({"n"});
  ItemRun other(&again, &second);
  std::thread stopper([&] {
    Eventually([&] { return again.stalling.load(); });
    other.loop.Stop();
  });
  other.loop.Execute();
  stopper.join();
  EXPECT_TRUE(again.interrupted);
  EXPECT_EQ(second.afterWork, 1);
  EXPECT_LE(second.written.size(), 5u);
  EXPECT_EQ(other.events, (std::vector<std::string>{"begin", "end"}));
}

// Rows read before the source stalls are written during the stall; once it goes on, the rows
// after them follow in order, each once.
TEST_F(LoopTest, ReadingAheadWritesTheRowsReadBeforeTheSourceStalls) {
  TWatchedReader reader({"n"}, NumberedRows(20), 20, Bad());
  reader.readAhead = true;
  reader.stallAt = 3;
  TRecordingWriter writer({"n"});
  ItemRun run(&reader, &writer);
  run.loop.SetReadAhead(2, 8);
  bool writtenDuringTheStall = false;
  run.loop.SetProcessMessages([&] {
    if (reader.stalling && writer.written.size() == 3) {
      writtenDuringTheStall = true;
      reader.Release();
    }
  });
  run.loop.Execute();
  EXPECT_TRUE(writtenDuringTheStall);
  EXPECT_FALSE(run.loop.IsStopped());
  EXPECT_EQ(writer.written, NumberTexts(1, 20));
  EXPECT_EQ(run.Status().Converted, 20);
}

// Whatever the reading thread raises ends the item as it would on the loop's thread: after
// the rows read before it, with the same exception.
TEST_F(LoopTest, ReadingAheadFailureOfTheReadingThread) {
  struct Case {
    const char *name;
    std::exception_ptr failure;
    std::string message;
  } cases[] = {
      {"a broken read", std::make_exception_ptr(Error("Lost connection to server during query", ErrorKind::Read)),
       "Lost connection to server during query"},
      {"any other exception", std::make_exception_ptr(std::runtime_error("out of buffers")), "out of buffers"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int blocks : {0, 2}) {
      TWatchedReader reader({"n"}, NumberedRows(30), 30, Bad());
      reader.readAhead = blocks > 0;
      reader.failAt = 7;
      reader.failure = c.failure;
      TRecordingWriter writer({"n"});
      ItemRun run(&reader, &writer);
      run.loop.SetReadAhead(blocks, 4);
      try {
        run.loop.Execute();
        ADD_FAILURE() << "no error";
      } catch (const std::exception &e) {
        EXPECT_EQ(e.what(), c.message);
      }
      EXPECT_EQ(writer.written, NumberTexts(1, 7));
      EXPECT_EQ(writer.afterWork, 0);
      EXPECT_EQ(reader.closes, 1);
      EXPECT_EQ(run.events, (std::vector<std::string>{"begin"}));
    }
  }
}
