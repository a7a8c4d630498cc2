// The SQLite dictionary on real database files: tables and views, whole table structures,
// keys and auto-increment, indexes, and names that must not change what a statement does.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Log.h"
#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "kinds/sqlite/SqliteDBDictionary.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/StrUtil.h"
#include "support/DBConnect.h"
#include "support/TestSupport.h"

namespace tabuvert {
namespace {

using Names = std::vector<std::string>;

// Each fixture test builds a fresh database file in its own temporary folder, shapes it with raw
// SQL through Exec, and compares what the dictionary reads back with exact lists, often of
// "name=value" lines. Connection and dictionary work on the same database session, so a table made
// through one is there for the next call on the other. The last test needs no database and hands
// statement texts straight to DeclaresAutoIncrement.
class SqliteDictionary : public ::testing::Test {
protected:
  void SetUp() override {
    // Registration comes before the factory is asked for a dictionary. This runs again for each
    // test in the same process, so registering twice has to be harmless.
    RegisterSqliteClasses();
    conn = test::ConnectSqlite(dir.File("dict.db"));
    dict = TDBObjectFactory::CreateDictionary(conn.get());
  }
  void Exec(const std::string &sql) { conn->ExecSQL(sql); }

  // Keep this order: members are destroyed in reverse, so the dictionary, built on the raw
  // connection pointer, goes first, then the connection, and the folder with the open file last.
  test::TempDir dir;
  std::unique_ptr<TDBConnection> conn;
  std::unique_ptr<TDBDictionary> dict;
};

TEST_F(SqliteDictionary, IsTheKindsOwnClassAndDescribesItsFile) {
  EXPECT_NE(dynamic_cast<TSqliteDBDictionary *>(dict.get()), nullptr);
  EXPECT_FALSE(dict->IsServerDatabase());
  EXPECT_EQ(dict->GetConnectionDescription(), dir.File("dict.db"));
  EXPECT_TRUE(dict->GetSchemas().empty());
  EXPECT_EQ(dict->GetDefaultSchema(), "");
  // An empty schema adds no prefix at all, not even empty brackets and a dot.
  EXPECT_EQ(dict->QualifiedName(dict->GetDefaultSchema(), "t"), "[t]");
}

TEST_F(SqliteDictionary, ListsTablesWithoutSqliteSequenceAndViewsApart) {
  Exec("create table zeta (id integer primary key autoincrement, v text)");
  Exec("insert into zeta (v) values ('x')"); // creates sqlite_sequence
  Exec("create table alpha (a int)");
  Exec("create view v_alpha as select a from alpha");
  // The comparison is sensitive to order: zeta was created first, yet alpha is expected first.
  EXPECT_EQ(dict->GetTables(""), (Names{"alpha", "zeta"}));
  EXPECT_EQ(dict->GetViews(""), (Names{"v_alpha"}));
}

TEST_F(SqliteDictionary, ReadsAWholeTableStructure) {
  Exec("create table orders ("
       " id integer primary key autoincrement,"
       " name varchar(50) not null default 'none',"
       " price decimal(10,2) default 0,"
       " code char(3) unique,"
       " note text,"
       " created datetime default current_timestamp)");
  Exec("create unique index ux_name_code on orders (name, code)");
  // The descending direction does not show in the result: the line expected below is just
  // "ix_price=price".
  Exec("create index ix_price on orders (price desc)");
  Exec("create index ix_expr on orders (lower(name))");

  auto info = dict->GetTableInfo("", "orders");
  EXPECT_EQ(info->TableName, "orders");
  EXPECT_EQ(info->FieldNames, (Names{"id", "name", "price", "code", "note", "created"}));
  EXPECT_EQ(info->FieldTypes.Lines(), (Names{"id=integer", "name=varchar(50)", "price=decimal(10,2)", "code=char(3)",
                                             "note=text", "created=datetime"}));
  // -1 marks a column that accepts NULL and 0 one declared NOT NULL. The flag follows the
  // declaration alone, so id stays -1 although it is the key.
  EXPECT_EQ(info->NullFlags.Lines(), (Names{"id=-1", "name=0", "price=-1", "code=-1", "note=-1", "created=-1"}));
  // Defaults are kept as SQL text, so 'none' keeps its quotes, and a column without a default has
  // no line.
  EXPECT_EQ(info->DefaultValues.Lines(), (Names{"name='none'", "price=0", "created=current_timestamp"}));
  EXPECT_EQ(info->PrimaryKeys.Lines(), (Names{"id=1"}));
  // Declared AUTOINCREMENT: flagged before any row has made a sqlite_sequence entry.
  EXPECT_EQ(info->AutoIncrements.Lines(), (Names{"id=-1"}));
  // The expression index cannot be named by columns and is left out.
  EXPECT_EQ(info->Indexes.Lines(),
            (Names{"ix_price=price", "sqlite_autoindex_orders_1=code", "ux_name_code=name,code"}));
  EXPECT_EQ(info->IndexTypes.Value("ix_price"), "NON_UNIQUE");
  EXPECT_EQ(info->IndexTypes.Value("ux_name_code"), "UNIQUE");
  // SQLite makes this index itself for the unique constraint on code. An integer primary key is
  // the row id and needs no index, which is why code gets number 1.
  EXPECT_EQ(info->IndexTypes.Value("sqlite_autoindex_orders_1"), "UNIQUE");

  EXPECT_EQ(dict->GetDBFieldTypes("", "orders").Lines(), (Names{"id=integer", "name=varchar(50)", "price=decimal(10,2)",
                                                                "code=char(3)", "note=text", "created=datetime"}));
  EXPECT_EQ(dict->GetFieldNames("", "orders"), info->FieldNames);
}

TEST_F(SqliteDictionary, CompositeKeyGivesKeyPositionsAndNoIndexLine) {
  Exec("create table lines (order_no int, line_no int, sku text not null, qty int, primary key (order_no, line_no))");
  Exec("create unique index ux_sku on lines (sku)");
  auto info = dict->GetTableInfo("", "lines");
  // The value is the column's position in the key, counted from 1.
  EXPECT_EQ(info->PrimaryKeys.Lines(), (Names{"order_no=1", "line_no=2"}));
  EXPECT_EQ(info->PrimaryKeyFields(), (Names{"order_no", "line_no"}));
  EXPECT_TRUE(info->AutoIncrements.Empty());
  EXPECT_EQ(info->Indexes.Lines(), (Names{"ux_sku=sku"})); // the key's own index is not listed
  // Both the key and ux_sku are unique here; the key's columns win.
  EXPECT_EQ(dict->GetUniqueIndexFields("", "lines"), (Names{"order_no", "line_no"}));
}

TEST_F(SqliteDictionary, AutoIncrementFlagFollowsTheDeclarationOrTheSequenceRow) {
  struct Case {
    std::string create, insert;
    bool flagged;
  };
  // An empty insert leaves the table without rows. The last two cases carry the word only in a
  // quoted name, a string or a comment, all of which SQLite keeps in the stored statement.
  const std::vector<Case> cases = {
      {"create table t (id integer primary key autoincrement, v text)", "", true},
      {"create table t (id integer primary key autoincrement, v text)", "insert into t (v) values ('a')", true},
      {"create table t (id integer primary key, v text)", "insert into t (v) values ('a')", false},
      {"create table t (id integer primary key, \"autoincrement\" text default 'AUTOINCREMENT')", "", false},
      {"create table t (id integer primary key /* autoincrement */, v text -- autoincrement\n)", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.create);
    // Dropping t also deletes its row in sqlite_sequence, but that table itself stays. From the
    // third case on, it therefore exists without an entry for t.
    Exec("drop table if exists t");
    Exec(c.create);
    if (!c.insert.empty()) Exec(c.insert);
    auto info = dict->GetTableInfo("", "t");
    EXPECT_EQ(info->PrimaryKeys.Value("id"), "1");
    EXPECT_EQ(info->IsAutoIncrement("id"), c.flagged);
  }
}

TEST_F(SqliteDictionary, MissingSequenceTableIsLoggedAndIgnored) {
  // No table in this new file was declared AUTOINCREMENT, so sqlite_sequence does not exist.
  TMemoryLogAppender memory(100000);
  GlobalLog().AddAppender(&memory);
  Exec("create table t (id integer primary key, v text)");
  auto info = dict->GetTableInfo("", "t");
  // The log holds the address of a local object, so it must be detached before the test ends.
  GlobalLog().RemoveAppender(&memory);
  EXPECT_EQ(info->PrimaryKeys.Lines(), (Names{"id=1"}));
  EXPECT_TRUE(info->AutoIncrements.Empty());
  EXPECT_NE(memory.Text().find("[info]\tTSqliteDBDictionary.GetConstraints: no such table"), std::string::npos)
      << memory.Text();
}

TEST_F(SqliteDictionary, UnknownTableGivesEmptyAnswersWithoutError) {
  auto info = dict->GetTableInfo("", "nope");
  EXPECT_EQ(info->TableName, "nope");
  EXPECT_TRUE(info->FieldNames.empty());
  EXPECT_TRUE(info->Indexes.Empty());
  EXPECT_TRUE(dict->GetDBFieldTypes("", "nope").Empty());
  EXPECT_TRUE(dict->GetFieldNames("", "nope").empty());
  EXPECT_TRUE(dict->GetUniqueIndexFields("", "nope").empty());
  EXPECT_TRUE(dict->GetTableInfo("", "")->FieldNames.empty());
}

TEST_F(SqliteDictionary, HostileTableNamesAreReadNotRun) {
  Exec("create table keep (k int)");
  // The names try to end each quoting style (single, double, bracket, backtick), and the last one
  // looks like bound parameters.
  const Names hostile = {"we'ird\"; drop table keep; --", "br]ack[et", "back`tick'); drop table keep; --", ":p ?1 $x"};
  for (const std::string &name : hostile) {
    SCOPED_TRACE(name);
    // Inside a double-quoted name a quote is doubled: we'ird" becomes "we'ird""".
    std::string q = "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
    Exec("create table " + q + " (id integer primary key autoincrement, \"co'l\" varchar(5) default 'x')");
    // Index names share one namespace per database, so the first two characters keep them apart:
    // we, br, ba and :p.
    Exec("create unique index \"ux " + name.substr(0, 2) + "\" on " + q + " (\"co'l\")");
    auto info = dict->GetTableInfo("", name);
    EXPECT_EQ(info->FieldNames, (Names{"id", "co'l"}));
    EXPECT_EQ(info->FieldType("co'l"), "varchar(5)");
    EXPECT_TRUE(info->IsAutoIncrement("id"));
    EXPECT_EQ(info->IndexColumns("ux " + name.substr(0, 2)), (Names{"co'l"}));
    EXPECT_EQ(dict->GetUniqueIndexFields("", name), (Names{"id"}));
    EXPECT_EQ(dict->GetFieldNames("", name), (Names{"id", "co'l"}));
    // The count itself is not looked at; the statement only has to run with such a name in it.
    conn->ExecSQL(dict->GetCountStatement("", name));
  }
  Names tables = dict->GetTables("");
  // Four odd names plus keep make five; a smaller number would mean that a drop inside a name was
  // run.
  EXPECT_EQ(tables.size(), hostile.size() + 1);
  EXPECT_NE(std::find(tables.begin(), tables.end(), "keep"), tables.end());
}

TEST_F(SqliteDictionary, AttachedDatabaseIsReachedAsASchema) {
  std::string other = dir.File("other.db");
  auto att = conn->CreateQuery();
  // The file path can be bound as a parameter, while the schema name is written as a quoted
  // identifier with an apostrophe in it.
  att->SetSQL("attach database :f as \"odd'schema\"");
  att->ParamByName("f").SetText(other);
  att->Execute();
  Exec("create table \"odd'schema\".items (id integer primary key autoincrement, name text not null)");
  // Same table name, different columns: reading the wrong database would give x instead of id and
  // name, or the reverse.
  Exec("create table main.items (x int)");
  EXPECT_EQ(dict->GetTables("odd'schema"), (Names{"items"}));
  auto info = dict->GetTableInfo("odd'schema", "items");
  EXPECT_EQ(info->FieldNames, (Names{"id", "name"}));
  EXPECT_TRUE(info->IsAutoIncrement("id"));
  EXPECT_EQ(dict->GetTableInfo("", "items")->FieldNames, (Names{"x"}));
}

TEST(SqliteAutoIncrementDeclaration, FoundOnlyAsAKeywordOutsideQuotesAndComments) {
  // The false cases include a doubled quote that does not end its string, a longer word that
  // merely starts with the keyword, and a comment left open to the end of the text.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT)", true},
      {"create table t(id integer primary key autoincrement,v)", true},
      {"create table [autoincrement] (id integer primary key)", false},
      {"create table t (id integer primary key, `autoincrement` int)", false},
      {"create table t (id integer primary key, v default 'it''s AUTOINCREMENT')", false},
      {"create table t (id integer primary key, autoincrement_no int)", false},
      {"create table t (id integer primary key /* AUTOINCREMENT", false},
  };
  for (const auto &[sql, expected] : cases)
    EXPECT_EQ(DeclaresAutoIncrement(sql), expected) << sql;
}

} // namespace
} // namespace tabuvert
