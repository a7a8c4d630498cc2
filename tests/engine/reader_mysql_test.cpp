// The database reader on the test MariaDB: one column per type and edge value, read back as
// exact texts; the limited preview; scripts; flat memory over a large table; the count
// beside the rows and a stop while the server holds the rows back.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <thread>

#include "db/access/DBConnection.h"
#include "engine/ConvertItem.h"
#include "engine/Converter.h"
#include "engine/DBReader.h"
#include "engine/DataWriter.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "platform/Error.h"
#include "support/DBConnect.h"
#include "support/PeakMemory.h"
#include "support/TestServers.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

struct TypeCase {
  std::string type, literal;
  std::optional<std::string> text; // nullopt: NULL
};

} // namespace

TEST(MysqlReader, EveryTypeReadsAsItsExactText) {
  TV_REQUIRE_MYSQL(server);
  RegisterMysqlClasses();
  TestDatabase db(server, "engine_reader");
  // Sixty-four set bits are 2^64 - 1, so the bit(64) column must read as the unsigned number
  // 18446744073709551615.
  std::string bits64(64, '1');
  const std::string d65 = "-99999999999999999999999999999999999.999999999999999999999999999999";
  // Binary and varbinary columns are expected as hex digits, blobs as raw bytes. The blob text has
  // an explicit length because it holds zero bytes, and its literal is split before the A because
  // \xFF would otherwise take A as one more hex digit.
  const std::vector<TypeCase> cases = {
      {"tinyint", "-128", "-128"},
      {"tinyint unsigned", "255", "255"},
      {"tinyint(1)", "7", "7"},
      {"smallint", "-32768", "-32768"},
      {"smallint unsigned", "65535", "65535"},
      {"mediumint", "-8388608", "-8388608"},
      {"mediumint unsigned", "16777215", "16777215"},
      {"int", "-2147483648", "-2147483648"},
      {"int unsigned", "4294967295", "4294967295"},
      {"bigint", "-9223372036854775808", "-9223372036854775808"},
      {"bigint", "9223372036854775807", "9223372036854775807"},
      {"bigint unsigned", "18446744073709551615", "18446744073709551615"},
      {"decimal(65,30)", d65, d65},
      {"decimal(65,30)", "0.000000000000000000000000000001", "0.000000000000000000000000000001"},
      {"decimal(5,2)", "-0.5", "-0.50"},
      {"date", "'0000-00-00'", "0000-00-00"},
      {"date", "'9999-12-31'", "9999-12-31"},
      {"datetime", "'0000-00-00 00:00:00'", "0000-00-00 00:00:00"},
      {"datetime(6)", "'2024-02-29 13:14:15.005000'", "2024-02-29 13:14:15.005000"},
      {"datetime(6)", "'1000-01-01 00:00:00.000001'", "1000-01-01 00:00:00.000001"},
      {"timestamp(3) null", "'2024-02-29 13:14:15.005'", "2024-02-29 13:14:15.005"},
      {"time", "'838:59:59'", "838:59:59"},
      {"time", "'-838:59:59'", "-838:59:59"},
      {"time(3)", "'-00:00:01.500'", "-00:00:01.500"},
      {"year", "1901", "1901"},
      {"year", "2155", "2155"},
      {"bit(1)", "b'1'", "1"},
      {"bit(64)", "b'" + bits64 + "'", "18446744073709551615"},
      {"enum('a','b c')", "'b c'", "b c"},
      {"set('x','y')", "'x,y'", "x,y"},
      {"json", "'{\"a\": [1, \"\xF0\x9F\x98\x80\"]}'", "{\"a\": [1, \"\xF0\x9F\x98\x80\"]}"},
      {"varchar(10)", "'\xF0\x9F\x98\x80\xC3\xA9'", "\xF0\x9F\x98\x80\xC3\xA9"},
      {"varchar(10)", "''", ""},
      {"varchar(10)", "NULL", std::nullopt},
      {"char(3)", "'ab'", "ab"},
      {"text", "'line\\r\\nbreak'", "line\r\nbreak"},
      {"binary(3)", "x'0AFF'", "0AFF00"},
      {"varbinary(4)", "x'0AFF'", "0AFF"},
      {"varbinary(4)", "x''", ""},
      {"blob", "x'00FF4100'",
       std::string("\0\xFF"
                   "A\0",
                   4)},
      {"longblob", "NULL", std::nullopt},
  };
  std::string create = "create table types (", insert = "insert into types values (";
  for (size_t i = 0; i < cases.size(); ++i) {
    create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].type;
    insert += (i ? ", " : "") + cases[i].literal;
  }
  // The zero dates need this: a strict mode with NO_ZERO_DATE would refuse them. The setting
  // belongs to the session, so it has to come before the insert and on the same connection.
  db.Connection().Exec("set session sql_mode = ''");
  db.Connection().Exec(create + ")");
  db.Connection().Exec(insert + ")");

  auto conn = ConnectMysql(db.Server());
  TUniDBReader reader;
  reader.SetConnection(conn.get());
  reader.SetItemType("Table");
  reader.SetTableName("types");
  reader.SetSQL("select * from `types`");
  reader.Open();
  ASSERT_EQ(reader.GetRecordCount(), 1);
  ASSERT_EQ(reader.GetColumnCount(), int(cases.size()));
  reader.GotoIndex(1);
  ASSERT_TRUE(reader.HasNext());
  for (size_t i = 0; i < cases.size(); ++i) {
    TFieldValue v = reader.FilteredValue(int(i));
    SCOPED_TRACE(cases[i].type + " " + cases[i].literal);
    EXPECT_EQ(reader.GetColumnName(int(i)), "c" + std::to_string(i));
    // An empty optional means NULL, while an optional holding "" means an empty string, so the
    // varchar cases '' and NULL are told apart here.
    EXPECT_EQ(v.IsNull(), !cases[i].text);
    if (cases[i].text) {
      EXPECT_EQ(v.ToString(), *cases[i].text);
    }
  }
  reader.Next();
  EXPECT_FALSE(reader.HasNext());
  reader.Close();
}

// Compares numbers instead of texts, because one double has several valid decimal spellings:
// to_chars writes 4.9e-324 as 5e-324, and both parse to the smallest subnormal.
TEST(MysqlReader, FloatingPointTextsReadBackAsTheSameValues) {
  TV_REQUIRE_MYSQL(server);
  RegisterMysqlClasses();
  TestDatabase db(server, "engine_reader");
  db.Connection().Exec("create table f (d double)");
  const double values[] = {1.7976931348623157e308, -2.2250738585072014e-308, 0.1, 1.0 / 3, 4.9e-324, -0.0};
  for (double d : values) {
    char buf[40];
    // Without a precision, to_chars gives the shortest text that parses back to the same double,
    // at most 24 characters, so 40 are enough. It writes no terminator, hence the string made from
    // the range up to r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    db.Connection().Exec("insert into f values (" + std::string(buf, r.ptr) + ")");
  }
  auto conn = ConnectMysql(db.Server());
  TUniDBReader reader;
  reader.SetConnection(conn.get());
  reader.SetSQL("select d from f");
  reader.Open();
  // Rows are matched to values by position, so they must arrive in the order of the inserts.
  for (double want : values) {
    ASSERT_TRUE(reader.HasNext());
    std::string_view text = reader.GetValue(0).Text();
    double got = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), got);
    EXPECT_EQ(r.ec, std::errc()) << text;
    EXPECT_EQ(got, want) << text;
    reader.Next();
  }
}

TEST(MysqlReader, PreviewAsksTheServerForTheFirstRowsOnly) {
  TV_REQUIRE_MYSQL(server);
  RegisterMysqlClasses();
  TestDatabase db(server, "engine_reader");
  db.Connection().Exec("create table many (id int primary key)");
  // seq_1_to_5000 is a virtual table of MariaDB's sequence engine, with one column seq holding 1
  // to 5000.
  db.Connection().Exec("insert into many select seq from seq_1_to_5000");
  auto conn = ConnectMysql(db.Server());
  TUniDBReader reader;
  reader.SetConnection(conn.get());
  for (const char *type : {"Table", "Query"}) {
    reader.SetItemType(type);
    reader.SetSQL("select * from many order by id");
    reader.OpenFirst(10);
    // The limit goes into the text sent to the server, and the record count follows that text: 10,
    // not 5000.
    EXPECT_EQ(reader.OpenedSQL(), "select * from many order by id limit 10");
    EXPECT_EQ(reader.GetRecordCount(), 10);
    int n = 0;
    for (; reader.HasNext(); reader.Next())
      ++n;
    EXPECT_EQ(n, 10);
    reader.Close();
    EXPECT_EQ(reader.SQL(), "select * from many order by id");
  }
  // A preview abandoned after two rows leaves the connection usable.
  reader.OpenFirst(10);
  reader.Next();
  reader.Close();
  // No SetSQL comes before this, so a limit left behind in the reader's own text would show as 10
  // rows instead of 5000.
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), 5000);
}

// A source is one statement: the leading statements of a script never run (neither for the
// count nor for the read).
TEST(MysqlReader, ScriptIsRefusedBeforeAnyOfItRuns) {
  TV_REQUIRE_MYSQL(server);
  RegisterMysqlClasses();
  TestDatabase db(server, "engine_reader");
  db.Connection().Exec("create table t (v varchar(5))");
  auto conn = ConnectMysql(db.Server());
  TUniDBReader reader;
  reader.SetConnection(conn.get());
  reader.SetItemType("Query");
  // The insert leads, so that running even the first part of the script would leave rows in t for
  // the last check to find.
  reader.SetSQL("insert into t values ('a'), ('b:c');\nselect v from t order by v");
  EXPECT_THROW(reader.Open(), Error);
  EXPECT_THROW(reader.OpenFirst(1), Error);
  EXPECT_EQ(db.Connection().Rows("select v from t").size(), 0u);
}

TEST(MysqlReader, LargeTableIsReadWithFlatMemory) {
  TV_REQUIRE_MYSQL(server);
  RegisterMysqlClasses();
  TestDatabase db(server, "engine_reader");
  // 100,000 rows of 2,000 bytes: about 200 MB on the wire.
  db.Connection().Exec("create table big (id int primary key, pad varchar(2000))");
  db.Connection().Exec("insert into big select seq, repeat('x', 2000) from seq_1_to_100000");
  auto conn = ConnectMysql(db.Server());
  TUniDBReader reader;
  reader.SetConnection(conn.get());
  reader.SetFetchRows(500);
  reader.SetSQL("select * from big");
  // Taken after the inserts and the connecting, so the growth covers only the opening and the
  // reading. A peak does not fall again, so one reading before and one after catch the highest
  // point between them.
  long before = PeakRssKb();
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), 100000);
  int64_t rows = 0, bytes = 0;
  for (; reader.HasNext(); reader.Next()) {
    ++rows;
    bytes += int64_t(reader.GetValue(1).Text().size());
  }
  reader.Close();
  long grown = PeakRssKb() - before;
  EXPECT_EQ(rows, 100000);
  EXPECT_EQ(bytes, int64_t(100000) * 2000);
  // 64 * 1024 kB are 64 MB. Holding the whole result of about 200 MB in the client would break
  // this limit, while 500 rows of 2,000 bytes come to about 1 MB.
  EXPECT_LT(grown, 64 * 1024) << "peak memory grew by " << grown << " kB";
}

// The count may run on a connection of its own while the rows stream: the rows arrive
// before it, and GetRecordCount waits for it. A count the second connection cannot make
// (a temporary table of the reader's session) is unknown, as a failing count always was.
TEST(MysqlReader, CountBesideTheRows) {
  TV_REQUIRE_MYSQL(server);
  RegisterMysqlClasses();
  TestDatabase db(server, "engine_reader");
  db.Connection().Exec("create table many (id int primary key)");
  db.Connection().Exec("insert into many select seq from seq_1_to_5000");
  auto conn = ConnectMysql(db.Server());
  TUniDBReader reader;
  reader.SetConnection(conn.get());
  reader.SetSQL("select * from many order by id");
  reader.AllowLateRecordCount();
  reader.Open();
  int n = 0;
  for (; reader.HasNext(); reader.Next())
    ++n;
  EXPECT_EQ(n, 5000);
  EXPECT_EQ(reader.GetRecordCount(), 5000);
  // This is certain only because GetRecordCount has just waited; asked during the loop, the answer
  // would depend on timing.
  EXPECT_TRUE(reader.RecordCountReady());
  reader.Close();

  // Only the next opening counts beside the rows.
  reader.Open();
  // Asked before GetRecordCount on purpose: an ordinary opening has finished its count by the time
  // Open returns.
  EXPECT_TRUE(reader.RecordCountReady());
  EXPECT_EQ(reader.GetRecordCount(), 5000);
  reader.Close();

  // Made on the reader's own connection, because a temporary table is visible only to the session
  // that created it.
  conn->ExecSQL("create temporary table mine (id int)");
  conn->ExecSQL("insert into mine values (1), (2)");
  reader.SetSQL("select * from mine");
  reader.AllowLateRecordCount();
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), -1);
  n = 0;
  for (; reader.HasNext(); reader.Next())
    ++n;
  EXPECT_EQ(n, 2);
  reader.Close();

  // A count abandoned half-way (the reader closed first) leaves nothing running.
  reader.SetSQL("select a.id from many a, many b where a.id < 3");
  // The cross join yields 2 * 5000 = 10,000 rows, and Close follows Open at once, so both the rows
  // and the count can still be under way.
  reader.AllowLateRecordCount();
  reader.Open();
  reader.Close();
  reader.SetSQL("select * from many");
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), 5000);
}

// Reading ahead on the loop's own thread: a stop while the server holds back the next rows
// interrupts the statement instead of waiting for it; the connection stays usable.
TEST(MysqlReader, StopWhileTheServerHoldsBackTheRows) {
  TV_REQUIRE_MYSQL(server);
  RegisterMysqlClasses();
  TestDatabase db(server, "engine_reader");
  auto conn = ConnectMysql(db.Server());
  TUniDBReader reader;
  reader.SetConnection(conn.get());
  reader.SetItemType("Query");
  // The rows before the held one fill the server's network buffer several times over, so that
  // they reach the client before the server holds back.
  reader.SetSQL("select seq, repeat('x', 1000) as pad, sleep(if(seq = 100, 60, 0)) as s from seq_1_to_200");
  struct Sink : TDataWriter {
    std::vector<std::string> names{"seq", "pad", "s"};
    int rows = 0, afterWork = 0;
    const std::vector<std::string> &FieldNames() override { return names; }
    void Write() override { ++rows; }
    void AfterWork() override { ++afterWork; }
  } sink;
  // Source, destination, item and loop are linked by plain pointers to objects on the stack.
  // Declared in this order, the loop is destroyed first and the reader and its connection last.
  TReaderSource source(&reader);
  TWriterDest dest(&sink);
  TConvertItem item;
  item.SetSource(&source);
  item.SetDest(&dest);
  TGridDataConverter loop;
  loop.SetConvertItem(&item);
  // One second lets the rows before seq 100 arrive. By then the server is inside the 60-second
  // sleep of that row, so the stop comes while the loop waits for data.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    loop.Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  loop.Execute();
  const auto took = std::chrono::steady_clock::now() - start;
  // The thread holds loop by reference, so it is joined before the scope can end.
  stopper.join();
  EXPECT_TRUE(loop.IsStopped());
  EXPECT_GT(sink.rows, 0);
  // Row 100 is the one held back, so at most rows 1 to 99 can have been written.
  EXPECT_LT(sink.rows, 100);
  EXPECT_EQ(sink.afterWork, 1);
  // 30 seconds lie between the stop after 1 second and the 60 seconds that waiting out the sleep
  // would take.
  EXPECT_LT(took, std::chrono::seconds(30)) << "the stop waited for the server";
  // A statement on the same connection shows that interrupting the select left the session alive.
  EXPECT_EQ(conn->ExecSQL("do 1"), 0);
}
