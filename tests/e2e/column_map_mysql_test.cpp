// Sessions without a stored column map, run through the tabuvert program: columns meet by
// name (then by cleaned name, then by place when both sides have as many), never silently
// by place into columns of other names; a many-tables session run again over the tables
// it created maps them the same way.
#include "E2eFixture.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

using E2eColumnMap = E2eTest;

const std::string kSource = "f_people";
const std::string kSourceDefinition = "id int primary key, name varchar(20), title varchar(20), `unit.price` "
                                      "decimal(8,2)";
const std::string kSourceRows = "(1, 'Ann', 'Dr', 1.50), (2, 'Bob', null, 2.25), (3, 'Cy', 'Ms', null)";

TEST_F(E2eColumnMap, OneTableSessionWithoutAMapMatchesColumnsByName) {
  Source().Exec("drop table if exists " + kSource);
  Source().Exec("create table " + kSource + " (" + kSourceDefinition + ")");
  Source().Exec("insert into " + kSource + " values " + kSourceRows);
  struct Case {
    std::string name, target;            // the target table's definition
    std::string mysqlQuery, sqliteQuery; // must give the same rows
    int exitCode;
    std::string logged; // a log entry holds this
  } cases[] = {
      {"same names in another order", "d (title text, unit_price numeric, name text, id integer primary key)",
       "select id, name, title, `unit.price` from f_people order by id",
       "select id, name, title, unit_price from d order by id", 0, ""},
      {"names in other cases", "d (TITLE text, Name text, ID integer primary key, Unit_Price numeric)",
       "select id, name, title, `unit.price` from f_people order by id",
       "select ID, Name, TITLE, Unit_Price from d order by ID", 0, ""},
      {"no name matches, as many columns: by place", "d (a integer primary key, b text, c text, e numeric)",
       "select id, name, title, `unit.price` from f_people order by id", "select a, b, c, e from d order by a", 0, ""},
      {"a column without a match is left out and said",
       "d (id integer primary key, title text, extra text default 'x')",
       "select id, title, 'x' from f_people order by id", "select id, title, extra from d order by id", 0,
       "Column name of f_people has no column of its name in table d: left out"},
      {"no name matches, other column counts: the item fails", "d (a integer, b text)", "select 1 from dual where 0",
       "select a, b from d", 1, "No column of f_people has a column of its name in table d"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(target, "");
    WriteFileText(d.File("make.sql"), "create table " + c.target + ";");
    ASSERT_EQ(Run(DestSql("make.sql")).exitCode, 0);
    DeleteFile(d.File("run.log"));
    ToolRun r = RunSession(WriteSession("people.uld", TableSession(Db(), kSource, "d")));
    auto log = Log();
    EXPECT_EQ(r.exitCode, c.exitCode) << ::testing::PrintToString(log);
    ExpectSameRows(c.mysqlQuery, c.sqliteQuery);
    if (!c.logged.empty()) {
      EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string &line) {
        return line.find(c.logged) != std::string::npos;
      })) << ::testing::PrintToString(log);
    }
  }
}

// The same "To Be Created" session twice: the second run finds the tables made by the first
// and maps their columns automatically; an item that cannot run is listed by its source
// table, and the totals count only the items that converted.
TEST_F(E2eColumnMap, TablesToTablesRunAgainOverTheTablesItCreated) {
  Source().Exec("drop table if exists " + kSource);
  Source().Exec("create table " + kSource + " (" + kSourceDefinition + ")");
  Source().Exec("insert into " + kSource + " values " + kSourceRows);
  const std::string keys = "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
                           "SourceStoreType=\nSourceSchema=" +
                           Db() +
                           "\nShowViews=0\nSelectedItems=products,f_people\nColumns=\nSelectedColumnNames=\n"
                           "MapColumns=0\nSourceTable=products\nDestSchema=\nLoadType=Replace\n"
                           "TableMaps=-1;products;To Be Created|-1;f_people;To Be Created\nFieldsMaps=\n";
  std::string session = WriteSession("again.ula", keys);
  const std::vector<SameRows> copies = {SameTable("products", "id", 500),
                                        {"select id, name, title, `unit.price` from f_people order by id",
                                         "select id, name, title, \"unit.price\" from f_people order by id", 3}};
  ExpectCopies(session, copies);
  DeleteFile(d.File("run.log"));
  ExpectCopies(session, copies);
  auto log = Log();
  for (const char *line : {"Total 2 tables", "Converted 2 tables", "Succeeded 2 tables", "Failed (partly) 0 tables"})
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line << ::testing::PrintToString(log);

  // A table of that name whose columns match nothing: that item fails, named by its source.
  WriteFileText(d.File("swap.sql"), "drop table f_people; create table f_people (a integer, b text);");
  ASSERT_EQ(Run(DestSql("swap.sql")).exitCode, 0);
  DeleteFile(d.File("run.log"));
  ToolRun r = RunSession(session);
  EXPECT_EQ(r.exitCode, 1);
  log = Log();
  std::vector<std::string> totals(log.end() - 6, log.end());
  EXPECT_EQ(totals, (std::vector<std::string>{"Total 2 tables", "Converted 1 tables", "Succeeded 1 tables",
                                              "Failed (partly) 1 tables", "Failed (partly) tables:", "f_people"}))
      << ::testing::PrintToString(log);
  ExpectSame(SameTable("products", "id", 500));
}

} // namespace
