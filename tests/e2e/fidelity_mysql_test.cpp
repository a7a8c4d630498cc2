// Column kinds that an SQLite copy must keep exactly, run through the tabuvert program: the
// tables it creates take types that hold the source's values, and values that a number
// column would alter fail their rows instead of arriving changed.
#include "E2eFixture.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

const std::string kTablesKeys =
    "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\nSourceStoreType=\n";

// A tables-to-tables session that creates each named table in the SQLite file.
std::string CreatingSession(const std::string &db, const std::vector<std::string> &tables) {
  std::string items, maps;
  for (const auto &t : tables) {
    items += (items.empty() ? "" : ",") + t;
    maps += (maps.empty() ? "" : "|") + ("-1;" + t + ";To Be Created");
  }
  return kTablesKeys + "SourceSchema=" + db + "\nShowViews=0\nSelectedItems=" + items +
         "\nColumns=\nSelectedColumnNames=\nMapColumns=0\nSourceTable=" + tables.front() +
         "\nDestSchema=\nLoadType=Append\nTableMaps=" + maps + "\nFieldsMaps=\n";
}

class Fidelity : public E2eTest {
protected:
  // The declared type and not-null flag of each column of an SQLite table: "name type" or
  // "name type not null".
  std::vector<std::string> Columns(const std::string &table) {
    std::vector<std::string> columns;
    for (const auto &row : SqliteRows(target, "select name, type, \"notnull\" from pragma_table_info('" + table + "')"))
      columns.push_back(row[0].text + " " + LowerCase(row[1].text) + (row[2].integer ? " not null" : ""));
    return columns;
  }
  bool Logged(const std::string &part) {
    for (const auto &line : Log())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
};

// Tables created from the source: spatial values arrive as the same bytes in BLOB columns;
// a unique nullable column stays nullable, so all its NULL rows arrive; an unsigned BIGINT
// and a wide DECIMAL are numbers while their values fit and text (logged) when one does not.
TEST_F(Fidelity, CreatedTablesKeepEveryValue) {
  struct Case {
    std::string table, definition, rows;
    std::vector<std::string> columns; // as SQLite declares them
    size_t count;
  } cases[] = {
      {"f_spatial",
       "id int primary key, p point, g geometry, ls linestring, poly polygon, mp multipoint, gc geometrycollection",
       "(1, ST_PointFromText('POINT(1.5 -2.25)', 4326), ST_GeomFromText('POLYGON((0 0,1 0,1 1,0 0))'), "
       "ST_GeomFromText('LINESTRING(0 0,10 10,20 25)'), ST_GeomFromText('POLYGON((0 0,4 0,4 4,0 4,0 0),(1 1,2 1,2 "
       "2,1 1))'), ST_GeomFromText('MULTIPOINT(0 0,1 1)'), ST_GeomFromText('GEOMETRYCOLLECTION(POINT(1 1))')), "
       "(2, ST_PointFromText('POINT(0 0)'), ST_GeomFromText('POINT(3 4)', 3857), null, null, null, null), "
       "(3, null, null, null, null, null, null)",
       {"id integer not null", "p blob", "g blob", "ls blob", "poly blob", "mp blob", "gc blob"},
       3},
      {"f_unique",
       "id int primary key, code varchar(10) null, sku varchar(8) not null, unique key ux_code (code), unique key "
       "ux_sku (sku)",
       "(1, 'A', 's1'), (2, null, 's2'), (3, null, 's3')",
       {"id integer not null", "code nvarchar(10)", "sku nvarchar(8) not null"},
       3},
      {"f_unsigned_fits",
       "id int primary key, v bigint unsigned, e bigint unsigned",
       "(1, 9, null), (2, 10, null), (3, 9223372036854775807, null)",
       {"id integer not null", "v integer", "e integer"},
       3},
      {"f_unsigned_wide",
       "id int primary key, v bigint unsigned",
       "(1, 9), (2, 18446744073709551615), (3, 10)",
       {"id integer not null", "v text"},
       3},
      {"f_decimal",
       "id int primary key, small decimal(30,2), wide decimal(30,2), fraction decimal(20,18)",
       "(1, -1234567890123.45, 12345678901234567890.12, 0.5), (2, 0.01, 1, null)",
       {"id integer not null", "small numeric(30,2)", "wide text", "fraction text"},
       2},
  };
  std::vector<std::string> tables;
  for (const auto &c : cases) {
    Source().Exec("drop table if exists " + c.table);
    Source().Exec("create table " + c.table + " (" + c.definition + ")");
    Source().Exec("insert into " + c.table + " values " + c.rows);
    tables.push_back(c.table);
  }
  ExpectCopies(WriteSession("create.ula", CreatingSession(Db(), tables)), {});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(Columns(c.table), c.columns);
    ExpectSame(SameTable(c.table, "id", c.count));
  }
  // Numbers compare and sort as numbers; spatial values are blobs of SRID and WKB.
  auto sorted = SqliteRows(target, "select id from f_unsigned_fits where v > 9 order by v desc");
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0][0].integer, 3);
  EXPECT_EQ(sorted[1][0].integer, 2);
  auto point = SqliteRows(target, "select typeof(p), length(p), hex(substr(p, 1, 4)) from f_spatial where id = 1");
  ASSERT_EQ(point.size(), 1u);
  EXPECT_EQ(point[0][0].text, "blob");
  EXPECT_EQ(point[0][1].integer, 25); // SRID (4) + byte order (1) + type (4) + two doubles
  EXPECT_EQ(point[0][2].text, "E6100000");
  // The log names each column that became text, and only those.
  EXPECT_TRUE(Logged("f_unsigned_wide.v")) << ::testing::PrintToString(Log());
  EXPECT_TRUE(Logged("f_decimal.wide"));
  EXPECT_TRUE(Logged("f_decimal.fraction"));
  EXPECT_FALSE(Logged("f_decimal.small"));
  EXPECT_FALSE(Logged("f_unsigned_fits.v"));
}

// Into existing columns of integer or numeric affinity, a value that SQLite would keep only
// as an altered REAL fails its row, named in the log; the other rows arrive exact.
TEST_F(Fidelity, NumberColumnsRefuseValuesTheyWouldAlter) {
  struct Case {
    std::string table, sourceColumn, targetColumn, values; // values: (id, v) rows; id 2 cannot be kept
    std::string refused;
  } cases[] = {
      {"f_into_integer", "v bigint unsigned", "v integer",
       "(1, 10), (2, 18446744073709551615), (3, 9223372036854775808)", "18446744073709551615"},
      {"f_into_numeric", "v decimal(30,2)", "v numeric(30,2)",
       "(1, 12.5), (2, 12345678901234567890.12), (3, 123456789012345.6)", "12345678901234567890.12"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.table);
    Source().Exec("drop table if exists " + c.table);
    Source().Exec("create table " + c.table + " (id int primary key, " + c.sourceColumn + ")");
    Source().Exec("insert into " + c.table + " values " + c.values);
    WriteFileText(d.File("make.sql"), "create table " + c.table + " (id integer primary key, " + c.targetColumn + ");");
    ASSERT_EQ(Run(DestSql("make.sql")).exitCode, 0);
    DeleteFile(d.File("run.log"));
    ToolRun r = RunSession(WriteSession(c.table + ".uld", TableSession(Db(), c.table, c.table)));
    EXPECT_EQ(r.exitCode, 1) << ::testing::PrintToString(Log());
    EXPECT_TRUE(Logged("Column v: the value " + c.refused)) << ::testing::PrintToString(Log());
    EXPECT_TRUE(Logged("1 rows can not convert"));
    ExpectSame({"select id, v from " + c.table + " where id <> 2 order by id",
                "select id, v from " + c.table + " order by id", 2});
  }
}

} // namespace
