// Target tables planned from field kinds and created without a dialog; source types whose
// values SQLite would change get a type that keeps them.
#include <gtest/gtest.h>

#include "../engine/WriterTestUtil.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "schema/CreateDestTableCommand.h"
#include "schema/FieldKindTypeMap.h"
#include "schema/TableCreateHelper.h"
#include "schema/TableCreator.h"
#include "schema/TableInfoMapper.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::Row;
using tabuvert::test::Rows;

namespace {

// The default field type is state shared by the whole process: the mapping code picks it up
// without being passed it. It is therefore reset both before and after each test, so that a value
// loaded from an ini file in one test cannot change the types another expects.
class DestTable : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSqliteClasses();
    LoadDefaultFieldType("");
  }
  void TearDown() override { LoadDefaultFieldType(""); }
};

NameValueList Lines(std::vector<std::string> lines) { return NameValueList(std::move(lines)); }

} // namespace

TEST_F(DestTable, FieldKindsBecomeColumnTypesOfTheTarget) {
  TTableCreateHelper helper;
  NameValueList kinds = Lines({"id=ftInteger", "title=ftString", "body=ftMemo", "n=ftSmallint", "x=ftFloat"});
  helper.MapFieldKinds(kinds, "Sqlite");
  // The order of the fields is kept. ftSmallint has no type of its own here and falls back to
  // varchar(255).
  EXPECT_EQ(helper.ColumnTypes.Lines(),
            (std::vector<std::string>{"id=integer", "title=varchar(255)", "body=text", "n=varchar(255)", "x=double"}));

  test::TempDir dir;
  WriteFileText(dir.File("config.ini"), "[DBImport]\nDefaultFieldType=NVARCHAR(80)\n");
  LoadDefaultFieldType(dir.File("config.ini"));
  // The helper was built before the ini file was loaded, so the setting must be read at mapping
  // time. The second call also replaces the earlier column types.
  helper.MapFieldKinds(kinds, "Sqlite");
  EXPECT_EQ(helper.ColumnTypes.Value("title"), "NVARCHAR(80)");
  EXPECT_EQ(helper.ColumnTypes.Value("id"), "integer");
}

TEST_F(DestTable, CreateFromFieldTypesCleansNamesAndCreatesThePlainTable) {
  test::TempDir dir;
  TDBObjectFactory target("Sqlite");
  target.GetConnection().SetDatabase(dir.File("t.db"));
  target.GetConnection().Connect();
  TCreateDestTableCommand command(target);
  // The returned name is the one the table really has, with the space turned into an underscore.
  // "bare" has no "=", so its type is empty and the column gets a default type.
  EXPECT_EQ(command.CreateFromFieldTypes("", "order items", Lines({"Unit Price=numeric", "Qty=integer", "bare"})),
            "order_items");
  EXPECT_FALSE(command.IndexesPending());
  auto columns =
      Rows(target.GetConnection(), "select name, type, \"notnull\", pk from pragma_table_info('order_items')");
  EXPECT_EQ(columns, (std::vector<Row>{{"Unit_Price", "numeric", "0", "0"},
                                       {"Qty", "INTEGER", "0", "0"}, // SQLite spells this one type in capitals
                                       {"bare", "NVARCHAR(255)", "0", "0"}}));
  // The same name again: the database's error comes through.
  EXPECT_THROW(command.CreateFromFieldTypes("", "order items", Lines({"a=integer"})), Error);
}

// Source types as MySQL reports them in full; the mapped SQLite type must hold every value.
TEST_F(DestTable, SqliteTypesKeepEveryValueOfTheSourceType) {
  struct Case {
    std::string sourceType, fullType, sqliteType;
    bool autoIncrement = false;
  };
  // The cases sit on both sides of each limit. SQLite keeps non-integer numerics as doubles, good
  // for 15 significant digits, so decimal(15,5) stays numeric and decimal(16,2) becomes text. Its
  // integers are signed 64-bit, so an unsigned bigint such as 18446744073709551615 needs text.
  const Case cases[] = {
      {"decimal(10,2)", "decimal(10,2)", "numeric(10,2)"},
      {"decimal(15,5)", "decimal(15,5) unsigned", "numeric(15,5)"},
      {"decimal(16,2)", "decimal(16,2)", "text"},
      {"decimal(65,30)", "decimal(65,30)", "text"},
      {"int", "int(10) unsigned", "integer"},
      {"bigint", "bigint(20)", "integer"},
      {"bigint", "bigint(20) unsigned", "text"},
      {"bigint", "bigint(20) unsigned", "integer", true},
      {"bit", "bit(1)", "boolean"},
      {"bit", "bit(8)", "integer"},
      {"bit", "bit(64)", "text"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fullType);
    TTableInfo ti;
    ti.AddField("v", c.sourceType, true);
    // The flag must be set before mapping, because it turns the unsigned bigint case from text to
    // integer. SQLite numbers rows by itself only in an integer primary key.
    ti.AutoIncrements.SetBoolValue("v", c.autoIncrement);
    NameValueList full = Lines({"v=" + c.fullType});
    TTableInfoMapper::MapStructure(ti, "MySQL", "SQLite", &full);
    EXPECT_EQ(ti.FieldType("v"), c.sqliteType);
  }
  // Without full types the decimal size still counts; bit widths and unsigned are unknown.
  TTableInfo ti;
  // 30 digits exceed the 15 that numeric can hold, so the size in the plain type is enough to
  // choose text.
  ti.AddField("d", "decimal(30,0)", true);
  ti.AddField("b", "bit", true, "b'1'");
  TTableInfoMapper::MapStructure(ti, "MySQL", "SQLite");
  EXPECT_EQ(ti.FieldTypes.Lines(), (std::vector<std::string>{"d=text", "b=boolean"}));
  // A wider bit column's default is its number.
  TTableInfo bits;
  bits.AddField("f", "bit", true, "b'101'");
  NameValueList full = Lines({"f=bit(8)"});
  TTableInfoMapper::MapStructure(bits, "MySQL", "SQLite", &full);
  // b'101' is 4 + 0 + 1 = 5.
  EXPECT_EQ(bits.DefaultValue("f"), "5");
}
