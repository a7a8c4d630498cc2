/*
 * Fills in-memory table descriptions and compares the exact SQL text, names and messages that the
 * MySQL and SQLite creators make from them; no database is opened. A description may first go
 * through the mapper, which rewrites types, defaults and indexes in place. A creator is then given
 * its address, and BuildStatements has to run before the statements and names are read. The
 * default field type and the class registry outlive a single test, so tests that change them
 * depend on a reset afterwards. Expected strings include CRLF line ends and the blank that a
 * clause leaves behind it.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/RttiUtil.h"
#include "kinds/mysql/MysqlTableCreator.h"
#include "kinds/sqlite/SqliteTableCreator.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "schema/FieldKindTypeMap.h"
#include "schema/TableInfoMapper.h"
#include "support/TestSupport.h"

using namespace tabuvert;

namespace {

class Creators : public ::testing::Test {
protected:
  // Loading the setting before and after each test keeps the type read from an ini file in one
  // test from reaching creators in the next, whatever order the tests run in.
  void SetUp() override { LoadDefaultFieldType(""); }
  void TearDown() override { LoadDefaultFieldType(""); }
};

// The structure of MySQL table t as the MySQL dictionary reports it: id int auto_increment
// primary key, name varchar(50) default 'x', created timestamp default current_timestamp().
TTableInfo MysqlTableT(const std::string &createdDefault = "current_timestamp()") {
  TTableInfo ti;
  ti.Schema = "shop";
  ti.TableName = "t";
  ti.AddField("id", "int", false);
  // The default is stored with its SQL quotes, as a dictionary returns it. The mapper has to strip
  // them, or the creator would quote the text a second time.
  ti.AddField("name", "varchar(50)", true, "'x'");
  ti.AddField("created", "timestamp", false, createdDefault);
  ti.PrimaryKeys.SetBoolValue("id", true);
  ti.AutoIncrements.SetBoolValue("id", true);
  return ti;
}

// Hands the creator the address of the caller's description and returns the statement as its own
// string, so nothing refers to the local creator after the return.
std::string BuildSqlite(TTableInfo &ti) {
  TSqliteTableCreator creator;
  creator.SetTableInfo(&ti);
  creator.BuildStatements();
  return creator.CreateStatement();
}

} // namespace

TEST_F(Creators, MysqlTableMappedToSqliteWithAutoIncrementKeyAndDefaults) {
  TTableInfo ti = MysqlTableT();
  TTableInfoMapper::MapStructure(ti, "MySQL", "SQLite");
  // MapStructure is called directly here, so the target schema is set by hand; Map, tested further
  // down, takes it as an argument.
  ti.Schema = "";
  // SQLite accepts AUTOINCREMENT only on a column declared INTEGER PRIMARY KEY. That is why int
  // becomes integer and the key stands on the column line instead of in a constraint at the end.
  // The created column loses its not null, since it is neither a key nor unique.
  EXPECT_EQ(BuildSqlite(ti), "create table [t] (\r\n"
                             "[id] integer not null  PRIMARY KEY AUTOINCREMENT,\r\n"
                             "[name] nvarchar(50) DEFAULT 'x' ,\r\n"
                             "[created] datetime DEFAULT CURRENT_TIMESTAMP \r\n"
                             ")");
}

// MySQL writes the current time default several ways; SQLite must get its own keyword,
// never a quoted word that every insert would store.
TEST_F(Creators, CurrentTimeDefaultsBecomeSqliteKeywords) {
  // The first member is the default as MySQL stores it, the second the text expected between the
  // column type and the line end. A precision is dropped on the way: curtime(2) gives
  // CURRENT_TIME.
  struct Case {
    const char *stored, *clause;
  } cases[] = {
      {"CURRENT_TIMESTAMP", " DEFAULT CURRENT_TIMESTAMP "},
      {"current_timestamp()", " DEFAULT CURRENT_TIMESTAMP "},
      {"current_timestamp(6)", " DEFAULT CURRENT_TIMESTAMP "},
      {"now()", " DEFAULT CURRENT_TIMESTAMP "},
      {"NOW( 3 )", " DEFAULT CURRENT_TIMESTAMP "},
      {"localtimestamp", " DEFAULT CURRENT_TIMESTAMP "},
      {"curdate()", " DEFAULT CURRENT_DATE "},
      {"curtime(2)", " DEFAULT CURRENT_TIME "},
      // Not a current time: quoted as any other default.
      {"'now'", " DEFAULT 'now' "},
      {"'2024-01-31 10:00:00'", " DEFAULT '2024-01-31 10:00:00' "},
  };
  for (const auto &c : cases) {
    TTableInfo ti = MysqlTableT(c.stored);
    TTableInfoMapper::MapStructure(ti, "MySQL", "SQLite");
    std::string statement = BuildSqlite(ti);
    // The search text runs from the column name to the closing bracket, so anything extra after
    // the clause fails too. The type stays datetime even for curdate(), because it comes from the
    // timestamp column and not from the default.
    EXPECT_NE(statement.find("[created] datetime" + std::string(c.clause) + "\r\n)"), std::string::npos)
        << c.stored << "\n"
        << statement;
  }
  // An empty result means "not a current time". The whole text has to match: now needs its
  // parentheses, an argument has to be a number, and nothing may follow, so an expression such as
  // current_timestamp() + 1 is not cut down to a keyword.
  EXPECT_EQ(CurrentTimeKeyword("now"), "");
  EXPECT_EQ(CurrentTimeKeyword("current_timestamp(x)"), "");
  EXPECT_EQ(CurrentTimeKeyword("current_timestamp() + 1"), "");
}

TEST_F(Creators, CompositeKeyGetsConstraintAndOnlyKeysAndNotNullUniqueColumnsAreNotNull) {
  TTableInfo ti;
  // The blank and the hyphen show three treatments of one name. The quoted table name keeps both,
  // the constraint name becomes pk_orderlines_2024, and the index suffix drops the blank but keeps
  // the hyphen: orderlines-2024.
  ti.TableName = "order lines-2024";
  ti.AddField("a", "integer", false);
  ti.AddField("b", "integer", false);
  ti.AddField("code", "varchar(10)", true); // unique, and nullable in the source: stays nullable
  ti.AddField("sku", "varchar(8)", false);  // unique, and not null in the source
  ti.AddField("note", "text", false);       // not null in the source, but no key
  ti.AddField("c1", "integer", true);
  ti.AddField("c2", "integer", true);
  // With two key columns neither can carry the key on its own line, so the statement ends with a
  // constraint that lists a and b in this order.
  ti.PrimaryKeys.SetValue("a", "1");
  ti.PrimaryKeys.SetValue("b", "2");
  ti.AddIndexColumn("ux_code", "code");
  ti.SetIndexUnique("ux_code", true);
  ti.AddIndexColumn("ux_sku", "sku");
  ti.SetIndexUnique("ux_sku", true);
  // A unique index over two nullable columns does not make them not null: c1 and c2 come out as
  // plain integer.
  ti.AddIndexColumn("ux_pair", "c1");
  ti.AddIndexColumn("ux_pair", "c2");
  ti.SetIndexUnique("ux_pair", true);
  ti.AddIndexColumn("ix_note", "note");
  ti.SetIndexUnique("ix_note", false);
  ti.AddIndexColumn("ix_b", "c1");
  ti.AddIndexColumn("ix_b", "b"); // holds a key column: left out
  ti.SetIndexUnique("ix_b", false);

  TSqliteTableCreator creator;
  creator.SetTableInfo(&ti);
  creator.BuildStatements();
  EXPECT_EQ(creator.CreateStatement(), "create table [order lines-2024] (\r\n"
                                       "[a] integer not null ,\r\n"
                                       "[b] integer not null ,\r\n"
                                       "[code] varchar(10),\r\n"
                                       "[sku] varchar(8) not null ,\r\n"
                                       "[note] text,\r\n"
                                       "[c1] integer,\r\n"
                                       "[c2] integer,\r\n"
                                       "CONSTRAINT [pk_orderlines_2024] PRIMARY KEY([a],[b])\r\n"
                                       ")");
  // Four of the five indexes remain, in the order they were added. One key column is enough to
  // drop ix_b as a whole, although c1 alone is not part of the key.
  EXPECT_EQ(creator.IndexStatements(),
            (std::vector<std::string>{
                "create unique index [ux_code_orderlines-2024] on [order lines-2024] ([code])",
                "create unique index [ux_sku_orderlines-2024] on [order lines-2024] ([sku])",
                "create unique index [ux_pair_orderlines-2024] on [order lines-2024] ([c1],[c2])",
                "create index [ix_note_orderlines-2024] on [order lines-2024] ([note])",
            }));
  std::string script = creator.CreateStatement() + "\r\n";
  for (const std::string &statement : creator.IndexStatements())
    script += statement + "\r\n";
  EXPECT_EQ(creator.GetScript(), script);
  // Building again gives the same statements (the source's null flags are kept).
  std::string first = creator.CreateStatement();
  // A second build has to start afresh. Leftover text from the first one, or a not null decision
  // written back into the description, would change the result.
  creator.BuildStatements();
  EXPECT_EQ(creator.CreateStatement(), first);

  // MySQL: the key is a constraint too (AUTO_INCREMENT declares none); index names stay.
  TMysqlTableCreator mysql;
  // The same description is used again after two SQLite builds, so this part also relies on the
  // SQLite creator leaving it unchanged.
  mysql.SetTableInfo(&ti);
  mysql.BuildStatements();
  EXPECT_NE(mysql.CreateStatement().find("CONSTRAINT `pk_orderlines_2024` PRIMARY KEY(`a`,`b`)\r\n) default charset"),
            std::string::npos)
      << mysql.CreateStatement();
  // MySQL index names need to be unique only within their table, so ux_code gets no table suffix
  // here, unlike in the SQLite statements above.
  EXPECT_EQ(mysql.IndexStatements()[0], "create unique index `ux_code` on `order lines-2024` (`code`)");
}

TEST_F(Creators, SqliteIndexNamesCarryTheTableName) {
  TTableInfo ti;
  ti.TableName = "t";
  ti.AddField("a", "integer", true);
  ti.AddField("b", "integer", true);
  ti.AddIndexColumn("idx_a", "a");
  // This name already carries the table name, in another letter case, so no second suffix is
  // added. By contrast idx_a becomes idx_a_t, and "my idx.b" loses its blank, turns the dot into
  // an underscore and ends as myidx_b_t.
  ti.AddIndexColumn("T_IDX_T", "b");
  ti.AddIndexColumn("my idx.b", "b");
  TSqliteTableCreator creator;
  creator.SetTableInfo(&ti);
  creator.BuildStatements();
  EXPECT_EQ(creator.IndexNames(), (std::vector<std::string>{"idx_a_t", "T_IDX_T", "myidx_b_t"}));
}

TEST_F(Creators, LongNamesAreCutAndKeptApart) {
  const std::string long70(70, 'c');
  TTableInfo ti;
  ti.TableName = "t";
  ti.AddField(long70, "int", true);
  // Both long names would be cut to the same 64 letters. The second is cut to 62 so that its "_2"
  // still fits the limit: 62 + 2 = 64.
  ti.AddField(long70 + "x", "int", true);
  ti.AddField("id", "int", true);
  // Names are compared without regard to case, as MySQL does for columns, so ID clashes with id
  // and becomes ID_2. The number counts the clash, not the position of the column, which is the
  // fourth.
  ti.AddField("ID", "int", true);
  ti.AddIndexColumn(std::string(70, 'i') + "1", "id");
  ti.AddIndexColumn(std::string(70, 'i') + "2", "id");
  TMysqlTableCreator creator;
  creator.SetTableInfo(&ti);
  creator.BuildStatements();
  EXPECT_EQ(creator.FieldNames(),
            (std::vector<std::string>{std::string(64, 'c'), std::string(62, 'c') + "_2", "id", "ID_2"}));
  // Stops the test here if the count is wrong, because the next lines index into the list.
  ASSERT_EQ(creator.IndexNames().size(), 2u);
  EXPECT_EQ(creator.IndexNames()[0], std::string(64, 'i'));
  EXPECT_NE(creator.IndexNames()[1], creator.IndexNames()[0]);
  // The suffix itself is left open. Only the limit, the difference from the first name and the
  // start are fixed: 61 letters and an underscore, which leaves room for two more characters.
  EXPECT_LE(creator.IndexNames()[1].size(), 64u);
  EXPECT_TRUE(StartsText(std::string(61, 'i') + "_", creator.IndexNames()[1])) << creator.IndexNames()[1];
}

TEST_F(Creators, DefaultClausesOfEveryKind) {
  // Each value is given to the creators as it stands, without the mapper. The quoting rules
  // differ: SQLite doubles a quote and leaves a backslash alone, while MySQL puts a backslash
  // before both, because it reads a backslash in a literal as an escape. MySQL also keeps the
  // precision in CURRENT_TIMESTAMP(3), which it requires to match that of the column.
  struct Case {
    const char *type, *value, *sqlite, *mysql;
  } cases[] = {
      {"varchar(20)", "x", " DEFAULT 'x' ", " DEFAULT 'x' "},
      {"varchar(20)", "it's a \\ test", " DEFAULT 'it''s a \\ test' ", " DEFAULT 'it\\'s a \\\\ test' "},
      {"int", "0", " DEFAULT '0' ", " DEFAULT '0' "},
      {"decimal(10,2)", "1.50", " DEFAULT '1.50' ", " DEFAULT '1.50' "},
      {"varchar(20)", "NULL", " DEFAULT NULL ", " DEFAULT NULL "},
      {"timestamp", "CURRENT_TIMESTAMP", " DEFAULT CURRENT_TIMESTAMP ", " DEFAULT CURRENT_TIMESTAMP "},
      {"datetime", "now()", " DEFAULT CURRENT_TIMESTAMP ", " DEFAULT NOW() "},
      {"date", "curdate()", " DEFAULT CURRENT_DATE ", " DEFAULT NOW() "},
      {"datetime(3)", "current_timestamp(3)", " DEFAULT CURRENT_TIMESTAMP ", " DEFAULT CURRENT_TIMESTAMP(3) "},
      // A fixed date is a value, not the current date.
      {"date", "2024-01-31", " DEFAULT '2024-01-31' ", " DEFAULT '2024-01-31' "},
      {"timestamp", "2024-01-31 10:00:00", " DEFAULT '2024-01-31 10:00:00' ", " DEFAULT '2024-01-31 10:00:00' "},
      {"boolean", "1", " DEFAULT '1' ", " DEFAULT 1 "},
      {"bit", "b'1'", " DEFAULT 'b''1''' ", " DEFAULT b'1' "},
      {"boolean", "TRUE", " DEFAULT 'TRUE' ", " DEFAULT TRUE "},
      // Anything else on a boolean column stays a text literal.
      {"boolean", "1) engine=x; --", " DEFAULT '1) engine=x; --' ", " DEFAULT '1) engine=x; --' "},
  };
  for (const auto &c : cases) {
    TTableInfo ti;
    ti.TableName = "d";
    // The column is nullable and in no key, so the default clause follows the type directly and
    // the whole statement can be compared.
    ti.AddField("c", c.type, true, c.value);
    const std::string prefix = std::string(c.type);
    TSqliteTableCreator sqlite;
    sqlite.SetTableInfo(&ti);
    sqlite.BuildStatements();
    EXPECT_EQ(sqlite.CreateStatement(), "create table [d] (\r\n[c] " + prefix + c.sqlite + "\r\n)")
        << c.type << " " << c.value;
    TMysqlTableCreator mysql;
    mysql.SetTableInfo(&ti);
    mysql.BuildStatements();
    EXPECT_EQ(mysql.CreateStatement(), "create table `d` (\r\n`c` " + prefix + c.mysql +
                                           "\r\n) default charset utf8mb4 COLLATE utf8mb4_general_ci")
        << c.type << " " << c.value;
  }
}

TEST_F(Creators, QuotedIdentifiersCannotEndTheirQuotes) {
  TTableInfo ti;
  // Inside [ ] SQLite has no way to escape a closing bracket, so names that hold one are put in
  // double quotes instead. The backtick in the next name is harmless within brackets, but MySQL
  // has to double it.
  ti.TableName = "x]; drop table y; --";
  ti.AddField("a`b", "int", true);
  ti.AddField("c]d", "int", true);
  TSqliteTableCreator sqlite;
  sqlite.SetTableInfo(&ti);
  sqlite.BuildStatements();
  EXPECT_EQ(sqlite.CreateStatement(), "create table \"x]; drop table y; --\" (\r\n[a`b] int,\r\n\"c]d\" int\r\n)");
  TMysqlTableCreator mysql;
  mysql.SetTableInfo(&ti);
  mysql.BuildStatements();
  // The first 55 characters end right after `c], which is enough to show the doubled backtick and
  // that a bracket needs no escape in MySQL.
  EXPECT_EQ(mysql.CreateStatement().substr(0, 55), "create table `x]; drop table y; --` (\r\n`a``b` int,\r\n`c]");
}

TEST_F(Creators, NameCleaning) {
  TMysqlTableCreator mysql;
  TSqliteTableCreator sqlite;
  // MySQL names are also turned to lower case, and the run of blank, brackets and dollar sign
  // leaves a single underscore.
  EXPECT_EQ(mysql.CleanFieldName("Price ($)"), "price_");
  // Outer blanks go first. "sales_report_2024_" has 18 characters, so 46 of the 80 letters fit
  // into the limit of 64.
  EXPECT_EQ(mysql.CleanTableName(" Sales-Report 2024 " + std::string(80, 'X')),
            "sales_report_2024_" + std::string(46, 'x'));
  EXPECT_EQ(sqlite.CleanTableName("[Order Details].\"2024\""), "Order_Details_2024");
  // Line break tags, separators and the tab each become an underscore, while # and the quote
  // simply disappear: j#k'l gives jkl.
  EXPECT_EQ(sqlite.CleanFieldName("a<br/>b<br>c|d/e,f;g:h+i\tj#k'l"), "a_b_c_d_e_f_g_h_i_jkl");
  // The escaped bytes are full-width brackets in UTF-8. They are replaced as whole characters, not
  // byte by byte.
  EXPECT_EQ(sqlite.CleanFieldName("Menge\xEF\xBC\x88kg\xEF\xBC\x89"), "Menge_kg_");
  // Cut by characters, never inside one.
  EXPECT_EQ(mysql.CleanFieldName(std::string(63, 'a') + "\xC3\x9C" + "b"), std::string(63, 'a') + "\xC3\x9C");
}

TEST_F(Creators, NameCheckMessages) {
  TMysqlTableCreator mysql;
  TSqliteTableCreator sqlite;
  // An empty message means the name is accepted. The checks run while the array is being built, so
  // both creators have to exist before it. Enclosing brackets as in [quoted] are not counted
  // against a name, and full-width brackets pass although cleaning would replace them.
  struct Case {
    std::string got, want;
  } cases[] = {
      {mysql.CheckTableName(std::string(65, 't')), "Table Name length can not > 64."},
      {mysql.CheckTableName(std::string(64, 't')), ""},
      {sqlite.CheckTableName(std::string(256, 't')), "Table Name length can not > 255."},
      {mysql.CheckFieldName(std::string(65, 'f') + " "), "Field Name length can not > 64."},
      {mysql.CheckIndexName(std::string(65, 'i')), "Index Name length can not > 64."},
      {mysql.CheckFieldName("a b("), "Field Name can not contain char \" (    \"."},
      {sqlite.CheckTableName("x$.y"), "Table Name can not contain char \" $ .  \"."},
      {sqlite.CheckIndexName("i<br>x"), "Index Name can not contain char \" <br>  \"."},
      {sqlite.CheckFieldName("[quoted]"), ""},
      {sqlite.CheckFieldName("Menge\xEF\xBC\x88kg\xEF\xBC\x89"), ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.got, c.want);
}

TEST_F(Creators, CreatedByNameWithKindData) {
  // The registry is shared by the whole process. Emptying it first makes sure that the two classes
  // are found through the registrations made here.
  TRttiUtil::ClearForTesting();
  RegisterMysqlTableCreator();
  RegisterSqliteTableCreator();
  auto mysql = TRttiUtil::CreateObjectAs<TTableCreator>("UMysqlTableCreator.TMysqlTableCreator");
  auto sqlite = TRttiUtil::CreateObjectAs<TTableCreator>("USqliteTableCreator.TSqliteTableCreator");
  EXPECT_EQ(mysql->DefaultType(), "varchar(255)");
  EXPECT_EQ(sqlite->DefaultType(), "NVARCHAR(255)");
  EXPECT_EQ(mysql->TypeNames().size(), 32u);
  EXPECT_EQ(sqlite->TypeNames().size(), 14u);
  EXPECT_TRUE(mysql->IsLobType("mediumtext"));
  EXPECT_TRUE(sqlite->IsLobType("ntext"));
  EXPECT_FALSE(sqlite->IsLobType("NVARCHAR(255)"));
  // This difference decides the index names: SQLite keeps them unique per database, so its creator
  // adds the table name.
  EXPECT_TRUE(mysql->IndexNamesPerTable());
  EXPECT_FALSE(sqlite->IndexNamesPerTable());
  EXPECT_TRUE(sqlite->SupportsAutoIncrement() && sqlite->SupportsDefaultValue() && sqlite->SupportsNotNull() &&
              sqlite->SupportsIndexes());
  // Leaves the registry empty, so a later test that creates classes by name has to register them
  // itself.
  TRttiUtil::ClearForTesting();
}

TEST_F(Creators, DefaultFieldTypeSettingReplacesTheKindsDefaultType) {
  test::TempDir dir;
  WriteFileText(dir.File("config.ini"), "[DBImport]\r\nDefaultFieldType=TEXT\r\n");
  LoadDefaultFieldType(dir.File("config.ini"));
  TTableInfo ti;
  ti.TableName = "u";
  // Setting the names directly, without AddField, leaves the column without a type, which is the
  // case where the default type is used.
  ti.FieldNames = {"untyped"};
  TSqliteTableCreator sqlite;
  EXPECT_EQ(sqlite.DefaultType(), "TEXT");
  sqlite.SetTableInfo(&ti);
  sqlite.BuildStatements();
  EXPECT_EQ(sqlite.CreateStatement(), "create table [u] (\r\n[untyped] TEXT\r\n)");
  EXPECT_EQ(TMysqlTableCreator().DefaultType(), "TEXT");
}

TEST_F(Creators, SimplifyDefaultValue) {
  // Brackets are peeled layer by layer, so ((0)) goes to (0) and then 0, and (N'x') to N'x' and
  // then x. A cast after the literal is cut off, and a sequence call gives an empty result because
  // it is no constant. A lone quote has no partner and stays.
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"'abc'", "abc"},
      {"'it''s'", "it's"},
      {"((0))", "0"},
      {"(N'x')", "x"},
      {"N'abc'", "abc"},
      {"'a'::character varying", "a"},
      {"nextval('s_seq'::regclass)", ""},
      {"42", "42"},
      {"'", "'"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(c.in), c.out) << c.in;
}

TEST_F(Creators, MapperRewritesDefaultsTypesAndIndexes) {
  TTableInfo ti;
  // NULL becomes 0 on a number but removes the default of a text column, so t is missing from the
  // expected list.
  ti.AddField("n", "int", true, "NULL");
  ti.AddField("t", "varchar(10)", true, "NULL");
  ti.AddField("q", "int", true, "\"5\"");
  ti.AddField("flag", "bit", true, "b'1'");
  ti.AddField("off", "bit", true, "b'0'");
  ti.AddField("body", "text", true);
  ti.AddField("big", "bigint", false);
  // No key is set here. The mapper makes the column one and turns bigint into integer, since
  // SQLite can count up only in an INTEGER PRIMARY KEY.
  ti.AutoIncrements.SetBoolValue("big", true);
  ti.AddIndexColumn("ix_body", "body");
  TTableInfoMapper::MapStructure(ti, "MySQL", "SQLite");
  EXPECT_EQ(ti.DefaultValues.Text(), "n=0\r\nq=5\r\nflag=1\r\noff=0\r\n");
  EXPECT_EQ(ti.FieldTypes.Value("big"), "integer");
  EXPECT_EQ(ti.FieldTypes.Value("flag"), "boolean");
  EXPECT_TRUE(ti.IsPrimaryKey("big"));
  EXPECT_EQ(ti.Indexes.Value("ix_body"), "body"); // SQLite keeps indexes on text

  // SQLite to MySQL: booleans read "t"/"f", text and datetime defaults go, indexes on
  // text go.
  TTableInfo s;
  // Booleans are recognised in words and in single letters of either case: 'true' gives 1 and 'F'
  // gives 0.
  s.AddField("ok", "boolean", true, "'true'");
  s.AddField("no", "boolean", true, "'F'");
  s.AddField("memo", "text", true, "'x'");
  s.AddField("at", "datetime", true, "CURRENT_TIMESTAMP");
  s.AddField("name", "varchar(20)", true, "'y'");
  // MySQL cannot index a text column without a prefix length, so this index is removed, while the
  // one on varchar stays.
  s.AddIndexColumn("ix_memo", "memo");
  s.SetIndexUnique("ix_memo", false);
  s.AddIndexColumn("ix_name", "name");
  s.SetIndexUnique("ix_name", true);
  TTableInfoMapper::MapStructure(s, "SQLite", "MySQL");
  EXPECT_EQ(s.DefaultValues.Text(), "ok=1\r\nno=0\r\nname=y\r\n");
  EXPECT_EQ(s.IndexNames(), (std::vector<std::string>{"ix_name"}));

  // Within one kind the defaults are only simplified.
  TTableInfo same = MysqlTableT();
  TTableInfoMapper::MapStructure(same, "MySQL", "MySQL");
  EXPECT_EQ(same.DefaultValues.Text(), "name=x\r\ncreated=CURRENT_TIMESTAMP\r\n");
}

TEST_F(Creators, MapReadsTheSourceAndNamesTheTarget) {
  std::string asked;
  // The mapper gets its source structure through this function, so the test can supply a fixed
  // table and record what was asked for.
  TTableInfoMapper mapper([&](const std::string &schema, const std::string &table) {
    asked = schema + "." + table;
    return std::make_unique<TTableInfo>(MysqlTableT());
  });
  // The target table comes before the target schema, and the source table is last. Different names
  // show which goes where: shop and t reach the reader, t_copy ends up in the result.
  auto info = mapper.Map("MySQL", "shop", "t_copy", "", "SQLite", "t");
  EXPECT_EQ(asked, "shop.t");
  EXPECT_EQ(info->Schema, "");
  EXPECT_EQ(info->TableName, "t_copy");
  EXPECT_EQ(info->FieldType("name"), "nvarchar(50)");

  TTableInfoMapper none(nullptr);
  // Without a reader function the mapper has to report its own Error; calling an empty
  // std::function would throw std::bad_function_call instead.
  EXPECT_THROW(none.Map("MySQL", "shop", "t", "", "SQLite", "t"), Error);
}
