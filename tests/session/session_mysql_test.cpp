// Session files of each kind, written by hand, loaded through the session object factory
// and run by the session executor from the test MariaDB into an SQLite file; saving,
// comparing and cloning loaded sessions.
#include <gtest/gtest.h>

#include "engine/LogConvertOutputer.h"
#include "engine/SessionExecutor.h"
#include "options/ConvertSession.h"
#include "options/ConvertTypeOptions.h"
#include "options/MyIniFile.h"
#include "options/RecentFileList.h"
#include "options/SessionObjectFactory.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "session/SessionTestUtil.h"
#include "sourcedest/SourceDestFixture.h"

using namespace tabuvert;
using namespace tabuvert::test;
using Lines = std::vector<std::string>;

namespace {

// Runs conversions from session files written as text and compares the log lines and the rows that
// end up in the SQLite target. The base fixture supplies the two databases and the context; this
// one hands the context to the session factory and fills the source tables, while the tests create
// the target tables they need. RunFile takes a file through loading, execution and logging. Other
// checks load a session without running it, to look at its kind, saving, comparison and cloning.
class SessionRunTest : public SourceDestFixture {
protected:
  void SetUp() override {
    SourceDestFixture::SetUp();
    // A fatal failure or a skip in the base SetUp leaves only that function, so without this check
    // the lines below would use a database that was never opened.
    if (HasFatalFailure() || IsSkipped()) return;
    factory_ = std::make_unique<TDBToDBSessionObjectFactory>();
    // The context is filled by the base SetUp, so it can be handed over only after that call.
    factory_->SetContext(ctx_);
    Mysql("create table orders (id int primary key, customer varchar(20), created datetime)");
    Mysql("insert into orders values (1, 'Ann', '2024-01-02 03:04:05'), (2, 'Bob', null), (3, 'Cy', "
          "'2024-02-03 04:05:06')");
    Mysql("create table logs (id int primary key, customer varchar(20), created datetime)");
    // The ids 10 and 11 do not overlap with those of orders, so a merged target shows which table
    // a row came from.
    Mysql("insert into logs values (10, 'Dee', null), (11, 'Eve', '2023-12-31 23:59:59')");
  }

  // A session file of the kind's keys (section "Load" unless the text names its own).
  std::string SessionFile(const std::string &name, const std::string &text) {
    std::string file = dir_.File(name);
    // Replaces {db} with the name of the fixture's source database, which the constant session
    // texts cannot know.
    WriteFileText(file, ReplaceAll(text, "{db}", SourceDB()));
    return file;
  }
  // Loads and runs the file; the result of Execute and the lines of the run's log file.
  std::pair<bool, Lines> RunFile(const std::string &file) {
    std::unique_ptr<TConvertSession> session = factory_->LoadSession(file);
    auto exec = factory_->CreateSessionExecutor(file);
    auto out = factory_->CreateLogOutputer(file, dir_.File("run.log"));
    // The log output appends, so lines of an earlier run in the same test would mix into the
    // result. The output already exists here, which works because it does not keep the file open
    // between creation and the first line.
    DeleteFile(dir_.File("run.log"));
    // The executor gets plain pointers while the unique_ptrs here keep ownership. The session is
    // declared first and so is destroyed last.
    exec->SetSession(session.get());
    exec->SetOutputer(out.get());
    bool ok = exec->Execute();
    return {ok, OutputLines(dir_.File("run.log"))};
  }
  // Gives back the whole list when it has fewer than n lines, so a short log shows up as a failed
  // comparison and not as an iterator before the beginning.
  static Lines Tail(const Lines &lines, size_t n) {
    return n > lines.size() ? lines : Lines(lines.end() - long(n), lines.end());
  }

  std::unique_ptr<TDBToDBSessionObjectFactory> factory_;
};

// Serves running, kind detection and saving alike, so a changed key affects several tests. The
// save test later turns its ErrorsToAllow of 50 into 7.
const char *kTableToTable = "[Load]\r\n"
                            "ConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceStoreType=\r\n"
                            "Columns=\r\nSelectedColumnNames=\r\nMapColumns=0\r\n"
                            "SourceSchema={db}\r\nShowViews=0\r\nSourceTable=orders\r\n"
                            "DestSchema=\r\nDestTable=orders_copy\r\nLoadType=0\r\nSaveToSqlFile=\r\n"
                            "SqlToSqlEncoding=\r\nDestFields=\r\n"
                            "LoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=50\r\nLogFile=\r\n";

} // namespace

TEST_F(SessionRunTest, TableToTable) {
  Sqlite("create table orders_copy (id integer, customer text, created text)");
  auto [ok, lines] = RunFile(SessionFile("orders.uld", kTableToTable));
  EXPECT_TRUE(ok);
  // The elapsed part reads 00:00:00 as long as the run stays below 500 ms, where the text rounds
  // up to one second.
  EXPECT_EQ(lines, (Lines{"Start Convert", "From Table: " + SourceDB() + ".orders", "To Table: [orders_copy]",
                          "3 records    Elapsed: 00:00:00", "Total Convert Records: 3", "End Convert"}));
  // In SQLite, joining a null with || gives null and group_concat skips nulls, so without ifnull
  // the row of Bob would drop out of the text.
  EXPECT_EQ(SqliteValue("select group_concat(id || ':' || customer || ':' || ifnull(created, '-'), ',') from "
                        "orders_copy"),
            "1:Ann:2024-01-02 03:04:05,2:Bob:-,3:Cy:2024-02-03 04:05:06");
  // An unattended run leaves no copy of the session behind.
  EXPECT_FALSE(FileExists(appData_.Path() + "/Tabuvert/recent.uld"));
}

// The query sits on one ini line with {<br>} between its parts, so the run succeeds only if
// loading turns these marks into white space. The where clause then leaves ids 2 and 3.
TEST_F(SessionRunTest, QueryToTable) {
  Sqlite("create table picked (id integer, customer text)");
  auto [ok, lines] =
      RunFile(SessionFile("picked.ulq", "[Load]\r\n"
                                        "ConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\n"
                                        "Sql=select id, customer{<br>}from orders{<br>}where id > 1;\r\n"
                                        "DestTable=picked\r\nLoadType=0\r\n"
                                        "LoadRowsType=All\r\nErrorsToAllow=50\r\n"));
  EXPECT_TRUE(ok);
  EXPECT_EQ(Tail(lines, 3), (Lines{"2 records    Elapsed: 00:00:00", "Total Convert Records: 2", "End Convert"}));
  EXPECT_EQ(SqliteValue("select group_concat(id || ':' || customer, ',') from picked"), "2:Bob,3:Cy");
}

TEST_F(SessionRunTest, SimilarTablesIntoOneTable) {
  Sqlite("create table everything (id integer, customer text, created text)");
  auto [ok, lines] =
      RunFile(SessionFile("all.uls", "[Load]\r\n"
                                     "ConvertType=TableSetToTable\r\nSourceType=TableSet\r\nDestType=Table\r\n"
                                     "SourceSchema={db}\r\nShowViews=0\r\nSelectedItems=orders,logs\r\n"
                                     "SourceTable=orders\r\nDestTable=everything\r\nLoadType=1\r\n"
                                     "LoadRowsType=All\r\nErrorsToAllow=50\r\n"));
  EXPECT_TRUE(ok);
  // 3 rows of orders and 2 of logs make the 5 records; the table counts follow after End Convert.
  EXPECT_EQ(Tail(lines, 6), (Lines{"Total Convert Records: 5", "End Convert", "Total 2 tables", "Converted 2 tables",
                                   "Succeeded 2 tables", "Failed (partly) 0 tables"}));
  // The inner order by fixes the sequence, so the check does not depend on which table was loaded
  // first.
  EXPECT_EQ(SqliteValue("select group_concat(id, ',') from (select id from everything order by id)"), "1,2,3,10,11");
}

// Three selected tables take three paths: orders has a target and a field map, logs is marked To
// Be Created and has no field map, and gone does not exist in the source.
TEST_F(SessionRunTest, TablesToTables) {
  Sqlite("create table orders (id integer, customer text, created text)");
  auto [ok, lines] =
      RunFile(SessionFile("batch.ula", "[Load]\r\n"
                                       "ConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
                                       "SourceSchema={db}\r\nShowViews=0\r\nSelectedItems=orders,logs,gone\r\n"
                                       "MapColumns=0\r\nDestSchema=\r\nLoadType=Append\r\n"
                                       "TableMaps=-1;orders;orders|-1;logs;To Be Created|-1;gone;gone\r\n"
                                       "FieldsMaps=orders=-1;id;id;;0|0;customer;;;0|-1;created;created;;0\r\n"
                                       "LoadRowsType=All\r\nErrorsToAllow=50\r\n"));
  // A table that fails does not turn the result of Execute to false; it is reported only in the
  // summary lines.
  EXPECT_TRUE(ok);
  EXPECT_EQ(Tail(lines, 8),
            (Lines{"Total Convert Records: 5", "End Convert", "Total 3 tables", "Converted 2 tables",
                   "Succeeded 2 tables", "Failed (partly) 1 tables", "Failed (partly) tables:", "gone"}));
  // The field map flags customer with 0 and gives it no target, so the column stays null and each
  // id reads like 1:-.
  EXPECT_EQ(SqliteValue("select group_concat(id || ':' || ifnull(customer, '-'), ',') from orders"), "1:-,2:-,3:-");
  // The test never creates logs in the target, so these rows also prove that the run made the
  // table.
  EXPECT_EQ(SqliteValue("select group_concat(id || ':' || customer, ',') from logs"), "10:Dee,11:Eve");
}

TEST_F(SessionRunTest, TheFileSectionWinsOverTheExtension) {
  Sqlite("create table orders_copy (id integer, customer text, created text)");
  // The extension .ula belongs to the kind with many target tables, yet the ConvertType in the
  // section decides: one item, and uld as the default extension.
  auto session = factory_->LoadSession(SessionFile("looks_like_batch.ula", kTableToTable));
  EXPECT_EQ(session->TypeOptions().ConvertType, "TableToTable");
  EXPECT_EQ(session->GetItemCount(), 1);
  EXPECT_EQ(session->DefaultExt(), "uld");
  EXPECT_EQ(session->FileName(), dir_.File("looks_like_batch.ula"));

  // Without the type keys the extension tells the kind, and the run names its items.
  Sqlite("create table everything (id integer, customer text, created text)");
  std::string file = SessionFile("untyped.uls", "[Load]\r\nSourceSchema={db}\r\nSelectedItems=orders,logs\r\n"
                                                "DestTable=everything\r\n");
  auto typed = factory_->LoadSession(file);
  EXPECT_EQ(typed->TypeOptions().ConvertType, "TableSetToTable");
  EXPECT_EQ(typed->TypeOptions().SourceType, "TableSet");
  EXPECT_EQ(typed->TypeOptions().DestType, "Table");
  EXPECT_EQ(typed->GetItemCount(), 2);
  // The file gives no LoadType, LoadRowsType or ErrorsToAllow, so this run depends on the default
  // options.
  auto [ok, lines] = RunFile(file);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Tail(lines, 4),
            (Lines{"Total 2 tables", "Converted 2 tables", "Succeeded 2 tables", "Failed (partly) 0 tables"}));

  // Neither the .txt extension nor a section other than Load tells a kind, so loading must throw,
  // with the full path in the message.
  try {
    factory_->LoadSession(SessionFile("notes.txt", "[Other]\r\n"));
    ADD_FAILURE() << "a file of no kind loaded";
  } catch (const std::exception &e) {
    EXPECT_EQ(std::string(e.what()), "Can not tell the session kind of file \"" + dir_.File("notes.txt") + "\".");
  }
}

TEST_F(SessionRunTest, SaveCompareCloneAndSummary) {
  Sqlite("create table orders_copy (id integer, customer text, created text)");
  std::string file = SessionFile("orders.uld", kTableToTable);
  auto session = factory_->LoadSession(file);
  EXPECT_FALSE(session->IsEmpty());
  EXPECT_EQ(session->GetSummary(),
            "From : " + session->GetItemText() + "\r\nTo : DB: " + targetFile_ + ", Table: orders_copy");

  // A save keeps a backup of the file it replaces and puts the file first in the kind's list.
  std::string saved = dir_.File("saved.uld");
  // Puts a file in the way first, so that the save has something to back up.
  WriteFileText(saved, "old\r\n");
  session->SaveToFile(saved);
  EXPECT_EQ(ReadFileBytes(saved + ".bak"), "old\r\n");
  EXPECT_EQ(session->FileName(), saved);
  // A newly made list already holds the path, so the save must have stored it and not just kept it
  // in the session.
  EXPECT_EQ(TRecentFileList("TableSessions").Files().front(), saved);
  auto reloaded = factory_->LoadSession(saved);
  // Compared in both directions, since IsSame is called on one session with the other as argument
  // and could answer differently each way.
  EXPECT_TRUE(reloaded->IsSame(*session));
  EXPECT_TRUE(session->IsSame(*reloaded));
  {
    // Changes a single option in the saved file, which is enough to make the comparison below
    // false. The block ends the ini object before the file is loaded again.
    TMyIniFile ini(saved);
    ini.WriteString("Load", "ErrorsToAllow", "7");
    ini.UpdateFile();
  }
  EXPECT_FALSE(factory_->LoadSession(saved)->IsSame(*session));

  // A clone is a new session of the kind, with nothing chosen.
  std::unique_ptr<TTaskSession> clone = session->Clone();
  // Clone returns the base type. The cast only gives a view of the object, which clone still owns,
  // and the assertion guards the uses below.
  auto *fresh = dynamic_cast<TConvertSession *>(clone.get());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->TypeOptions().ConvertType, "TableToTable");
  EXPECT_EQ(fresh->FileFilter(), "Import From Table Session(*.uld)|*.uld");
  EXPECT_TRUE(fresh->FileName().empty());
  EXPECT_TRUE(fresh->IsEmpty());
  EXPECT_FALSE(fresh->IsSame(*session));
}
