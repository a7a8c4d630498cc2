// The MySQL dictionary on the test MariaDB: schemas, tables and views, whole table
// structures from INFORMATION_SCHEMA, full column types, unique index columns, and names
// that must not change what a statement does.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "kinds/mysql/MysqlDBDictionary.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "support/DBConnect.h"
#include "support/TestServers.h"

namespace tabuvert {
namespace {

using Names = std::vector<std::string>;
using test::MysqlConnection;

bool Contains(const Names &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Two connections work on one database: Exec creates the tables through the one db holds, and dict
// reads them through conn. The factory gets conn as a raw pointer, so conn has to outlive dict.
// Members are destroyed in reverse order, which lets dict go first, then conn, then db; keep the
// declarations in this order.
class MysqlDictionary : public ::testing::Test {
protected:
  void SetUp() override {
    // The macro brings the name server into this scope, where the next lines use it.
    TV_REQUIRE_MYSQL(server);
    // Registration comes before CreateDictionary, so that the factory has the MySQL class to
    // choose for this connection.
    RegisterMysqlClasses();
    db = std::make_unique<test::TestDatabase>(server, "tv_dict");
    conn = test::ConnectMysql(db->Server());
    dict = TDBObjectFactory::CreateDictionary(conn.get());
  }
  // One call may hold several statements separated by semicolons. DDL commits by itself in MySQL,
  // so conn sees the new tables without a further step.
  void Exec(const std::string &sql) { db->Connection().Exec(sql); }

  std::unique_ptr<test::TestDatabase> db;
  std::unique_ptr<TDBConnection> conn;
  std::unique_ptr<TDBDictionary> dict;
};

TEST_F(MysqlDictionary, IsTheKindsOwnClassOnAServer) {
  EXPECT_NE(dynamic_cast<TMysqlDBDictionary *>(dict.get()), nullptr);
  EXPECT_TRUE(dict->IsServerDatabase());
  // The expected form is user@server:port:database, so user u on host h with port 3306 and
  // database d gives u@h:3306:d.
  EXPECT_EQ(dict->GetConnectionDescription(),
            conn->Username() + "@" + conn->Server() + ":" + std::to_string(conn->Port()) + ":" + db->Name());
  EXPECT_EQ(dict->GetDefaultSchema(), db->Name());
  Names schemas = dict->GetSchemas();
  EXPECT_TRUE(Contains(schemas, db->Name()));
  EXPECT_TRUE(Contains(schemas, "information_schema"));
  EXPECT_TRUE(std::is_sorted(schemas.begin(), schemas.end()));
}

TEST_F(MysqlDictionary, ListsBaseTablesAndViewsApart) {
  // zeta is created before alpha, so the expected lists show sorting by name and not creation
  // order. The server reports a versioned table with a table type of its own instead of BASE
  // TABLE, so a filter on BASE TABLE alone would lose history.
  Exec("create table zeta (a int); create table alpha (a int);"
       "create table history (a int) with system versioning;"
       "create view v_alpha as select a from alpha");
  EXPECT_EQ(dict->GetTables(db->Name()), (Names{"alpha", "history", "zeta"}));
  EXPECT_EQ(dict->GetTables(""), (Names{"alpha", "history", "zeta"})); // the connection's database
  EXPECT_EQ(dict->GetViews(db->Name()), (Names{"v_alpha"}));
  EXPECT_TRUE(dict->GetTables("tv_dict_no_such_schema").empty());
}

TEST_F(MysqlDictionary, ReadsAWholeTableStructure) {
  Exec("create table orders ("
       " shop_id int not null,"
       " order_no int unsigned not null,"
       " status enum('New','shipped','cancelled') not null default 'New',"
       " amount decimal(10,2) default 0.00,"
       " ratio numeric(5,3),"
       " note varchar(100) null,"
       " code char(4) not null default '',"
       " raw varbinary(16),"
       " body text,"
       " created datetime not null default current_timestamp,"
       " primary key (order_no, shop_id),"
       " unique key uq_code_note (code, note),"
       " unique key uq_raw (raw),"
       " key ix_created (created, status))");

  auto info = dict->GetTableInfo(db->Name(), "orders");
  EXPECT_EQ(info->Schema, db->Name());
  EXPECT_EQ(info->TableName, "orders");
  EXPECT_EQ(info->FieldNames,
            (Names{"shop_id", "order_no", "status", "amount", "ratio", "note", "code", "raw", "body", "created"}));
  // An enum is shown by the length of its longest value: New has 3 characters, shipped 7 and
  // cancelled 9, hence enum(9). The short types also drop unsigned, and numeric comes back as
  // decimal.
  EXPECT_EQ(info->FieldTypes.Lines(),
            (Names{"shop_id=int", "order_no=int", "status=enum(9)", "amount=decimal(10,2)", "ratio=decimal(5,3)",
                   "note=varchar(100)", "code=char(4)", "raw=varbinary(16)", "body=text", "created=datetime"}));
  // -1 marks a column that accepts null, 0 one declared not null.
  EXPECT_EQ(info->NullFlags.Lines(), (Names{"shop_id=0", "order_no=0", "status=0", "amount=-1", "ratio=-1", "note=-1",
                                            "code=0", "raw=-1", "body=-1", "created=0"}));
  // Defaults as the server reports them.
  EXPECT_EQ(info->DefaultValue("status"), "'New'");
  EXPECT_EQ(info->DefaultValue("amount"), "0.00");
  // A default of an empty string comes back as two quote characters, which keeps it apart from
  // shop_id below, where no default gives an empty text.
  EXPECT_EQ(info->DefaultValue("code"), "''");
  EXPECT_EQ(info->DefaultValue("created"), "current_timestamp()");
  EXPECT_EQ(info->DefaultValue("shop_id"), "");
  // Every column has an auto-increment line; the composite key gives two key lines and no index.
  EXPECT_EQ(info->AutoIncrements.Count(), info->FieldNames.size());
  EXPECT_FALSE(info->IsAutoIncrement("order_no"));
  // Key columns follow the order within the key: order_no comes first although shop_id is the
  // earlier column of the table.
  EXPECT_EQ(info->PrimaryKeys.Lines(), (Names{"order_no=-1", "shop_id=-1"}));
  // Columns stand in index order, joined by commas. The indexes are not sorted by name, or
  // ix_created would come first.
  EXPECT_EQ(info->Indexes.Lines(), (Names{"uq_code_note=code,note", "uq_raw=raw", "ix_created=created,status"}));
  EXPECT_EQ(info->IndexTypes.Lines(), (Names{"uq_code_note=UNIQUE", "uq_raw=UNIQUE", "ix_created=NON_UNIQUE"}));

  // The same structure when the schema is left to the connection.
  EXPECT_EQ(dict->GetTableInfo("", "orders")->FieldTypes, info->FieldTypes);
  EXPECT_EQ(dict->GetFieldNames(db->Name(), "orders"), info->FieldNames);
}

TEST_F(MysqlDictionary, FieldTypesAreTheServersFullColumnTypes) {
  Exec("create table t (id int unsigned not null auto_increment primary key,"
       " state enum('New','Old') default 'New', price decimal(8,2), name varchar(20), flag tinyint(1))");
  // Unlike FieldTypes, these keep the display width, unsigned and the enum's values. The values
  // come back in lower case: New and Old were declared, new and old are expected.
  EXPECT_EQ(dict->GetDBFieldTypes(db->Name(), "t").Lines(),
            (Names{"id=int(10) unsigned", "state=enum('new','old')", "price=decimal(8,2)", "name=varchar(20)",
                   "flag=tinyint(1)"}));
  auto info = dict->GetTableInfo(db->Name(), "t");
  EXPECT_EQ(info->FieldType("id"), "int");
  EXPECT_EQ(info->FieldType("state"), "enum(3)");
  EXPECT_EQ(info->AutoIncrements.Lines(), (Names{"id=-1", "state=0", "price=0", "name=0", "flag=0"}));
  EXPECT_EQ(info->PrimaryKeys.Lines(), (Names{"id=-1"}));
  // The primary key is reported in PrimaryKeys only, so a table without other keys has no index
  // lines.
  EXPECT_TRUE(info->Indexes.Empty());
}

TEST_F(MysqlDictionary, UniqueIndexFieldsAreSingleColumnUniqueIndexes) {
  // uq_ab makes only the pair unique, so neither a nor b may be listed, and ix_d is not unique at
  // all. The primary key counts, which leaves c and id.
  Exec("create table t (id int primary key, a int, b int, c int, d int,"
       " unique key uq_ab (a, b), unique key uq_c (c), key ix_d (d))");
  Names fields = dict->GetUniqueIndexFields(db->Name(), "t");
  // Sorted here so that the test does not depend on the order of the answer.
  std::sort(fields.begin(), fields.end());
  EXPECT_EQ(fields, (Names{"c", "id"}));
}

TEST_F(MysqlDictionary, UnknownTableGivesEmptyAnswersWithoutError) {
  // An unknown table still gives an object with its name filled in; the empty FieldNames tells it
  // from a real one.
  auto info = dict->GetTableInfo(db->Name(), "nope");
  EXPECT_EQ(info->TableName, "nope");
  EXPECT_TRUE(info->FieldNames.empty());
  EXPECT_TRUE(info->PrimaryKeys.Empty());
  EXPECT_TRUE(dict->GetDBFieldTypes(db->Name(), "nope").Empty());
  EXPECT_TRUE(dict->GetFieldNames(db->Name(), "nope").empty());
  EXPECT_TRUE(dict->GetUniqueIndexFields(db->Name(), "nope").empty());
}

TEST_F(MysqlDictionary, HostileNamesAreReadNotRun) {
  Exec("create table keep (k int)");
  // The names mix both quote characters, a backtick, a backslash before a quote, and text that
  // looks like parameter markers. If a part ran as SQL, the table keep could vanish, which the
  // checks after the loop would show.
  const Names hostile = {"we'ird\"; drop table keep; --", "back`tick'); drop table keep; --", "sla\\' or 1=1 --",
                         ":p ?1 $x"};
  for (const std::string &name : hostile) {
    SCOPED_TRACE(name);
    Exec("create table " + MysqlConnection::QuoteName(name) +
         " (id int auto_increment primary key, `co'l` varchar(5) default 'x', unique key `u'q` (`co'l`))");
    auto info = dict->GetTableInfo(db->Name(), name);
    EXPECT_EQ(info->FieldNames, (Names{"id", "co'l"}));
    EXPECT_EQ(info->FieldType("co'l"), "varchar(5)");
    EXPECT_TRUE(info->IsAutoIncrement("id"));
    EXPECT_EQ(info->IndexColumns("u'q"), (Names{"co'l"}));
    EXPECT_EQ(dict->GetDBFieldTypes(db->Name(), name).Value("co'l"), "varchar(5)");
    EXPECT_EQ(dict->GetFieldNames(db->Name(), name), (Names{"id", "co'l"}));
    // The count itself is not looked at: the statement carries the name in its text and has to run
    // without an error.
    conn->ExecSQL(dict->GetCountStatement(db->Name(), name));
  }
  Names tables = dict->GetTables(db->Name());
  // The four hostile tables and keep make five, so a lost or an additional table fails here.
  EXPECT_EQ(tables.size(), hostile.size() + 1);
  EXPECT_TRUE(Contains(tables, "keep"));
  for (const std::string &name : hostile)
    EXPECT_TRUE(Contains(tables, name)) << name;
}

TEST_F(MysqlDictionary, HostileSchemaNameIsBoundNotRun) {
  TV_REQUIRE_MYSQL(server);
  const std::string schema = db->Name() + "_x'`; drop table keep; --";
  MysqlConnection admin(server);
  // The second schema lies outside the database that db manages, so it needs its own cleanup, also
  // when the test ends early. dropper is declared after admin and therefore destroyed while that
  // connection still exists.
  struct Dropper {
    MysqlConnection &admin;
    std::string name;
    ~Dropper() {
      // An exception leaving a destructor would end the whole test program, so a failed drop is
      // ignored.
      try {
        admin.Exec("drop database if exists " + MysqlConnection::QuoteName(name));
      } catch (...) {
      }
    }
  } dropper{admin, schema};
  admin.Exec("create database " + MysqlConnection::QuoteName(schema));
  admin.Exec("create table " + MysqlConnection::QuoteName(schema) + ".`t'1` (a int primary key, b varchar(3))");
  Exec("create table keep (k int)");
  EXPECT_TRUE(Contains(dict->GetSchemas(), schema));
  EXPECT_EQ(dict->GetTables(schema), (Names{"t'1"}));
  auto info = dict->GetTableInfo(schema, "t'1");
  EXPECT_EQ(info->FieldTypes.Lines(), (Names{"a=int", "b=varchar(3)"}));
  EXPECT_EQ(info->PrimaryKeys.Lines(), (Names{"a=-1"}));
  EXPECT_EQ(dict->GetFieldNames(schema, "t'1"), (Names{"a", "b"}));
  // The empty schema still means the connection's own database after the reads from the other one,
  // and keep is still there.
  EXPECT_TRUE(Contains(dict->GetTables(""), "keep"));
}

} // namespace
} // namespace tabuvert
