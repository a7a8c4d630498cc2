// The data-access layer on real SQLite files: binding, reading, field kinds, metadata,
// transactions and scripts.
#include <gtest/gtest.h>

#include "MetadataCheck.h"
#include "db/access/DBConnection.h"
#include "db/access/DBScript.h"
#include "db/access/FieldKinds.h"
#include "platform/Error.h"
#include "support/DBConnect.h"
#include "support/TestSupport.h"

namespace tabuvert {
namespace {

// Runs the connection, query and script classes against real SQLite files, and checks script
// splitting and parameter parsing on plain text. Each test on this fixture starts with a new
// folder and an open connection; Query only sets the SQL text, and the test then binds, executes
// or opens. Queries are locals of the test body, so they are gone before the connection is. Tests
// about connection lifetime, open files or failing logons make their own connection instead.
class SqliteAccess : public ::testing::Test {
protected:
  void SetUp() override { conn = test::ConnectSqlite(dir.File("test.db")); }
  std::unique_ptr<TDBQuery> Query(const std::string &sql) {
    auto q = conn->CreateQuery();
    q->SetSQL(sql);
    return q;
  }
  // Must stay declared before conn: members are destroyed in reverse order, so the connection
  // closes its file before the folder object goes.
  test::TempDir dir;
  std::unique_ptr<TDBConnection> conn;
};

// Each text would break some careless step: pasting values into SQL, treating backslashes as
// escapes, stopping at a zero byte, or scanning values for parameters. The explicit length 9 is
// needed because a plain literal would end at its first zero byte. The emoji and the clef each
// take four bytes in UTF-8.
const std::string kHostile[] = {
    "O'Brien said \"hi\"",
    "back\\slash\\' and \\\\",
    std::string("nul\0byte\0", 9),
    "emoji \xF0\x9F\x98\x80 clef \xF0\x9D\x84\x9E",
    "'); drop table t; --",
    ":notaparam ? ?1 $x @y",
    "",
};

TEST_F(SqliteAccess, HostileTextsAndBytesRoundTripAndOneNameBindsEachPlace) {
  conn->ExecSQL("create table t(id integer primary key, a text, b text, c blob)");
  auto ins = Query("insert into t(a, b, c) values(:v, :v, :bytes)");
  // Three places but two parameters: both :v places share one, so a single SetText fills columns a
  // and b.
  ASSERT_EQ(ins->ParamCount(), 2u);
  for (const std::string &s : kHostile) {
    ins->ParamByName("v").SetText(s);
    ins->ParamByName("bytes").SetBlob(s);
    EXPECT_EQ(ins->Execute(), 1);
  }
  // The ids grow in insertion order, so the rows can be compared with the array one by one.
  // typeof(c) shows that SetBlob really stored a blob and not text.
  auto sel = Query("select a, b, c, typeof(c) from t order by id");
  sel->Open();
  for (const std::string &s : kHostile) {
    ASSERT_FALSE(sel->Eof());
    EXPECT_EQ(sel->Fields(0).AsString(), s);
    EXPECT_EQ(sel->Fields(1).AsString(), s);
    EXPECT_EQ(sel->Fields(2).AsString(), s);
    // Matters for the empty entry: sqlite3 stores NULL when a blob is bound through a null
    // pointer, so empty data needs a pointer that is not null.
    EXPECT_FALSE(sel->Fields(2).IsNull());
    EXPECT_EQ(sel->Fields(3).AsString(), "blob");
    sel->Next();
  }
  EXPECT_TRUE(sel->Eof());
  EXPECT_EQ(sel->RecordCount(), int64_t(std::size(kHostile)));
}

TEST_F(SqliteAccess, NumbersKeepTheirExactValue) {
  // Column x has no declared type, so SQLite stores what was bound without converting it, and
  // typeof(x) shows how it was bound.
  conn->ExecSQL("create table n(i integer, r real, x)");
  auto ins = Query("insert into n values(:i, :r, :x)");
  struct Case {
    std::function<void(TDBParam &)> setI, setR, setX;
    std::string i, r, x, typeX;
  };
  ins->ParamByName("i").SetInt64(INT64_MIN);
  ins->ParamByName("r").SetDouble(0.1);
  ins->ParamByName("x").SetUInt64(UINT64_MAX); // above the signed range: kept as its exact text
  ins->Execute();
  ins->ParamByName("i").SetInt64(INT64_MAX);
  ins->ParamByName("r").SetDouble(1e300);
  ins->ParamByName("x").SetNull();
  ins->Execute();
  ins->ParamByName("i").SetBool(true);
  ins->ParamByName("r").SetDouble(-2.5e-7);
  ins->ParamByName("x").SetUInt64(42);
  ins->Execute();
  auto sel = Query("select i, r, x, typeof(x) from n order by rowid");
  sel->Open();
  // nullptr stands for a NULL value. 18446744073709551615 does not fit a signed 64-bit integer and
  // is read back as text, while 42, also set as unsigned, fits and stays an integer. True is
  // stored as 1.
  const char *expected[][4] = {{"-9223372036854775808", "0.1", "18446744073709551615", "text"},
                               {"9223372036854775807", "1e+300", nullptr, "null"},
                               {"1", "-2.5e-07", "42", "integer"}};
  for (auto &row : expected) {
    ASSERT_FALSE(sel->Eof());
    EXPECT_EQ(sel->Fields(0).AsString(), row[0]);
    EXPECT_EQ(sel->Fields(1).AsString(), row[1]);
    if (row[2])
      EXPECT_EQ(sel->Fields(2).AsString(), row[2]);
    else
      EXPECT_TRUE(sel->Fields(2).IsNull());
    EXPECT_EQ(sel->Fields(3).AsString(), row[3]);
    sel->Next();
  }
}

TEST_F(SqliteAccess, PreparedOnceBoundByPositionInTransactions) {
  conn->ExecSQL("create table w(a integer, b text)");
  auto ins = Query("insert into w values(:a, :b)");
  ins->Prepare();
  EXPECT_TRUE(ins->Prepared());
  conn->StartTransaction();
  EXPECT_TRUE(conn->InTransaction());
  // Transactions do not nest. The refused second start must also leave the first one usable, since
  // the inserts and the rollback below rely on it.
  EXPECT_THROW(conn->StartTransaction(), Error);
  for (int i = 0; i < 1000; ++i) {
    ins->Params(0).SetInt64(i);
    ins->Params(1).SetText("row " + std::to_string(i));
    ins->Execute();
  }
  conn->Rollback();
  EXPECT_FALSE(conn->InTransaction());
  conn->StartTransaction();
  ins->Params(0).SetInt64(7);
  ins->Execute();
  conn->Commit();
  // The rollback emptied the table again, so the first row kept gets rowid 1. Had the 1000 rows
  // stayed, it would be 1001.
  EXPECT_EQ(ins->LastInsertId(), 1);

  auto count = Query("select count(*), sum(a) from w");
  count->Open();
  EXPECT_EQ(count->Fields(0).AsInteger(), 1);
  EXPECT_EQ(count->Fields(1).AsInteger(), 7);

  // Disconnecting drops the prepared statement; the query prepares again after a reconnect.
  conn->Disconnect();
  EXPECT_FALSE(ins->Prepared() && conn->Connected());
  // Execute does not reconnect by itself; the caller has to call Connect first.
  EXPECT_THROW(ins->Execute(), Error);
  conn->Connect();
  // The same query object goes on working without a new SetSQL or Prepare, since it keeps its text
  // and parameters across the reconnect.
  ins->Params(0).SetInt64(8);
  EXPECT_EQ(ins->Execute(), 1);
}

TEST_F(SqliteAccess, ResultsCountsAndErrors) {
  conn->ExecSQL("create table r(a integer); insert into r values(1),(2),(3)");
  auto q = Query("select a from r where a >= :min;");
  // Asks for the row count at Open, before rows are fetched. The values 2 and 3 pass the filter,
  // hence 2. The semicolon ending the query must not get in the way of the counting.
  q->SetQueryRecCount(true);
  q->ParamByName("min").SetInt64(2);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2); // known before reading
  EXPECT_EQ(q->RecNo(), 1);
  EXPECT_EQ(q->FieldNames(), std::vector<std::string>{"a"});
  // RecNo starts at 1, and Eof becomes true only after moving past the last row, so two rows take
  // two calls.
  q->Next();
  q->Next();
  EXPECT_TRUE(q->Eof());
  q->Close();
  EXPECT_FALSE(q->Active());

  auto none = Query("update r set a = a + 1");
  none->Open(); // no result set: active, no fields, at the end
  EXPECT_TRUE(none->Eof());
  EXPECT_EQ(none->FieldCount(), 0u);

  auto bad = Query("select * from no_such_table");
  try {
    bad->Open();
    FAIL();
  } catch (const Error &e) {
    // The message is sqlite3's own text with nothing added, so an exact comparison works.
    EXPECT_STREQ(e.what(), "no such table: no_such_table");
  }
  // A text with parameters must be a single statement, whereas the text without parameters at the
  // top of this test may hold several.
  EXPECT_THROW(Query("select :a; select 2")->Execute(), Error);
  EXPECT_THROW(q->ParamByName("nope"), Error);
}

TEST(SqliteFieldKinds, DeclaredTypesByAffinity) {
  struct Case {
    const char *declared;
    TFieldType kind;
  };
  // Lengths and letter case do not matter, but similar names do: varchar is a short string and
  // TEXT a memo, and "bit varying" is binary. A name matching no rule, such as money, becomes a
  // decimal, in line with SQLite's NUMERIC affinity. No declared type gives ftUnknown.
  const Case cases[] = {
      {"INTEGER", TFieldType::ftLargeint},
      {"int", TFieldType::ftLargeint},
      {"TINYINT", TFieldType::ftLargeint},
      {"BIGINT UNSIGNED", TFieldType::ftLargeint},
      {"varchar(50)", TFieldType::ftString},
      {"NVARCHAR(10)", TFieldType::ftString},
      {"CHARACTER(20)", TFieldType::ftString},
      {"TEXT", TFieldType::ftMemo},
      {"ntext", TFieldType::ftMemo},
      {"CLOB", TFieldType::ftMemo},
      {"BLOB", TFieldType::ftBlob},
      {"REAL", TFieldType::ftFloat},
      {"DOUBLE PRECISION", TFieldType::ftFloat},
      {"FLOAT", TFieldType::ftFloat},
      {"NUMERIC", TFieldType::ftFMTBcd},
      {"decimal(10,2)", TFieldType::ftFMTBcd},
      {"DATE", TFieldType::ftDate},
      {"datetime", TFieldType::ftDateTime},
      {"TIMESTAMP", TFieldType::ftDateTime},
      {"TIME", TFieldType::ftTime},
      {"BOOLEAN", TFieldType::ftBoolean},
      {"bit varying", TFieldType::ftVarBytes},
      {"BIT VARYING(8)", TFieldType::ftVarBytes},
      {"money", TFieldType::ftFMTBcd},
      {"", TFieldType::ftUnknown},
  };
  // Compares the names of the kinds so that a failure prints readable text.
  for (const Case &c : cases)
    EXPECT_EQ(FieldTypeName(SqliteFieldKind(c.declared)), FieldTypeName(c.kind)) << c.declared;
}

TEST_F(SqliteAccess, FieldKindsOfRealColumns) {
  conn->ExecSQL("create table k(a INTEGER, b varchar(50), c TEXT, d BLOB, e REAL, f decimal(10,2), g DATE, "
                "h DATETIME, i TIME, j BOOLEAN, k bit varying, l nvarchar(5))");
  conn->ExecSQL("insert into k values(1,'x','y',x'00ff',1.5,'12.30','2024-01-02','2024-01-02 03:04:05','03:04:05',1,"
                "x'0aff','z')");
  // The last two columns are expressions and have no declared type, so their kind comes from the
  // value: 1 + 1 gives a large integer and 'x' a memo.
  auto q = Query("select k.*, 1 + 1 as expr, 'x' as lit from k");
  q->Open();
  const TFieldType expected[] = {
      TFieldType::ftLargeint, TFieldType::ftString, TFieldType::ftMemo,     TFieldType::ftBlob, TFieldType::ftFloat,
      TFieldType::ftFMTBcd,   TFieldType::ftDate,   TFieldType::ftDateTime, TFieldType::ftTime, TFieldType::ftBoolean,
      TFieldType::ftVarBytes, TFieldType::ftString, TFieldType::ftLargeint, TFieldType::ftMemo};
  // Has to stop the test on a mismatch, because the loop below uses the field index on the
  // expected array. The table gives 12 fields and the expressions 2.
  ASSERT_EQ(q->FieldCount(), std::size(expected));
  for (size_t i = 0; i < q->FieldCount(); ++i)
    EXPECT_EQ(FieldTypeName(q->Fields(i).DataType()), FieldTypeName(expected[i])) << q->Fields(i).Name();
  EXPECT_EQ(q->FieldByName("b").Size(), 50);
  EXPECT_EQ(q->FieldByName("k").AsString(), std::string("\x0a\xff", 2));
  EXPECT_EQ(q->FieldByName("f").AsString(), "12.3"); // NUMERIC affinity stored it as a number
}

TEST_F(SqliteAccess, Metadata) {
  // The autoincrement key makes SQLite create its own table sqlite_sequence, which is why "Tables"
  // reports three entries for one table and one view.
  conn->ExecSQL("create table parent(id integer primary key autoincrement, name varchar(30) not null default 'n', "
                "price decimal(10,2), note text)");
  conn->ExecSQL("create unique index ux_name on parent(name)");
  conn->ExecSQL("create index ix_two on parent(price desc, note)");
  conn->ExecSQL("create view v_parent as select id from parent");
  conn->ExecSQL("insert into parent(name) values('a')");

  const std::vector<std::string> onTable = {"TABLE_NAME=parent"};
  // Each check names a collection, its restrictions, the row count and the values expected in
  // chosen rows, counted from 0; an empty list checks the count alone. The integer primary key has
  // no index of its own, so two indexes remain, sorted by name and not by creation. Their columns
  // add up to three: price and note from ix_two, name from ux_name. A default keeps its SQL
  // quotes, and std::nullopt means that there is none.
  const std::vector<test::MetaCheck> checks = {
      {"Tables",
       {},
       3,
       {{0, {{"TABLE_NAME", "parent"}, {"TABLE_TYPE", "TABLE"}}},
        {1, {{"TABLE_NAME", "sqlite_sequence"}, {"TABLE_TYPE", "TABLE"}}},
        {2, {{"TABLE_NAME", "v_parent"}, {"TABLE_TYPE", "VIEW"}}}}},
      {"Tables", {"TABLE_TYPE=VIEW", "TABLE_CATALOG=" + conn->Database()}, 1, {}},
      {"Columns",
       onTable,
       4,
       {{1,
         {{"COLUMN_NAME", "name"},
          {"DATA_TYPE", "varchar"},
          {"DATA_LENGTH", "30"},
          {"NULLABLE", "0"},
          {"DEFAULT_VALUE", "'n'"}}},
        {2, {{"DATA_PRECISION", "10"}, {"DATA_SCALE", "2"}}},
        {3, {{"NULLABLE", "1"}, {"DEFAULT_VALUE", std::nullopt}}}}},
      {"Indexes",
       onTable,
       2,
       {{0, {{"INDEX_NAME", "ix_two"}, {"UNIQUE", "0"}}}, {1, {{"INDEX_NAME", "ux_name"}, {"UNIQUE", "1"}}}}},
      {"IndexColumns",
       onTable,
       3,
       {{0, {{"COLUMN_NAME", "price"}, {"SORT_ORDER", "DESC"}}},
        {1, {{"COLUMN_NAME", "note"}, {"COLUMN_POSITION", "2"}}}}},
      {"Columns", {"TABLE_NAME=missing"}, 0, {}},
  };
  test::ExpectMetadata(*conn, checks);
  NameValueList none;
  // A collection that SQLite does not offer is an error, unlike a missing table, which gives zero
  // rows.
  EXPECT_THROW(conn->GetMetaData("Procedures", none), Error);
}

TEST(ScriptSplit, StatementsQuotesCommentsDelimitersAndBodies) {
  struct Case {
    TSqlDialect dialect;
    std::string script;
    std::vector<std::string> statements;
  };
  // Delimiters are removed, and a piece with nothing but comments is dropped; a comment standing
  // before a statement stays with it. DELIMITER lines switch the separator and are not returned.
  // Without them, a trigger body is followed from BEGIN to its own END, so END IF and the END of a
  // CASE must not close it. A BEGIN directly followed by a semicolon starts a transaction and is a
  // statement by itself. In SQLite the backslash escapes nothing, so 'C:\' is a complete text.
  const Case cases[] = {
      {TSqlDialect::MySQL, "select 1; select 2;\nselect 3", {"select 1", "select 2", "select 3"}},
      {TSqlDialect::MySQL,
       "insert into t values('a;b', \"c;d\", `e;f`, 'it\\'s; x'); -- c;\n# h;\n/* x; */ select 1;",
       {"insert into t values('a;b', \"c;d\", `e;f`, 'it\\'s; x')", "-- c;\n# h;\n/* x; */ select 1"}},
      {TSqlDialect::MySQL, "  ;; -- only a comment;\n", {}},
      {TSqlDialect::MySQL,
       "DELIMITER $$\nCREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT ';';\nEND$$\nDELIMITER ;\nCALL p();",
       {"CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT ';';\nEND", "CALL p()"}},
      {TSqlDialect::MySQL,
       "delimiter //\nCREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END//\n"
       "delimiter ;\nselect 1",
       {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END", "select 1"}},
      {TSqlDialect::MySQL,
       "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN IF NEW.a > 1 THEN SET NEW.a = 1; END IF; "
       "SET NEW.b = CASE WHEN NEW.a = 1 THEN 2 ELSE 3 END; END; select 2",
       {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN IF NEW.a > 1 THEN SET NEW.a = 1; END IF; "
        "SET NEW.b = CASE WHEN NEW.a = 1 THEN 2 ELSE 3 END; END",
        "select 2"}},
      {TSqlDialect::SQLite,
       "create table t(a);\nCREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  UPDATE t SET a = CASE WHEN a = 1 THEN 2 "
       "ELSE 3 END;\n  INSERT INTO log VALUES('x;y');\nEND;\ninsert into [we;ird] values('C:\\');",
       {"create table t(a)",
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  UPDATE t SET a = CASE WHEN a = 1 THEN 2 ELSE 3 END;\n  INSERT "
        "INTO log VALUES('x;y');\nEND",
        "insert into [we;ird] values('C:\\')"}},
      {TSqlDialect::MySQL, "BEGIN; insert into t values(1); COMMIT;", {"BEGIN", "insert into t values(1)", "COMMIT"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SplitSqlScript(c.script, c.dialect), c.statements) << c.script;
}

// A text that must be one statement: delimiters, quotes and comments after it are allowed,
// a further statement is refused with how it begins.
TEST(SingleSqlStatement, OneStatementOrRefused) {
  struct Case {
    TSqlDialect dialect;
    const char *text;
    const char *statement; // nullptr: refused
  } cases[] = {
      {TSqlDialect::MySQL, "  select 1;\r\n", "select 1"},
      {TSqlDialect::MySQL, "select 1;;", "select 1"},
      {TSqlDialect::MySQL, "select ';' as a; -- done; really", "select ';' as a"},
      {TSqlDialect::MySQL, "select `a;b` from t /* ; */ # ;\n", "select `a;b` from t /* ; */ # ;"},
      {TSqlDialect::SQLite, "select [a;b] from t;", "select [a;b] from t"},
      {TSqlDialect::MySQL, "", ""},
      {TSqlDialect::MySQL, " -- only a comment\n;", ""},
      {TSqlDialect::MySQL, "SELECT 1; DROP TABLE small", nullptr},
      {TSqlDialect::MySQL, "select 1;\nselect 2;", nullptr},
      {TSqlDialect::MySQL, "select 'x'';' ; delete from t", nullptr},
      {TSqlDialect::SQLite, "select 1 # not a comment here; delete from t", nullptr},
  };
  for (const Case &c : cases) {
    if (c.statement) {
      EXPECT_EQ(SingleSqlStatement(c.text, c.dialect), c.statement) << c.text;
      continue;
    }
    try {
      SingleSqlStatement(c.text, c.dialect);
      // Unlike FAIL(), this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Error &e) {
      EXPECT_NE(std::string(e.what()).find("more than one statement"), std::string::npos) << e.what();
    }
  }
  try {
    SingleSqlStatement("SELECT 1; DROP TABLE small", TSqlDialect::MySQL);
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "The query holds more than one statement; only a single statement can be read (the next "
                           "one begins \"DROP TABLE small\")");
  }
}

TEST(ParamPlaces, NamesOutsideQuotesAndComments) {
  // Names has one entry per place, so "a" appears twice, and each entry belongs to the "?" at the
  // same position in Native. The assignment := and the cast :: are not parameters. The flag true
  // selects the MySQL rules.
  TParsedSql p = ParseSqlParams("select :a, ':b', \":c\", `:d` -- :e\n, /* :f */ :a, @x:=1, x::int, :g_1 # :h\n", true);
  EXPECT_EQ(p.Names, (std::vector<std::string>{"a", "a", "g_1"}));
  EXPECT_EQ(p.Native, "select ?, ':b', \":c\", `:d` -- :e\n, /* :f */ ?, @x:=1, x::int, ? # :h\n");
  // The same backslash before a quote reads differently in the two modes. With true it keeps the
  // text open, so :x is inside it; with false the text ends at the quote and :x is a parameter.
  // [:y] is then a quoted name.
  EXPECT_EQ(ParseSqlParams("select 'it\\':x'", true).Names.size(), 0u);
  EXPECT_EQ(ParseSqlParams("select 'C:\\', :x, [:y]", false).Names, std::vector<std::string>{"x"});
}

TEST_F(SqliteAccess, ScriptRunsInOrderAndStopsAtTheFirstError) {
  TDBScript script(conn.get());
  // The trigger may name s_log before that table exists, because SQLite resolves the tables in a
  // trigger body only when it fires. The first insert must therefore come after the third
  // statement.
  script.SetSQL("create table s(a text);\n"
                "CREATE TRIGGER s_ins AFTER INSERT ON s BEGIN\n"
                "  INSERT INTO s_log VALUES(NEW.a || ';');\n"
                "END;\n"
                "create table s_log(a text);\n"
                "insert into s values(':x;y'); -- a comment; with a semicolon\n"
                "insert into nope values(1);\n"
                "insert into s values('never');");
  try {
    script.Execute();
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "no such table: nope");
  }
  // Two tables, the trigger and the first insert succeeded; the failing statement is not counted
  // and the one after it never runs.
  EXPECT_EQ(script.ExecutedCount(), 4u);
  auto q = conn->CreateQuery();
  q->SetSQL("select (select group_concat(a) from s), (select group_concat(a) from s_log)");
  q->Open();
  // The statements before the error keep their effect. The value ":x;y" was neither split nor
  // taken for a parameter, and the trigger logged it with a further semicolon.
  EXPECT_EQ(q->Fields(0).AsString(), ":x;y");
  EXPECT_EQ(q->Fields(1).AsString(), ":x;y;");

  // The last statement's result can be read through a query.
  auto result = conn->CreateQuery();
  script.SetDataSet(result.get());
  script.SetSQL("insert into s values('2'); select a from s order by a");
  script.Execute();
  ASSERT_TRUE(result->Active());
  // The table now holds ":x;y" and "2". The digit sorts before the colon, so "2" comes first.
  EXPECT_EQ(result->Fields(0).AsString(), "2");
}

TEST(SqliteConnection, QueryOutlivingItsConnectionFailsCleanly) {
  test::TempDir dir;
  auto c = test::ConnectSqlite(dir.File("q.db"));
  auto q = c->CreateQuery();
  q->SetSQL("select 1");
  q->Open();
  // Destroys the connection while the query still has an open result. The query must notice this
  // and report an Error on later use, never reach for the connection that is gone.
  c.reset();
  EXPECT_FALSE(q->Active());
  EXPECT_THROW(q->Open(), Error);
  EXPECT_THROW(q->SetSQL("select 2"), Error);
}

// sqlite3 keeps the file open while any statement of the connection lives: a statement left
// behind by a failing path would hold the file past Disconnect.
TEST(SqliteConnection, DisconnectClosesTheFileAfterEveryKindOfStatement) {
  test::TempDir dir;
  auto c = TDBConnection::Create("SQLite");
  c->SetDatabase(dir.File("f.db"));
  // Taken before Connect, so that later counts show what the connection adds.
  const int before = test::OpenDescriptorCount();
  c->Connect();
  c->ExecSQL("create table t(a integer); insert into t values(1),(2),(3)");
  auto query = [&](const std::string &sql) {
    auto q = c->CreateQuery();
    q->SetSQL(sql);
    return q;
  };
  // These queries stay alive until the end of the test on purpose: if they were destroyed earlier,
  // their own cleanup could hide a statement that Disconnect fails to release.
  auto syntax = query("selec 1");                // refused by the parser
  auto notAlone = query("select :a; select 2");  // prepared, then refused
  auto failingRest = query("select 1; selec 2"); // the first runs, the rest fails
  auto halfRead = query("select a from t");      // left open in the middle
  auto bound = query("select a from t where a > :min");
  EXPECT_THROW(syntax->Execute(), Error);
  EXPECT_THROW(notAlone->Execute(), Error);
  EXPECT_THROW(failingRest->Execute(), Error);
  halfRead->Open();
  // Moves to the second of three rows, which leaves the statement unfinished when Disconnect is
  // called.
  halfRead->Next();
  bound->ParamByName("min").SetInt64(1);
  bound->Open();
  // Makes sure the count reacts to the open file at all; otherwise the equality after Disconnect
  // would prove nothing.
  EXPECT_GT(test::OpenDescriptorCount(), before);
  c->Disconnect();
  EXPECT_FALSE(halfRead->Active());
  EXPECT_EQ(test::OpenDescriptorCount(), before);
  // A failed opening leaves nothing open either.
  c->SetDatabase(dir.File("missing/f.db"));
  EXPECT_THROW(c->Connect(), Error);
  EXPECT_EQ(test::OpenDescriptorCount(), before);
}

TEST(SqliteConnection, OpenErrorsAndVersion) {
  auto c = TDBConnection::Create("sqlite");
  EXPECT_EQ(c->ProviderName(), "SQLite");
  // No database has been set yet, and connecting without one is refused.
  EXPECT_THROW(c->Connect(), Error);
  c->SetDatabase("/nonexistent-folder/x/y.db");
  try {
    c->Connect();
    FAIL();
  } catch (const Error &e) {
    // The kind lets callers tell a failed logon from a failed statement without reading the
    // message.
    EXPECT_EQ(e.kind(), ErrorKind::Connect);
  }
  EXPECT_FALSE(c->Connected());
  // Available although the connection never opened: SQLite is a library inside the process, so no
  // server has to be asked.
  EXPECT_FALSE(c->ServerVersion().empty());
  EXPECT_THROW(TDBConnection::Create("Oracle"), Error);
}

} // namespace
} // namespace tabuvert
