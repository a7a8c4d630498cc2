// Round trips from the test MariaDB: one column per type and edge value, read by the database
// reader and written by the SQLite writer (and by the MySQL writer back into MariaDB), then
// compared value by value; the MySQL writer's strategies and their batch and commit points.
#include <gtest/gtest.h>

#include <charconv>
#include <optional>

#include "WriterTestUtil.h"
#include "base/RttiUtil.h"
#include "db/access/DBConnection.h"
#include "engine/DBReader.h"
#include "engine/DBWriter.h"
#include "engine/WriteStrategy.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "support/DBConnect.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

using tabuvert::test::Row;
using tabuvert::test::Rows;
using tabuvert::test::Shortest;

// Follows one value through the round trip: the literal goes into a column of mysqlType, and the
// copy must sit in an SQLite column of sqliteType as sqliteText. The SQLite type is part of the
// case, since its affinity helps decide whether a number is stored as integer, real or text.
struct TypeCase {
  std::string mysqlType, literal, sqliteType;
  std::optional<std::string> sqliteText; // what SQLite holds, as text; nullopt: NULL
};

const std::string kBits64(64, '1');
// decimal(65,30) leaves 35 digits before the point and 30 after it; this value fills them all, far
// past what a double can carry.
const std::string kD65 = "-99999999999999999999999999999999999.999999999999999999999999999999";

// The position of a case is its column number, and one test asks for c9, c23, c48 and c51 by name.
// A case put in or taken out before those shifts them, and the numbers there must follow.
std::vector<TypeCase> Cases() {
  // Numbers that neither an int64 nor a double can hold go to text columns, so that no digit is
  // lost. 2^63 is one past the int64 range but a power of two, so a double holds it exactly.
  // 16777217 is 2^24 + 1, which has no single-precision form and becomes 16777216. A numeric
  // column keeps the value, not the spelling: -12345678.90 comes back as -12345678.9.
  return {
      {"tinyint", "-128", "integer", "-128"},
      {"tinyint unsigned", "255", "integer", "255"},
      {"smallint", "-32768", "integer", "-32768"},
      {"smallint unsigned", "65535", "integer", "65535"},
      {"mediumint", "-8388608", "integer", "-8388608"},
      {"mediumint unsigned", "16777215", "integer", "16777215"},
      {"int", "-2147483648", "integer", "-2147483648"},
      {"int unsigned", "4294967295", "integer", "4294967295"},
      {"bigint", "-9223372036854775808", "integer", "-9223372036854775808"},
      {"bigint", "9223372036854775807", "integer", "9223372036854775807"},
      {"bigint unsigned", "18446744073709551615", "text", "18446744073709551615"},
      {"bigint unsigned", "9223372036854775808", "integer", Shortest(9223372036854775808.0)}, // 2^63: exact
      {"bigint unsigned", "9223372036854775807", "integer", "9223372036854775807"},
      {"decimal(65,30)", kD65, "text", kD65},
      {"decimal(65,30)", "-0.5", "numeric", "-0.5"},
      {"decimal(65,30)", "0.000000000000000000000000000001", "text", "0.000000000000000000000000000001"},
      {"decimal(65,30)", "0.000000000000000000000000000001", "numeric", "1e-30"},
      {"decimal(10,2)", "-12345678.90", "numeric", "-12345678.9"},
      {"decimal(20,0)", "123456789012345", "numeric", "123456789012345"},
      // A FLOAT arrives as the shortest text of its single-precision value.
      {"float", "-3.4028234663852886e38", "real", "-3.4028235e+38"},
      {"float", "1.1754943508222875e-38", "real", "1.1754944e-38"},
      {"float", "0.1", "real", "0.1"},
      {"float", "16777217", "real", "16777216"},
      {"double", "1.7976931348623157e308", "real", "1.7976931348623157e+308"},
      {"double", "-2.2250738585072014e-308", "real", "-2.2250738585072014e-308"},
      {"double", "4.9e-324", "real", "5e-324"},
      {"double", "0.1", "real", "0.1"},
      {"date", "'0000-00-00'", "date", "0000-00-00"},
      {"date", "'9999-12-31'", "date", "9999-12-31"},
      {"datetime", "'0000-00-00 00:00:00'", "datetime", "0000-00-00 00:00:00"},
      {"datetime(6)", "'2024-02-29 13:14:15.005000'", "datetime", "2024-02-29 13:14:15.005000"},
      {"datetime(6)", "'1000-01-01 00:00:00.000001'", "datetime", "1000-01-01 00:00:00.000001"},
      {"timestamp(3) null", "'2024-02-29 13:14:15.005'", "timestamp", "2024-02-29 13:14:15.005"},
      {"time", "'838:59:59'", "time", "838:59:59"},
      {"time", "'-838:59:59'", "time", "-838:59:59"},
      {"time(3)", "'-00:00:01.500'", "time", "-00:00:01.500"},
      {"year", "1901", "integer", "1901"},
      {"year", "2155", "integer", "2155"},
      {"bit(1)", "b'1'", "integer", "1"},
      {"bit(64)", "b'" + kBits64 + "'", "text", "18446744073709551615"},
      {"enum('a','b c')", "'b c'", "text", "b c"},
      {"set('x','y')", "'x,y'", "text", "x,y"},
      {"json", "'{\"a\": [1, \"\xF0\x9F\x98\x80\"]}'", "text", "{\"a\": [1, \"\xF0\x9F\x98\x80\"]}"},
      {"varchar(10)", "'\xF0\x9F\x98\x80\xC3\xA9'", "varchar(10)", "\xF0\x9F\x98\x80\xC3\xA9"},
      {"varchar(10)", "''", "varchar(10)", ""},
      {"varchar(10)", "NULL", "varchar(10)", std::nullopt},
      {"varchar(10)", "'null'", "varchar(10)", std::nullopt}, // the text "null" stands for NULL
      {"text", "'line\\r\\nbreak\\tand \\'quote\\''", "text", "line\r\nbreak\tand 'quote'"},
      {"binary(3)", "x'0AFF'", "blob", std::string("\x0A\xFF\0", 3)},
      {"varbinary(4)", "x'00FF'", "varbinary(4)", std::string("\0\xFF", 2)},
      {"varbinary(4)", "x''", "blob", ""},
      {"blob", "x'00FF4100C328'", "blob",
       std::string("\0\xFF"
                   "A\0\xC3(",
                   6)},
      {"longblob", "NULL", "blob", std::nullopt},
  };
}

class WriterMysqlTest : public ::testing::Test {
protected:
  // Both kinds are registered before a test connects or KindWriter looks up a writer class by
  // name.
  void SetUp() override {
    RegisterMysqlClasses();
    RegisterSqliteClasses();
  }
};

// The kind's writer into table in the write mode, for the columns ("a, b") read from the target;
// ts holds the table's structure and must outlive the writer.
std::unique_ptr<TUniDBWriter> KindWriter(TDBConnection &target, TDBTableStruct &ts, const std::string &kind,
                                         const std::string &table, const std::string &mode, const std::string &columns,
                                         const std::string &keyField = "") {
  ts.SetDBType(kind);
  ts.TableName = table;
  ts.WriteMode = mode;
  ts.KeyField = keyField;
  // The condition 1=0 returns no rows but still describes the columns, so names and types come
  // from the target itself. ts has to be filled like this before the writer starts its work.
  ts.FetchFieldNamesAndTypes(target, "select " + columns + " from " + table + " where 1=0");
  // The class name is built from the kind: "Sqlite" gives USqliteWriter.TSqliteWriter, so the
  // spelling of kind, capitals included, has to follow the class names.
  auto writer = TRttiUtil::CreateObjectAs<TUniDBWriter>("U" + kind + "Writer.T" + kind + "Writer");
  writer->SetConnection(&target);
  writer->SetTableStruct(&ts);
  return writer;
}

} // namespace

TEST_F(WriterMysqlTest, EveryTypeArrivesInSqliteUnchanged) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "engine_writer");
  const auto cases = Cases();
  std::string create = "create table types (", insert = "insert into types values (", sqlite = "create table t (";
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string c = "c" + std::to_string(i);
    create += (i ? ", " : "") + c + " " + cases[i].mysqlType;
    insert += (i ? ", " : "") + cases[i].literal;
    sqlite += (i ? ", " : "") + c + " " + cases[i].sqliteType;
  }
  // An empty mode lets the server take the zero dates among the cases. It holds for this session
  // only, so it comes before the inserts on the same connection.
  db.Connection().Exec("set session sql_mode = ''");
  db.Connection().Exec(create + ")");
  db.Connection().Exec(insert + ")");
  db.Connection().Exec("insert into types () values ()"); // defaults: NULL, or the zero date of timestamp

  auto source = ConnectMysql(db.Server());
  TUniDBReader reader;
  reader.SetConnection(source.get());
  reader.SetItemType("Table");
  reader.SetTableName("types");
  reader.SetSQL("select * from `types`");
  reader.Open();

  TempDir dir;
  auto target = ConnectSqlite(dir.File("rt.db"));
  target->ExecSQL(sqlite + ")");
  TDBTableStruct ts;
  auto writer = KindWriter(*target, ts, "Sqlite", "t", "Append", "*");
  CopyAll(reader, *writer);
  reader.Close();

  // In this new table rowid follows the order of insertion, so row 0 holds the edge values and row
  // 1 the defaults.
  auto rows = Rows(*target, "select * from t order by rowid");
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].mysqlType + " " + cases[i].literal + " -> " + cases[i].sqliteType);
    EXPECT_EQ(rows[0][i], cases[i].sqliteText);
    // rfind with position 0 asks whether the type begins with "timestamp". Such a column may hold
    // a zero date in the second row, so only the others must be NULL.
    if (cases[i].mysqlType.rfind("timestamp", 0) != 0) {
      EXPECT_EQ(rows[1][i], std::nullopt);
    }
  }
  // Bytes stay bytes and numbers stay numbers.
  auto kinds = Rows(*target, "select typeof(c48), typeof(c51), typeof(c9), typeof(c23) from t where rowid = 1");
  // c48 and c51 are the binary(3) and blob cases. The reader gives the first as hex digits, and
  // the writer must turn them back into bytes instead of storing the digits. c9 is a bigint and
  // c23 a double.
  EXPECT_EQ(kinds[0], (Row{"blob", "blob", "integer", "real"}));
}

TEST_F(WriterMysqlTest, MysqlWriterCopiesEveryTypeExactlyByEitherStrategy) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "engine_writer");
  auto cases = Cases();
  std::string create, insert = "insert into src values (";
  for (size_t i = 0; i < cases.size(); ++i) {
    create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].mysqlType;
    insert += (i ? ", " : "") + cases[i].literal;
  }
  db.Connection().Exec("set session sql_mode = ''");
  db.Connection().Exec("create table src (" + create + ")");
  db.Connection().Exec(insert + ")");
  db.Connection().Exec("insert into src () values ()");
  auto source = ConnectMysql(db.Server());
  auto target = ConnectMysql(db.Server());
  // The mode emptied on the connection of db does not reach this session, which has to store the
  // same zero dates.
  target->ExecSQL("set session sql_mode = ''");
  // With a blob column the writer binds parameters row by row; without, it writes multi-row inserts.
  for (const char *strategy : {"one_by_one", "values_array"}) {
    SCOPED_TRACE(strategy);
    bool lobs = std::string(strategy) == "one_by_one";
    std::string columns;
    for (size_t i = 0; i < cases.size(); ++i) {
      // "blob" also finds longblob. binary(3) contains neither word, so it takes part in both
      // passes.
      bool blob = cases[i].mysqlType.find("blob") != std::string::npos ||
                  cases[i].mysqlType.find("varbinary") != std::string::npos;
      if (blob && !lobs) continue;
      columns += (columns.empty() ? "c" : ", c") + std::to_string(i);
    }
    db.Connection().Exec("drop table if exists dst");
    // The copy of the definitions gives dst the same column types as src, so a difference found
    // below comes from the values.
    db.Connection().Exec("create table dst like src");
    TUniDBReader reader;
    reader.SetConnection(source.get());
    reader.SetSQL("select " + columns + " from src");
    reader.Open();
    TDBTableStruct ts;
    auto writer = KindWriter(*target, ts, "Mysql", "dst", "Replace", columns);
    CopyAll(reader, *writer);
    reader.Close();
    // The test does not name a strategy to the writer; the columns decide it. This confirms that
    // each pass took the way it is meant to cover.
    EXPECT_EQ(writer->StrategyName(), strategy);
    // The text "null" stands for NULL on the way; everything else arrives as it was.
    std::string select = "select " + columns + " from ";
    // Source and copy are read in the same way, so formatting cannot account for a difference.
    // Rows are matched by position.
    auto want = db.Connection().Rows(select + "src");
    auto got = db.Connection().Rows(select + "dst");
    ASSERT_EQ(got.size(), want.size());
    for (size_t r = 0; r < want.size(); ++r)
      for (size_t c = 0; c < want[r].size(); ++c) {
        if (want[r][c] == std::optional<std::string>("null")) want[r][c] = std::nullopt;
        EXPECT_EQ(got[r][c], want[r][c]) << "row " << r << " column " << c;
      }
  }
}

TEST_F(WriterMysqlTest, BatchAndCommitPointsOfTheMysqlStrategies) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "engine_writer");
  // InnoDB is needed for its transactions: rows stay unseen by other connections until the writer
  // commits. With an engine that has none, each row would be visible at once and the check for 0
  // would fail.
  db.Connection().Exec("create table p (id int primary key, b blob) engine=InnoDB");
  auto target = ConnectMysql(db.Server());
  // Counts on the connection of db and not on target, which would see its own uncommitted rows.
  auto count = [&] { return std::stoi(*db.Connection().Value("select count(*) from p")); };
  struct Case {
    const char *mode;
    const char *columns;
    const char *strategy;
    int batch;
  };
  // With id alone the rows gather into multi-row inserts of 500; with the blob column b they are
  // bound one by one and committed every 50.
  for (const Case &k : {Case{"Append", "id", "values_array", 500}, Case{"Replace", "id, b", "one_by_one", 50},
                        Case{"Upsert", "id, b", "one_by_one", 50}}) {
    SCOPED_TRACE(k.mode);
    TDBTableStruct ts;
    auto writer = KindWriter(*target, ts, "Mysql", "p", k.mode, k.columns, "id");
    db.Connection().Exec("delete from p");
    writer->BeforeWork();
    EXPECT_EQ(writer->StrategyName(), k.strategy);
    EXPECT_EQ(writer->Strategy()->BatchSize(), k.batch);
    // Writes three rows more than a batch. With a batch of 50, nothing is visible after 49 rows,
    // the 50th makes 50 visible, and AfterWork brings the total to 53. With 500 the steps are 499,
    // 500 and 503.
    for (int i = 0; i < k.batch + 3; ++i) {
      if (i == k.batch - 1) {
        EXPECT_EQ(count(), 0);
      }
      std::string id = std::to_string(i);
      writer->BeginRecord();
      writer->SetValue(0, TFieldValue(id));
      if (ts.FieldNames.size() > 1) writer->SetValue(1, TFieldValue::HexBytes("00"));
      writer->Write();
      if (i == k.batch - 1) {
        EXPECT_EQ(count(), k.batch);
      }
    }
    writer->AfterWork();
    EXPECT_EQ(count(), k.batch + 3);
  }
}

TEST_F(WriterMysqlTest, MultiRowInsertsSkipTheRowsTheTableRefuses) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "engine_writer");
  db.Connection().Exec("create table d (id int primary key)");
  // The stored 2 collides with the middle one of the three rows written, so a batch that stopped
  // at the duplicate would lose the 3.
  db.Connection().Exec("insert into d values (2)");
  auto target = ConnectMysql(db.Server());
  TDBTableStruct ts;
  auto writer = KindWriter(*target, ts, "Mysql", "d", "Append", "id");
  writer->BeforeWork();
  // The rest has a meaning only for multi-row inserts. Three rows are far below the batch of 500,
  // so they are still waiting when AfterWork is called.
  ASSERT_EQ(writer->StrategyName(), "values_array");
  for (const char *id : {"1", "2", "3"}) {
    writer->BeginRecord();
    writer->SetValue(0, id);
    writer->Write();
  }
  writer->AfterWork(); // the duplicate key does not fail the statement of its batch
  EXPECT_EQ(db.Connection().Value("select group_concat(id order by id) from d"), "1,2,3");
}

TEST_F(WriterMysqlTest, FailuresCarryTheStatementAndTheServerMessage) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "engine_writer");
  db.Connection().Exec("create table f (id int primary key, n int not null)");
  db.Connection().Exec("insert into f values (1, 1)");
  auto target = ConnectMysql(db.Server());
  // Strict mode makes the server refuse a NULL for n. Without it the update would store 0 with a
  // warning, and Write would not fail.
  target->ExecSQL("set session sql_mode = 'STRICT_ALL_TABLES'");
  TDBTableStruct ts;
  auto writer = KindWriter(*target, ts, "Mysql", "f", "Update", "id, n", "id");
  writer->BeforeWork();
  writer->BeginRecord();
  writer->SetValue(0, "1");
  writer->SetValue(1, TFieldValue::Null());
  try {
    writer->Write();
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::Write);
    // The message begins with the statement, showing parameter names such as :p_n_0 in place of
    // values; the server's own text follows and names the column. rfind with position 0 checks the
    // beginning only.
    EXPECT_EQ(e.message().rfind("update `f` set `n`=:p_n_0\r\nwhere `id`=:p_id_0 \r\n", 0), 0u) << e.message();
    EXPECT_NE(e.message().find("'n'"), std::string::npos) << e.message();
  }
  // The writer goes on after a failed Write: BeginRecord starts a fresh row, and the update of the
  // same key now succeeds.
  writer->BeginRecord();
  writer->SetValue(0, "1");
  writer->SetValue(1, "7");
  writer->Write();
  writer->AfterWork();
  EXPECT_EQ(db.Connection().Value("select n from f"), "7");
  // "replace" on a table that cannot be emptied fails BeforeWork with the delete statement.
  ts.WriteMode = "Replace";
  // The writer was given the address of ts, so changing the structure is enough to turn it to
  // another table and mode.
  ts.TableName = "missing";
  try {
    writer->BeforeWork();
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.message().rfind("delete from `missing`\r\n", 0), 0u) << e.message();
  }
}
