#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakePlugins.h"
#include "LogTestUtil.h"
#include "app/DBConvertCmdLineProcessor.h"
#include "db/access/DBConnection.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// ---- The runner with stand-in database layers ----

class CmdLineTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come before the factories, whose kind names are only known after it.
    layers.Install();
    mysql = std::make_unique<TDBObjectFactory>("Mysql");
    sqlite = std::make_unique<TDBObjectFactory>("Sqlite");
    // The lower case [targetdb] matters: the expected logon event still says TargetDB, so section
    // names match in any case.
    WriteFileText(d.File("both.uld"), "[SourceDB]\nServer=x\n[targetdb]\nDatabase=y\n");
    WriteFileText(d.File("src.uld"), "[SourceDB]\nServer=x\n");
    WriteFileText(d.File("tgt.uld"), "[TargetDB]\nDatabase=y\n");
    WriteFileText(d.File("ok.sql"), "create table t(a int);");
    WriteFileText(d.File("bad.sql"), "fail here");
    WriteFileText(d.File("empty.txt"), "");
  }

  // Runs the processor on params and returns the log lines.
  std::vector<std::string> Run(std::vector<std::string> params, TDBObjectFactory *source, TDBObjectFactory *target) {
    // Goes first because the first occurrence of a key wins, so params cannot redirect the log
    // that is read back below. It also counts as a parameter: two given by a test are recorded as
    // "logon params Mysql 3".
    params.insert(params.begin(), "logfile={d}/run.log");
    for (auto &p : params)
      p = Expand(p, d);
    {
      // The block destroys the processor before its log is read and deleted; the exit code has to
      // be fetched while it exists.
      TDBConvertCmdLineProcessor processor(params);
      processor.SetSourceDBFactory(source);
      processor.SetTargetDBFactory(target);
      processor.Execute();
      code = processor.Outcome().Code();
    }
    auto lines = LogLines(d.File("run.log"));
    DeleteFile(d.File("run.log"));
    for (auto &l : lines)
      l = ReplaceAll(l, d.Path(), "{d}");
    return lines;
  }

  TempDir d;
  FakeLayers layers;
  ExitCode code = ExitCode::Success; // of the last Run
  // Real factories (Install registered their kinds); the logon is the stand-in's.
  std::unique_ptr<TDBObjectFactory> mysql, sqlite;
};

// Parameters are used for the logon when a key contains server or database in any case. Otherwise
// the session file's sections are used, and with neither the run ends in an error. Two factories
// need a section each, source first; one factory on both sides logs on once, and the target
// section is enough. The empty workspace lets a run pass the logon and then stop, so no session
// gets in the way.
TEST_F(CmdLineTest, LogonSources) {
  struct Case {
    const char *name;
    std::vector<std::string> params;
    bool shared;
    std::vector<std::string> calls;
    std::vector<std::string> log;
  } cases[] = {
      {"no logon source",
       {"workspace={d}/empty.txt"},
       false,
       {},
       {E("Can not logon Source DB, no cmd params, no ini values.")}},
      {"both sections, any case",
       {"session={d}/both.uld", "workspace={d}/empty.txt"},
       false,
       {"logon ini Mysql SourceDB", "logon ini Sqlite TargetDB"},
       {I("{d}/empty.txt"), E("workspace file: {d}/empty.txt lists no session file.")}},
      {"target section missing",
       {"session={d}/src.uld"},
       false,
       {"logon ini Mysql SourceDB"},
       {E("Can not logon Target DB, no cmd params, no ini values.")}},
      {"target section alone with two factories",
       {"session={d}/tgt.uld"},
       false,
       {},
       {E("Can not logon Source DB, no cmd params, no ini values.")}},
      {"shared factory takes the target section",
       {"session={d}/tgt.uld", "workspace={d}/empty.txt"},
       true,
       {"logon ini Mysql TargetDB"},
       {I("{d}/empty.txt"), E("workspace file: {d}/empty.txt lists no session file.")}},
      {"a key that merely contains server",
       {"MyServerX=1", "session={d}/both.uld", "workspace={d}/empty.txt"},
       false,
       {"logon params Mysql 4", "logon params Sqlite 4"},
       {I("{d}/empty.txt"), E("workspace file: {d}/empty.txt lists no session file.")}},
      {"a key that contains database",
       {"sqlite_DATABASE=x.db", "workspace={d}/empty.txt"},
       false,
       {"logon params Mysql 3", "logon params Sqlite 3"},
       {I("{d}/empty.txt"), E("workspace file: {d}/empty.txt lists no session file.")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    layers.events.clear();
    auto log = Run(c.params, mysql.get(), c.shared ? mysql.get() : sqlite.get());
    EXPECT_EQ(layers.events, c.calls);
    EXPECT_EQ(log, c.log);
  }
}

// A failed logon shows in two ways: a plain false ends the run without a log line, while an error
// text becomes the single line. Neither log has "start execute sql.", so ok.sql was not started.
TEST_F(CmdLineTest, FailedLogonStopsTheRun) {
  layers.logonResult["Mysql"] = false; // connection reported closed: the target is not tried
  auto log = Run({"session={d}/both.uld", "sql={d}/ok.sql"}, mysql.get(), sqlite.get());
  EXPECT_EQ(layers.events, (std::vector<std::string>{"logon ini Mysql SourceDB"}));
  EXPECT_TRUE(log.empty());

  // Mysql has to succeed again, or the second run would end before it reaches Sqlite.
  layers.logonResult.clear();
  layers.logonError["Sqlite"] = "unable to open database file";
  layers.events.clear();
  log = Run({"mysql_server=h", "sql={d}/ok.sql"}, mysql.get(), sqlite.get());
  EXPECT_EQ(layers.events, (std::vector<std::string>{"logon params Mysql 3", "logon params Sqlite 3"}));
  EXPECT_EQ(log, (std::vector<std::string>{E("unable to open database file")}));
}

// Opens the file read-only, so the check cannot create a missing one; a failed open or prepare
// counts as not found. An index or view of that name would be found too.
bool HasTable(const std::string &file, const std::string &table) {
  sqlite3 *db = nullptr;
  bool found = false;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "select 1 from sqlite_master where name = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      found = sqlite3_step(st) == SQLITE_ROW;
    }
    // Has to come before the close, because sqlite3_close refuses a connection with open
    // statements. Both calls accept null, which covers a failed prepare.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return found;
}

// At most one script runs: source_sql goes before dest_sql, and sql takes the source if there is
// one, else the target. In the first case bad.sql would log an exception, so the three lines of
// ran show that dest_sql was left alone. A source_sql without a source does not fall back to the
// target.
TEST_F(CmdLineTest, SqlScriptsRunOnTheChosenDatabase) {
  const std::vector<std::string> ran{I("start execute sql."), I("create table t(a int);"), I("end execute sql.")};
  struct Case {
    const char *name;
    std::vector<std::string> params;
    bool withSource;
    bool inSource, inTarget;
    std::vector<std::string> log; // an entry ending in "*" matches by prefix
  } cases[] = {
      {"source_sql wins over dest_sql", {"dest_sql={d}/bad.sql", "source_sql={d}/ok.sql"}, true, true, false, ran},
      {"dest_sql", {"dest_sql={d}/ok.sql"}, true, false, true, ran},
      {"sql goes to the source", {"sql={d}/ok.sql"}, true, true, false, ran},
      {"sql without a source database", {"sql={d}/ok.sql"}, false, false, true, ran},
      {"failing statement",
       {"sql={d}/bad.sql"},
       true,
       false,
       false,
       {I("start execute sql."), I("fail here"), E("exception: *"), I("end execute sql.")}},
      {"missing file: told before any logon",
       {"sql={d}/missing.sql"},
       true,
       false,
       false,
       {E("sql file: {d}/missing.sql not exists.")}},
      {"no database for the script",
       {"source_sql={d}/ok.sql"},
       false,
       false,
       false,
       {E("can not execute sql file, check your parameter sql/source_sql/dest_sql.")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dbs;
    // Opens a real file in the case's own folder. The logon parameter added below names x, yet the
    // script runs on this connection, because that logon is only recorded.
    auto open = [&](const char *name) {
      auto f = std::make_unique<TDBObjectFactory>("Sqlite");
      f->GetConnection().SetDatabase(dbs.File(name));
      f->GetConnection().Connect();
      return f;
    };
    auto source = open("source.db"), target = open("target.db");
    std::vector<std::string> params = c.params;
    params.push_back("sqlite_database=x"); // logon by parameters (the stand-in's)
    auto log = Run(params, c.withSource ? source.get() : nullptr, target.get());
    // The loop uses one index for both lists, so differing lengths have to stop the test here.
    ASSERT_EQ(log.size(), c.log.size()) << ::testing::PrintToString(log);
    for (size_t i = 0; i < log.size(); ++i) {
      const std::string &want = c.log[i];
      if (want.ends_with("*"))
        EXPECT_TRUE(log[i].starts_with(want.substr(0, want.size() - 1))) << log[i];
      else
        EXPECT_EQ(log[i], want);
    }
    // A script whose statement fails counts as NothingRan, even though its start and end lines are
    // in the log.
    EXPECT_EQ(code, c.inSource || c.inTarget ? ExitCode::Success : ExitCode::NothingRan);
    source.reset();
    target.reset();
    EXPECT_EQ(HasTable(dbs.File("source.db"), "t"), c.inSource);
    EXPECT_EQ(HasTable(dbs.File("target.db"), "t"), c.inTarget);
  }
}

TEST_F(CmdLineTest, SessionRunsThroughTheSessionLayer) {
  std::vector<std::string> runs;
  // Plays the three outcomes of a conversion: true for a complete session, false for a partly
  // converted one, an exception for one that cannot be loaded. EndsText takes the ending first.
  AppPlugins().runSession = [&](TDBToDBSessionObjectFactory *, const std::string &file, const std::string &logFile) {
    runs.push_back(ReplaceAll(file, d.Path(), "{d}") + " -> " + ReplaceAll(logFile, d.Path(), "{d}"));
    if (EndsText("stop.uld", file)) throw Error("Table not exists: t1");
    return !EndsText("partly.uld", file);
  };
  WriteFileText(d.File("stop.uld"), "[SourceDB]\n[TargetDB]\n");
  WriteFileText(d.File("partly.uld"), "");
  // The workspace goes before session and sql: both.uld runs once, as an entry of this list, and
  // the session parameter only supplies the logon sections.
  WriteFileText(d.File("ws.txt"), Expand("{d}/both.uld\n{d}/stop.uld\n{d}/src.uld\n", d));
  // A session that cannot be loaded is reported alone; the rest of the workspace runs.
  auto log = Run({"workspace={d}/ws.txt", "session={d}/both.uld", "sql={d}/ok.sql"}, mysql.get(), sqlite.get());
  EXPECT_EQ(runs, (std::vector<std::string>{"{d}/both.uld -> {d}/run.log", "{d}/stop.uld -> {d}/run.log",
                                            "{d}/src.uld -> {d}/run.log"}));
  EXPECT_EQ(log, (std::vector<std::string>{I("{d}/ws.txt"), I("{d}/both.uld"), I("{d}/stop.uld"),
                                           E("Table not exists: t1"), I("{d}/src.uld")}));
  EXPECT_EQ(code, ExitCode::Incomplete);
  // "session" with "sql": only the session runs.
  runs.clear();
  layers.events.clear();
  log = Run({"session={d}/both.uld", "sql={d}/ok.sql"}, mysql.get(), sqlite.get());
  EXPECT_EQ(runs, (std::vector<std::string>{"{d}/both.uld -> {d}/run.log"}));
  EXPECT_EQ(layers.events, (std::vector<std::string>{"logon ini Mysql SourceDB", "logon ini Sqlite TargetDB"}));
  EXPECT_EQ(code, ExitCode::Success);
}

TEST_F(CmdLineTest, ExitCodeTellsTheOutcome) {
  AppPlugins().runSession = [&](TDBToDBSessionObjectFactory *, const std::string &file, const std::string &) {
    if (EndsText("stop.uld", file)) throw Error("Table not exists: t1");
    return !EndsText("partly.uld", file);
  };
  // Empty files are enough: the logon comes from mysql_server=h, and the hook looks only at the
  // file name.
  for (const char *name : {"ok.uld", "partly.uld", "stop.uld"})
    WriteFileText(d.File(name), "");
  const std::string logon = "mysql_server=h";
  struct Case {
    const char *name;
    std::vector<std::string> params;
    ExitCode code;
    std::string workspace = ""; // lines of {d}/ws.txt
  } cases[] = {
      {"session ran completely", {logon, "session={d}/ok.uld"}, ExitCode::Success},
      {"an item failed or was partly converted", {logon, "session={d}/partly.uld"}, ExitCode::Incomplete},
      {"session could not be loaded", {logon, "session={d}/stop.uld"}, ExitCode::NothingRan},
      {"missing session", {logon, "session={d}/none.uld"}, ExitCode::NothingRan},
      {"invalid session", {logon, "session={d}/ok.sql"}, ExitCode::NothingRan},
      {"missing workspace", {logon, "workspace={d}/none.txt"}, ExitCode::NothingRan},
      {"workspace, every session ran", {logon, "workspace={d}/ws.txt"}, ExitCode::Success, "{d}/ok.uld\n{d}/ok.uld\n"},
      {"workspace, one session could not run",
       {logon, "workspace={d}/ws.txt"},
       ExitCode::Incomplete,
       "{d}/ok.uld\n{d}/none.uld\n{d}/ok.uld\n"},
      {"workspace, one session partly converted",
       {logon, "workspace={d}/ws.txt"},
       ExitCode::Incomplete,
       "{d}/partly.uld\n{d}/ok.uld\n"},
      {"workspace, no session could run", {logon, "workspace={d}/ws.txt"}, ExitCode::NothingRan, "{d}/stop.uld\n\n"},
      {"no logon source", {"session={d}/ok.uld"}, ExitCode::NothingRan},
      {"nothing asked", {logon}, ExitCode::NothingRan},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(d.File("ws.txt"), Expand(c.workspace, d));
    Run(c.params, mysql.get(), sqlite.get());
    EXPECT_EQ(code, c.code);
  }
  // The logon itself fails.
  layers.logonError["Mysql"] = "Can not via cmd login database x. refused";
  Run({logon, "session={d}/ok.uld"}, mysql.get(), sqlite.get());
  EXPECT_EQ(code, ExitCode::NothingRan);
}

// The first = splits a parameter, so sql=a=b.sql has the key sql and the value a=b.sql. Values are
// trimmed and keys are not, keys match in any case, and the first of two equal keys wins. Looking
// up the empty key gives "" and not orphan.
TEST(CmdLineParams, KeysValuesAndDuplicates) {
  TCmdLineProcessor p({"LogFile=  /tmp/a.log ", "logfile=/tmp/b.log", "noequals", "=orphan", "sql=a=b.sql",
                       " session=x", "workspace="});
  EXPECT_EQ(p.ParamValue("logfile"), "/tmp/a.log");
  EXPECT_EQ(p.ParamValue("LOGFILE"), "/tmp/a.log");
  EXPECT_EQ(p.ParamValue("sql"), "a=b.sql");
  EXPECT_EQ(p.ParamValue("noequals"), "");
  EXPECT_EQ(p.ParamValue(""), "");
  EXPECT_EQ(p.ParamValue("session"), ""); // the key is " session"
  EXPECT_EQ(p.ParamValue("workspace"), "");
  EXPECT_EQ(ParamKey("noequals"), "");
  EXPECT_EQ(ParamKey("a=b=c"), "a");
}

} // namespace
