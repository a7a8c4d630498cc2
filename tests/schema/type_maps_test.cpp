/*
 * Checks the translation of column types between database kinds and of field kinds into column
 * types. A type map is given a source and a destination kind first and then converts single types
 * or whole lists. List conversion across kinds ends with a replaceable adjustment hook, while
 * conversion within one kind applies only that kind's own repairs. The hook, the server version
 * source and the default field type are shared by the whole process, so the fixture puts them back
 * after each test.
 */
#include <gtest/gtest.h>

#include "base/Log.h"
#include "platform/FileUtil.h"
#include "schema/DBFieldTypeMap.h"
#include "schema/FieldKindTypeMap.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

using namespace tabuvert;

namespace {

// One conversion: the type word is looked up for the pair of kinds, then the size is carried over
// or replaced. For example varchar(100) from MySQL to SQLite gives the word nvarchar and keeps
// (100), while varchar(300) from SQLite to MySQL passes the limit of 255 and becomes longtext. An
// empty wanted type means that the pair has no table.
struct TypeCase {
  const char *source, *dest, *type, *want;
};

// Source type -> target type between kinds (kinds given as kind or provider names).
const TypeCase kTypeCases[] = {
    // MySQL to SQLite
    {"MySQL", "SQLite", "varchar(100)", "nvarchar(100)"},
    {"MySQL", "SQLite", "char(10)", "nchar(10)"},
    {"MySQL", "SQLite", "enum(12)", "nvarchar(12)"},
    {"MySQL", "SQLite", "int", "integer"},
    {"MySQL", "SQLite", "bigint", "integer"},
    {"MySQL", "SQLite", "tinyint", "integer"},
    {"MySQL", "SQLite", "mediumint", "integer"},
    {"MySQL", "SQLite", "year", "integer"},
    {"MySQL", "SQLite", "set", "nvarchar(255)"}, // a set value is a text ("x,y")
    {"MySQL", "SQLite", "decimal(10,2)", "numeric(10,2)"},
    {"MySQL", "SQLite", "double", "real"},
    {"MySQL", "SQLite", "float", "real"},
    {"MySQL", "SQLite", "text", "ntext"},
    {"MySQL", "SQLite", "longtext", "ntext"},
    {"MySQL", "SQLite", "longblob", "blob"},
    {"MySQL", "SQLite", "varbinary(16)", "bit varying(16)"},
    {"MySQL", "SQLite", "binary", "bit varying"},
    {"MySQL", "SQLite", "datetime", "datetime"},
    {"MySQL", "SQLite", "timestamp", "datetime"},
    {"MySQL", "SQLite", "time", "datetime"},
    {"MySQL", "SQLite", "date", "date"},
    {"MySQL", "SQLite", "bit", "boolean"},
    {"MySQL", "SQLite", "boolean", "boolean"},
    {"Mysql", "Sqlite", "json", "varchar(255)"}, // not in the table: other, then the plain-word rule
    {"Mysql", "Sqlite", "geometry", "varchar(255)"},
    {"Mysql", "Sqlite", " decimal(8,3) ", "numeric(8,3)"},
    {"Mysql", "Sqlite", "Decimal(8,3)", "numeric"},       // lookup ignores case, the size does not
    {"Mysql", "Sqlite", "VARCHAR(100)", "nvarchar(255)"}, // size in capitals is not carried
    {"Mysql", "Sqlite", "varchar (40)", "nvarchar (40)"},
    // size rules
    {"Mysql", "Sqlite", "decimal(,)", "numeric"},
    {"Mysql", "Sqlite", "char(0)", "nchar(255)"},
    {"Mysql", "Sqlite", "varchar", "nvarchar(255)"},
    {"Mysql", "Sqlite", "varchar(abc)", "nvarchar(255)"},
    {"Mysql", "Sqlite", "varchar(max)", "varchar(255)"}, // "(max)" stays in the word: other
    {"Mysql", "Sqlite", "varchar(100000)", "nvarchar(100000)"},
    // SQLite to MySQL
    {"SQLite", "MySQL", "varchar(300)", "longtext"},
    {"SQLite", "MySQL", "nvarchar(256)", "longtext"},
    {"SQLite", "MySQL", "varchar(255)", "varchar(255)"},
    {"SQLite", "MySQL", "varchar(100)", "varchar(100)"},
    {"SQLite", "MySQL", "varchar", "varchar(255)"},
    {"SQLite", "MySQL", "float", "float"},
    {"SQLite", "MySQL", "decimal(8,2)", "decimal(8,2)"},
    {"SQLite", "MySQL", "integer", "bigint"},
    {"SQLite", "MySQL", "tinyint", "int"},
    {"SQLite", "MySQL", "nchar(5)", "char(5)"},
    {"SQLite", "MySQL", "text", "longtext"},
    {"SQLite", "MySQL", "ntext", "longtext"},
    {"SQLite", "MySQL", "blob", "longblob"},
    {"SQLite", "MySQL", "boolean", "boolean"},
    {"SQLite", "MySQL", "character varying(30000)", "text"}, // other keeps its size; above 21845 is text
    {"SQLite", "MySQL", "character varying(2000)", "varchar(2000)"},
    // dbf reads with the SQLite source table, without its varchar rule
    {"DBF", "SQLite", "varchar(300)", "varchar(300)"},
    {"DBF", "SQLite", "ntext", "ntext"},
    // kinds without a table give no type
    {"PostgreSQL", "SQLite", "numeric(,)", ""},
    {"MySQL", "Oracle", "varchar(10)", ""},
    {"MySQL", "SQL Server", "varchar(10)", ""},
    {"SQLite", "DBF", "integer", ""},
    {"MySQL", "", "int", ""},
};

// Restores the hooks and the setting that tests change.
class TypeMaps : public ::testing::Test {
protected:
  // The hooks installed by the tests capture local variables by reference. They must be taken out
  // before another test converts a list, or they would write to variables that no longer exist.
  void TearDown() override {
    SetColumnTypeAdjuster(nullptr);
    SetTargetServerVersionSource(nullptr);
    LoadDefaultFieldType("");
  }
};

} // namespace

TEST_F(TypeMaps, ConvertTypeBetweenKinds) {
  for (const auto &c : kTypeCases) {
    // A new map for each case keeps the kinds of one case from reaching the next.
    TDBFieldTypeMap map;
    map.SetSourceDBType(c.source);
    map.SetDestDBType(c.dest);
    EXPECT_EQ(map.ConvertType(c.type), c.want) << c.source << " " << c.type << " => " << c.dest;
  }
}

TEST_F(TypeMaps, ConvertTypeLogsEachConversion) {
  TMemoryLogAppender memory(100000, LogLevel::Info);
  // The log is given the address of a local appender, so the appender is removed again before it
  // goes out of scope.
  GlobalLog().AddAppender(&memory);
  TDBFieldTypeMap map;
  map.SetSourceDBType("MySQL");
  map.SetDestDBType("Sqlite");
  map.ConvertType("varchar(100)");
  GlobalLog().RemoveAppender(&memory);
  // The line shows the kinds exactly as they were set, "MySQL" and "Sqlite", and not their
  // normalised words.
  EXPECT_NE(memory.Text().find("[info]\tTDBFieldTypeMap.ConvertType: MySQL varchar(100) => Sqlite nvarchar(100)"),
            std::string::npos)
      << memory.Text();
}

TEST_F(TypeMaps, ConvertTypesAcrossKindsRunsTheDestinationAdjustment) {
  std::string adjustedKind, adjustedText;
  // The hook gets the finished destination types and may edit them in place. It records what it
  // was given before changing title, so the test can tell the state before the adjustment from the
  // result.
  SetColumnTypeAdjuster([&](const std::string &kind, NameValueList &types) {
    adjustedKind = kind;
    adjustedText = types.Text();
    types.SetValue("title", "text");
  });
  TDBFieldTypeMap map;
  map.SetSourceDBType("SQLite");
  map.SetDestDBType("Mysql");
  NameValueList in;
  // "odd" has an empty type and still has to come out with a usable one, varchar(255).
  in.SetText("id=integer\ntitle=varchar(100)\nbody=text\nodd=\n");
  NameValueList out = map.ConvertTypes(in);
  EXPECT_EQ(adjustedKind, "Mysql");
  // The hook sees types that are already converted, for instance integer as bigint, in the order
  // of the input.
  EXPECT_EQ(adjustedText, "id=bigint\r\ntitle=varchar(100)\r\nbody=longtext\r\nodd=varchar(255)\r\n");
  EXPECT_EQ(out.Text(), "id=bigint\r\ntitle=text\r\nbody=longtext\r\nodd=varchar(255)\r\n");
  EXPECT_EQ(in.Value("title"), "varchar(100)"); // the input list is left alone

  // A kind without a table keeps every column, with an empty type.
  SetColumnTypeAdjuster(nullptr);
  // Only the source kind changes; the destination is still Mysql. Column names survive, so a
  // caller can see which columns got no type.
  map.SetSourceDBType("Oracle");
  EXPECT_EQ(map.ConvertTypes(in).Text(), "id=\r\ntitle=\r\nbody=\r\nodd=\r\n");
}

TEST_F(TypeMaps, ConvertTypesWithinOneKindOnlyFixesThatKind) {
  bool adjusted = false;
  // Within one kind the hook must stay silent, which the flag shows after the loop.
  SetColumnTypeAdjuster([&](const std::string &, NameValueList &) { adjusted = true; });
  NameValueList in;
  // The list mixes types that only some kinds repair: enum(5) becomes varchar(5) for MySQL but
  // stays for the others, and VARCHAR(MAX) stays in all three cases.
  in.SetText("state=enum(5)\nblobby=varbinary(16)\nbody=text\nid=int\nbig=VARCHAR(MAX)\n");
  struct Case {
    const char *source, *dest, *want;
  } cases[] = {
      // a provider name and a kind name of the same database are one kind
      {"MySQL", "Mysql", "state=varchar(5)\r\nblobby=varbinary(16)\r\nbody=text\r\nid=int\r\nbig=VARCHAR(MAX)\r\n"},
      {"SQLite", "SQLite", "state=enum(5)\r\nblobby=varbinary(16)\r\nbody=text\r\nid=int\r\nbig=VARCHAR(MAX)\r\n"},
      // SQL Server 12 keeps its MAX types
      {"MsSql", "SQL Server", "state=enum(5)\r\nblobby=varbinary(16)\r\nbody=text\r\nid=int\r\nbig=VARCHAR(MAX)\r\n"},
  };
  for (const auto &c : cases) {
    TDBFieldTypeMap map;
    map.SetSourceDBType(c.source);
    map.SetDestDBType(c.dest);
    EXPECT_EQ(map.ConvertTypes(in).Text(), c.want) << c.source << " => " << c.dest;
  }
  // Checked once after the loop, so it covers the three pairs together.
  EXPECT_FALSE(adjusted);

  NameValueList more;
  // Each entry is a repair candidate for one of the kinds below: the MAX types for an old SQL
  // Server, number(,) for Oracle, and the last three for PostgreSQL.
  more.SetText("a=nvarchar(max)\nb=varbinary(MAX)\nc=varchar(max)\nn=number(,)\np=numeric(,)\n"
               "q=character varying()\nr=character\n");
  // The source returns the server's version text. The leading 8 is the major version, and it is
  // below the level at which MAX types are kept.
  SetTargetServerVersionSource([] { return std::string("Microsoft SQL Server 8.00.2039"); });
  TDBFieldTypeMap map;
  map.SetSourceDBType("MsSql");
  map.SetDestDBType("MsSql");
  EXPECT_EQ(map.GetSqlServerVersion(), 8);
  // MAX types become the older large types: nvarchar to NTEXT, varbinary to IMAGE, varchar to
  // TEXT. The case of "max" does not matter, and the entries of other kinds pass through
  // unchanged.
  EXPECT_EQ(map.ConvertTypes(more).Text(), "a=NTEXT\r\nb=IMAGE\r\nc=TEXT\r\nn=number(,)\r\np=numeric(,)\r\n"
                                           "q=character varying()\r\nr=character\r\n");
  map.SetSourceDBType("Oracle");
  map.SetDestDBType("oracle");
  // Empty size brackets are dropped, so number(,) becomes number.
  EXPECT_EQ(map.ConvertTypes(more).Value("n"), "number");
  map.SetSourceDBType("PostgreSQL");
  map.SetDestDBType("Postgres");
  // "PostgreSQL" and "Postgres" count as the same kind, so this is a repair and not a conversion.
  // Character types without a length get 255, and numeric loses its empty brackets.
  NameValueList pg = map.ConvertTypes(more);
  EXPECT_EQ(pg.Value("p"), "numeric");
  EXPECT_EQ(pg.Value("q"), "character varying(255)");
  EXPECT_EQ(pg.Value("r"), "character(255)");
  // A type that belongs to SQL Server is left alone here, which shows that the repairs depend on
  // the kind.
  EXPECT_EQ(pg.Value("a"), "nvarchar(max)");
}

TEST_F(TypeMaps, SqlServerVersion) {
  TDBFieldTypeMap map;
  // With no version source the answer is 12, a version that keeps MAX types.
  EXPECT_EQ(map.GetSqlServerVersion(), 12); // no target side
  EXPECT_EQ(SqlServerMajorVersion("Microsoft SQL Server 8.00.2039"), 8);
  // The number may stand at the start or after a product name, and only the part before the first
  // dot counts. A text without a number gives 12, the same as having no source.
  EXPECT_EQ(SqlServerMajorVersion("10.50.1600"), 10);
  EXPECT_EQ(SqlServerMajorVersion("unknown"), 12);
}

TEST_F(TypeMaps, KindWords) {
  struct Case {
    // The last case contains two product names; the PostgreSQL word wins over the SQL Server one.
    const char *kind, *word;
  } cases[] = {{"MySQL", "mysql"},      {"Mysql", "mysql"},   {"SQLite", "sqlite"},
               {"SQL Server", "mssql"}, {"MsSql", "mssql"},   {"PostgreSQL", "postgres"},
               {"DBF", "dbf"},          {"Oracle", "oracle"}, {"postgres on sql server", "postgres"}};
  for (const auto &c : cases)
    EXPECT_EQ(DBTypeWord(c.kind), c.word) << c.kind;
}

TEST_F(TypeMaps, FieldKindColumnTypes) {
  struct Case {
    // Kinds missing from a table fall back to varchar(255), as ftAutoInc and "nonsense" do for
    // SQLite. Names match without regard to case, as FTDATETIME shows. A database kind without a
    // table gives an empty type instead.
    const char *kind, *fieldKind, *want;
  } cases[] = {
      {"SQLite", "ftString", "varchar(255)"},
      {"SQLite", "ftSmallint", "varchar(255)"},
      {"SQLite", "ftFloat", "double"},
      {"SQLite", "ftMemo", "text"},
      {"SQLite", "ftInteger", "integer"},
      {"SQLite", "ftLargeint", "bigint"},
      {"SQLite", "ftBlob", "blob"},
      {"SQLite", "ftBytes", "string"},
      {"SQLite", "ftWideString", "nvarchar(255)"},
      {"SQLite", "ftAutoInc", "varchar(255)"},
      {"SQLite", "ftWideMemo", "varchar(255)"},
      {"SQLite", "FTDATETIME", "datetime"},
      {"SQLite", "ftUnknown", "varchar(255)"},
      {"SQLite", "nonsense", "varchar(255)"},
      {"MySQL", "ftInteger", "bigint"},
      {"MySQL", "ftBytes", "binary"},
      {"Mysql", "ftMemo", "longtext"},
      {"Mysql", "ftWideString", "varchar(255)"},
      {"Mysql", "ftCurrency", "varchar(255)"},
      {"Mysql", "ftTimeStamp", "timestamp"},
      // kinds without a table
      {"PostgreSQL", "ftString", ""},
      {"Oracle", "ftInteger", ""},
      {"SQL Server", "ftGuid", ""},
      {"", "ftString", ""},
  };
  for (const auto &c : cases) {
    TFieldKindTypeMap map;
    map.SetDBType(c.kind);
    EXPECT_EQ(map.GetColumnType(c.fieldKind), c.want) << c.kind << " " << c.fieldKind;
  }
  TFieldKindTypeMap map;
  map.SetDBType("Sqlite");
  // The overload that takes the enum value must agree with the one that takes its name.
  EXPECT_EQ(map.GetColumnType(TFieldType::ftFloat), "double");
}

TEST_F(TypeMaps, DefaultFieldTypeReplacesTheStringType) {
  test::TempDir dir;
  std::string ini = dir.File("config.ini");
  // The setting is read from the DBImport section; the other section is there to show that it does
  // not disturb the lookup.
  WriteFileText(ini, "[DBRead]\r\nReadBuffer=50\r\n[DBImport]\r\nDefaultFieldType=text\r\n");
  LoadDefaultFieldType(ini);
  EXPECT_EQ(DefaultFieldType(), "text");
  TFieldKindTypeMap sqlite, mysql, none;
  sqlite.SetDBType("SQLite");
  mysql.SetDBType("MySQL");
  none.SetDBType("Postgres");
  // The setting applies to each kind that has a table. It gives no type to Postgres, which has
  // none.
  EXPECT_EQ(sqlite.GetColumnType("ftString"), "text");
  EXPECT_EQ(mysql.GetColumnType(TFieldType::ftString), "text");
  EXPECT_EQ(sqlite.GetColumnType("ftWideString"), "nvarchar(255)"); // only the string kind
  EXPECT_EQ(sqlite.GetColumnType("ftUnknown"), "varchar(255)");
  EXPECT_EQ(none.GetColumnType("ftString"), "");

  WriteFileText(ini, "[DBImport]\r\nOther=1\r\n");
  // Loading a file without the key clears the earlier value instead of keeping "text".
  LoadDefaultFieldType(ini);
  EXPECT_EQ(DefaultFieldType(), "");
  // A missing file is no error and leaves the built-in varchar(255) in force. The map object made
  // earlier follows each reload, so it holds no copy of the setting.
  LoadDefaultFieldType(dir.File("missing.ini"));
  EXPECT_EQ(sqlite.GetColumnType("ftString"), "varchar(255)");

  // The application's own config.ini, in its application-data folder; read when reloaded.
  {
    // The variable points the application-data folder at the temporary directory. It is needed
    // only while the setting is reloaded, so the check after the block also shows that the value
    // was taken in at that moment.
    test::ScopedEnv home("XDG_CONFIG_HOME", dir.Path());
    ForceDirectories(dir.File("Tabuvert"));
    // Section and key are in lower case with spaces around the value: names match without regard
    // to case and the value is trimmed.
    WriteFileText(dir.File("Tabuvert/config.ini"), "[dbimport]\r\ndefaultfieldtype = nvarchar(100) \r\n");
    ReloadDefaultFieldType();
  }
  EXPECT_EQ(sqlite.GetColumnType("ftString"), "nvarchar(100)");
}
