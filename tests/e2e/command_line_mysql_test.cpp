// The tabuvert program as a new user meets it: what it does with a missing SQLite file,
// mistyped paths, a broken stored password, a run without a log file and a missing target
// table, and that each message says what went wrong and where.
#include "E2eFixture.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

using E2eCommandLine = E2eTest;

TEST_F(E2eCommandLine, MessagesSayWhatWentWrong) {
  WriteFileText(d.File("make.sql"), "create table t (a integer);");
  const std::string fresh = d.File("fresh.sqlite");
  const std::string ghost = d.File("no-such-folder/x.sqlite");
  WriteSession("customers.uld", TableSession(Db(), "customers", "customers"));
  // A session whose stored password is marked enciphered but is not.
  WriteFileText(d.File("clear.uld"), "[Load]\n" + TableSession(Db(), "customers", "customers") +
                                         "\n[SourceDB]\nDBType=Mysql\nServer=" + mysql.host +
                                         "\nPort=" + std::to_string(mysql.port) + "\nUsername=" + mysql.user +
                                         "\nPasswordEncrypted=1\nPassword=not-hex\nDatabase=" + Db() +
                                         "\n[TargetDB]\nDBType=Sqlite\nDatabase=" + target + "\n");
  auto logon = [&](const std::string &sqliteFile) {
    auto args = LogonParams();
    args.back() = "sqlite_database=" + sqliteFile;
    return args;
  };
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> said; // each is in the log file, or in the output when there is none
    bool withLog = true;
  } cases[] = {
      {"a missing SQLite file is created",
       [&] {
         auto a = logon(fresh);
         a.push_back("dest_sql={d}/make.sql");
         return a;
       }(),
       0,
       {"Created SQLite file " + fresh}},
      {"a missing folder is named",
       [&] {
         auto a = logon(ghost);
         a.push_back("dest_sql={d}/make.sql");
         return a;
       }(),
       2,
       {"The folder " + d.File("no-such-folder") + " of the SQLite file " + ghost + " does not exist."}},
      {"a mistyped session path is told before any logon",
       {"session={d}/customer.uld"},
       2,
       {"session file: " + d.File("customer.uld") + " not exists."}},
      {"a mistyped SQL path too", {"sql={d}/mkae.sql"}, 2, {"sql file: " + d.File("mkae.sql") + " not exists."}},
      {"a password marked enciphered that is not",
       {"session={d}/clear.uld"},
       2,
       {"The Password of section [SourceDB] is marked enciphered but is not", "tabuvert --encipher-password"}},
      {"a missing target table names the table, the file and what makes it",
       {"session={d}/customers.uld"},
       2,
       {"The target table customers does not exist in the SQLite file " + target,
        "Tables To Tables session whose item says \"To Be Created\""}},
      {"without logfile the report goes to standard error",
       {"session={d}/customers.uld"},
       2,
       {"customers.uld", "The target table customers does not exist"},
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    if (c.withLog) args.insert(args.begin(), "logfile={d}/run.log");
    ToolRun r = Run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    std::string text = c.withLog ? ReadFileBytes(d.File("run.log")) : r.output;
    for (const auto &part : c.said)
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    if (c.withLog) {
      EXPECT_EQ(r.output, "");
    }
    // Nothing about a logon when the mistake is a path.
    if (c.exitCode == 2 && c.name.starts_with("a mistyped")) {
      EXPECT_EQ(text.find("logon"), std::string::npos) << text;
    }
    DeleteFile(d.File("run.log"));
  }
  EXPECT_TRUE(FileExists(fresh));
  EXPECT_EQ(SqliteRows(fresh, "select count(*) from t")[0][0].integer, 0);
  EXPECT_FALSE(DirectoryExists(d.File("no-such-folder")));
}

} // namespace
