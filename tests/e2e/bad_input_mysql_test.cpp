// Malformed and hostile session files, run by the tabuvert program against the test MariaDB:
// each is refused with a message in the log that names what is wrong, nothing runs on the
// server that the session did not ask for, and the exit code says that nothing ran.
#include "E2eFixture.h"

#include <filesystem>
#include <sys/stat.h>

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

// A number key whose value is no whole number in its range fails the loading with the file,
// the key and the value, and nothing runs; a LoadType number that is no write mode keeps the
// mode and says so at warning level.
TEST_F(BadInput, NumbersInSessionFiles) {
  CreateTargetTable("customers", "customers");
  struct Case {
    const char *lines;   // before the session's own keys, so they count
    const char *message; // the log line that tells
    int exitCode;
    int64_t rows; // in the target afterwards
  } cases[] = {
      {"LoadRowsType=Part\nLoadRows=2147483648\n",
       "[error]\tSession file {d}/n.uld, [Load] LoadRows: \"2147483648\" is not a whole number from 0 to 2147483647", 2,
       0},
      {"LoadRowsType=Part\nLoadRows=-5\n",
       "[error]\tSession file {d}/n.uld, [Load] LoadRows: \"-5\" is not a whole number from 0 to 2147483647", 2, 0},
      {"LoadRowsType=Part\nLoadRows=10\nSkipRows=99999999999\n",
       "[error]\tSession file {d}/n.uld, [Load] SkipRows: \"99999999999\" is not a whole number from 0 to "
       "2147483647",
       2, 0},
      {"SkipRows=-1\n",
       "[error]\tSession file {d}/n.uld, [Load] SkipRows: \"-1\" is not a whole number from 0 to 2147483647", 2, 0},
      {"ErrorsToAllow=abc\n",
       "[error]\tSession file {d}/n.uld, [Load] ErrorsToAllow: \"abc\" is not a whole "
       "number from -2147483648 to 2147483647",
       2, 0},
      {"LoadType=Replace\n",
       "[error]\tSession file {d}/n.uld, [Load] LoadType: \"Replace\" is not a whole "
       "number from -2147483648 to 2147483647",
       2, 0},
      {"LoadType=99\n",
       "[warn]\tSession file {d}/n.uld, [Load] LoadType: 99 is no write mode (0 Append, 1 Replace, 2 Update, 3 "
       "Upsert); the write mode stays Append",
       0, 2000},
      {"LoadRowsType=Part\nLoadRows=0x10\nSkipRows=\nErrorsToAllow=-1\n", "End Convert", 0, 16},
  };
  WriteFileText(d.File("clear.sql"), "delete from customers;");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    ASSERT_EQ(Run(DestSql("clear.sql")).exitCode, 0);
    DeleteFile(d.File("run.log"));
    ToolRun r = RunSession(WriteSession("n.uld", c.lines + TableSession(Db(), "customers", "customers")));
    auto log = Log();
    EXPECT_EQ(r.exitCode, c.exitCode) << ::testing::PrintToString(log);
    EXPECT_NE(std::find(log.begin(), log.end(), c.message), log.end()) << ::testing::PrintToString(log);
    EXPECT_EQ(TargetCount("customers"), c.rows);
  }
}

// Session, workspace and SQL files are regular files of at most 64 MiB: a device, a link to
// one, a FIFO (which would block) or a larger file is refused with a message, at once, and
// nothing runs.
TEST_F(BadInput, SpecialAndHugeFilesAreRefused) {
  ASSERT_EQ(symlink("/dev/zero", d.File("zero.uld").c_str()), 0);
  ASSERT_EQ(mkfifo(d.File("fifo.uld").c_str(), 0600), 0);
  WriteFileText(d.File("huge.uld"), "[Load]\n"); // grown sparse past the limit
  std::filesystem::resize_file(d.File("huge.uld"), (64u << 20) + 1);
  WriteFileText(d.File("huge.sql"), "select 1;");
  std::filesystem::resize_file(d.File("huge.sql"), (64u << 20) + 1);
  WriteFileText(d.File("ws.txt"), Expand("{d}/fifo.uld\n/dev/zero\n{d}/huge.uld\n", d));
  struct Case {
    std::vector<std::string> args; // with the logon parameters unless the first is "-"
    std::vector<std::string> log;
  } cases[] = {
      {{"-", "session=/dev/zero"}, {E("session file: /dev/zero is not a regular file.")}},
      {{"-", "session={d}/zero.uld"}, {E("session file: {d}/zero.uld is not a regular file.")}},
      {{"-", "session={d}/fifo.uld"}, {E("session file: {d}/fifo.uld is not a regular file.")}},
      {{"-", "session={d}/huge.uld"}, {E("session file: {d}/huge.uld is larger than 64 MiB.")}},
      {{"session=/dev/zero"}, {E("session file: /dev/zero is not a regular file.")}},
      {{"workspace={d}/fifo.uld"}, {E("workspace file: {d}/fifo.uld is not a regular file.")}},
      {{"workspace={d}/ws.txt"},
       {I("{d}/ws.txt"), E("session file: {d}/fifo.uld is not a regular file."),
        E("session file: /dev/zero is not a regular file."), E("session file: {d}/huge.uld is larger than 64 MiB.")}},
      {{"source_sql=/dev/zero"}, {E("sql file: /dev/zero is not a regular file.")}},
      {{"dest_sql={d}/huge.sql"}, {E("sql file: {d}/huge.sql is larger than 64 MiB.")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.back());
    DeleteFile(d.File("run.log"));
    std::vector<std::string> args{"logfile={d}/run.log"};
    const std::vector<std::string> logon = LogonParams();
    if (c.args.front() != "-") args.insert(args.end(), logon.begin(), logon.end());
    for (const auto &a : c.args)
      if (a != "-") args.push_back(a);
    ToolRun r = Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(Log(), c.log);
  }
}

// Sessions and workspaces that cannot run are refused before anything runs, exit code 2,
// with a log line that names what is wrong; a file name cannot forge log lines.
TEST_F(BadInput, RefusalsNameTheirCause) {
  CreateTargetTable("customers", "customers");
  const std::string table = TableSession(Db(), "customers", "customers");
  WriteSession("nodest.uld", TableSession(Db(), "customers", ""));
  WriteSession("foo.uld", ReplaceAll(table, "ConvertType=TableToTable", "ConvertType=Foo"));
  WriteSession("empty.uld", ReplaceAll(table, "ConvertType=TableToTable", "ConvertType="));
  WriteFileText(d.File("empty.txt"), "\n  \n");
  const std::string kinds = "one of QueryToTable, TableSetToTable, TableSetToTableSet, TableToTable";
  struct Case {
    std::string arg;
    std::vector<std::string> log;
  } cases[] = {
      {"session={d}/nodest.uld",
       {I("{d}/nodest.uld"), E("Session file {d}/nodest.uld, [Load] DestTable: missing or empty; the session needs "
                               "the name of its target table")}},
      {"session={d}/foo.uld",
       {I("{d}/foo.uld"), E("Session file {d}/foo.uld, [Load] ConvertType: \"Foo\" is no session kind; " + kinds)}},
      {"session={d}/empty.uld",
       {I("{d}/empty.uld"), E("Session file {d}/empty.uld, [Load] ConvertType: \"\" is no session kind; " + kinds)}},
      {"workspace={d}/empty.txt", {I("{d}/empty.txt"), E("workspace file: {d}/empty.txt lists no session file.")}},
      {"session={d}/a\r\n[2026-01-01 00:00:00:000] [info]\tforged.uld",
       {E("session file: {d}/a\\x0D\\x0A[2026-01-01 00:00:00:000] [info]\\x09forged.uld not exists.")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg);
    DeleteFile(d.File("run.log"));
    std::vector<std::string> args = LogonParams();
    args.insert(args.begin(), {"logfile={d}/run.log", c.arg});
    ToolRun r = Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(TargetCount("customers"), 0);
  }
}

} // namespace
