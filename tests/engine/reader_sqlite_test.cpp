// The database reader over an SQLite file: exact values, counting, the limited preview and
// the reader's texts.
#include <gtest/gtest.h>

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DBReader.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/ConvertSettings.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "support/DBConnect.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::TempDir;

namespace {

class SqliteReaderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterSqliteClasses(); }
  void SetUp() override {
    conn = test::ConnectSqlite(dir.File("src.db"));
    // The declared types matter: amount is text so that SQLite keeps all 29 digits, b is read as
    // hex digits and raw as bytes.
    conn->ExecSQL("create table t (id integer, name text, big integer, amount text, b varbinary(4), "
                  "raw blob, at datetime)");
    conn->ExecSQL("insert into t values (1, 'a', 9223372036854775807, '12345678901234567890.123456789', "
                  "x'0AFF', x'00FF41', '2024-02-29 13:14:15.005')");
    // This row and the next mirror each other in name, b, raw and at: where one holds an empty
    // string or empty bytes, the other holds NULL, so mixing the two up fails on one of them.
    conn->ExecSQL("insert into t values (2, '', -9223372036854775808, null, x'', null, null)");
    conn->ExecSQL("insert into t values (3, null, 0, 0, null, x'', '')");
    reader.SetConnection(conn.get());
  }
  // Sets item type, table and text anew, so a test can come back to t after reading something
  // else. It may be called while the reader is still open, as some tests do.
  void OpenTable(const std::string &sql = "select * from [t]") {
    reader.SetItemType("Table");
    reader.SetTableName("t");
    reader.SetSQL(sql);
    reader.Open();
  }
  // Every value of the open reader, NULL written as "<null>".
  std::vector<std::vector<std::string>> ReadRest() {
    // Starts at the current row and leaves the reader past the last one, so a second call without
    // a new opening returns nothing.
    std::vector<std::vector<std::string>> rows;
    while (reader.HasNext()) {
      std::vector<std::string> row;
      for (int k = 0; k < reader.GetColumnCount(); ++k) {
        TFieldValue v = reader.FilteredValue(k);
        row.push_back(v.IsNull() ? "<null>" : v.ToString());
      }
      rows.push_back(row);
      reader.Next();
    }
    return rows;
  }

  // Members are destroyed in reverse: the reader first, then the connection it uses, then the
  // directory that holds the file.
  TempDir dir;
  std::unique_ptr<TDBConnection> conn;
  TUniDBReader reader;
};

} // namespace

TEST_F(SqliteReaderTest, ReadsExactTextsNullsAndHexBytes) {
  OpenTable();
  EXPECT_EQ(reader.GetRecordCount(), 3);
  EXPECT_EQ(reader.GetColumnCount(), 7);
  EXPECT_EQ(reader.GetColumnName(4), "b");
  EXPECT_EQ(reader.GetIndex(), 1);
  reader.GotoIndex(1);
  auto rows = ReadRest();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"1", "a", "9223372036854775807", "12345678901234567890.123456789", "0AFF",
                                      std::string("\0\xFF"
                                                  "A",
                                                  3),
                                      "2024-02-29 13:14:15.005"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "", "-9223372036854775808", "<null>", "", "<null>", "<null>"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "<null>", "0", "0", "<null>", "", ""}));
  // The index counts from 1 and moves with each Next, so after three rows it stands at 4, one past
  // the last.
  EXPECT_EQ(reader.GetIndex(), 4);
  reader.Close();
  EXPECT_EQ(reader.GetColumnCount(), 0);
  EXPECT_EQ(reader.GetRecordCount(), 0);
}

TEST_F(SqliteReaderTest, PreviewIsLimitedAndKeepsTheSqlText) {
  for (int i = 0; i < 50; ++i)
    conn->ExecSQL("insert into t (id) values (100)");
  OpenTable();
  EXPECT_EQ(reader.GetRecordCount(), 53);
  reader.Close();
  reader.OpenFirst(10);
  EXPECT_EQ(reader.OpenedSQL(), "select * from [t] limit 10");
  EXPECT_EQ(reader.SQL(), "select * from [t]");
  EXPECT_EQ(reader.GetRecordCount(), 10);
  EXPECT_EQ(reader.GetColumnName(0), "id");
  EXPECT_EQ(ReadRest().size(), 10u);
  reader.Close();
  // A text ending in a line comment still takes the limit.
  reader.SetSQL("select id from t -- all of them");
  reader.OpenFirst(2);
  EXPECT_EQ(ReadRest().size(), 2u);
  // One that cannot take it is read in full.
  reader.SetSQL("select id from t limit 3");
  reader.OpenFirst(2);
  EXPECT_EQ(reader.OpenedSQL(), "select id from t limit 3");
  EXPECT_EQ(ReadRest().size(), 3u);
  reader.Close();
  // Opening again after a preview reads every row.
  OpenTable();
  EXPECT_EQ(ReadRest().size(), 53u);
}

// A source is one statement: a script is refused before any of it runs; colons in the one
// statement are no parameters.
TEST_F(SqliteReaderTest, ScriptsAreRefusedAndColonsAreNoParameters) {
  reader.SetItemType("Query");
  // The first statement makes a temporary table, which the same connection would list in
  // sqlite_temp_master; an empty answer there proves that it did not run.
  reader.SetSQL("create temp table tmp (v text);\nselect 1;");
  EXPECT_THROW(reader.Open(), Error);
  EXPECT_THROW(reader.OpenFirst(1), Error);
  reader.SetSQL("select name from sqlite_temp_master");
  reader.Open();
  EXPECT_TRUE(ReadRest().empty()); // the table was never created
  // Neither the semicolon nor the comment after it makes a second statement, even with another
  // semicolon inside the comment.
  reader.SetSQL("select ':name' || ':x' as w; -- done;");
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), 1);
  EXPECT_EQ(ReadRest(), (std::vector<std::vector<std::string>>{{":name:x"}}));
  EXPECT_EQ(reader.GetSourceText(), "From Query: " + reader.SQL());
}

TEST_F(SqliteReaderTest, FailedCountGivesMinusOneAndRowsStillRead) {
  TMemoryLogAppender memory(1000);
  GlobalLog().AddAppender(&memory);
  reader.SetItemType("Query");
  reader.SetSQL("pragma table_info(t)");
  reader.Open();
  // The log was given the address of a local object, so the appender has to be taken out before
  // the test ends.
  GlobalLog().RemoveAppender(&memory);
  EXPECT_EQ(reader.GetRecordCount(), -1);
  EXPECT_EQ(ReadRest().size(), 7u);
  EXPECT_NE(memory.Text().find("count query error: select count(1) from (pragma table_info(t)) a\r\n"),
            std::string::npos);
}

TEST_F(SqliteReaderTest, CountRowsOffLeavesTheTotalUnknownAndReadsEveryRow) {
  reader.SetCountRows(false);
  OpenTable();
  EXPECT_EQ(reader.GetRecordCount(), -1);
  EXPECT_EQ(ReadRest().size(), 3u);
}

// Skipping the count holds for the next opening only, and a row window counts anyway.
TEST_F(SqliteReaderTest, SkipRecordCountLeavesTheNextOpeningUncounted) {
  reader.SkipRecordCount();
  OpenTable();
  EXPECT_EQ(reader.GetRecordCount(), -1);
  EXPECT_EQ(ReadRest().size(), 3u);
  OpenTable();
  EXPECT_EQ(reader.GetRecordCount(), 3);
  // Of the three rows, a window beginning at row 2 holds rows 2 and 3, hence a count of 2 although
  // its upper figure is 5. It needs the total for that.
  TPartRowDataReader window(&reader, 2, 5);
  window.SkipRecordCount();
  OpenTable();
  EXPECT_EQ(window.GetRecordCount(), 2);
}

TEST_F(SqliteReaderTest, PivotLeavesTheCountUnknownAndDeclareReadsBothWays) {
  reader.SetItemType("Query");
  // The word is recognised in the text alone: SQLite takes pivot as a plain column name here. The
  // where clause holds for each row because of 1 = 1.
  reader.SetSQL("select id as pivot from t where 1 = 1 or ' pivot' = ''");
  reader.Open();
  EXPECT_FALSE(reader.CountsRecords());
  EXPECT_EQ(reader.GetRecordCount(), -1);
  EXPECT_TRUE(reader.Query()->UniDirectional());
  // Again only text, this time inside a string literal: it makes the query readable both ways but
  // leaves the count on.
  reader.SetSQL("select 'declare ' as d");
  reader.Open();
  EXPECT_TRUE(reader.CountsRecords());
  EXPECT_FALSE(reader.Query()->UniDirectional());
}

TEST_F(SqliteReaderTest, FailingStatementIsLoggedAndRaised) {
  TMemoryLogAppender memory(1000);
  TLog::GetLogger("cmdline").AddAppender(&memory);
  reader.SetSQL("select * from missing_table");
  EXPECT_THROW(reader.Open(), Error);
  // EXPECT_THROW does not end the test when it fails, so this removal is reached either way.
  TLog::GetLogger("cmdline").RemoveAppender(&memory);
  EXPECT_NE(memory.Text().find("Run sql error: select * from missing_table\r\n"), std::string::npos);
}

TEST_F(SqliteReaderTest, GotoIndexMovesForwardOnlyAndChecksTheQuery) {
  OpenTable();
  reader.GotoIndex(3);
  EXPECT_EQ(reader.GetIndex(), 3);
  EXPECT_EQ(reader.GetValue(0), TFieldValue("3"));
  reader.GotoIndex(2); // never backwards
  EXPECT_EQ(reader.GetIndex(), 3);
  reader.Next();
  // The end is checked before the index: 1 lies behind the reader and would be ignored as above,
  // yet the call raises because no row is left.
  try {
    reader.GotoIndex(1);
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Query is end");
  }
  reader.Close();
  try {
    reader.GotoIndex(1);
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Query is not active");
  }
  // Without a connection, Next passes quietly while GotoIndex raises.
  TUniDBReader unbound;
  unbound.Next();
  unbound.Next();
  try {
    unbound.GotoIndex(1);
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Query is nil");
  }
}

TEST_F(SqliteReaderTest, SourceTextsBadFileAndFetchRows) {
  {
    TempDir docs;
    // Points the documents folder at a temporary directory, so the path of the bad file is known
    // exactly.
    test::ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", docs.Path());
    reader.SetItemType("Table");
    reader.SetSchemaName("main");
    reader.SetTableName("My/Table");
    EXPECT_EQ(reader.GetSourceText(), "From Table: main.My/Table");
    // The table name is lower-cased and its slash becomes an underscore, which keeps it a single
    // file name; the schema is left out.
    EXPECT_EQ(reader.GetBadFileName(), docs.Path() + "/Tabuvert/my_table_bad.csv");
    reader.SetSchemaName("");
    EXPECT_EQ(reader.GetSourceText(), "From Table: My/Table");
    reader.SetItemType("Query");
    reader.SetTableName("");
    reader.SetSQL("select 1");
    EXPECT_EQ(reader.GetSourceText(), "From Query: select 1");
    EXPECT_EQ(reader.GetBadFileName(), docs.Path() + "/Tabuvert/_bad.csv");
  }
  // A number outside the accepted range becomes 50 and is not cut to the nearest limit: 70000
  // gives 50, while 65535 stays. The query must get the corrected number as well.
  for (auto [given, kept] : {std::pair{0, 50}, {-5, 50}, {70000, 50}, {65535, 65535}, {200, 200}}) {
    reader.SetFetchRows(given);
    EXPECT_EQ(reader.GetFetchRows(), kept);
    EXPECT_EQ(reader.Query()->FetchRows(), kept);
  }
}

TEST_F(SqliteReaderTest, FactoryMakesABoundReaderWithItsSettings) {
  TDBConvertObjectFactory factory;
  factory.SetConnection(conn.get());
  EXPECT_EQ(factory.CreateReader()->GetFetchRows(), 50); // the defaults until SetSettings
  for (auto [setting, rows] : {std::pair{70000, 50}, {0, 50}, {-5, 50}, {65535, 65535}, {200, 200}}) {
    TConvertSettings settings;
    settings.ReadBuffer = setting;
    // Counting is off only in the case of 200, so both values of the flag pass through the
    // factory.
    settings.CountRows = rows != 200;
    factory.SetSettings(settings);
    std::unique_ptr<TDBReader> made = factory.CreateReader();
    auto *uni = dynamic_cast<TUniDBReader *>(made.get());
    ASSERT_NE(uni, nullptr);
    EXPECT_EQ(made->GetFetchRows(), rows);
    EXPECT_EQ(uni->Connection(), conn.get());
    EXPECT_EQ(uni->CountRows(), settings.CountRows);
  }
}
