/*
 * Runs the whole program against a MariaDB server and an SQLite file and checks exit code,
 * captured output and log. Run completes the arguments with the logon, replaces {d} by the test
 * folder and passes the password on standard input; Log reads the result back with the folder
 * written as {d} again. Exit code 2 is expected wherever the requested work could not be done, 0
 * after a script that ran through. Cases that reuse t.log delete it first, so that each one sees
 * only its own lines.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "LogTestUtil.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "support/TestServers.h"
#include "support/ToolRun.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Runs the program with logon parameters for the test MariaDB and an SQLite file in the test folder.
class ToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    TV_REQUIRE_MYSQL(server);
    mysql = server;
    // SQLite accepts an empty file as an empty database, and a test can later tell from its size
    // that nothing was written.
    WriteFileText(d.File("target.db"), "");
  }
  // The password goes on standard input ("mysql_password=-"); Run gives it.
  std::vector<std::string> LogonParams() const {
    return {"mysql_server=" + mysql.host, "mysql_port=" + std::to_string(mysql.port), "mysql_username=" + mysql.user,
            "mysql_password=-",           "mysql_database=" + mysql.database,         "sqlite_database={d}/target.db"};
  }
  ToolRun Run(std::vector<std::string> args, bool logon = true, const std::string &password = "") {
    // The logon goes behind the test's own arguments, so those win when a key occurs twice. An
    // empty password stands for the real one, so an empty wrong password cannot be tried this way.
    if (logon) {
      auto params = LogonParams();
      args.insert(args.end(), params.begin(), params.end());
    }
    // Follows the appending, because sqlite_database contains {d} as well.
    for (auto &a : args)
      a = Expand(a, d);
    ToolOptions options;
    options.stdinText = (password.empty() ? mysql.password : password) + "\n";
    return RunTool(args, work.Path(), config.Path(), options);
  }
  std::vector<std::string> Log(const std::string &name = "t.log") {
    auto lines = LogLines(d.File(name));
    for (auto &l : lines)
      l = ReplaceAll(l, d.Path(), "{d}");
    return lines;
  }
  TempDir d, work, config;
  MysqlServer mysql;
};

// Reads the raw bytes because Log leaves out the time stamp. The whole text has to match, which
// fixes the milliseconds after a third colon, the tab, the CRLF and the single line.
TEST_F(ToolTest, MissingWorkspaceWritesOneLine) {
  ToolRun r = Run({"logfile={d}/t.log", "workspace=/no/such.txt"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.output, "");
  std::string text = ReadFileBytes(d.File("t.log"));
  std::regex one(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tworkspace file: /no/such.txt not exists.\r\n)");
  EXPECT_TRUE(std::regex_match(text, one)) << text;
}

TEST_F(ToolTest, SessionAndWorkspaceReports) {
  WriteFileText(d.File("notes.txt"), "x");
  WriteFileText(d.File("other.ULD"), "[SourceDB]\n");
  // The leading line break makes the first entry blank, which is reported as a session with an
  // empty name. An existing file is logged before its extension is rejected, while a missing one
  // gives only the error.
  WriteFileText(d.File("ws.txt"), Expand("\r\n{d}/notes.txt\r\n{d}/gone.ulq\r\n", d));
  // Nothing of these could run: exit code 2.
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> log;
    std::string output = "";
  } cases[] = {
      {"missing session", {"logfile={d}/t.log", "session={d}/gone.uld"}, {E("session file: {d}/gone.uld not exists.")}},
      {"invalid session",
       {"logfile={d}/t.log", "session={d}/notes.txt"},
       {I("{d}/notes.txt"), E("invalid session file: {d}/notes.txt")}},
      {"session extension in another case",
       {"logfile={d}/t.log", "session={d}/other.ULD"},
       {I("{d}/other.ULD"), E("invalid session file: {d}/other.ULD")}},
      {"workspace lines in order, blank line included",
       {"logfile={d}/t.log", "workspace={d}/ws.txt"},
       {I("{d}/ws.txt"), E("session file:  not exists."), I("{d}/notes.txt"), E("invalid session file: {d}/notes.txt"),
        E("session file: {d}/gone.ulq not exists.")}},
      {"workspace before session",
       {"session={d}/notes.txt", "logfile={d}/t.log", "workspace=/no/w.txt"},
       {E("workspace file: /no/w.txt not exists.")}},
      {"first occurrence wins, keys without case, values trimmed",
       {"LOGFILE=  {d}/t.log  ", "logfile={d}/other.log", "WorkSpace=  /no/a.txt ", "workspace=/no/b.txt"},
       {E("workspace file: /no/a.txt not exists.")}},
      {"parameters without = are ignored",
       {"verbose", "logfile={d}/t.log", "=session", "session=/no/s.uld"},
       {E("session file: /no/s.uld not exists.")}},
      {"nothing to run",
       {"logfile={d}/t.log", "unknown=1"},
       {},
       "tabuvert: nothing to run; give workspace=, session=, source_sql=, dest_sql= or sql= (see --help)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(Log(), c.log);
    // The case with two logfile parameters would create this file if the second one were used.
    EXPECT_FALSE(FileExists(d.File("other.log")));
    DeleteFile(d.File("t.log"));
  }
}

TEST_F(ToolTest, AnyParameterRunsUnattendedWithoutDisplay) {
  ToolRun r = Run({"hello"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("nothing to run"), std::string::npos) << r.output;
  // Without "logfile" the report goes to standard error, so a run is never silent.
  r = Run({"workspace=/no/such.txt"});
  EXPECT_EQ(r.exitCode, 2);
  std::regex line(
      R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tworkspace file: /no/such.txt not exists.\r\n)");
  EXPECT_TRUE(std::regex_match(r.output, line)) << r.output;
  // Nothing written anywhere without "logfile", and no window error log.
  EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
  EXPECT_FALSE(DirectoryExists(config.File("tabuvert")));
}

TEST_F(ToolTest, UnwritableLogFileIsToldOnStandardError) {
  ToolRun r = Run({"logfile=/no/such/dir/t.log", "workspace=/no/such.txt"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("/no/such/dir/t.log"), std::string::npos) << r.output;
}

TEST_F(ToolTest, WithoutParametersAndWithoutADisplayTheWindowSaysWhy) {
  // The false is essential: the logon parameters would already count as parameters and lead to a
  // command line run.
  ToolRun r = Run({}, false);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("xvfb-run"), std::string::npos) << r.output;
}

TEST_F(ToolTest, LogonComesFirst) {
  // Without logon parameters or sections nothing runs.
  WriteFileText(d.File("ws.txt"), "");
  // The workspace exists but is empty, and still the logon error is the one reported.
  ToolRun r = Run({"logfile={d}/t.log", "workspace={d}/ws.txt"}, false);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Log(), std::vector<std::string>{E("Can not logon Source DB, no cmd params, no ini values.")});
  DeleteFile(d.File("t.log"));

  // A wrong password fails the logon with the server's text; the password appears nowhere.
  std::vector<std::string> args = LogonParams();
  // The logon is built in here and Run gets false, which keeps it from being appended a second
  // time.
  args.insert(args.begin(), {"logfile={d}/t.log", "dest_sql={d}/s.sql"});
  WriteFileText(d.File("s.sql"), "create table never(a int);");
  r = Run(args, false, "Wrong-Secret-42");
  EXPECT_EQ(r.exitCode, 2);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(StartsText("[error]\tCan not via cmd login database", log[0])) << log[0];
  EXPECT_EQ(ReadFileBytes(d.File("t.log")).find("Wrong-Secret-42"), std::string::npos);
  EXPECT_EQ(r.output.find("Wrong-Secret-42"), std::string::npos);
  // The file is still the empty one from SetUp; creating the table would have filled it.
  EXPECT_EQ(ReadFileBytes(d.File("target.db")), ""); // nothing written to the target
}

TEST_F(ToolTest, SqlScriptsRunOnEachSide) {
  TestDatabase db(mysql, "tv_tool");
  // The byte order mark is a literal of its own because the c of create is a hex digit and would
  // be taken into the last escape. The script has to run in spite of the mark. It names the
  // database in full, since the logon uses another one.
  WriteFileText(d.File("src.sql"), "\xEF\xBB\xBF"
                                   "create table " +
                                       db.Name() + ".t1(a int); insert into " + db.Name() + ".t1 values (1),(2);");
  // never.sql does not exist, yet the run succeeds: with source_sql given, dest_sql is not even
  // checked.
  ToolRun r = Run({"logfile={d}/t.log", "source_sql={d}/src.sql", "dest_sql={d}/never.sql"});
  EXPECT_EQ(r.exitCode, 0);
  auto log = Log();
  // Both statements of the script share one log line between start and end. Its text contains the
  // database name and is not compared.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], I("start execute sql."));
  EXPECT_EQ(log[2], I("end execute sql."));
  MysqlConnection check(mysql, db.Name());
  EXPECT_EQ(check.Value("select count(*) from t1"), "2");
  DeleteFile(d.File("t.log"));

  // The semicolon inside the quotes must not end the statement. SQLite stores short text as it is,
  // so the value can be searched for in the file's bytes.
  WriteFileText(d.File("dst.sql"), "create table t2(a text); insert into t2 values ('x;y');");
  EXPECT_EQ(Run({"logfile={d}/t.log", "dest_sql={d}/dst.sql"}).exitCode, 0);
  EXPECT_EQ(Log().back(), I("end execute sql."));
  EXPECT_TRUE(ReadFileBytes(d.File("target.db")).find("x;y") != std::string::npos);
  DeleteFile(d.File("t.log"));

  // The first statement is valid and the second is not: the exit code is still 2, and the end line
  // follows the exception.
  WriteFileText(d.File("bad.sql"), "create table t3(a int); this is not sql;");
  EXPECT_EQ(Run({"logfile={d}/t.log", "dest_sql={d}/bad.sql"}).exitCode, 2);
  log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(StartsText("[error]\texception: ", log[2])) << log[2];
  EXPECT_EQ(log[3], I("end execute sql."));
}

} // namespace
