#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakePlugins.h"
#include "app/DBConvertCmdLineProcessor.h"
#include "db/access/DBConnection.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// "{d}" in a text becomes the test folder.
std::string Expand(const std::string &s, const TempDir &d) { return ReplaceAll(s, "{d}", d.Path()); }

// The lines of a log file without their time stamps; every line must be well formed.
std::vector<std::string> LogLines(const std::string &file) {
  std::vector<std::string> r;
  std::string text;
  if (!TryReadFile(file, text)) return r;
  static const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] (\[(info|error)\]\t[^\r\n]*)\r\n)");
  auto begin = std::sregex_iterator(text.begin(), text.end(), line);
  size_t covered = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(size_t(it->position()), covered) << "malformed log text: " << text;
    covered = size_t(it->position() + it->length());
    r.push_back((*it)[1]);
  }
  EXPECT_EQ(covered, text.size()) << "malformed log text: " << text;
  return r;
}

std::string E(const std::string &t) { return "[error]\t" + t; }
std::string I(const std::string &t) { return "[info]\t" + t; }

// ---- The runner with stand-in database layers ----

class CmdLineTest : public ::testing::Test {
protected:
  void SetUp() override {
    layers.Install();
    mysql = std::make_unique<TDBObjectFactory>("Mysql");
    sqlite = std::make_unique<TDBObjectFactory>("Sqlite");
    WriteFileText(d.File("both.uld"), "[SourceDB]\nServer=x\n[targetdb]\nDatabase=y\n");
    WriteFileText(d.File("src.uld"), "[SourceDB]\nServer=x\n");
    WriteFileText(d.File("tgt.uld"), "[TargetDB]\nDatabase=y\n");
    WriteFileText(d.File("ok.sql"), "create table t(a int);");
    WriteFileText(d.File("bad.sql"), "fail here");
  }

  // Runs the processor on params and returns the log lines.
  std::vector<std::string> Run(std::vector<std::string> params, TDBObjectFactory *source, TDBObjectFactory *target) {
    params.insert(params.begin(), "logfile={d}/run.log");
    for (auto &p : params)
      p = Expand(p, d);
    {
      TDBConvertCmdLineProcessor processor(params);
      processor.SetSourceDBFactory(source);
      processor.SetTargetDBFactory(target);
      processor.Execute();
    }
    auto lines = LogLines(d.File("run.log"));
    DeleteFile(d.File("run.log"));
    for (auto &l : lines)
      l = ReplaceAll(l, d.Path(), "{d}");
    return lines;
  }

  TempDir d;
  FakeLayers layers;
  // Real factories (Install registered their kinds); the logon is the stand-in's.
  std::unique_ptr<TDBObjectFactory> mysql, sqlite;
};

TEST_F(CmdLineTest, LogonSources) {
  struct Case {
    const char *name;
    std::vector<std::string> params;
    bool shared;
    std::vector<std::string> calls;
    std::vector<std::string> log;
  } cases[] = {
      {"no logon source",
       {"workspace={d}/none.txt"},
       false,
       {},
       {E("Can not logon Source DB, no cmd params, no ini values.")}},
      {"both sections, any case",
       {"session={d}/both.uld", "workspace={d}/none.txt"},
       false,
       {"logon ini Mysql SourceDB", "logon ini Sqlite TargetDB"},
       {E("workspace file: {d}/none.txt not exists.")}},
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
       {"session={d}/tgt.uld", "workspace={d}/none.txt"},
       true,
       {"logon ini Mysql TargetDB"},
       {E("workspace file: {d}/none.txt not exists.")}},
      {"a key that merely contains server",
       {"MyServerX=1", "session={d}/both.uld", "workspace={d}/none.txt"},
       false,
       {"logon params Mysql 4", "logon params Sqlite 4"},
       {E("workspace file: {d}/none.txt not exists.")}},
      {"a key that contains database",
       {"sqlite_DATABASE=x.db", "workspace={d}/none.txt"},
       false,
       {"logon params Mysql 3", "logon params Sqlite 3"},
       {E("workspace file: {d}/none.txt not exists.")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    layers.events.clear();
    auto log = Run(c.params, mysql.get(), c.shared ? mysql.get() : sqlite.get());
    EXPECT_EQ(layers.events, c.calls);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(CmdLineTest, FailedLogonStopsTheRun) {
  layers.logonResult["Mysql"] = false; // connection reported closed: the target is not tried
  auto log = Run({"session={d}/both.uld", "sql={d}/ok.sql"}, mysql.get(), sqlite.get());
  EXPECT_EQ(layers.events, (std::vector<std::string>{"logon ini Mysql SourceDB"}));
  EXPECT_TRUE(log.empty());

  layers.logonResult.clear();
  layers.logonError["Sqlite"] = "unable to open database file";
  layers.events.clear();
  log = Run({"mysql_server=h", "sql={d}/ok.sql"}, mysql.get(), sqlite.get());
  EXPECT_EQ(layers.events, (std::vector<std::string>{"logon params Mysql 3", "logon params Sqlite 3"}));
  EXPECT_EQ(log, (std::vector<std::string>{E("unable to open database file")}));
}

bool HasTable(const std::string &file, const std::string &table) {
  sqlite3 *db = nullptr;
  bool found = false;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "select 1 from sqlite_master where name = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return found;
}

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
      {"unreadable file",
       {"sql={d}/missing.sql"},
       true,
       false,
       false,
       {I("start execute sql."), E("exception: Cannot open file \"{d}/missing.sql\". No such file or directory"),
        I("end execute sql.")}},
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
    ASSERT_EQ(log.size(), c.log.size()) << ::testing::PrintToString(log);
    for (size_t i = 0; i < log.size(); ++i) {
      const std::string &want = c.log[i];
      if (want.ends_with("*"))
        EXPECT_TRUE(log[i].starts_with(want.substr(0, want.size() - 1))) << log[i];
      else
        EXPECT_EQ(log[i], want);
    }
    source.reset();
    target.reset();
    EXPECT_EQ(HasTable(dbs.File("source.db"), "t"), c.inSource);
    EXPECT_EQ(HasTable(dbs.File("target.db"), "t"), c.inTarget);
  }
}

TEST_F(CmdLineTest, SessionRunsThroughTheSessionLayer) {
  std::vector<std::string> runs;
  AppPlugins().runSession = [&](TDBToDBSessionObjectFactory *, const std::string &file, const std::string &logFile) {
    runs.push_back(ReplaceAll(file, d.Path(), "{d}") + " -> " + ReplaceAll(logFile, d.Path(), "{d}"));
    if (EndsText("stop.uld", file)) throw Error("Table not exists: t1");
  };
  WriteFileText(d.File("stop.uld"), "[SourceDB]\n[TargetDB]\n");
  WriteFileText(d.File("ws.txt"), Expand("{d}/both.uld\n{d}/stop.uld\n{d}/src.uld\n", d));
  // An error loading a session ends the whole run; the rest of the workspace does not run.
  auto log = Run({"workspace={d}/ws.txt", "session={d}/both.uld", "sql={d}/ok.sql"}, mysql.get(), sqlite.get());
  EXPECT_EQ(runs, (std::vector<std::string>{"{d}/both.uld -> {d}/run.log", "{d}/stop.uld -> {d}/run.log"}));
  EXPECT_EQ(log, (std::vector<std::string>{I("{d}/ws.txt"), I("{d}/both.uld"), I("{d}/stop.uld"),
                                           E("Table not exists: t1")}));
  // "session" with "sql": only the session runs.
  runs.clear();
  layers.events.clear();
  log = Run({"session={d}/both.uld", "sql={d}/ok.sql"}, mysql.get(), sqlite.get());
  EXPECT_EQ(runs, (std::vector<std::string>{"{d}/both.uld -> {d}/run.log"}));
  EXPECT_EQ(layers.events, (std::vector<std::string>{"logon ini Mysql SourceDB", "logon ini Sqlite TargetDB"}));
}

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

// ---- The program as a user runs it ----

struct ToolRun {
  int exitCode = -1;
  std::string output; // stdout and stderr
};

// Runs the built program in `cwd` with its configuration under configHome and no display.
ToolRun RunTool(const std::vector<std::string> &args, const std::string &cwd, const std::string &configHome) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    setenv("HOME", configHome.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    std::vector<char *> argv{const_cast<char *>(TABUVERT_BINARY)};
    for (const auto &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(TABUVERT_BINARY, argv.data());
    _exit(127);
  }
  close(fds[1]);
  ToolRun r;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    r.output.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

class ToolTest : public ::testing::Test {
protected:
  ToolRun Run(std::vector<std::string> args) {
    for (auto &a : args)
      a = Expand(a, d);
    return RunTool(args, work.Path(), config.Path());
  }
  std::vector<std::string> Log(const std::string &name = "t.log") {
    auto lines = LogLines(d.File(name));
    for (auto &l : lines)
      l = ReplaceAll(l, d.Path(), "{d}");
    return lines;
  }
  TempDir d, work, config;
};

TEST_F(ToolTest, MissingWorkspaceWritesOneLine) {
  ToolRun r = Run({"logfile={d}/t.log", "workspace=/no/such.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
  std::string text = ReadFileBytes(d.File("t.log"));
  std::regex one(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tworkspace file: /no/such.txt not exists.\r\n)");
  EXPECT_TRUE(std::regex_match(text, one)) << text;
}

TEST_F(ToolTest, SessionAndWorkspaceReports) {
  WriteFileText(d.File("notes.txt"), "x");
  WriteFileText(d.File("copy.ULD"), "[SourceDB]\n");
  WriteFileText(d.File("ws.txt"), Expand("{d}/copy.ULD\r\n\r\n{d}/notes.txt\r\n{d}/gone.ulq\r\n", d));
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> log;
  } cases[] = {
      {"missing session", {"logfile={d}/t.log", "session={d}/gone.uld"}, {E("session file: {d}/gone.uld not exists.")}},
      {"invalid session",
       {"logfile={d}/t.log", "session={d}/notes.txt"},
       {I("{d}/notes.txt"), E("invalid session file: {d}/notes.txt")}},
      {"session kind without the session layer",
       {"logfile={d}/t.log", "session={d}/copy.ULD"},
       {I("{d}/copy.ULD"),
        E("session file: {d}/copy.ULD can not run: running session files is not available in this build.")}},
      {"workspace lines in order, blank line included",
       {"logfile={d}/t.log", "workspace={d}/ws.txt"},
       {I("{d}/ws.txt"), I("{d}/copy.ULD"),
        E("session file: {d}/copy.ULD can not run: running session files is not available in this build."),
        E("session file:  not exists."), I("{d}/notes.txt"), E("invalid session file: {d}/notes.txt"),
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
      {"sql without databases",
       {"logfile={d}/t.log", "sql={d}/x.sql"},
       {E("can not execute sql file, check your parameter sql/source_sql/dest_sql.")}},
      {"nothing to run", {"logfile={d}/t.log", "unknown=1"}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = Run(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(Log(), c.log);
    EXPECT_FALSE(FileExists(d.File("other.log")));
    DeleteFile(d.File("t.log"));
  }
}

TEST_F(ToolTest, AnyParameterRunsUnattendedWithoutDisplay) {
  for (std::vector<std::string> args : {std::vector<std::string>{"hello"}, {"workspace=/no/such.txt"}}) {
    ToolRun r = Run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
  }
  // Nothing written anywhere without "logfile", and no window error log.
  EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
  EXPECT_FALSE(DirectoryExists(config.File("tabuvert")));
}

TEST_F(ToolTest, UnwritableLogFileIsToldOnStandardError) {
  ToolRun r = Run({"logfile=/no/such/dir/t.log", "workspace=/no/such.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("/no/such/dir/t.log"), std::string::npos) << r.output;
}

TEST_F(ToolTest, WithoutParametersTheWindowFaceIsNotInThisBuild) {
  ToolRun r = Run({});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("window face is not available"), std::string::npos) << r.output;
}

} // namespace
