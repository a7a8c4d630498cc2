// Target tables created from real MySQL tables of the test server: every column type, key
// and index kind is recreated in an SQLite file, takes the rows of its source through the
// SQLite writer, and keeps every value exactly.
#include <gtest/gtest.h>

#include <optional>

#include "../engine/WriterTestUtil.h"
#include "base/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/TableStruct.h"
#include "db/access/DBConnection.h"
#include "engine/DBReader.h"
#include "engine/DBWriter.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "schema/CreateDestTableCommand.h"
#include "schema/FieldKindTypeMap.h"
#include "schema/TableCreator.h"
#include "support/DBConnect.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Copies every row of a MySQL table into the SQLite table of the same name, through the
// database reader and the SQLite writer.
void CopyRows(TDBConnection &source, TDBConnection &target, const std::string &table) {
  // The target table has to exist already, because its columns are looked up below. Reader and
  // structure are declared before the writer and so outlive it, which matters because the writer
  // is given the address of the structure.
  TUniDBReader reader;
  reader.SetConnection(&source);
  reader.SetItemType("Table");
  reader.SetTableName(table);
  reader.SetSQL("select * from `" + table + "`");
  reader.Open();
  TDBTableStruct ts;
  ts.SetDBType("Sqlite");
  ts.TableName = table;
  ts.WriteMode = "Append";
  // The condition 1=0 is false for every row, so the query delivers the column names and types
  // without any data.
  ts.FetchFieldNamesAndTypes(target, "select * from \"" + table + "\" where 1=0");
  // The writer is found by its registered name, so the SQLite classes have to be registered before
  // this is called.
  auto writer = TRttiUtil::CreateObjectAs<TUniDBWriter>("USqliteWriter.TSqliteWriter");
  writer->SetConnection(&target);
  writer->SetTableStruct(&ts);
  CopyAll(reader, *writer);
  reader.Close();
}

// The literal is pasted unchanged into the insert statement, so it has to bring its own quotes or
// its b and x prefixes.
struct TypeCase {
  std::string mysqlType, literal;
  std::optional<std::string> sqliteText; // what SQLite holds, as text; nullopt: NULL
};

// A double holds about 17 significant digits, far fewer than this value has, so it can survive
// only as text.
const std::string kD65 = "-99999999999999999999999999999999999.999999999999999999999999999999";
// One character of four bytes in UTF-8. It fills char(4) without overflow because MySQL counts
// characters, and it needs the utf8mb4 character set.
const std::string kSmile = "\xF0\x9F\x98\x80";

// The position of an entry is its column name: the first is c0. The storage check in the test
// below names c6 to c41 by number, so new types belong at the end, or those numbers have to move
// too.
std::vector<TypeCase> Cases() {
  // Some values come back in another form. b'101' reads as 5, the smallest double 4.9e-324 has the
  // shortest text 5e-324, and binary(3) pads two bytes with a zero byte to three. Strings with
  // zero bytes are given their length, since they would otherwise end at the first one. The blob
  // literal is split after \xFF because the following A would be read as another hex digit.
  return {
      {"tinyint", "-128", "-128"},
      {"tinyint unsigned", "255", "255"},
      {"smallint", "-32768", "-32768"},
      {"mediumint unsigned", "16777215", "16777215"},
      {"int", "-2147483648", "-2147483648"},
      {"int unsigned", "4294967295", "4294967295"},
      {"bigint", "-9223372036854775808", "-9223372036854775808"},
      {"bigint unsigned", "18446744073709551615", "18446744073709551615"},
      {"bigint unsigned", "7", "7"},
      {"decimal(65,30)", kD65, kD65},
      {"decimal(65,30)", "0.000000000000000000000000000001", "0.000000000000000000000000000001"},
      {"decimal(30,0)", "123456789012345678901234567890", "123456789012345678901234567890"},
      // Up to 15 digits a decimal stays a number: the same value, without trailing zeros.
      {"decimal(10,2)", "-12345678.90", "-12345678.9"},
      {"numeric(15,5)", "1234567890.12345", "1234567890.12345"},
      {"float", "-3.4028234663852886e38", "-3.4028235e+38"},
      {"double", "1.7976931348623157e308", "1.7976931348623157e+308"},
      {"double", "-2.2250738585072014e-308", "-2.2250738585072014e-308"},
      {"double", "4.9e-324", "5e-324"},
      {"double", "0.1", "0.1"},
      {"date", "'9999-12-31'", "9999-12-31"},
      {"datetime", "'2024-02-29 13:14:15'", "2024-02-29 13:14:15"},
      {"datetime(6)", "'1000-01-01 00:00:00.000001'", "1000-01-01 00:00:00.000001"},
      {"timestamp(3) null", "'2024-02-29 13:14:15.005'", "2024-02-29 13:14:15.005"},
      {"time", "'838:59:59'", "838:59:59"},
      {"time(6)", "'-00:00:01.500000'", "-00:00:01.500000"},
      {"year", "2155", "2155"},
      {"bit(1)", "b'1'", "1"},
      {"bit(8)", "b'101'", "5"},
      {"bit(64)", "b'" + std::string(64, '1') + "'", "18446744073709551615"},
      {"boolean", "1", "1"},
      {"enum('a','b c')", "'b c'", "b c"},
      {"set('x','y')", "'x,y'", "x,y"},
      {"json", "'{\"a\": [1, \"" + kSmile + "\"]}'", "{\"a\": [1, \"" + kSmile + "\"]}"},
      {"char(4)", "'" + kSmile + "'", kSmile},
      {"varchar(10)", "'" + kSmile + "\xC3\xA9'", kSmile + "\xC3\xA9"},
      {"tinytext", "''", ""},
      {"mediumtext", "'line\\r\\nbreak\\tand \\'quote\\''", "line\r\nbreak\tand 'quote'"},
      {"longtext", "'" + kSmile + "'", kSmile},
      {"binary(3)", "x'0AFF'", std::string("\x0A\xFF\0", 3)},
      {"varbinary(4)", "x'00FF'", std::string("\0\xFF", 2)},
      {"tinyblob", "x'00'", std::string("\0", 1)},
      {"blob", "x'00FF4100C328'",
       std::string("\0\xFF"
                   "A\0\xC3(",
                   6)},
      {"mediumblob", "x''", ""},
      {"longblob", "NULL", std::nullopt},
  };
}

class DestTableOnServers : public ::testing::Test {
protected:
  void SetUp() override {
    // Both kinds are needed: MySQL for the source connection and dictionary, SQLite for the
    // target, its table creator and the writer. Registering before each test also covers a
    // registry that another test has emptied.
    RegisterMysqlClasses();
    RegisterSqliteClasses();
    LoadDefaultFieldType("");
  }
};

} // namespace

TEST_F(DestTableOnServers, EveryTypeIsCreatedInSqliteAndKeepsItsValues) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "schema_desttable");
  const auto cases = Cases();
  std::string create = "create table every_type (id bigint auto_increment primary key",
              insert = "insert into every_type values (null";
  // Both statements grow in the same loop, so column and literal number i belong together. The id
  // column comes first, which is why the results are read at i + 1.
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string c = "c" + std::to_string(i);
    create += ", " + c + " " + cases[i].mysqlType;
    insert += ", " + cases[i].literal;
  }
  db.Connection().Exec(create + ") default charset utf8mb4");
  db.Connection().Exec(insert + ")");
  // A second row without values shows that null is kept for the types as well.
  db.Connection().Exec("insert into every_type (id) values (null)");

  auto source = ConnectMysql(db.Server());
  // The dictionary works on the source connection through a plain pointer. The connection is
  // declared first and so is destroyed last.
  auto dictionary = TDBObjectFactory::CreateDictionary(source.get());
  // Declared before the target, so the database object is destroyed before the directory that
  // holds its file.
  TempDir dir;
  TDBObjectFactory target("Sqlite");
  target.GetConnection().SetDatabase(dir.File("copy.db"));
  target.GetConnection().Connect();
  TCreateDestTableCommand command(target);
  // The names come in the order source schema, target table, target schema, target kind, source
  // table. The return value is the name of the table created.
  EXPECT_EQ(command.CreateFromSourceTable(*dictionary, "MySQL", db.Name(), "every_type", "", "SQLite", "every_type"),
            "every_type");
  // Adds the generated script to the message of any later failure. It can be read only now, after
  // the table has been created.
  SCOPED_TRACE(command.TableCreator().GetScript());
  CopyRows(*source, target.GetConnection(), "every_type");
  // Creating the table leaves its indexes pending, so the rows can be copied first and the indexes
  // built afterwards.
  command.CreateIndexes();

  auto rows = Rows(target.GetConnection(), "select * from every_type order by id");
  // The loop reads rows 0 and 1 directly, so a wrong count has to stop the test here.
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].mysqlType + " " + cases[i].literal);
    EXPECT_EQ(rows[0][i + 1], cases[i].sqliteText);
    // rfind with start 0 tests whether the type begins with "timestamp". Such columns are left out
    // of the null check; each other column of the second row has to be null.
    if (cases[i].mysqlType.rfind("timestamp", 0) != 0) {
      EXPECT_EQ(rows[1][i + 1], std::nullopt);
    }
  }
  // Numbers that fit stay numbers, bytes stay bytes; only what would lose digits is text
  // (c8, an unsigned BIGINT whose values fit the signed range, is an integer).
  auto kinds =
      Rows(target.GetConnection(), "select typeof(c6), typeof(c7), typeof(c8), typeof(c9), typeof(c12), "
                                   "typeof(c15), typeof(c27), typeof(c28), typeof(c41) from every_type where id = 1");
  // The comparison above works on text and would also pass if the number 7 had been stored as the
  // string "7"; typeof shows the storage class. The largest unsigned BIGINT in c7 exceeds SQLite's
  // signed 64-bit integers and is therefore text, as is the 64-bit value in c28.
  EXPECT_EQ(kinds[0], (Row{"integer", "text", "integer", "text", "real", "real", "integer", "text", "blob"}));
}

// Every table of a small schema (auto-increment key, composite key, unique, non-unique and
// multi-column indexes, an index name used by two tables, defaults of every kind) is
// recreated, takes its source rows, and then gets its indexes.
TEST_F(DestTableOnServers, SchemaTablesAreRecreatedWithKeysIndexesAndDefaults) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "schema_desttable");
  MysqlConnection &c = db.Connection();
  c.Exec("create table customers (id int unsigned auto_increment primary key, email varchar(100) not null, "
         "name varchar(50) default 'n/a', joined timestamp(6) not null default current_timestamp(6), "
         "visits int default 0, score decimal(5,2) default 1.50, vip bit(1) default b'0', flags bit(8) default b'101', "
         "note text, unique key ux_email (email), key ix_name (name), key ix_joined_name (joined, name))");
  // The index name ix_name is used for customers too. MySQL allows that, but in one SQLite
  // database the two would collide without the table suffix.
  c.Exec("create table order_lines (order_id int not null, line smallint not null, sku char(8), qty int not null, "
         "price decimal(10,2), changed datetime default current_timestamp() on update current_timestamp(), "
         "primary key (order_id, line), key ix_name (sku), unique key ux_sku_qty (sku, qty))");
  c.Exec("create table events (id bigint unsigned auto_increment primary key, kind enum('a','b') default 'a', "
         "tags set('x','y') default 'x,y', at date default curdate(), body json, raw varbinary(16), "
         "key ix_kind_at (kind, at))");
  c.Exec("insert into customers (email, name, visits, score, vip, flags, note) values "
         "('a@x', 'Ann', 3, 9.99, b'1', b'11', 'hi'), ('b@x', null, null, null, null, null, null)");
  // Only the email is given, so the other columns of this third row are filled by the MySQL
  // defaults and copied as ordinary values.
  c.Exec("insert into customers (email) values ('c@x')");
  c.Exec("insert into order_lines values (1, 1, 'SKU1', 2, 10.50, '2024-01-02 03:04:05'), "
         "(1, 2, 'SKU2', 1, null, null), (2, 1, 'SKU1', 5, 1.00, default)");
  c.Exec("insert into events (kind, tags, at, body, raw) values ('b', 'y', '2024-05-06', '[1]', x'00ff'), "
         "(default, default, default, null, null)");

  auto source = ConnectMysql(db.Server());
  auto dictionary = TDBObjectFactory::CreateDictionary(source.get());
  TempDir dir;
  TDBObjectFactory target("Sqlite");
  TDBConnection &sqlite = target.GetConnection();
  sqlite.SetDatabase(dir.File("schema.db"));
  sqlite.Connect();
  // One command serves all tables in turn. The indexes of a table are created before the next
  // table is started.
  TCreateDestTableCommand command(target);
  for (const std::string &table : dictionary->GetTables(db.Name())) {
    SCOPED_TRACE(table);
    ASSERT_EQ(command.CreateFromSourceTable(*dictionary, "MySQL", db.Name(), table, "", "SQLite", table), table);
    SCOPED_TRACE(command.TableCreator().GetScript());
    // The indexes that SQLite makes itself for primary keys have no SQL text, so "sql is not null"
    // counts only those created by a statement.
    EXPECT_EQ(Rows(sqlite, "select count(*) from sqlite_master where type = 'index' and tbl_name = '" + table +
                               "' and sql is not null")[0][0],
              "0"); // indexes wait for CreateIndexes
    CopyRows(*source, sqlite, table);
    command.CreateIndexes();
    // The first call uses up the pending indexes. If the second ran the statements again, SQLite
    // would reject them because the names already exist.
    command.CreateIndexes(); // once only
    // The expected count is read from the MySQL table itself, so it follows the rows inserted
    // above.
    EXPECT_EQ(Rows(sqlite, "select count(*) from \"" + table + "\"")[0][0],
              c.Value("select count(*) from `" + table + "`"));
  }

  // Every secondary index is there, the shared name under two names.
  auto indexes = Rows(sqlite, "select name, tbl_name from sqlite_master where type = 'index' and sql is not null "
                              "order by tbl_name, name");
  std::vector<Row> want = {{"ix_joined_name_customers", "customers"}, {"ix_name_customers", "customers"},
                           {"ux_email_customers", "customers"},       {"ix_kind_at_events", "events"},
                           {"ix_name_order_lines", "order_lines"},    {"ux_sku_qty_order_lines", "order_lines"}};
  EXPECT_EQ(indexes, want);

  // Keys, unique indexes and defaults work in the copy.
  EXPECT_THROW(sqlite.ExecSQL("insert into customers (email) values ('a@x')"), Error);
  // The pair (1, 1) is already there. The sku is left out and so is null, which a unique index
  // does not treat as a duplicate, so only the primary key can refuse this row.
  EXPECT_THROW(sqlite.ExecSQL("insert into order_lines (order_id, line, qty) values (1, 1, 1)"), Error);
  // Here the key (9, 1) is new, but SKU1 with quantity 2 came with the first copied row, so only
  // the unique index can refuse it.
  EXPECT_THROW(sqlite.ExecSQL("insert into order_lines (order_id, line, sku, qty) values (9, 1, 'SKU1', 2)"), Error);
  sqlite.ExecSQL("insert into customers (email) values ('d@x')");
  auto added = Rows(sqlite, "select id, name, joined is not null, visits, score, vip, flags from customers "
                            "where email = 'd@x'");
  // The three copied customers have the ids 1 to 3, so the counter continues with 4. The other
  // values come from the SQLite defaults: 1.50 reads as 1.5 and b'101' as 5.
  EXPECT_EQ(added[0], (Row{"4", "n/a", "1", "0", "1.5", "0", "5"}));
  sqlite.ExecSQL("insert into events (raw) values (x'01')");
  auto event = Rows(sqlite, "select id, kind, tags, length(at) from events where raw = x'01'");
  // A length of 10 fits a date such as 2024-05-06. A full timestamp would have 19 characters, so
  // this shows that curdate() became the current date.
  EXPECT_EQ(event[0], (Row{"3", "a", "x,y", "10"}));
  // The leading zero byte of x'00ff' has to survive, and the value has to be a blob rather than
  // text.
  EXPECT_EQ(Rows(sqlite, "select typeof(raw), hex(raw) from events where id = 1")[0], (Row{"blob", "00FF"}));
}

TEST_F(DestTableOnServers, MissingSourceTableIsNamed) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "schema_desttable");
  auto source = ConnectMysql(db.Server());
  auto dictionary = TDBObjectFactory::CreateDictionary(source.get());
  TempDir dir;
  TDBObjectFactory target("Sqlite");
  target.GetConnection().SetDatabase(dir.File("none.db"));
  target.GetConnection().Connect();
  TCreateDestTableCommand command(target);
  // The error is caught by hand because its text matters. The target is called copy and the source
  // nowhere, so mixing up the two names in the message would be noticed.
  try {
    command.CreateFromSourceTable(*dictionary, "MySQL", db.Name(), "copy", "", "SQLite", "nowhere");
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.message(), "Can not create table copy: the source table nowhere has no columns or does not exist");
  }
  // After a failed creation no indexes may be left waiting, or a later CreateIndexes would work on
  // a table that was never made.
  EXPECT_FALSE(command.IndexesPending());
}
