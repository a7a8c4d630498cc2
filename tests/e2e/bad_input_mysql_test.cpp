// Malformed and hostile session files, run by the tabuvert program against the test MariaDB:
// each is refused with a message in the log that names what is wrong, nothing runs on the
// server that the session did not ask for, and the exit code says that nothing ran.
#include "E2eFixture.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

const std::string kQueryKeys = "ConvertType=QueryToTable\nSourceType=Query\nDestType=Table\nSourceStoreType=\n";

class BadInput : public E2eTest {
protected:
  std::string QuerySession(const std::string &name, const std::string &sql, const std::string &dest) {
    return WriteSession(name, kQueryKeys + "Columns=\nSelectedColumnNames=\nMapColumns=0\nSql=" + sql +
                                  "\nDestSchema=\nDestTable=" + dest +
                                  "\nLoadType=0\nSaveToSqlFile=\nSqlToSqlEncoding=\nDestFields=\n");
  }
  bool LogHas(const std::string &text) {
    for (const auto &line : Log())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// A query source is one statement: a text with a further statement is refused before the
// server sees any of it, so a source table survives a hostile query; one statement with
// delimiters, quotes and comments after it copies as before.
TEST_F(BadInput, QuerySourceIsOneStatement) {
  Source().Exec("create table if not exists victim (id int)");
  Source().Exec("delete from victim");
  Source().Exec("insert into victim values (1), (2)");
  WriteFileText(d.File("target.sql"), "create table victim_copy (id integer, note text);");
  ASSERT_EQ(Run(DestSql("target.sql")).exitCode, 0);
  struct Case {
    const char *sql; // as stored: a line break is {<br>}
    int exitCode;
    int64_t rowsAfter; // in the target table
  } cases[] = {
      {"SELECT id FROM victim; DROP TABLE victim", 2, 0},
      {"insert into victim values (3);{<br>}select id from victim", 2, 0},
      {"select id from victim;{<br>}drop table victim;", 2, 0},
      {"select id, ';' as note from victim; -- a comment; with a delimiter", 0, 2},
      {"select id, 'a;b' as note from victim /* ; drop table victim */;;", 0, 4},
  };
  for (const Case &c : cases) {
    DeleteFile(d.File("run.log"));
    ToolRun r = RunSession(QuerySession("q.ulq", c.sql, "victim_copy"));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.sql << ::testing::PrintToString(Log());
    EXPECT_EQ(Source().Rows("select id from victim order by id").size(), 2u) << c.sql;
    EXPECT_EQ(TargetCount("victim_copy"), c.rowsAfter) << c.sql;
    if (c.exitCode == 2) {
      EXPECT_TRUE(LogHas("Session file {d}/q.ulq, [Load] Sql: The query holds more than one statement"))
          << c.sql << ::testing::PrintToString(Log());
    }
  }
  Source().Exec("drop table victim");
}

} // namespace
