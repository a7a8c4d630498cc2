// Failures that real servers do not produce on cue, injected through the data-access and
// platform seams into sessions run from the test MariaDB into an SQLite file: a commit that
// fails, a target that refuses writing (full, read-only, I/O error, locked), a bad-record file
// on a full disk, a row fetch that breaks off mid-stream. Whatever ends the item, the counts
// reported are the rows the target holds, and the file is back in its own journal mode.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/DBConvertObjectFactory.h"
#include "engine/LogConvertOutputer.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "options/ConvertSession.h"
#include "options/SessionObjectFactory.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "platform/WritableFile.h"
#include "session/SessionTestUtil.h"
#include "sourcedest/SourceDestFixture.h"
#include "support/DBConnect.h"
#include "support/FaultConnection.h"

using namespace tabuvert;
using namespace tabuvert::test;
using Lines = std::vector<std::string>;

namespace {

// The items' results as the batch output gets them; rows are reported for all but "Failed".
class TItemResults : public TBatchOutputer {
public:
  Lines results;
  std::vector<int64_t> rows;
  void BeginItem(const std::string &) override {}
  void ItemResult(const std::string &r) override { results.push_back(r); }
  void ItemRows(int64_t n) override { rows.push_back(n); }
  void ItemDest(const std::string &) override {}
  void BeginBatch() override {}
  void SetItemCount(int) override {}
  void TotalRecords(int64_t) override {}
  void BatchNotice(const std::string &) override {}
};

// Source table "items" of 2,500 rows (id 1..2500) and an SQLite table "items" to append to.
// Every connection either side makes is wrapped, so a test can arm a fault on it.
class SessionFaultTest : public SourceDestFixture {
protected:
  std::string DatabasePrefix() const override { return "faults"; }
  void SetUp() override {
    SourceDestFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Mysql("create table items (id int primary key, name varchar(20))");
    Mysql("set session max_recursive_iterations = 10000");
    Mysql("insert into items with recursive s(n) as (select 1 union all select n + 1 from s where n < 2500) "
          "select n, concat('item ', n) from s");
    factory_ = std::make_unique<TDBToDBSessionObjectFactory>();
    factory_->SetContext(ctx_);
  }
  // Runs a table-to-table session from items to items; the run's log lines.
  Lines RunSession(int loadType = 0) {
    std::string file = dir_.File("items.uld");
    WriteFileText(file, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                        "SourceSchema=" +
                            SourceDB() + "\r\nSourceTable=items\r\nDestSchema=\r\nDestTable=items\r\nLoadType=" +
                            IntToStr(loadType) +
                            "\r\n"
                            "LoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=50\r\n");
    std::unique_ptr<TConvertSession> session = factory_->LoadSession(file);
    auto exec = factory_->CreateSessionExecutor(file);
    auto out = factory_->CreateLogOutputer(file, dir_.File("run.log"));
    exec->SetSession(session.get());
    exec->SetOutputer(out.get());
    exec->SetBatchOutputer(&results_);
    EXPECT_TRUE(exec->Execute());
    return OutputLines(dir_.File("run.log"));
  }

  // What the target file holds once the session's connection is gone (an open transaction
  // of the run is rolled back): "<count> <min id>..<max id>".
  std::string CommittedItems() {
    target_->GetConnection().Disconnect();
    auto conn = ConnectSqlite(targetFile_);
    auto q = conn->CreateQuery();
    q->SetSQL("select count(*), min(id), max(id) from items");
    q->Open();
    return q->Fields(0).AsString() + " " + q->Fields(1).AsString() + ".." + q->Fields(2).AsString();
  }

  // The target file's journal mode as a new connection finds it, and whether a WAL file is
  // left beside it.
  std::string JournalMode() {
    target_->GetConnection().Disconnect();
    auto conn = ConnectSqlite(targetFile_);
    auto q = conn->CreateQuery();
    q->SetSQL("pragma journal_mode");
    q->Open();
    std::string mode = q->Fields(0).AsString();
    return FileExists(targetFile_ + "-wal") ? mode + " (with a -wal file)" : mode;
  }

  void SetCommitCount(int rows) {
    TConvertSettings settings = ctx_.targetConvertFactory->Settings();
    settings.SetCommitCount("Sqlite", rows);
    ctx_.targetConvertFactory->SetSettings(settings);
  }

  static bool Has(const Lines &lines, const std::string &part) { return Count(lines, part) > 0; }
  static int Count(const Lines &lines, const std::string &part) {
    int n = 0;
    for (const std::string &l : lines)
      n += l.find(part) != std::string::npos;
    return n;
  }

  TScopedFaultInjection sqliteFaults_{"SQLite"};
  TScopedFaultInjection mysqlFaults_{"MySQL"};
  std::unique_ptr<TDBToDBSessionObjectFactory> factory_;
  TItemResults results_;
};

} // namespace

TEST_F(SessionFaultTest, CommitFailingAtTheLastBatchLeavesTheItemPartlyWithTheCommittedRows) {
  Sqlite("create table items (id integer primary key, name text)");
  // Commits after rows 1,000 and 2,000 succeed; the one for rows 2,001..2,500 at the end fails.
  const std::string error = "database or disk is full";
  sqliteFaults_.FailAt(TFaultPoint::Commit, 3, error);
  Lines lines = RunSession();
  EXPECT_EQ(sqliteFaults_.Fired(), 1);
  EXPECT_EQ(results_.results, Lines{"Partly"}) << Join(lines, "\n");
  EXPECT_TRUE(Has(lines, error)) << Join(lines, "\n");
  EXPECT_EQ(results_.rows, std::vector<int64_t>{2000});
  EXPECT_TRUE(Has(lines, "Total Convert Records: 2000")) << Join(lines, "\n");
  EXPECT_EQ(CommittedItems(), "2000 1..2000");
  EXPECT_EQ(JournalMode(), "delete");
}

TEST_F(SessionFaultTest, CommitFailingBetweenBatchesBlamesNoRowThatLanded) {
  Sqlite("create table items (id integer primary key, name text)");
  // The commit after row 2,000 fails.
  const std::string error = "database is locked";
  sqliteFaults_.FailAt(TFaultPoint::Commit, 2, error);
  Lines lines = RunSession();
  EXPECT_EQ(results_.results, Lines{"Partly"}) << Join(lines, "\n");
  EXPECT_EQ(Count(lines, error), 1) << Join(lines, "\n");
  EXPECT_FALSE(FileExists(BadFile("items")));
  // What the report counts is what the target holds, and no row is both there and in the
  // bad-record file.
  std::string committed = CommittedItems();
  EXPECT_EQ(committed, "1000 1..1000");
  ASSERT_EQ(results_.rows.size(), 1u);
  EXPECT_EQ(committed.substr(0, committed.find(' ')), IntToStr(results_.rows[0]));
  std::string bad;
  if (TryReadFile(BadFile("items"), bad)) {
    auto conn = ConnectSqlite(targetFile_);
    for (const std::string &line : Split(bad, '\n')) {
      size_t q = line.find('"');
      if (q == std::string::npos) continue;
      std::string id = line.substr(q + 1, line.find('"', q + 1) - q - 1);
      auto query = conn->CreateQuery();
      query->SetSQL("select count(*) from items where id = :id");
      query->ParamByName("id").SetText(id);
      query->Open();
      EXPECT_EQ(query->Fields(0).AsString(), "0") << "row " << id << " is in the target and the bad-record file";
    }
  }
}

TEST_F(SessionFaultTest, RowFetchFailingMidStreamEndsTheItemCountingTheCommittedRows) {
  Sqlite("create table items (id integer primary key, name text)");
  // Counting the source rows reads one row, so the 1,500th fetch on items reads row 1,499.
  // The record loop fetches it in Next, between records: the whole item fails at once.
  const std::string error = "Lost connection to server during query";
  mysqlFaults_.FailAt(TFaultPoint::Fetch, 1500, error, "from `" + SourceDB() + "`.`items`");
  Lines lines = RunSession();
  EXPECT_EQ(mysqlFaults_.Fired(), 1);
  EXPECT_EQ(results_.results, Lines{"Partly"});
  EXPECT_EQ(results_.rows, std::vector<int64_t>{1000});
  EXPECT_TRUE(Has(lines, "Total Convert Records: 1000")) << Join(lines, "\n");
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
            (Lines{"Start Convert", "Convert Failed",
                   "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception", error}))
      << Join(lines, "\n");
  // The batch committed before the failure stays; the rows after it were never committed.
  EXPECT_EQ(CommittedItems(), "1000 1..1000");
  EXPECT_EQ(JournalMode(), "delete");
}

// What SQLite reports about the file itself ends the item at once, with one message naming the
// file: the open transaction's rows are neither counted nor in the bad-record file.
TEST_F(SessionFaultTest, TargetRefusingWritesEndsTheItemOnceWithTheCommittedRows) {
  struct Case {
    std::string error;
    int commitCount; // -1: the default (1000)
    std::string result, committed, total;
  } cases[] = {
      {"database or disk is full", -1, "Partly", "1000 1..1000", "1000"},
      {"attempt to write a readonly database", -1, "Partly", "1000 1..1000", "1000"},
      // One commit per item: nothing of the item lands.
      {"disk I/O error", 0, "Failed", "0 ..", "0"},
  };
  Sqlite("create table items (id integer primary key, name text)");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.error);
    Sqlite("delete from items");
    results_ = TItemResults();
    SetCommitCount(c.commitCount);
    sqliteFaults_.FailAt(TFaultPoint::Execute, 1500, c.error, "insert into", ErrorKind::Target);
    Lines lines = RunSession();
    EXPECT_EQ(results_.results, Lines{c.result}) << Join(lines, "\n");
    EXPECT_EQ(Count(lines, "Cannot write to the SQLite database \"" + targetFile_ + "\": " + c.error), 1)
        << Join(lines, "\n");
    EXPECT_EQ(Count(lines, c.error), 1) << Join(lines, "\n");
    EXPECT_TRUE(Has(lines, "Total Convert Records: " + c.total)) << Join(lines, "\n");
    EXPECT_FALSE(FileExists(BadFile("items")));
    EXPECT_EQ(CommittedItems(), c.committed);
    EXPECT_EQ(JournalMode(), "delete");
    target_->GetConnection().Connect();
  }
}

// A file that another program holds locked is waited for once (BusyTimeout), not per row.
TEST_F(SessionFaultTest, LockedTargetIsWaitedForOnceAndEndsTheItem) {
  Sqlite("create table items (id integer primary key, name text)");
  TConvertSettings settings = ctx_.targetConvertFactory->Settings();
  settings.BusyTimeout = 1;
  ctx_.targetConvertFactory->SetSettings(settings);
  auto other = ConnectSqlite(targetFile_);
  other->ExecSQL("begin immediate");
  auto start = std::chrono::steady_clock::now();
  Lines lines = RunSession();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  other->Rollback();
  EXPECT_LT(seconds, 4.0);
  EXPECT_EQ(results_.results, Lines{"Failed"}) << Join(lines, "\n");
  EXPECT_EQ(Count(lines, "Cannot write to the SQLite database \"" + targetFile_ + "\": database is locked"), 1)
      << Join(lines, "\n");
  EXPECT_FALSE(FileExists(BadFile("items")));
  EXPECT_EQ(CommittedItems(), "0 ..");
}

TEST_F(SessionFaultTest, BadRecordFileOnAFullDiskEndsTheItemNamingTheFile) {
  // Rows 11..13 break the target's constraint and go to the bad-record file, which cannot be
  // written.
  Mysql("update items set name = null where id between 11 and 13");
  Sqlite("create table items (id integer primary key, name text not null)");
  TScopedWriteFault full({.pathContains = "_bad.csv", .bytesThatFit = 0});
  Lines lines = RunSession();
  EXPECT_GT(full.Failures(), 0);
  // The good rows were committed before the file was closed: they stay and count.
  EXPECT_EQ(results_.results, Lines{"Partly"}) << Join(lines, "\n");
  EXPECT_EQ(results_.rows, std::vector<int64_t>{2497});
  EXPECT_TRUE(Has(lines, "Cannot write file \"" + BadFile("items") + "\". " + std::strerror(ENOSPC)))
      << Join(lines, "\n");
}

// Replace tells that it emptied the table and, after a failure, what the table holds; with one
// commit per item the emptying is part of the item's transaction, so the old rows survive.
TEST_F(SessionFaultTest, ReplaceThatFailsTellsWhatTheTableHolds) {
  struct Case {
    int commitCount;
    std::string emptied, left, committed;
  } cases[] = {
      {-1, "Replace: the table [items] was emptied (3 rows) and committed.",
       "After the failure the table [items] holds 1000 rows.", "1000 1..1000"},
      {0,
       "Replace: the rows of [items] (3 rows) are deleted in the transaction that writes the new rows; a failure "
       "keeps them.",
       "After the failure the table [items] holds 3 rows.", "3 9001..9003"},
  };
  Sqlite("create table items (id integer primary key, name text)");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.commitCount);
    Sqlite("delete from items");
    Sqlite("insert into items values (9001, 'old'), (9002, 'old'), (9003, 'old')");
    results_ = TItemResults();
    SetCommitCount(c.commitCount);
    sqliteFaults_.FailAt(TFaultPoint::Execute, 1500, "database or disk is full", "insert into", ErrorKind::Target);
    Lines lines = RunSession(1);
    EXPECT_EQ(Count(lines, c.emptied), 1) << Join(lines, "\n");
    EXPECT_EQ(Count(lines, c.left), 1) << Join(lines, "\n");
    EXPECT_EQ(CommittedItems(), c.committed);
    EXPECT_EQ(JournalMode(), "delete");
    target_->GetConnection().Connect();
  }
}
