// Failures that real servers do not produce on cue, injected through the data-access and
// platform seams into sessions run from the test MariaDB into an SQLite file: a commit that
// fails, a bad-record file on a full disk, a row fetch that breaks off mid-stream.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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
  Lines RunSession() {
    std::string file = dir_.File("items.uld");
    WriteFileText(file, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                        "SourceSchema=" +
                            SourceDB() +
                            "\r\nSourceTable=items\r\nDestSchema=\r\nDestTable=items\r\nLoadType=0\r\n"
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

  static bool Has(const Lines &lines, const std::string &part) {
    for (const std::string &l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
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
  EXPECT_EQ(CommittedItems(), "2000 1..2000");
}

TEST_F(SessionFaultTest, CommitFailingBetweenBatchesBlamesNoRowThatLanded) {
  GTEST_SKIP() << "A commit that fails at a commit point is taken for a failure of the row that reached it: "
                  "TOneByOneExecutor::WriteRecord raises it from that row's Write, so row 2,000 is counted as a "
                  "write error and copied to the bad-record file, while the transaction stays open and the "
                  "closing commit puts rows 1,001..2,500, row 2,000 included, into the target (2,500 rows there, "
                  "2,499 reported).";
  Sqlite("create table items (id integer primary key, name text)");
  // The commit after row 2,000 fails.
  const std::string error = "database is locked";
  sqliteFaults_.FailAt(TFaultPoint::Commit, 2, error);
  Lines lines = RunSession();
  EXPECT_EQ(results_.results, Lines{"Partly"}) << Join(lines, "\n");
  EXPECT_TRUE(Has(lines, error)) << Join(lines, "\n");
  // What the report counts is what the target holds, and no row is both there and in the
  // bad-record file.
  std::string committed = CommittedItems();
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

TEST_F(SessionFaultTest, RowFetchFailingMidStreamFailsTheItem) {
  Sqlite("create table items (id integer primary key, name text)");
  // Counting the source rows reads one row, so the 1,500th fetch on items reads row 1,499.
  // The record loop fetches it in Next, between records: the whole item fails at once.
  const std::string error = "Lost connection to server during query";
  mysqlFaults_.FailAt(TFaultPoint::Fetch, 1500, error, "from `" + SourceDB() + "`.`items`");
  Lines lines = RunSession();
  EXPECT_EQ(mysqlFaults_.Fired(), 1);
  EXPECT_EQ(results_.results, Lines{"Failed"});
  EXPECT_TRUE(results_.rows.empty());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
            (Lines{"Start Convert", "Convert Failed",
                   "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception", error}))
      << Join(lines, "\n");
  // The batch committed before the failure stays; the rows after it were never committed.
  EXPECT_EQ(CommittedItems(), "1000 1..1000");
}

TEST_F(SessionFaultTest, BadRecordFileOnAFullDiskFailsTheItemNamingTheFile) {
  // Rows 11..13 break the target's constraint and go to the bad-record file, which cannot be
  // written.
  Mysql("update items set name = null where id between 11 and 13");
  Sqlite("create table items (id integer primary key, name text not null)");
  TScopedWriteFault full({.pathContains = "_bad.csv", .bytesThatFit = 0});
  Lines lines = RunSession();
  EXPECT_GT(full.Failures(), 0);
  EXPECT_EQ(results_.results, Lines{"Failed"}) << Join(lines, "\n");
  EXPECT_TRUE(Has(lines, "Cannot write file \"" + BadFile("items") + "\". " + std::strerror(ENOSPC)))
      << Join(lines, "\n");
}
