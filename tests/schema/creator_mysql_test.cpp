// Table creators against the test MariaDB: MySQL statements that run, and real MySQL
// tables recreated in an SQLite file.
#include <gtest/gtest.h>

#include <regex>

#include "db/SqlExecutor.h"
#include "db/access/DBConnection.h"
#include "kinds/mysql/MysqlTableCreator.h"
#include "kinds/sqlite/SqliteTableCreator.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "schema/FieldKindTypeMap.h"
#include "schema/TableInfoMapper.h"
#include "support/DBConnect.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::ConnectMysql;
using tabuvert::test::MysqlConnection;

namespace {

// The structure of a MySQL table read from the catalogue, as the dictionary reports it.
std::unique_ptr<TTableInfo> ReadMysqlTable(MysqlConnection &c, const std::string &db, const std::string &table) {
  // Builds the structure from two catalogue queries, one for columns and one for indexes. Primary
  // key and auto-increment flags come from the column rows, so the index query leaves out PRIMARY.
  auto ti = std::make_unique<TTableInfo>();
  ti->Schema = db;
  ti->TableName = table;
  const std::string where = " where TABLE_SCHEMA = " + c.QuoteText(db) + " and TABLE_NAME = " + c.QuoteText(table);
  for (const auto &r : c.Rows("select COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, "
                              "NUMERIC_SCALE, IS_NULLABLE, COLUMN_DEFAULT, COLUMN_KEY, EXTRA "
                              "from information_schema.COLUMNS" +
                              where + " order by ORDINAL_POSITION")) {
    // Turns an SQL NULL into an empty text. A column without a default thus stays distinct from
    // one whose default MariaDB reports as the word NULL.
    auto text = [&](size_t i) { return r[i].value_or(""); };
    ti->AddField(text(0), MysqlColumnType(text(1), text(2), text(3), text(4)), text(5) == "YES", text(6));
    if (text(7) == "PRI") ti->PrimaryKeys.SetBoolValue(text(0), true);
    if (ContainsText(text(8), "auto_increment")) ti->AutoIncrements.SetBoolValue(text(0), true);
  }
  // The catalogue has one row per indexed column. Sorting by SEQ_IN_INDEX adds the columns in key
  // order, so ix_name (name, qty) is not rebuilt as (qty, name).
  for (const auto &r : c.Rows("select INDEX_NAME, NON_UNIQUE, COLUMN_NAME from information_schema.STATISTICS" + where +
                              " and INDEX_NAME <> 'PRIMARY' order by INDEX_NAME, SEQ_IN_INDEX")) {
    ti->AddIndexColumn(*r[0], *r[2]);
    ti->SetIndexUnique(*r[0], *r[1] == "0");
  }
  return ti;
}

class CreatorsOnServers : public ::testing::Test {
protected:
  // Runs before each test, so neither depends on the other having loaded the field types.
  void SetUp() override { LoadDefaultFieldType(""); }
};

} // namespace

TEST_F(CreatorsOnServers, MysqlStatementsRunWithKeysIndexesAndDefaults) {
  TV_REQUIRE_MYSQL(server);
  test::TestDatabase db(server, "schema_creator");
  // The creator works on this connection, while the checks below use the one owned by the test
  // database. They therefore see what another session sees.
  auto conn = ConnectMysql(db.Server());
  TUniSqlExecutor executor;
  executor.SetConnection(conn.get());

  TTableInfo items;
  items.TableName = "Items";
  items.AddField("id", "int", false);
  items.AddField("code", "varchar(10)", true);
  items.AddField("name", "varchar(50)", true, "it's \\ x");
  items.AddField("created", "timestamp", true, "current_timestamp()");
  items.AddField("changed", "datetime", true, "now()");
  items.AddField("day", "date", true, "2024-01-31");
  items.AddField("active", "boolean", true, "1");
  items.AddField("flags", "bit", true, "b'1'");
  items.AddField("price", "decimal(10,2)", true, "1.50");
  // The word NULL has to become a real null default, not a four-letter text; the first row read
  // back shows a null here.
  items.AddField("nothing", "varchar(10)", true, "NULL");
  // A column with no type must still get one that the server accepts and that can hold the text
  // 'u' inserted below.
  items.AddField("untyped", "", true);
  items.PrimaryKeys.SetBoolValue("id", true);
  items.AutoIncrements.SetBoolValue("id", true);
  items.AddIndexColumn("ux_code", "code");
  items.SetIndexUnique("ux_code", true);
  items.AddIndexColumn("ix_name", "name");
  items.AddIndexColumn("ix_name", "day");
  items.SetIndexUnique("ix_name", false);
  TMysqlTableCreator creator;
  creator.SetSqlExecutor(&executor);
  // The creator receives addresses, so the table info and the executor must stay alive until its
  // statements have run.
  creator.SetTableInfo(&items);
  ASSERT_TRUE(creator.CreateTableAndIndexes()) << creator.GetScript();

  MysqlConnection &c = db.Connection();
  // Names only the code, so every other value in the row comes from a default or the
  // auto-increment.
  c.Exec("insert into Items (code) values ('A')");
  c.Exec("insert into Items (code, untyped) values ('B', 'u')");
  // The two time columns are only tested for null because their values depend on the clock. Adding
  // 0 to the bit column makes it a readable number instead of a raw byte.
  auto rows = c.Rows("select id, name, created is not null, changed is not null, day, active, flags+0, price, "
                     "nothing, untyped from Items order by id");
  ASSERT_EQ(rows.size(), 2u);
  std::vector<std::optional<std::string>> want = {"1", "it's \\ x", "1",    "1",          "2024-01-31",
                                                  "1", "1",         "1.50", std::nullopt, std::nullopt};
  EXPECT_EQ(rows[0], want);
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_THROW(c.Exec("insert into Items (code) values ('A')"), std::runtime_error);
  // The unique column is nullable as in the source: many rows may leave it NULL.
  c.Exec("insert into Items (code) values (null)");
  c.Exec("insert into Items (code) values (null)");
  // The three are PRIMARY, ux_code and ix_name. Without distinct the count would be 4, since
  // ix_name has a row for each of its two columns.
  EXPECT_EQ(c.Value("select count(distinct INDEX_NAME) from information_schema.STATISTICS where TABLE_SCHEMA = " +
                    c.QuoteText(db.Name()) + " and TABLE_NAME = 'Items'"),
            "3");
  EXPECT_EQ(c.Value("select CHARACTER_SET_NAME from information_schema.COLUMNS where TABLE_SCHEMA = " +
                    c.QuoteText(db.Name()) + " and TABLE_NAME = 'Items' and COLUMN_NAME = 'name'"),
            "utf8mb4");

  TTableInfo lines;
  lines.TableName = "lines"; // a reserved word
  lines.AddField("order_id", "int", false);
  lines.AddField("line", "int", false);
  // The values 1 and 2 number the parts of a composite key. The first insert below repeats
  // order_id 1, so a key on that column alone would refuse it.
  lines.PrimaryKeys.SetValue("order_id", "1");
  lines.PrimaryKeys.SetValue("line", "2");
  // The same creator is used again, so nothing of Items, such as its columns or indexes, may carry
  // over into this table.
  creator.SetTableInfo(&lines);
  ASSERT_TRUE(creator.CreateTableAndIndexes()) << creator.GetScript();
  c.Exec("insert into `lines` values (1, 1), (1, 2)");
  EXPECT_THROW(c.Exec("insert into `lines` values (1, 2)"), std::runtime_error);
}

// MariaDB reports defaults as current_timestamp(), 'x', NULL and b'1'; the copy in SQLite
// must keep the current time default working and accept the source rows.
TEST_F(CreatorsOnServers, MysqlTablesRecreatedInSqlite) {
  TV_REQUIRE_MYSQL(server);
  test::TestDatabase db(server, "schema_creator");
  MysqlConnection &c = db.Connection();
  c.Exec("create table src (id int auto_increment primary key, name varchar(50) default 'x', "
         "created timestamp not null default current_timestamp(), stamp datetime(3) default current_timestamp(3), "
         "qty int default null, flag bit(1) default b'1', code varchar(10), body text, "
         "unique key ux_code (code), key ix_name (name, qty))");
  // Uses the index name ix_name a second time. MySQL keeps index names apart per table, but an
  // SQLite file has one namespace for them, so the copy needs a different name for one of the two.
  c.Exec("create table src_b (id int primary key, name varchar(50), key ix_name (name))");
  // In the second row the explicit nulls bypass the defaults of name and qty, while the word
  // default gives flag its b'1'.
  c.Exec("insert into src (name, qty, flag, code, body) values ('first', 5, b'0', 'A', 'long text'), "
         "(null, null, default, 'B', null)");

  test::TempDir dir;
  auto sqlite = test::ConnectSqlite(dir.File("copy.db"));
  TUniSqlExecutor executor;
  executor.SetConnection(sqlite.get());
  // The mapper gets its source structure through this callback, which holds the MySQL connection
  // by reference; the connection must outlive the mapper.
  TTableInfoMapper mapper(
      [&](const std::string &schema, const std::string &table) { return ReadMysqlTable(c, schema, table); });
  for (const char *table : {"src", "src_b"}) {
    auto info = mapper.Map("MySQL", db.Name(), table, "", "SQLite", table);
    TSqliteTableCreator creator;
    creator.SetSqlExecutor(&executor);
    creator.SetTableInfo(info.get());
    ASSERT_TRUE(creator.CreateTableAndIndexes()) << creator.GetScript();
  }
  // Returns the first column of the first row as text, so it serves for any single-value query,
  // not only for counts.
  auto count = [&](const std::string &sql) {
    auto q = sqlite->CreateQuery();
    q->SetSQL(sql);
    q->Open();
    return q->Fields(0).AsString();
  };
  // One for ux_code and one for each table's ix_name. The primary keys add no index entry of their
  // own.
  EXPECT_EQ(count("select count(*) from sqlite_master where type = 'index'"), "3");

  // The source rows go in as they are.
  auto insert = sqlite->CreateQuery();
  insert->SetSQL("insert into src (id, name, created, stamp, qty, flag, code, body) "
                 "values (:id, :name, :created, :stamp, :qty, :flag, :code, :body)");
  // Values are bound by position, so this column list must keep the order of the parameters in the
  // insert statement.
  for (const auto &r : c.Rows("select id, name, created, stamp, qty, flag+0, code, body from src order by id")) {
    for (size_t i = 0; i < r.size(); ++i)
      if (r[i])
        insert->Params(i).SetText(*r[i]);
      else
        insert->Params(i).SetNull();
    // The prepared insert is reused for each row. That is why nulls are bound explicitly above:
    // the second row's name would otherwise keep "first" from the row before.
    insert->Execute();
  }
  // Joining a null with || gives null, which group_concat skips, so coalesce makes nulls visible.
  // The inner query sorts by id to put the rows in a known order.
  EXPECT_EQ(count("select group_concat(coalesce(name, 'NULL') || ':' || coalesce(qty, 'NULL') || ':' || flag, '|') "
                  "from (select * from src order by id)"),
            "first:5:0|NULL:NULL:1");

  // Defaults of a row that names only its code.
  sqlite->ExecSQL("insert into src (code) values ('C')");
  auto q = sqlite->CreateQuery();
  q->SetSQL("select id, name, created, stamp, qty, flag from src where code = 'C'");
  q->Open();
  // The copied rows brought ids 1 and 2, so the next generated id is 3.
  EXPECT_EQ(q->Fields(0).AsString(), "3");
  EXPECT_EQ(q->Fields(1).AsString(), "x");
  EXPECT_TRUE(std::regex_match(q->Fields(2).AsString(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << q->Fields(2).AsString();
  // The source column keeps milliseconds, but the default in the copy fills in whole seconds; the
  // pattern must match the entire value.
  EXPECT_TRUE(std::regex_match(q->Fields(3).AsString(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << q->Fields(3).AsString();
  // The source default is NULL, yet the mapped column fills in 0. Only the default changes: the
  // copied row with an explicit null above kept it.
  EXPECT_EQ(q->Fields(4).AsString(), "0");
  EXPECT_EQ(q->Fields(5).AsString(), "1");
  q->Close();
  // 'A' came in with the copied rows, so this insert shows that ux_code is still unique in the
  // copy.
  EXPECT_THROW(sqlite->ExecSQL("insert into src (code) values ('A')"), Error);
}
