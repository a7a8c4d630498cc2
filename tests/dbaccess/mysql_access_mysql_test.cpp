// The data-access layer on the test MariaDB: session settings, binding, exact values, field
// kinds, streamed reading with flat memory, scripts, metadata and transactions.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MetadataCheck.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "db/access/DBScript.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "support/DBConnect.h"
#include "support/PeakMemory.h"
#include "support/TestServers.h"

namespace tabuvert {
namespace {

// Each test gets its own test database and a connection to it. The database object also holds a
// separate connection, used to prepare and observe things without touching the one under test.
// conn is declared after db, so it is destroyed first and its sessions end before the database
// object goes.
class MysqlAccess : public ::testing::Test {
protected:
  void SetUp() override {
    TV_REQUIRE_MYSQL(server);
    db = std::make_unique<test::TestDatabase>(server, "dbaccess");
    conn = test::ConnectMysql(db->Server());
  }
  std::unique_ptr<TDBQuery> Query(const std::string &sql) {
    auto q = conn->CreateQuery();
    q->SetSQL(sql);
    return q;
  }
  // Returns the first column of the first row as text. An empty result gives "<no row>", which
  // keeps it apart from a row holding an empty string.
  std::string Value(const std::string &sql) {
    auto q = Query(sql);
    q->Open();
    return q->Eof() ? std::string("<no row>") : q->Fields(0).AsString();
  }
  // Server sessions whose default database is the test database, once their number is
  // `expected` or after five seconds (a closed session's server thread ends a little later).
  int64_t SessionsSettledAt(int64_t expected) {
    // Counts over the test database's own connection, so asking opens no session on conn and still
    // works after conn has disconnected.
    const std::string sql =
        "select count(*) from information_schema.PROCESSLIST where DB = " + db->Connection().QuoteText(db->Name());
    int64_t n = -1;
    // A hundred rounds with a pause of 50 ms make up the five seconds. If the number never
    // settles, the last count is returned, so the failing comparison shows what was really there.
    for (int i = 0; i < 100; ++i) {
      n = std::stoll(db->Connection().Value(sql).value_or("-1"));
      if (n == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return n;
  }
  std::unique_ptr<test::TestDatabase> db;
  std::unique_ptr<TDBConnection> conn;
};

TEST_F(MysqlAccess, SessionIsUtf8mb4WithRaisedTimeoutsAndNoLocalInfile) {
  EXPECT_EQ(Value("select @@character_set_client"), "utf8mb4");
  EXPECT_EQ(Value("select @@character_set_results"), "utf8mb4");
  EXPECT_GE(std::stoi(Value("select @@session.net_write_timeout")), 3600);
  EXPECT_GE(std::stoi(Value("select @@session.net_read_timeout")), 600);
  EXPECT_FALSE(conn->ServerVersion().empty());
  EXPECT_EQ(conn->ProviderName(), "MySQL");

  // A separate connection takes the refused logon, which leaves the fixture's connection as it
  // was.
  auto bad = TDBConnection::Create("MySQL");
  bad->SetServer(db->Server().host);
  bad->SetPort(int(db->Server().port));
  bad->SetUsername(db->Server().user);
  bad->SetPassword("wrong password");
  try {
    bad->Connect();
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::Connect);
    EXPECT_NE(std::string(e.what()).find("Access denied"), std::string::npos) << e.what();
    // The server's reason is passed on, but the password that was tried must not appear in the
    // message, since error texts get shown and logged.
    EXPECT_EQ(std::string(e.what()).find("wrong password"), std::string::npos);
  }
  EXPECT_FALSE(bad->Connected());
}

// A text holding two statements is one statement to the server, which refuses it: the
// connection never runs a second statement hidden after the first, on either protocol and
// whether the query is opened or executed.
TEST_F(MysqlAccess, NoCallRunsASecondStatement) {
  db->Connection().Exec("create table victim (id int)");
  // The variants differ in ways that a simple search for a semicolon could trip over: a closing
  // semicolon, one inside a comment, and a first statement, do 1, that returns no rows.
  const char *texts[] = {"select 1; drop table victim", "select 1;drop table victim;",
                         "select 1 /* ; */ ; drop table victim", "do 1; drop table victim"};
  for (const char *text : texts) {
    for (bool open : {true, false}) {
      auto q = Query(text);
      // Both branches are cast to void because the two sides of a conditional need a common type,
      // and the results do not matter here.
      EXPECT_THROW(open ? (void)q->Open() : (void)q->Execute(), Error) << text;
      // An error alone would not prove that the drop was held back, so the table is looked up in
      // the catalog after each attempt.
      EXPECT_EQ(Value("select count(*) from information_schema.TABLES where TABLE_SCHEMA = database() and "
                      "TABLE_NAME = 'victim'"),
                "1")
          << text;
      EXPECT_EQ(Value("select 2"), "2"); // the connection stays in step
    }
  }
}

// Values that break careless quoting or length handling: quotes of both kinds, backslashes, a text
// that looks like a parameter, and the empty string. The entry with zero bytes is built with its
// length of 9, because a plain C string would end at the first one. The emoji and the clef take
// four bytes in UTF-8, which needs utf8mb4.
const std::string kHostile[] = {
    "O'Brien said \"hi\"",
    "back\\slash\\' and \\\\ \\0 \\n",
    std::string("nul\0byte\0", 9),
    "emoji \xF0\x9F\x98\x80 clef \xF0\x9D\x84\x9E",
    "'); drop table t; -- ",
    ":notaparam ? %s _%",
    "",
};

TEST_F(MysqlAccess, HostileTextsAndBytesRoundTripOnBothProtocols) {
  conn->ExecSQL("create table t(id int auto_increment primary key, a longtext, b longtext, c longblob) "
                "character set utf8mb4");
  // The name v occurs twice but counts as one parameter, so the statement has two, and a single
  // SetText fills both columns.
  auto ins = Query("insert into t(a, b, c) values(:v, :v, :bytes)");
  ASSERT_EQ(ins->ParamCount(), 2u);
  for (const std::string &s : kHostile) {
    ins->ParamByName("v").SetText(s);
    ins->ParamByName("bytes").SetBlob(s);
    EXPECT_EQ(ins->Execute(), 1);
  }
  // The ids start at 1 in a new table and one row is added per text, so the last id equals the
  // number of texts.
  EXPECT_EQ(ins->LastInsertId(), int64_t(std::size(kHostile)));
  // Text protocol (no parameters) and prepared statement (with a parameter).
  for (const char *sql : {"select a, b, c from t order by id", "select a, b, c from t where id > :none order by id"}) {
    auto sel = Query(sql);
    // With 0 the condition id > 0 holds for each row, so both statements return the same rows and
    // differ just in the protocol used.
    if (sel->ParamCount()) sel->Params(0).SetInt64(0);
    sel->Open();
    for (const std::string &s : kHostile) {
      ASSERT_FALSE(sel->Eof()) << sql;
      EXPECT_EQ(sel->Fields(0).AsString(), s) << sql;
      EXPECT_EQ(sel->Fields(1).AsString(), s) << sql;
      EXPECT_EQ(sel->Fields(2).AsString(), s) << sql;
      sel->Next();
    }
    EXPECT_TRUE(sel->Eof());
  }
  // Long values grow the fetch buffers of a prepared statement.
  std::string big(300000, 'x');
  // A zero byte in the middle shows that the length comes from the result and not from a search
  // for the end of a string.
  big[1000] = '\0';
  auto one = Query("select :big as v, length(:big) as n");
  one->ParamByName("big").SetBlob(big);
  one->Open();
  EXPECT_EQ(one->Fields(0).AsString(), big);
  EXPECT_EQ(one->Fields(1).AsString(), "300000");

  // A statement the server cannot prepare gets its value as a literal escaped by the connection.
  for (const std::string &s : kHostile) {
    auto prep = Query("PREPARE dbaccess_ps FROM :sql");
    std::string literal;
    // The text is quoted twice: here for the inner select, by doubling its quotes, and then by the
    // connection when it turns the whole inner statement into a literal for PREPARE.
    for (char c : s)
      literal += (c == '\'' ? std::string("''") : std::string(1, c));
    prep->ParamByName("sql").SetText("select '" + literal + "' as v");
    if (s.find('\\') != std::string::npos || s.find('\0') != std::string::npos) continue; // inner escapes differ
    prep->Execute();
    // A statement prepared by name belongs to its session, so this works because Value runs on the
    // same connection and session as the PREPARE above.
    EXPECT_EQ(Value("EXECUTE dbaccess_ps"), s);
  }
}

TEST_F(MysqlAccess, NumbersAreExactOnBothProtocols) {
  conn->ExecSQL("create table n(id int primary key, i bigint, u bigint unsigned, d decimal(65,30), f float, "
                "g double)");
  auto ins = Query("insert into n values(:id, :i, :u, :d, :f, :g)");
  ins->ParamByName("id").SetInt64(1);
  ins->ParamByName("i").SetInt64(INT64_MIN);
  // The largest unsigned value does not fit a signed 64-bit integer; sent through the signed
  // setter it would turn negative.
  ins->ParamByName("u").SetUInt64(UINT64_MAX);
  // The number has 35 digits before the point and 30 after it, filling decimal(65,30). A double
  // keeps about 17 significant digits, so the value is passed and read as text.
  ins->ParamByName("d").SetText("12345678901234567890123456789012345.123456789012345678901234567891");
  ins->ParamByName("f").SetDouble(3.14);
  // The sum differs from 0.3 in its last bits and needs 17 digits, 0.30000000000000004, to read
  // back as the same double.
  ins->ParamByName("g").SetDouble(0.1 + 0.2);
  ins->Execute();
  // The second row is written as SQL literals, so it depends on reading alone: the largest signed
  // value, zero, the smallest step of the decimal column, and a very small and a very large
  // floating-point number.
  conn->ExecSQL("insert into n values(2, 9223372036854775807, 0, -0.000000000000000000000000000001, -1.5e-7, 1e300)");
  const std::vector<std::vector<std::string>> expected = {
      {"-9223372036854775808", "18446744073709551615",
       "12345678901234567890123456789012345.123456789012345678901234567891", "3.14", "0.30000000000000004"},
      {"9223372036854775807", "0", "-0.000000000000000000000000000001", "-1.5e-07", "1e+300"}};
  for (const char *sql : {"select i, u, d, f, g from n order by id", "select i, u, d, f, g from n where id >= :one"}) {
    auto q = Query(sql);
    if (q->ParamCount()) q->Params(0).SetInt64(1);
    q->Open();
    for (const auto &row : expected) {
      ASSERT_FALSE(q->Eof());
      for (size_t i = 0; i < row.size(); ++i) {
        std::string v = q->Fields(i).AsString();
        // Columns 3 and 4 are f and g. Their text may differ between the protocols, for instance
        // 1e300 against 1e+300, so they are compared as numbers; the integers and the decimal must
        // match character by character.
        if (i >= 3) // floating point: the same value, whichever shortest form the server chose
          EXPECT_EQ(std::stod(v), std::stod(row[i])) << sql << " " << v;
        else
          EXPECT_EQ(v, row[i]) << sql;
      }
      q->Next();
    }
  }
}

TEST_F(MysqlAccess, FieldKindsOfEveryColumnType) {
  // One case gives a column of the test table, the literal stored in it, and the kind and text
  // expected when it is read.
  struct Case {
    const char *column;
    const char *type;
    const char *value; // SQL literal inserted
    TFieldType kind;
    const char *expected; // text read back; nullptr: not checked
  };
  // The values sit mostly at the limits of their types, where a wrong width or sign shows. bool is
  // a tinyint to the server and therefore keeps 5. Bit columns come back as decimal numbers, so 64
  // set bits give 18446744073709551615. A datetime becomes a time stamp once it has fractional
  // digits.
  const Case cases[] = {
      {"c_tinyint", "tinyint", "-128", TFieldType::ftShortint, "-128"},
      {"c_utinyint", "tinyint unsigned", "255", TFieldType::ftByte, "255"},
      {"c_bool", "bool", "5", TFieldType::ftShortint, "5"},
      {"c_smallint", "smallint", "-32768", TFieldType::ftSmallint, "-32768"},
      {"c_usmallint", "smallint unsigned", "65535", TFieldType::ftWord, "65535"},
      {"c_mediumint", "mediumint", "-8388608", TFieldType::ftInteger, "-8388608"},
      {"c_umediumint", "mediumint unsigned", "16777215", TFieldType::ftInteger, "16777215"},
      {"c_int", "int", "-2147483648", TFieldType::ftInteger, "-2147483648"},
      {"c_uint", "int unsigned", "4294967295", TFieldType::ftLongWord, "4294967295"},
      {"c_bigint", "bigint", "-9223372036854775808", TFieldType::ftLargeint, "-9223372036854775808"},
      {"c_ubigint", "bigint unsigned", "18446744073709551615", TFieldType::ftLargeint, "18446744073709551615"},
      {"c_decimal", "decimal(20,4)", "-1234567890123456.7891", TFieldType::ftFMTBcd, "-1234567890123456.7891"},
      {"c_float", "float", "1.5", TFieldType::ftFloat, "1.5"},
      {"c_double", "double", "2.25", TFieldType::ftFloat, "2.25"},
      {"c_bit1", "bit(1)", "b'1'", TFieldType::ftLargeint, "1"},
      {"c_bit64", "bit(64)", "b'1111111111111111111111111111111111111111111111111111111111111111'",
       TFieldType::ftLargeint, "18446744073709551615"},
      {"c_date", "date", "'2024-02-29'", TFieldType::ftDate, "2024-02-29"},
      {"c_time", "time", "'-838:59:59'", TFieldType::ftTime, "-838:59:59"},
      {"c_datetime", "datetime", "'2024-01-02 03:04:05'", TFieldType::ftDateTime, "2024-01-02 03:04:05"},
      {"c_datetime6", "datetime(6)", "'2024-01-02 03:04:05.000123'", TFieldType::ftTimeStamp,
       "2024-01-02 03:04:05.000123"},
      {"c_timestamp", "timestamp null", "'2024-01-02 03:04:05'", TFieldType::ftDateTime, "2024-01-02 03:04:05"},
      {"c_year", "year", "2024", TFieldType::ftSmallint, "2024"},
      {"c_char", "char(5)", "'ab'", TFieldType::ftFixedChar, "ab"},
      {"c_varchar", "varchar(20)", "'h\xC3\xA9llo \xF0\x9F\x98\x80'", TFieldType::ftString,
       "h\xC3\xA9llo \xF0\x9F\x98\x80"},
      {"c_tinytext", "tinytext", "'t'", TFieldType::ftMemo, "t"},
      {"c_text", "text", "'t'", TFieldType::ftMemo, "t"},
      {"c_mediumtext", "mediumtext", "'t'", TFieldType::ftMemo, "t"},
      {"c_longtext", "longtext", "'t'", TFieldType::ftMemo, "t"},
      {"c_tinyblob", "tinyblob", "x'00ff'", TFieldType::ftBlob, "\x00\xff"},
      {"c_blob", "blob", "x'00ff'", TFieldType::ftBlob, "\x00\xff"},
      {"c_mediumblob", "mediumblob", "x'00ff'", TFieldType::ftBlob, "\x00\xff"},
      {"c_longblob", "longblob", "x'00ff'", TFieldType::ftBlob, "\x00\xff"},
      {"c_binary", "binary(3)", "x'0aff'", TFieldType::ftBytes, "\x0a\xff\x00"},
      {"c_varbinary", "varbinary(10)", "x'0aff'", TFieldType::ftVarBytes, "\x0a\xff"},
      {"c_enum", "enum('small','large')", "'large'", TFieldType::ftString, "large"},
      {"c_set", "set('a','b','c')", "'a,c'", TFieldType::ftString, "a,c"},
      {"c_json", "json", "'{\"k\": [1, 2]}'", TFieldType::ftMemo, "{\"k\": [1, 2]}"},
      {"c_geometry", "geometry", "ST_GeomFromText('POINT(1 2)')", TFieldType::ftBlob, nullptr},
      {"c_null", "int", "NULL", TFieldType::ftInteger, nullptr},
  };
  // The cases are turned into one table with a column for each and a single row, so a new type
  // needs just a new entry above.
  std::string create = "create table k(id int primary key", insert = "insert into k values(1";
  for (const Case &c : cases) {
    create += std::string(", ") + c.column + " " + c.type;
    insert += std::string(", ") + c.value;
  }
  conn->ExecSQL(create + ") character set utf8mb4");
  conn->ExecSQL(insert + ")");
  for (const char *sql : {"select * from k", "select * from k where id = :id"}) {
    auto q = Query(sql);
    if (q->ParamCount()) q->Params(0).SetInt64(1);
    q->Open();
    ASSERT_FALSE(q->Eof());
    for (const Case &c : cases) {
      const TDBField &f = q->FieldByName(c.column);
      // The kinds are compared by name, so a failure prints something like ftMemo instead of a
      // bare number.
      EXPECT_EQ(FieldTypeName(f.DataType()), FieldTypeName(c.kind)) << sql << " " << c.column;
      if (c.expected) {
        std::string want = c.expected;
        // The expected bytes begin with zero, so as a C string they would convert to an empty
        // text. The two bytes are therefore rebuilt with an explicit length.
        if (std::string(c.type).find("blob") != std::string::npos) want = std::string("\x00\xff", 2);
        // binary(3) fills two stored bytes up to three with a zero, and that last byte is lost in
        // a C string as well.
        if (std::string(c.column) == "c_binary") want = std::string("\x0a\xff\x00", 3);
        EXPECT_EQ(f.AsString(), want) << sql << " " << c.column;
      }
    }
    EXPECT_TRUE(q->FieldByName("c_null").IsNull());
    // The bytes add up as 4 for the SRID, 1 for the byte order, 4 for the type and two coordinates
    // of 8: 25.
    EXPECT_EQ(q->FieldByName("c_geometry").AsString().size(), 25u); // SRID + WKB point
    // The size is counted in characters as declared; counted in utf8mb4 bytes it could be 80.
    EXPECT_EQ(q->FieldByName("c_varchar").Size(), 20);
  }
}

// Peak resident memory since the last reset, in bytes.
int64_t PeakRss() { return int64_t(test::PeakRssKb()) * 1024; }

TEST_F(MysqlAccess, MillionRowsStreamWithFlatMemory) {
  conn->ExecSQL("create table big(id int primary key, name varchar(100), amount decimal(12,2), note varchar(200))");
  // seq_1_to_1000000 is a virtual table of MariaDB's sequence engine, so the server produces the
  // million rows by itself. A row carries 150 characters in note and more than 60 in name.
  conn->ExecSQL("insert into big select seq, concat('name ', seq, ' ', repeat('x', 60)), seq / 100, "
                "repeat(char(65 + seq % 26), 150) from seq_1_to_1000000");
  // Over the text protocol, and as a prepared statement with a parameter.
  for (const char *sql : {"select id, name, amount, note from big order by id",
                          "select id, name, amount, note from big where id >= :min order by id"}) {
    auto q = Query(sql);
    if (q->ParamCount()) q->Params(0).SetInt64(1);
    q->SetFetchRows(50);
    // A streamed result does not know its length until its end, so the number of rows has to be
    // determined separately for RecordCount to be right before the first row is read.
    q->SetQueryRecCount(true);
    // The peak is reset for each statement; otherwise the second one would be judged by memory the
    // first had used.
    test::ResetPeakRss();
    int64_t before = PeakRss();
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1000000);
    int64_t rows = 0, idSum = 0, bytes = 0;
    bool sideQueryRan = false;
    for (; !q->Eof(); q->Next()) {
      ++rows;
      // The sum of the ids is compared with n(n+1)/2, which is 500000500000 for a million.
      // Together with the row count it reveals a row that was lost or read twice.
      idSum += q->Fields(0).AsInteger();
      // Starts at 1 to leave out the id. The other three columns hold over 210 bytes a row, so
      // more than 200 MB pass through while the peak must stay under 64 MiB: a result held in
      // memory as a whole would fail.
      for (size_t i = 1; i < 4; ++i)
        bytes += int64_t(q->Fields(i).AsStringView().size());
      if (rows == 500000) { // another statement on the same connection while the read goes on
        auto count = Query("select count(*) from big where id <= :n");
        count->ParamByName("n").SetInt64(10);
        count->Open();
        // Ten ids are at most 10. The answer is kept in a flag and checked after the loop, when
        // the outer read has also proved that it went on undisturbed.
        sideQueryRan = count->Fields(0).AsString() == "10";
      }
    }
    int64_t peak = PeakRss();
    EXPECT_EQ(rows, 1000000);
    EXPECT_EQ(idSum, int64_t(1000000) * 1000001 / 2);
    EXPECT_GT(bytes, 200LL * 1000000); // far more data than the memory limit
    EXPECT_TRUE(sideQueryRan);
    EXPECT_LT(peak, 64LL * 1024 * 1024) << "peak RSS " << peak;
    std::printf("[ dbaccess ] %s: 1,000,000 rows (%lld MB of values); peak RSS %.1f MiB (%.1f MiB at the start)\n", sql,
                (long long)(bytes / 1000000), double(peak) / 1048576.0, double(before) / 1048576.0);
    q->Close();
  }
  EXPECT_EQ(Value("select count(*) from big"), "1000000"); // the session is usable again
}

TEST_F(MysqlAccess, ScriptWithDelimitersQuotesAndComments) {
  TDBScript script(conn.get());
  // Semicolons stand in comments, in strings and in the bodies of the trigger and the procedure,
  // where they must not split a statement. The DELIMITER lines steer the splitting and are not
  // statements themselves.
  script.SetSQL("create table s(a varchar(50), b int); -- a comment; with semicolons\n"
                "create table s_log(msg varchar(50));\n"
                "# another; comment\n"
                "DELIMITER $$\n"
                "CREATE TRIGGER s_ins BEFORE INSERT ON s FOR EACH ROW\n"
                "BEGIN\n"
                "  IF NEW.b IS NULL THEN SET NEW.b = 1; END IF;\n"
                "  INSERT INTO s_log VALUES(CONCAT('in;', NEW.a));\n"
                "END$$\n"
                "CREATE PROCEDURE s_fill(n INT)\n"
                "BEGIN\n"
                "  DECLARE i INT DEFAULT 0;\n"
                "  WHILE i < n DO INSERT INTO s(a) VALUES(CONCAT('p;', i)); SET i = i + 1; END WHILE;\n"
                "END$$\n"
                "DELIMITER ;\n"
                "insert into s values('it\\'s; \"x\"', 5); /* c; */\n"
                "CALL s_fill(3);");
  script.Execute();
  // Two tables, the trigger, the procedure, the insert and the call make six.
  EXPECT_EQ(script.ExecutedCount(), 6u);
  EXPECT_EQ(Value("select group_concat(a order by a separator '|') from s"), "it's; \"x\"|p;0|p;1|p;2");
  // The direct insert brings 5. The three rows of the procedure leave b null, which the trigger
  // turns into 1, so the sum is 5 + 3 = 8, and the trigger logs four rows.
  EXPECT_EQ(Value("select sum(b) from s"), "8");
  EXPECT_EQ(Value("select count(*) from s_log where msg like 'in;%'"), "4");

  script.SetSQL(
      "insert into s values('one', 1);\ninsert into no_such_table values(1);\ninsert into s values('two', 2);");
  try {
    script.Execute();
    FAIL();
  } catch (const Error &e) {
    EXPECT_NE(std::string(e.what()).find("no_such_table' doesn't exist"), std::string::npos) << e.what();
  }
  // The count starts again with each Execute and includes completed statements alone. The script
  // stops at the failing one: 'one' stays in the table and 'two' is never inserted.
  EXPECT_EQ(script.ExecutedCount(), 1u);
  EXPECT_EQ(Value("select count(*) from s where a in ('one', 'two')"), "1");
}

TEST_F(MysqlAccess, MetadataReads) {
  // The index ix_pa names its columns in another order than the table does, so reading them by
  // table position would give the wrong result.
  conn->ExecSQL("create table m(id int not null auto_increment, a varchar(40) default 'x', p decimal(10,2), "
                "primary key(id), unique key ux_a(a), key ix_pa(p, a))");
  conn->ExecSQL("create view m_view as select id from m");
  const std::vector<std::string> onM = {"TABLE_SCHEMA=" + db->Name(), "TABLE_NAME=m"};
  // Row numbers start at 0 but COLUMN_POSITION at 1, so row 1 of ix_pa is position 2. The indexes
  // are expected by name: PRIMARY, ix_pa, ux_a. The default keeps its quotes because MariaDB
  // reports it as an SQL expression. A table that does not exist gives no rows and no error.
  const std::vector<test::MetaCheck> checks = {
      {"Tables", {"TABLE_TYPE=BASE TABLE"}, 1, {{0, {{"TABLE_NAME", "m"}, {"TABLE_SCHEMA", db->Name()}}}}},
      {"Tables", {"TABLE_CATALOG=" + db->Name(), "TABLE_TYPE=VIEW"}, std::nullopt, {{0, {{"TABLE_NAME", "m_view"}}}}},
      {"Columns",
       onM,
       3,
       {{0, {{"NULLABLE", "0"}}},
        {1, {{"DATA_TYPE", "varchar"}, {"DATA_LENGTH", "40"}, {"DEFAULT_VALUE", "'x'"}}},
        {2, {{"DATA_PRECISION", "10"}, {"DATA_SCALE", "2"}}}}},
      {"Indexes",
       onM,
       3,
       {{0, {{"INDEX_NAME", "PRIMARY"}, {"UNIQUE", "1"}}},
        {1, {{"INDEX_NAME", "ix_pa"}, {"UNIQUE", "0"}}},
        {2, {{"INDEX_NAME", "ux_a"}, {"UNIQUE", "1"}}}}},
      {"IndexColumns",
       {"TABLE_NAME=m", "INDEX_NAME=ix_pa"},
       2,
       {{0, {{"COLUMN_NAME", "p"}}}, {1, {{"COLUMN_NAME", "a"}, {"COLUMN_POSITION", "2"}}}}},
      {"Columns", {"TABLE_NAME=nope"}, 0, {}},
  };
  test::ExpectMetadata(*conn, checks);
}

TEST_F(MysqlAccess, TransactionsAndCounts) {
  // InnoDB is named because the rollback below needs a transactional engine; with another default
  // engine the rows could stay.
  conn->ExecSQL("create table tx(a int) engine=InnoDB");
  auto ins = Query("insert into tx values(:a), (:a + 1)");
  conn->StartTransaction();
  EXPECT_TRUE(conn->InTransaction());
  ins->ParamByName("a").SetInt64(1);
  // One statement inserts two rows, 1 and 1 + 1, from the same parameter, and the result is the
  // number of rows affected.
  EXPECT_EQ(ins->Execute(), 2);
  conn->Rollback();
  EXPECT_FALSE(conn->InTransaction());
  EXPECT_EQ(Value("select count(*) from tx"), "0");
  conn->StartTransaction();
  // The parameter keeps its value across the first run and the rollback, so this inserts 1 and 2
  // again and the committed sum is 3.
  ins->Execute();
  conn->Commit();
  EXPECT_EQ(Value("select sum(a) from tx"), "3");

  auto nested = Query("select * from (select a from tx where a > :min) x");
  // The count has to cope with a parameter inside a nested select and must receive its value too:
  // of the rows 1 and 2, one is greater than 1.
  nested->SetQueryRecCount(true);
  nested->ParamByName("min").SetInt64(1);
  nested->Open();
  EXPECT_EQ(nested->RecordCount(), 1);
  EXPECT_EQ(nested->Fields(0).AsString(), "2");

  EXPECT_EQ(Query("update tx set a = a + 10 where a > 100")->Execute(), 0);
  auto bad = Query("select * from nope");
  try {
    bad->Open();
    FAIL();
  } catch (const Error &e) {
    // The message is the server's own text, compared in full, so nothing may be added in front of
    // it or after it.
    EXPECT_EQ(std::string(e.what()), "Table '" + db->Name() + ".nope' doesn't exist");
  }
}

// A result that fails on its first row frees its session, on both protocols: later
// statements and transactions on the connection run.
TEST_F(MysqlAccess, ResultFailingOnItsFirstRowLeavesTheConnectionUsable) {
  const std::string error = "Subquery returns more than 1 row";
  // The inner select gives two rows where one value is allowed, a mistake the server notices while
  // it produces the first row. The prepared variant reaches the same point with n = 2, which
  // leaves the rows 2 and 3.
  auto text = Query("select (select seq from seq_1_to_2) as x");
  auto prepared = Query("select (select seq from seq_1_to_3 where seq >= :n) as x");
  prepared->ParamByName("n").SetInt64(2);
  for (TDBQuery *q : {text.get(), prepared.get()}) {
    try {
      q->Open();
      FAIL() << "the query opened";
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()), error) << q->SQL();
    }
    EXPECT_FALSE(q->Active());
    // A session that still waits for the rest of a result refuses further statements, so starting
    // a transaction, reading a value and committing show that the failed query has let go of it.
    conn->StartTransaction();
    EXPECT_EQ(Value("select 1 + 1"), "2");
    conn->Commit();
  }
}

TEST_F(MysqlAccess, LogonEnsuresItsConnection) {
  RegisterMysqlClasses();
  RegisterSqliteClasses();
  TDBObjectFactory f("Mysql");
  TDBConnection &c = f.GetConnection();
  EXPECT_EQ(c.ProviderName(), "MySQL");
  // The settings go to the factory's connection, and the logon object connects that same one;
  // nothing is handed over between them.
  c.SetServer(db->Server().host);
  c.SetPort(int(db->Server().port));
  c.SetUsername(db->Server().user);
  c.SetPassword(db->Server().password);
  c.SetDatabase(db->Name());
  EXPECT_TRUE(f.GetLogon()->EnsureConnected());
  EXPECT_TRUE(f.GetLogon()->EnsureConnected()); // alive: the test statement runs
  f.GetLogon()->Disconnect();
  EXPECT_FALSE(f.GetLogon()->IsConnected());
}

// Every session a connection opens is closed again: by a failed logon, the one that ends an
// abandoned result on the server, and all of its own at Disconnect.
TEST_F(MysqlAccess, SessionsAreClosedOnEveryPath) {
  const int64_t fixture = SessionsSettledAt(2); // this connection and the test database's own
  ASSERT_EQ(fixture, 2);
  auto refused = TDBConnection::Create("MySQL");
  refused->SetServer(db->Server().host);
  refused->SetPort(int(db->Server().port));
  refused->SetUsername(db->Server().user);
  refused->SetPassword(db->Server().password + "-wrong");
  refused->SetDatabase(db->Name());
  EXPECT_THROW(refused->Connect(), Error);
  EXPECT_FALSE(refused->Connected());

  // At 400 characters a row this comes to about 40 MB, too much to be finished at once, so the
  // session stays occupied and the next query has to use another.
  auto reading = Query("select seq, repeat('x', 400) from seq_1_to_100000");
  reading->Open();
  auto meanwhile = Query("select count(*) from seq_1_to_10"); // on a second session
  meanwhile->Open();
  EXPECT_EQ(meanwhile->Fields(0).AsString(), "10");
  // The fixture's two sessions plus the one opened for the second query. The refused logon above
  // has left none behind.
  EXPECT_EQ(SessionsSettledAt(3), 3);
  reading->Close(); // far from its end: ended from a further session, closed at once
  // Still three: the session that was needed to end the abandoned read has already gone.
  EXPECT_EQ(SessionsSettledAt(3), 3);
  EXPECT_EQ(Value("select 1"), "1");

  auto unprepared = Query("select seq from seq_1_to_10 where seq = :n and"); // the server refuses it
  unprepared->ParamByName("n").SetInt64(1);
  // A failed preparation must not leave a session behind either; the count after Disconnect would
  // show it.
  EXPECT_THROW(unprepared->Open(), Error);
  conn->Disconnect();
  // What remains is the test database's own session, so Disconnect has closed the main session and
  // the additional one.
  EXPECT_EQ(SessionsSettledAt(1), 1);
  EXPECT_FALSE(reading->Active());
}

} // namespace
} // namespace tabuvert
