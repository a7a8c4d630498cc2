/*
 * Checks how a table description stores columns, flags and indexes, and how dictionary values are
 * put together into column type texts. Columns, flags and indexes live in parallel name=value
 * lists, so the tests compare both the raw list text and the answers of the query methods built on
 * it. One shared sample table feeds the column and index tests. The type text functions need no
 * table and are checked from case lists.
 */
#include <gtest/gtest.h>

#include "db/TableInfo.h"

using namespace tabuvert;

namespace {

// A table as a MySQL dictionary reports it: composite key, a unique pair, a unique
// single column and a plain index.
TTableInfo OrdersTable() {
  TTableInfo t;
  t.Schema = "shop";
  t.TableName = "orders";
  t.AddField("shop_id", "int", false);
  t.AddField("order_no", "int", false);
  // The third argument is whether the column may be null, the fourth its default value.
  t.AddField("code", "varchar(20)", true, "x");
  t.AddField("note", "text", true);
  TTableInfo::SetFlag(t.PrimaryKeys, "shop_id", true);
  TTableInfo::SetFlag(t.PrimaryKeys, "order_no", true);
  for (const char *c : {"shop_id", "order_no", "code", "note"})
    TTableInfo::SetFlag(t.AutoIncrements, c, false);
  t.AddIndexColumn("ux_code", "code");
  t.SetIndexUnique("ux_code", true);
  t.AddIndexColumn("ux_pair", "code");
  // A second call with the same index name appends the column, giving "ux_pair=code,note".
  t.AddIndexColumn("ux_pair", "note");
  t.SetIndexUnique("ux_pair", true);
  t.AddIndexColumn("ix_note", "note");
  t.SetIndexUnique("ix_note", false);
  return t;
}

} // namespace

TEST(TableInfo, ColumnsAndFlagsReadAsTheListsStoreThem) {
  TTableInfo t = OrdersTable();
  EXPECT_EQ(t.FieldTypes.Text(), "shop_id=int\r\norder_no=int\r\ncode=varchar(20)\r\nnote=text\r\n");
  // True is stored as -1 and false as 0, while the reading side accepts more spellings.
  EXPECT_EQ(t.NullFlags.Text(), "shop_id=0\r\norder_no=0\r\ncode=-1\r\nnote=-1\r\n");
  EXPECT_EQ(t.DefaultValues.Text(), "code=x\r\n"); // an empty default is no line
  EXPECT_EQ(t.FieldType("CODE"), "varchar(20)");
  EXPECT_EQ(t.DefaultValue("note"), "");
  EXPECT_EQ(t.FieldType("missing"), "");
  EXPECT_TRUE(t.HasField("Order_No"));
  EXPECT_TRUE(t.IsNullable("code"));
  EXPECT_FALSE(t.IsNullable("missing"));
  EXPECT_EQ(t.PrimaryKeyFields(), (std::vector<std::string>{"shop_id", "order_no"}));

  // Key positions and any boolean text read as flags; unreadable or missing entries are false.
  TTableInfo s;
  s.FieldNames = {"a", "b", "c", "d", "e"};
  // The 2 stands for a second key position and counts as true. "yes" is not readable as a boolean,
  // so d is no key field, and e has no entry at all.
  s.PrimaryKeys.SetText("a=1\nb=2\nc=True\nd=yes\n");
  EXPECT_EQ(s.PrimaryKeyFields(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(s.IsPrimaryKey("e"));
  s.AutoIncrements.SetText("a=-1\nb=0\n");
  EXPECT_TRUE(s.IsAutoIncrement("A"));
  EXPECT_FALSE(s.IsAutoIncrement("b"));
}

TEST(TableInfo, IndexesJoinColumnsAndPickSingleColumnUniqueOnes) {
  TTableInfo t = OrdersTable();
  EXPECT_EQ(t.Indexes.Text(), "ux_code=code\r\nux_pair=code,note\r\nix_note=note\r\n");
  EXPECT_EQ(t.IndexTypes.Text(), "ux_code=UNIQUE\r\nux_pair=UNIQUE\r\nix_note=NON_UNIQUE\r\n");
  EXPECT_EQ(t.IndexNames(), (std::vector<std::string>{"ux_code", "ux_pair", "ix_note"}));
  EXPECT_EQ(t.IndexColumns("UX_PAIR"), (std::vector<std::string>{"code", "note"}));
  EXPECT_TRUE(t.IndexColumns("nope").empty());
  EXPECT_TRUE(t.IsUniqueIndex("ux_pair"));
  EXPECT_FALSE(t.IsUniqueIndex("ix_note"));
  // Column code is in two unique indexes, but ux_pair is unique only over code and note together.
  // Only ux_code proves that code alone is unique.
  EXPECT_EQ(t.UniqueIndexFields(), (std::vector<std::string>{"code"}));

  // Removal has to clear the name from both the column list and the type list. With ux_code gone,
  // no single-column unique index is left.
  t.RemoveIndex("ux_code");
  EXPECT_EQ(t.IndexNames(), (std::vector<std::string>{"ux_pair", "ix_note"}));
  EXPECT_FALSE(t.IndexTypes.HasName("ux_code"));
  EXPECT_TRUE(t.UniqueIndexFields().empty());

  t.Clear();
  EXPECT_TRUE(t.FieldNames.empty());
  EXPECT_TRUE(t.Indexes.Empty());
  EXPECT_EQ(t.TableName, "");
}

TEST(TableInfo, ColumnTypeTextsOfTheDictionaries) {
  struct Case {
    // Length, precision and scale are texts, as an empty one means the dictionary gave no value.
    // An int therefore ignores its precision of 10, while decimal prints its brackets even when
    // both parts are empty.
    const char *type, *length, *precision, *scale, *want;
  } mysql[] = {
      {"varchar", "100", "", "", "varchar(100)"},
      {"DECIMAL", "", "10", "2", "decimal(10,2)"},
      {"int", "", "10", "0", "int"},
      {"enum", "7", "", "", "enum(7)"},
      {"char", "1", "", "", "char(1)"},
      {"varbinary", "16", "", "", "varbinary(16)"},
      {"binary", "16", "", "", "binary"},
      {"text", "65535", "", "", "text"},
      {"decimal", "", "", "", "decimal(,)"},
  };
  for (const auto &c : mysql)
    EXPECT_EQ(MysqlColumnType(c.type, c.length, c.precision, c.scale), c.want) << c.type;

  struct MetaCase {
    const char *type, *length;
    // The flag changes two results: a varchar length of -1 becomes MAX, and nvarchar2 gets its
    // length, only when it is true. A char length of -1 is printed as it is either way it is asked
    // for here.
    bool forTableInfo;
    const char *want;
  } meta[] = {
      {"VARCHAR", "30", true, "varchar(30)"},  {"varchar", "-1", true, "varchar(MAX)"},
      {"varchar", "-1", false, "varchar(-1)"}, {"nvarchar2", "9", true, "nvarchar2(9)"},
      {"nvarchar2", "9", false, "nvarchar2"},  {"char", "-1", true, "char(-1)"},
      {"nchar", "4", false, "nchar(4)"},       {"integer", "8", true, "integer"},
  };
  for (const auto &c : meta)
    EXPECT_EQ(MetadataColumnType(c.type, c.length, "", "", c.forTableInfo), c.want) << c.type << " " << c.forTableInfo;
  EXPECT_EQ(MetadataColumnType("numeric", "", "18", "4", true), "numeric(18,4)");
}
