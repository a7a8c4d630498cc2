// Table creators running their statements in real SQLite files.
#include <gtest/gtest.h>

#include <regex>

#include "db/SqlExecutor.h"
#include "db/access/DBConnection.h"
#include "kinds/sqlite/SqliteTableCreator.h"
#include "platform/Error.h"
#include "schema/FieldKindTypeMap.h"
#include "schema/TableInfoMapper.h"
#include "support/DBConnect.h"
#include "support/TestSupport.h"

using namespace tabuvert;

namespace {

class CreatorsInSqliteFile : public ::testing::Test {
protected:
  void SetUp() override {
    LoadDefaultFieldType("");
    conn_ = test::ConnectSqlite(dir_.File("target.db"));
    executor_.SetConnection(conn_.get());
  }

  // Creates the table and its indexes with a new creator; returns the index names it used.
  std::vector<std::string> Create(TTableInfo &ti) {
    TSqliteTableCreator creator;
    creator.SetSqlExecutor(&executor_);
    creator.SetTableInfo(&ti);
    EXPECT_TRUE(creator.CreateTableAndIndexes()) << creator.GetScript();
    return creator.IndexNames();
  }

  // The first column of every row, null as "NULL".
  std::vector<std::string> Column(const std::string &sql) {
    auto q = conn_->CreateQuery();
    q->SetSQL(sql);
    std::vector<std::string> values;
    for (q->Open(); !q->Eof(); q->Next())
      values.push_back(q->Fields(0).IsNull() ? "NULL" : q->Fields(0).AsString());
    return values;
  }
  std::string Value(const std::string &sql) {
    auto v = Column(sql);
    return v.empty() ? "" : v[0];
  }

  test::TempDir dir_;
  std::unique_ptr<TDBConnection> conn_;
  TUniSqlExecutor executor_;
};

TTableInfo TableWithIndex(const std::string &table, const std::string &index) {
  TTableInfo ti;
  ti.TableName = table;
  ti.AddField("id", "integer", false);
  ti.AddField("name", "varchar(20)", true);
  ti.PrimaryKeys.SetBoolValue("id", true);
  ti.AddIndexColumn(index, "name");
  ti.SetIndexUnique(index, false);
  return ti;
}

} // namespace

// Index names are global to an SQLite file; MySQL only keeps them apart per table.
TEST_F(CreatorsInSqliteFile, IndexesOfTablesSharingAnIndexNameAreAllCreated) {
  conn_->ExecSQL("create table [ix_t] (a integer)"); // an object already using a name
  struct Step {
    const char *table, *index, *created;
  } steps[] = {
      {"x", "idx", "idx"},     // ends with the table name: kept
      {"dx", "idx", "idx_2"},  // the same ending: taken in the file
      {"a_b", "c", "c_a_b"},   //
      {"b", "c_a", "c_a_b_2"}, // becomes the same name as the index of a_b
      {"t", "ix", "ix_t_2"},   // the name of a table
      {"orders", "idx_name", "idx_name_orders"},
      {"items", "idx_name", "idx_name_items"},
  };
  for (const auto &s : steps) {
    TTableInfo ti = TableWithIndex(s.table, s.index);
    EXPECT_EQ(Create(ti), std::vector<std::string>{s.created}) << s.table;
    EXPECT_EQ(Value(std::string("select tbl_name from sqlite_master where type='index' and name='") + s.created + "'"),
              s.table);
  }
  EXPECT_EQ(Value("select count(*) from sqlite_master where type='index'"), "7");

  // Two indexes of one table that end up with one name.
  TTableInfo ti;
  ti.TableName = "t2";
  ti.AddField("a", "integer", true);
  ti.AddField("b", "integer", true);
  ti.AddIndexColumn("a", "a");
  ti.AddIndexColumn("a_t2", "b");
  std::vector<std::string> names = Create(ti);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "a_t2");
  EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(a_\d{1,2})"))) << names[1];
  EXPECT_EQ(Value("select count(*) from sqlite_master where type='index' and tbl_name='t2'"), "2");
}

TEST_F(CreatorsInSqliteFile, MappedMysqlTableTakesRowsAndFillsDefaults) {
  TTableInfo ti;
  ti.TableName = "t";
  ti.AddField("id", "int", false);
  ti.AddField("name", "varchar(50)", true, "'it''s x'");
  ti.AddField("qty", "int", true, "NULL");
  ti.AddField("created", "timestamp", false, "current_timestamp()");
  ti.AddField("day", "date", true, "curdate()");
  ti.AddField("code", "varchar(10)", true);
  ti.AddField("note", "text", true);
  ti.PrimaryKeys.SetBoolValue("id", true);
  ti.AutoIncrements.SetBoolValue("id", true);
  ti.AddIndexColumn("ux_code", "code");
  ti.SetIndexUnique("ux_code", true);
  ti.AddIndexColumn("ix_note", "note");
  ti.SetIndexUnique("ix_note", false);
  TTableInfoMapper::MapStructure(ti, "MySQL", "SQLite");
  EXPECT_EQ(Create(ti), (std::vector<std::string>{"ux_code_t", "ix_note_t"}));

  conn_->ExecSQL("insert into t (code) values ('A')");
  conn_->ExecSQL("insert into t (code, note) values ('B', 'n')");
  EXPECT_EQ(Column("select id from t order by id"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Value("select name from t where id = 1"), "it's x");
  EXPECT_EQ(Value("select qty from t where id = 1"), "0");
  std::string created = Value("select created from t where id = 1");
  EXPECT_TRUE(std::regex_match(created, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << created;
  std::string day = Value("select day from t where id = 1");
  EXPECT_TRUE(std::regex_match(day, std::regex(R"(\d{4}-\d\d-\d\d)"))) << day;
  // The single-column unique index holds; its column stays nullable as in the source, and
  // many rows may leave it NULL.
  EXPECT_THROW(conn_->ExecSQL("insert into t (code) values ('A')"), Error);
  conn_->ExecSQL("insert into t (code) values (null)");
  conn_->ExecSQL("insert into t (code) values (null)");
  EXPECT_EQ(Value("select count(*) from t where code is null"), "2");
}

TEST_F(CreatorsInSqliteFile, CompositeKeyIsEnforced) {
  TTableInfo ti;
  ti.TableName = "lines";
  ti.AddField("order_id", "integer", false);
  ti.AddField("line", "integer", false);
  ti.AddField("qty", "numeric(10,2)", true, "1");
  ti.PrimaryKeys.SetValue("order_id", "1");
  ti.PrimaryKeys.SetValue("line", "2");
  Create(ti);
  conn_->ExecSQL("insert into lines (order_id, line) values (1, 1)");
  conn_->ExecSQL("insert into lines (order_id, line) values (1, 2)");
  EXPECT_THROW(conn_->ExecSQL("insert into lines (order_id, line) values (1, 2)"), Error);
  EXPECT_THROW(conn_->ExecSQL("insert into lines (order_id, line) values (2, null)"), Error);
  EXPECT_EQ(Value("select sum(qty) from lines"), "2");
}

TEST_F(CreatorsInSqliteFile, NamesFromTheSourceStayNames) {
  conn_->ExecSQL("create table y (a integer)");
  TTableInfo ti;
  ti.TableName = "x]; drop table y; --";
  ti.AddField("c]d", "integer", true);
  ti.AddField("e\"f", "varchar(10)", true, "'); drop table y; --");
  ti.AddIndexColumn("ix'); drop table y; --", "c]d");
  ti.SetIndexUnique("ix'); drop table y; --", false);
  Create(ti);
  EXPECT_EQ(Column("select name from sqlite_master where type='table' order by name"),
            (std::vector<std::string>{"x]; drop table y; --", "y"}));
  conn_->ExecSQL("insert into \"x]; drop table y; --\" (\"c]d\") values (1)");
  EXPECT_EQ(Value("select [e\"f] from \"x]; drop table y; --\""), "'); drop table y; --");
  EXPECT_EQ(Value("select count(*) from sqlite_master where type='index'"), "1");
}

TEST_F(CreatorsInSqliteFile, RunningWithoutExecutorFails) {
  TTableInfo ti = TableWithIndex("t", "ix");
  TSqliteTableCreator creator;
  creator.SetTableInfo(&ti);
  EXPECT_THROW(creator.CreateTable(), Error);
}

// A structure mapped to keep the source's constraints: each MySQL default, as the server
// reports it, gives the same value in SQLite (NULL stays NULL, '' stays '', escapes are
// read, a text that looks like SQL stays text); a composite foreign key with its actions is
// declared, and every index is made, also one on the key column.
TEST_F(CreatorsInSqliteFile, KeptConstraintsGiveTheSourceDefaultsAndKeys) {
  struct Case {
    std::string column, type, reported, value; // value: typeof:value of the default
  } cases[] = {
      {"n_null", "int", "NULL", "null:NULL"},
      {"t_null", "varchar(5)", "NULL", "null:NULL"},
      {"t_empty", "varchar(5)", "''", "text:"},
      {"t_quote", "varchar(20)", R"('it''s \\ a\'b')", R"(text:it's \ a'b)"},
      {"t_sql", "varchar(40)", "'x''); drop table p; --'", "text:x'); drop table p; --"},
      {"t_number_text", "varchar(5)", "'5'", "text:5"},
      {"i_zero", "int", "0", "integer:0"},
      {"i_negative", "int", "-12", "integer:-12"},
      {"d_real", "double", "1.5e3", "real:1500.0"},
      {"b_bit", "bit", "b'1'", "integer:1"},
  };
  conn_->ExecSQL("create table p (a integer, b text, primary key (a, b))");
  TTableInfo ti;
  ti.TableName = "c";
  ti.AddField("id", "int", false);
  ti.PrimaryKeys.SetBoolValue("id", true);
  ti.AddField("pa", "int", false);
  ti.AddField("pb", "varchar(5)", true);
  for (const auto &c : cases)
    ti.AddField(c.column, c.type, true, c.reported);
  ti.AddIndexColumn("ix_id", "id");
  ti.AddIndexColumn("ix_id", "pa");
  ti.SetIndexUnique("ix_id", false);
  ti.ForeignKeys.push_back({"fk_p", {"pa", "pb"}, "", "p", {"a", "b"}, "CASCADE", "SET NULL"});
  ti.ForeignKeys.push_back({"fk_odd", {"pa"}, "", "p", {"a"}, "NO ACTION; drop table p", "RESTRICT"});
  TTableInfoMapper::MapStructure(ti, "MySQL", "SQLite", nullptr, {}, true);
  Create(ti);

  conn_->ExecSQL("insert into c (id, pa) values (1, 1)");
  for (const auto &c : cases)
    EXPECT_EQ(Value("select typeof(" + c.column + ") || ':' || ifnull(" + c.column + ", 'NULL') from c"), c.value)
        << c.column << " " << c.reported;
  EXPECT_EQ(Value("select \"notnull\" from pragma_table_info('c') where name = 'pa'"), "1");
  EXPECT_EQ(
      Column("select \"table\" || ':' || \"from\" || '>' || \"to\" || ':' || on_delete || ':' || on_update "
             "from pragma_foreign_key_list('c') order by id desc, seq"),
      (std::vector<std::string>{"p:pa>a:CASCADE:SET NULL", "p:pb>b:CASCADE:SET NULL", "p:pa>a:NO ACTION:RESTRICT"}));
  EXPECT_EQ(Value("select count(*) from pragma_index_list('c') where origin = 'c'"), "1");
}
