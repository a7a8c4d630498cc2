// Conversion items from the test MariaDB into an SQLite file, with the source and
// destination options made as a session makes them and run by the record loop: counters,
// texts, the bad-record file and what lands in the target.
#include <gtest/gtest.h>

#include "SourceDestFixture.h"
#include "engine/ConvertItem.h"
#include "engine/Converter.h"
#include "engine/DBReader.h"
#include "engine/FileWriter.h"
#include "options/ConvertMiscOptions.h"
#include "options/ConvertRowsSelectOptions.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Builds one expected row; std::nullopt in the list stands for SQL null, which compares as
// different from an empty string.
TextRow R(std::initializer_list<std::optional<std::string>> values) { return TextRow(values); }

// What one item run left behind.
struct ItemRun {
  std::string error; // the error Execute raised, empty when none
  // Copied from the loop's status once Execute has returned or thrown, so a failed run reports its
  // counters too.
  int64_t total = 0, converted = 0, errors = 0;
  std::string messageText, errorText, stage;
  // How often each status event fired. errorEvents need not equal errors: the bad-record test sees
  // 3 events for 2 failing records.
  int begins = 0, ends = 0, stops = 0, errorEvents = 0;
  // Total as it stood when OnConvertBegin fired. It can differ from the final total, because the
  // loop corrects a wrong or unknown count to the number of rows read.
  int64_t totalAtBegin = 0;
};

// Fixture for whole item runs. GoogleTest builds a new object for each test, so changes to rows
// and misc don't leak between tests, but inside one test they stay in force for every later Run
// until they are set back.
class CopyTest : public SourceDestFixture {
protected:
  // The item refers to the options by raw pointer, so the test must keep the returned object alive
  // until its last Run has ended.
  std::unique_ptr<TTableSourceOptions> TableSource(const std::string &table) {
    auto s = std::make_unique<TTableSourceOptions>(ctx_);
    s->SetItemName(table);
    return s;
  }
  // The default mode, Append, leaves rows already in the target alone. A test that runs twice into
  // one table therefore empties it itself when it wants to count afresh.
  std::unique_ptr<TTableDestOptions> TableDest(const std::string &table, const std::string &mode = "Append") {
    auto d = std::make_unique<TTableDestOptions>(ctx_);
    d->SetDestTable(table);
    d->SetWriteMode(mode);
    return d;
  }
  // Joins the two option models with the shared row window and error tolerance, runs the loop once
  // and copies its status out. The item and the converter are new on each call, so no status
  // carries over from an earlier run, while source and dest keep their state and may be used
  // again.
  ItemRun Run(TSourceOptions &source, TDestOptions &dest) {
    TConvertItem item;
    item.SetSource(&source);
    item.SetDest(&dest);
    item.SetRowsSelection(&rows);
    item.SetErrorTolerance(&misc);
    TGridDataConverter loop;
    ItemRun r;
    // Total has to be taken here, because after the run it holds the final number and the early
    // count is gone.
    loop.Status().OnConvertBegin = [&](TConvertStatus &s) {
      ++r.begins;
      r.totalAtBegin = s.Total;
    };
    loop.Status().OnConvertEnd = [&](TConvertStatus &) { ++r.ends; };
    loop.Status().OnConvertStopped = [&](TConvertStatus &) { ++r.stops; };
    loop.Status().OnConvertError = [&](TConvertStatus &) { ++r.errorEvents; };
    loop.SetConvertItem(&item);
    // An exception becomes text instead of ending the test, so a test can check the message
    // together with the counters and the files left behind.
    try {
      loop.Execute();
    } catch (const std::exception &e) {
      r.error = e.what();
    }
    const TConvertStatus &s = loop.Status();
    r.total = s.Total, r.converted = s.Converted, r.errors = s.Errors;
    r.messageText = s.MessageText, r.errorText = s.ErrorText, r.stage = loop.StageName();
    return r;
  }
  // Rows 1..n of table `name` (id, name) in the source and an empty target table like it.
  void NumberedTables(const std::string &name, int n, const std::string &targetColumns = "id integer, name text") {
    // Row k is (k, 'nk'), for example (7, 'n7'), so a test can work out the expected values from
    // the id alone.
    Mysql("create table `" + name + "` (id int primary key, name varchar(40))");
    // seq_1_to_N is a virtual table of MariaDB's sequence engine. The insert is skipped for n = 0,
    // since seq_1_to_0 would count downwards and give two rows instead of none.
    if (n > 0) Mysql("insert into `" + name + "` select seq, concat('n', seq) from seq_1_to_" + std::to_string(n));
    // targetColumns lets a test add a constraint that makes chosen rows fail, or use column names
    // that differ from the source.
    Sqlite("create table \"" + name + "\" (" + targetColumns + ")");
  }

  // A session status counter of the source connection (the one the options read through).
  int64_t SourceStatus(const std::string &name) {
    auto q = source_->GetConnection().CreateQuery();
    // The session form matters: the counters belong to one connection, so activity elsewhere on
    // the server doesn't disturb the differences the tests take.
    q->SetSQL("show session status like '" + name + "'");
    q->Open();
    // SHOW STATUS returns the name in column 0 and the value in column 1. A value that is no
    // number gives -1.
    return StrToInt64Def(q->Fields(1).AsString(), -1);
  }

  // Row window passed to each Run. LoadRowsType decides whether SkipRows and LoadRows count at
  // all.
  TConvertRowsSelectOptions rows;
  // Error limit passed to each Run. An ErrorsToAllow of 0 means no limit, not zero tolerance.
  TConvertMiscOptions misc;
};

TEST_F(CopyTest, PlainCopyKeepsValuesAndCounts) {
  Mysql("create table t (id int primary key, name varchar(20), created datetime, price decimal(10,2), note text)");
  // These two rows carry the awkward values: null in two column types, quotes, a non-ASCII letter,
  // a negative fraction and a line break inside a text.
  Mysql("insert into t values (1, 'Ann', '2024-01-02 03:04:05', 12.50, null), (2, 'Bö \"x\"', null, -0.01, "
        "'line1\\r\\nline2')");
  // 3 to 25 is 23 rows, which with the two above makes the 25 expected below.
  Mysql("insert into t select seq, concat('r', seq), '2020-05-06 07:08:09', seq, 'x' from seq_3_to_25");
  Sqlite("create table t (id integer, name text, created text, price numeric, note text)");
  auto source = TableSource("t");
  auto dest = TableDest("t");
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.total, 25);
  EXPECT_EQ(r.converted, 25);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.begins, 1);
  EXPECT_EQ(r.ends, 1);
  EXPECT_EQ(r.errorEvents, 0);
  // A table source names its columns one by one and qualifies the table with the database, so it
  // doesn't depend on the connection's current database.
  EXPECT_EQ(source->DBReader().SQL(), "select `id`,`name`,`created`,`price`,`note` from `" + SourceDB() + "`.`t`");
  // The sample stops at ten rows although the table has 25.
  EXPECT_EQ(source->SampleRows().size(), 10u);
  EXPECT_EQ(source->OriginColumns(), (std::vector<std::string>{"id", "name", "created", "price", "note"}));
  auto got = SqliteRows("select id, name, created, price, note from t order by id limit 3");
  // 12.50 comes back as 12.5, since the numeric affinity of the SQLite column stores a number and
  // not the decimal's text. For the same reason row 3 gives 3 and not 3.00.
  EXPECT_EQ(got[0], R({"1", "Ann", "2024-01-02 03:04:05", "12.5", std::nullopt}));
  EXPECT_EQ(got[1], R({"2", "Bö \"x\"", std::nullopt, "-0.01", "line1\r\nline2"}));
  EXPECT_EQ(got[2], R({"3", "r3", "2020-05-06 07:08:09", "3", "x"}));
  EXPECT_EQ(SqliteValue("select count(*) from t"), "25");
  EXPECT_FALSE(FileExists(BadFile("t")));
}

TEST_F(CopyTest, ColumnSubsetSelectsOnlyTheChosenColumns) {
  Mysql("create table t (a int, b varchar(5), c varchar(5))");
  Mysql("insert into t values (1, 'b1', 'c1'), (2, 'b2', 'c2')");
  Sqlite("create table t (b text, c text)");
  auto source = TableSource("t");
  source->Refresh();
  // Positions count from 0 in the table's own column order: a is 0, b is 1 and c is 2.
  source->AddSelectedColumn(1, "b");
  source->AddSelectedColumn(2, "c");
  auto dest = TableDest("t");
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(source->DBReader().SQL(), "select `b`,`c` from `" + SourceDB() + "`.`t`");
  EXPECT_EQ(source->DataReader(), source->Reader()); // the SELECT already chose the columns
  EXPECT_EQ(r.converted, 2);
  EXPECT_EQ(SqliteRows("select b, c from t order by b"), (std::vector<TextRow>{R({"b1", "c1"}), R({"b2", "c2"})}));
}

TEST_F(CopyTest, QuerySourceSubsetByNamesAndStaleSelection) {
  Mysql("create table t (a int, b varchar(5), c varchar(5))");
  Mysql("insert into t values (1, 'b1', 'c1'), (2, 'b2', 'c2')");
  Sqlite("create table t (c text, a text)");
  // A query source leaves the user's statement as it is and picks the columns from its result,
  // whereas a table source puts the choice into the SELECT.
  TQuerySourceOptions source(ctx_);
  source.SetSql("  select a, b, c from t order by a;  ");
  // A selection by names in another order; positions are rebuilt from the names.
  source.SetSelection({0, 1}, {"c", "a"});
  auto dest = TableDest("t");
  ItemRun r = Run(source, *dest);
  ASSERT_EQ(r.error, "");
  // The blanks around the statement and its closing semicolon are gone from the text that is sent.
  EXPECT_EQ(source.DBReader().SQL(), "select a, b, c from t order by a");
  EXPECT_EQ(source.SelectedPositions(), (std::vector<int>{2, 0}));
  EXPECT_EQ(SqliteRows("select c, a from t"), (std::vector<TextRow>{R({"c1", "1"}), R({"c2", "2"})}));

  // Positions beyond the columns (and no names) are dropped: every column is read.
  Sqlite("create table t3 (a text, b text, c text)");
  // Position 1 does exist, but 7 doesn't, and one position out of range is enough to discard the
  // whole selection. The result is 0, 1, 2 and not just column 1.
  source.SetSelection({1, 7}, {});
  auto dest3 = TableDest("t3");
  r = Run(source, *dest3);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(source.SelectedPositions(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(SqliteValue("select group_concat(a || b || c, ',') from t3"), "1b1c1,2b2c2");
}

TEST_F(CopyTest, RowWindowSkipsAndLimits) {
  NumberedTables("w", 100);
  // Written in lower case here and as "Part" in other tests; both switch the window on.
  rows.LoadRowsType = "part";
  rows.SkipRows = 5;
  rows.LoadRows = 10;
  auto source = TableSource("w");
  auto dest = TableDest("w");
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  // Total is the size of the window, not of the table: of 100 rows, 5 are skipped and the next 10
  // are read, giving ids 6 to 15.
  EXPECT_EQ(r.total, 10);
  EXPECT_EQ(r.converted, 10);
  EXPECT_EQ(SqliteValue("select group_concat(id, ',') from (select id from w order by id)"),
            "6,7,8,9,10,11,12,13,14,15");

  // Skipping exactly as many rows as there are is already an error, not an empty copy. It is
  // raised before anything is written, so the ten rows of the first run are still alone in the
  // target.
  rows.SkipRows = 100;
  r = Run(*source, *dest);
  EXPECT_EQ(r.error, "Error: Skip rows (100) >= Total rows (100)");
  EXPECT_EQ(SqliteValue("select count(*) from w"), "10");
}

TEST_F(CopyTest, ErrorLimitStopsAfterTheFailureBeyondIt) {
  NumberedTables("e", 100, "id integer, name text not null");
  // Ids 11 to 100 now break the target's not null rule: 90 failing rows after 10 good ones.
  Mysql("update e set name = null where id > 10");
  misc.ErrorsToAllow = 50;
  auto source = TableSource("e");
  auto dest = TableDest("e");
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  // The limit is the number of errors allowed, so 50 are tolerated and the 51st stops the run. By
  // then ids 1 to 10 have been written and 11 to 61 have failed; Total stays at the counted 100.
  EXPECT_EQ(r.errors, 51);
  EXPECT_EQ(r.converted, 10);
  EXPECT_EQ(r.total, 100);
  EXPECT_EQ(r.messageText, "Maxinum error count (50) exceeded. ");
  // A run stopped by the limit raises the stopped event and the end event as well, so cleanup tied
  // to the end still happens.
  EXPECT_EQ(r.stops, 1);
  EXPECT_EQ(r.ends, 1);
  EXPECT_EQ(SqliteValue("select count(*) from e"), "10");
  // 51 records in the bad-record file.
  EXPECT_EQ(SplitLines(ReadTextFile(BadFile("e"))).size(), 51u);

  // No limit: every failing record is counted and the rest are written.
  Sqlite("delete from e");
  misc.ErrorsToAllow = 0;
  r = Run(*source, *dest);
  EXPECT_EQ(r.errors, 90);
  EXPECT_EQ(r.converted, 10);
  EXPECT_EQ(r.stops, 0);
  EXPECT_EQ(r.messageText, "");
}

TEST_F(CopyTest, BadRecordFileHoldsTheFailingValuesAndGoesOnACleanRerun) {
  Mysql("create table b (id int primary key, name varchar(40), note varchar(40))");
  // Rows 2 and 3 have a null note, which the target refuses. Their names hold what is hard to
  // write to a text file: quotes, a comma, a non-ASCII letter and a line break.
  Mysql("insert into b values (1, 'ok', 'x'), (2, 'a \"q\", é', null), (3, 'cr\\r\\nlf', null), (4, 'ok', 'y')");
  Sqlite("create table b (id integer, name text, note text not null)");
  auto source = TableSource("b");
  auto dest = TableDest("b");
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.errors, 2);
  EXPECT_EQ(r.converted, 2);
  // The file begins with a UTF-8 byte order mark. Each value is quoted with inner quotes doubled,
  // null becomes an empty pair of quotes, and the line break in row 3 turns into one blank, so
  // that a record keeps to one line.
  EXPECT_EQ(ReadFileBytes(BadFile("b")), "\xEF\xBB\xBF\"2\",\"a \"\"q\"\", \xC3\xA9\",\"\"\r\n"
                                         "\"3\",\"cr lf\",\"\"\r\n");
  // At the end ErrorText points to the file instead of describing a record. The index is 5 after
  // four rows, one past the last.
  EXPECT_EQ(r.errorText, "On record index 5, Please see the Bad File: " + BadFile("b") + ".");
  EXPECT_EQ(r.errorEvents, 3);

  // The source mended: the rerun writes every row and removes the old bad-record file.
  Mysql("update b set note = 'z' where note is null");
  Sqlite("delete from b");
  r = Run(*source, *dest);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.converted, 4);
  EXPECT_FALSE(FileExists(BadFile("b")));
}

TEST_F(CopyTest, WriteFailureTextNamesEveryValue) {
  Mysql("create table f (id int, name varchar(10))");
  Mysql("insert into f values (7, ' pad ')");
  Sqlite("create table f (id integer, name text, check (name <> ' pad '))");
  auto source = TableSource("f");
  auto dest = TableDest("f");
  std::string firstError;
  // The item is put together by hand because Run keeps only the last ErrorText, and this test
  // needs the first.
  TConvertItem item;
  item.SetSource(source.get());
  item.SetDest(dest.get());
  TGridDataConverter loop;
  loop.Status().OnConvertError = [&](TConvertStatus &s) {
    // Later events replace ErrorText, so the text of the failing record has to be caught when it
    // first appears.
    if (firstError.empty()) firstError = s.ErrorText;
  };
  loop.SetConvertItem(&item);
  loop.Execute();
  // Rows count from 1 and columns from 0. The text shows the value without its outer blanks, with
  // length 3, although the check constraint failed on ' pad ', so the value itself was written
  // with them.
  EXPECT_TRUE(StartsText("Write Data Error, at:  Row 1\r\nCol: 0  Value: 7  Length: 1\r\n"
                         "Col: 1  Value: pad  Length: 3\r\n\r\n",
                         firstError))
      << firstError;
}

TEST_F(CopyTest, ReadFailureEndsTheItemWithTheServersMessage) {
  NumberedTables("rf", 5, "id integer, v text");
  TQuerySourceOptions source(ctx_);
  // IF evaluates only the branch it takes, so the statement is valid and fails only when row 3 is
  // worked out.
  source.SetSql("select id, if(id = 3, (select 1 union select 2), id) v from rf order by id");
  auto dest = TableDest("rf");
  ItemRun r = Run(source, *dest);
  // A failure of the source is not a bad record: it leaves Execute as an exception and no
  // bad-record file is made.
  EXPECT_NE(r.error.find("Subquery returns more than 1 row"), std::string::npos) << r.error;
  EXPECT_FALSE(FileExists(BadFile("rf")));
}

TEST_F(CopyTest, FailedCountStillCopiesEveryRow) {
  NumberedTables("c", 30, "a integer, b integer");
  // The count wraps the statement in a derived table, where the repeated column name fails.
  TQuerySourceOptions source(ctx_);
  source.SetSql("select id, id from c");
  auto dest = TableDest("c");
  // The source columns are both called id, so these entries name the target fields, matched by
  // position.
  dest->AddLoadedEntry({"a", "", "", false});
  dest->AddLoadedEntry({"b", "", "", false});
  ItemRun r = Run(source, *dest);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(source.SampleRows().size(), 10u); // the sample too is read up to the reader's end
  // -1 stands for a total that is not known; the run must go on and not take it for an empty
  // source.
  EXPECT_EQ(r.totalAtBegin, -1);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.converted, 30);
  EXPECT_EQ(r.total, 30); // what was read
  // The ids 1 to 30 add up to 465, and both target columns must hold them all.
  EXPECT_EQ(SqliteValue("select count(*) || ':' || sum(a) || ':' || sum(b) from c"), "30:465:465");
}

TEST_F(CopyTest, CountThatNoLongerHoldsNeitherLosesNorInventsRows) {
  Sqlite("create table g (id integer)");
  // Each run of the statement sees ten rows more than the run before, so the count (made by
  // a run of its own, before the rows are read or beside them) is wrong.
  Mysql("create sequence sq start with 10 increment by 10");
  TQuerySourceOptions source(ctx_);
  // The sequence gives 10, 20, 30 and so on, and the join returns as many rows as the value drawn.
  // If the count drew 20, for example, the next run would return 30 rows.
  source.SetSql("select seq from seq_1_to_1000 s join (select nextval(sq) lim) l on s.seq <= l.lim");
  auto dest = TableDest("g");
  ItemRun r = Run(source, *dest);
  ASSERT_EQ(r.error, "");
  // The expected number is taken from the target, since it depends on how many times the statement
  // was run before the rows were read.
  int64_t inTarget = StrToInt64Def(SqliteValue("select count(*) from g"), -1);
  EXPECT_NE(inTarget, r.totalAtBegin);
  EXPECT_GT(r.totalAtBegin, 0);
  EXPECT_EQ(r.converted, inTarget);
  EXPECT_EQ(r.total, inTarget); // the total reported is what was read
  // Ids start at 1 without gaps, so the highest id has to equal the number of rows.
  EXPECT_EQ(SqliteValue("select max(id) from g"), std::to_string(inTarget));

  // And ten rows fewer each run.
  Sqlite("delete from g");
  // Here the count is too high, the opposite case: the loop must end where the reader ends and not
  // wait for, or make up, the ten rows that are missing.
  Mysql("create sequence down start with 500 increment by -10 minvalue 1 maxvalue 500");
  source.SetSql("select seq from seq_1_to_1000 s join (select nextval(down) lim) l on s.seq <= l.lim");
  r = Run(source, *dest);
  ASSERT_EQ(r.error, "");
  inTarget = StrToInt64Def(SqliteValue("select count(*) from g"), -1);
  EXPECT_NE(inTarget, r.totalAtBegin);
  EXPECT_EQ(r.converted, inTarget);
  EXPECT_EQ(r.total, inTarget);
  EXPECT_EQ(r.errors, 0);
}

TEST_F(CopyTest, EmptyTableEndsNormally) {
  NumberedTables("z", 0);
  auto source = TableSource("z");
  auto dest = TableDest("z");
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  // No rows is a normal result: there is no error, and the end event is still raised.
  EXPECT_EQ(r.total, 0);
  EXPECT_EQ(r.converted, 0);
  EXPECT_EQ(r.ends, 1);
  EXPECT_TRUE(source->SampleRows().empty());
  // The column names are known even though there is no row to sample.
  EXPECT_EQ(source->OriginColumns(), (std::vector<std::string>{"id", "name"}));
  EXPECT_FALSE(FileExists(BadFile("z")));
}

TEST_F(CopyTest, SqlFileReceivesStatementsAndTheDatabaseNothing) {
  NumberedTables("s", 3);
  auto source = TableSource("s");
  auto dest = TableDest("s", "Replace");
  // Naming a file makes the options hand out the SQL writer in place of the one that writes to the
  // database.
  dest->SetSaveToSqlFile(dir_.File("out.sql"));
  dest->SetSqlToSqlEncoding("UTF-8");
  // This row would vanish if the delete of Replace mode reached the database, so finding it
  // afterwards shows that the statements went only to the file.
  Sqlite("insert into s values (99, 'kept')");
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  // The cast brings both pointers to the base type, so that the same object compares equal.
  EXPECT_EQ(dest->DataWriter(), static_cast<TDataWriter *>(&dest->SqlWriter()));
  EXPECT_EQ(r.converted, 3);
  EXPECT_EQ(ReadTextFile(dir_.File("out.sql")), "delete from [s];\r\n"
                                                "insert into [s] ([id],[name]) \r\n  values (1,'n1') ;\r\n"
                                                "insert into [s] ([id],[name]) \r\n  values (2,'n2') ;\r\n"
                                                "insert into [s] ([id],[name]) \r\n  values (3,'n3') ;\r\n");
  EXPECT_EQ(SqliteRows("select id, name from s"), (std::vector<TextRow>{R({"99", "kept"})}));
}

TEST_F(CopyTest, SampleReadsTenRowsOfALargeTable) {
  NumberedTables("big", 200000);
  auto source = TableSource("big");
  // The counter only grows over the session, so the cost of Refresh is the difference between two
  // readings.
  int64_t before = SourceStatus("Rows_read");
  source->Refresh();
  int64_t read = SourceStatus("Rows_read") - before;
  EXPECT_EQ(source->SampleRows().size(), 10u);
  EXPECT_EQ(source->SampleRows()[9], (std::vector<std::string>{"10", "n10"}));
  EXPECT_LT(read, 1000); // the server read a few rows, not the table
  // The cast to a reference throws if the reader is of another class, which fails the test at this
  // point.
  const auto &reader = dynamic_cast<TUniDBReader &>(source->DBReader());
  EXPECT_TRUE(EndsText(" limit 10", reader.OpenedSQL())) << reader.OpenedSQL();
  // The reader is ready for the whole table again.
  source->SelectAllColumns();
  source->PrepareReader();
  // The limit was added only to the text opened for the sample; if it stayed in SQL(), the copy
  // would end after ten rows.
  EXPECT_EQ(source->DBReader().SQL(), "select `id`,`name` from `" + SourceDB() + "`.`big`");
}

TEST_F(CopyTest, AbandonedResultsAreNotReadToTheirEnd) {
  // Wide rows, so that what the network buffers hold is a small part of the table.
  Mysql("create table wide (id int primary key, pad varchar(400))");
  // About 80 MB of padding in all.
  Mysql("insert into wide select seq, repeat('x', 400) from seq_1_to_200000");
  Sqlite("create table wide (id integer, pad text)");
  // A query that cannot take an added limit is opened in full for its sample.
  TQuerySourceOptions query(ctx_);
  query.SetSql("select id, pad from wide order by id limit 190000");
  int64_t sentBefore = SourceStatus("Rows_sent");
  query.Refresh();
  EXPECT_EQ(query.SampleRows().size(), 10u);
  // The statement would return 190000 rows. Fewer than 100000 sent means that the server stopped
  // early and the client didn't drain the result.
  EXPECT_LT(SourceStatus("Rows_sent") - sentBefore, 100000);
  // A row window stops after its rows; closing the reader does not fetch the rest.
  rows.LoadRowsType = "Part";
  rows.LoadRows = 5;
  auto source = TableSource("wide");
  auto dest = TableDest("wide");
  sentBefore = SourceStatus("Rows_sent");
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.converted, 5);
  EXPECT_LT(SourceStatus("Rows_sent") - sentBefore, 100000);
  // The connection goes on working, also after results that were nearly read to their end.
  for (int n : {1001, 1100, 5000}) {
    TQuerySourceOptions q(ctx_);
    q.SetSql("select id from wide where id <= " + std::to_string(n));
    q.Refresh();
    EXPECT_EQ(q.SampleRows().size(), 10u) << n;
    EXPECT_NO_THROW(SourceStatus("Rows_read")) << n; // the next statement is not interrupted
  }
  // The window is shared by all runs of the test, so it has to be switched off before a whole
  // table is copied again.
  rows.LoadRowsType = "All";
  NumberedTables("w", 3);
  auto small = TableSource("w");
  auto smallDest = TableDest("w");
  r = Run(*small, *smallDest);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.converted, 3);
}

TEST_F(CopyTest, StructOnlyWritesNoRows) {
  auto dest = TableDest("x", "Struct Only");
  // Only the mode's answer is checked; nothing is run and no table x exists.
  EXPECT_FALSE(dest->WritesRows());
  dest->SetWriteMode("Append");
  EXPECT_TRUE(dest->WritesRows());
}

TEST_F(CopyTest, ManyTablesIntoTablesOfASchema) {
  Mysql("create table `a/b` (id int, x varchar(3)); insert into `a/b` values (1, 'p')");
  Mysql("create table q (id int, y varchar(3), z int); insert into q values (2, 'r', 3), (4, 's', 5)");
  Sqlite("create table a_b (id integer, x text)");
  Sqlite("create table q (id integer, y text, z integer)");
  auto choice = std::make_unique<TSchemaChoiceOptions>(ctx_);
  // The slash is there on purpose: the target name is made from the item name with the slash
  // replaced, so a/b goes into a_b.
  choice->ItemsOptions().SelectedItems = {"a/b", "q"};
  TNItemSourceSetOptions sources(std::make_unique<TTableSourceOptions>(ctx_), std::move(choice), "SetTypeNToN");
  auto container = std::make_unique<TSchemaContainOptions>(ctx_);
  container->BatchOptions().WriteMode = "Append";
  TNItemDestSetOptions dests(std::make_unique<TTableDestOptions>(ctx_), std::move(container));
  EXPECT_EQ(sources.GetItemCount(), 2);
  EXPECT_EQ(sources.GetItemText(0), SourceDB());
  EXPECT_FALSE(dests.TableMissing("a_b"));
  EXPECT_TRUE(dests.TableMissing("a/b"));
  // A selection from an earlier item does not carry over without MapColumns.
  sources.ItemOptions().AddSelectedColumn(0, "id");
  for (int i = 0; i < sources.GetItemCount(); ++i) {
    // PrepareItem makes item i the current one in the shared item options, so the name may be read
    // only after it.
    sources.PrepareItem(i);
    std::string name = sources.ItemOptions().GetItemName();
    // The pair holds the target name first and the source name second, for example a_b and a/b.
    dests.PrepareItem(TReferableItems(sources.DestNameForItem(name), name));
    // The same two option objects serve every table, so whatever PrepareItem failed to reset would
    // show in the second copy.
    ItemRun r = Run(sources.ItemOptions(), dests.ItemOptions());
    ASSERT_EQ(r.error, "") << name;
  }
  EXPECT_EQ(dests.ItemOptions().GetItemName(), "q");
  EXPECT_EQ(SqliteRows("select id, x from a_b"), (std::vector<TextRow>{R({"1", "p"})}));
  EXPECT_EQ(SqliteValue("select group_concat(id || y || z, ',') from q"), "2r3,4s5");
}

// Not run by default: copies TV_ROWS rows (default 1,000,000) through the options models and
// the record loop, for measuring time and peak memory (/usr/bin/time -v).
TEST_F(CopyTest, DISABLED_LargeCopy) {
  const char *env = getenv("TV_ROWS");
  int n = env ? atoi(env) : 1000000;
  Mysql("create table m (id int primary key, name varchar(40), created datetime, price decimal(12,2), note text)");
  Mysql("insert into m select seq, concat('name ', seq), '2024-01-02 03:04:05' + interval seq second, seq / 100, "
        "repeat('x', 50) from seq_1_to_" +
        std::to_string(n));
  Sqlite("create table m (id integer, name text, created text, price numeric, note text)");
  auto source = TableSource("m");
  auto dest = TableDest("m");
  // The time covers all of Run, including what the loop does before its first row.
  double start = TConvertStatus::TickCount();
  ItemRun r = Run(*source, *dest);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.converted, n);
  EXPECT_EQ(SqliteValue("select count(*) from m"), std::to_string(n));
  printf("copied %d rows in %.0f ms\n", n, TConvertStatus::TickCount() - start);
  // A row window of ten rows over the same table.
  rows.LoadRowsType = "Part";
  rows.LoadRows = 10;
  start = TConvertStatus::TickCount();
  // This run appends ten more rows to m, which is why the table was counted before it.
  r = Run(*source, *dest);
  EXPECT_EQ(r.converted, 10);
  printf("copied a window of 10 rows in %.0f ms\n", TConvertStatus::TickCount() - start);
}

} // namespace
