#pragma once
// Runs the tabuvert program on session files written by hand against the test MariaDB (a
// small copy of the sample shop database) and an SQLite file, and compares what it wrote
// with the source, value by value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <regex>
#include <sqlite3.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../app/LogTestUtil.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/PasswordCipher.h"
#include "db/access/DBConnection.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "schema/CreateDestTableCommand.h"
#include "support/DBConnect.h"
#include "support/SampleScript.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"
#include "support/ToolRun.h"

namespace tabuvert::test {

// The sample shop script with fewer orders (300 orders, 1,200 order lines; all 2,000
// customers and 500 products), so a test copies it in moments. Edge values stay.
inline std::string SmallSampleScript() { return ReplaceAll(SampleScript(), "seq_1_to_30000", "seq_1_to_300"); }

// The Load keys of a one-table session from source table to target table.
inline std::string TableSession(const std::string &db, const std::string &source, const std::string &dest,
                                int loadType = 0) {
  return "ConvertType=TableToTable\nSourceType=Table\nDestType=Table\nSourceStoreType=\nColumns=\n"
         "SelectedColumnNames=\nMapColumns=0\nSourceSchema=" +
         db + "\nShowViews=0\nSourceTable=" + source + "\nDestSchema=\nDestTable=" + dest +
         "\nLoadType=" + std::to_string(loadType) + "\nSaveToSqlFile=\nSqlToSqlEncoding=\nDestFields=\n";
}

// The customers as the server prints them, BIT values as numbers.
inline const std::string kCustomers =
    "select id, code, name, email, country, birth_date, credit_limit, rating, is_active, flags + 0, tier, "
    "contact_by, profile, notes, created_at, updated_at from customers order by id";

// A MySQL query and an SQLite query that must give the same rows, and how many.
struct SameRows {
  std::string mysqlQuery, sqliteQuery;
  size_t rows;
};
// All of a table of the same name on both sides, in the given order.
inline SameRows SameTable(const std::string &table, const std::string &orderBy, size_t rows) {
  const std::string query = "select * from " + table + " order by " + orderBy;
  return {query, query, rows};
}

// A value as SQLite holds it.
struct SqliteValue {
  int type = SQLITE_NULL;
  std::string text; // text, blob bytes, or the number as SQLite prints it
  int64_t integer = 0;
  double real = 0;
};
using SqliteRow = std::vector<SqliteValue>;

inline std::vector<SqliteRow> SqliteRows(const std::string &file, const std::string &sql) {
  std::vector<SqliteRow> rows;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      SqliteRow row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        SqliteValue v;
        v.type = sqlite3_column_type(st, i);
        if (v.type == SQLITE_INTEGER) v.integer = sqlite3_column_int64(st, i);
        if (v.type == SQLITE_FLOAT) v.real = sqlite3_column_double(st, i);
        if (v.type == SQLITE_BLOB) {
          auto *p = static_cast<const char *>(sqlite3_column_blob(st, i));
          v.text.assign(p ? p : "", size_t(sqlite3_column_bytes(st, i)));
        } else if (v.type != SQLITE_NULL) {
          auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
          v.text.assign(p ? p : "", size_t(sqlite3_column_bytes(st, i)));
        }
        row.push_back(std::move(v));
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// A decimal text without its sign's "+", leading zeros and trailing fraction zeros:
// "0250.500" -> "250.5", "-0.00" -> "0".
inline std::string CanonicalDecimal(std::string s) {
  bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.erase(0, 1);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0')
      s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  size_t z = 0;
  while (z + 1 < s.size() && s[z] == '0' && s[z + 1] != '.')
    ++z;
  s.erase(0, z);
  if (s.empty() || s == "0") return "0";
  return negative ? "-" + s : s;
}

inline bool IsDecimalText(const std::string &s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0, digits = 0, points = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '.')
      ++points;
    else if (s[i] >= '0' && s[i] <= '9')
      ++digits;
    else
      return false;
  }
  return digits > 0 && points <= 1;
}

// Whether the SQLite value holds the MySQL value (as the server prints it) without loss:
// NULL for NULL; the same bytes for texts and blobs; the same number for numbers (an
// integer exactly, a real as the same double the source text denotes).
inline bool SameValue(const std::optional<std::string> &source, const SqliteValue &target, std::string *why) {
  if (!source) {
    *why = "source NULL, target type " + std::to_string(target.type) + " '" + target.text + "'";
    return target.type == SQLITE_NULL;
  }
  *why = "source '" + *source + "', target type " + std::to_string(target.type) + " '" + target.text + "'";
  switch (target.type) {
  case SQLITE_NULL: return false;
  case SQLITE_INTEGER: return IsDecimalText(*source) && CanonicalDecimal(*source) == std::to_string(target.integer);
  case SQLITE_FLOAT: return IsDecimalText(*source) && std::strtod(source->c_str(), nullptr) == target.real;
  default: return *source == target.text;
  }
}

class E2eTest : public ::testing::Test {
protected:
  void SetUp() override {
    TV_REQUIRE_MYSQL(server);
    mysql = server;
    RegisterMysqlClasses();
    RegisterSqliteClasses();
    if (!sample_) {
      sample_ = std::make_unique<TestDatabase>(server, "e2e_sessions");
      sample_->Connection().Exec(SmallSampleScript());
    }
    target = d.File("shop.sqlite");
    WriteFileText(target, "");
  }
  static void TearDownTestSuite() { sample_.reset(); }

  const std::string &Db() const { return sample_->Name(); }
  MysqlConnection &Source() { return sample_->Connection(); }

  // The logon sections: the test MariaDB with the enciphered password, and the SQLite file.
  // sshLines: further keys of the MySQL section (the tunnel).
  std::string LogonSections(const std::string &password, const std::string &sshLines = "") const {
    return "[SourceDB]\nDBType=Mysql\nServer=" + mysql.host + "\nPort=" + std::to_string(mysql.port) +
           "\nUsername=" + mysql.user + "\nPasswordEncrypted=1\nPassword=" + Encipher(password) + "\nDatabase=" + Db() +
           "\n" + sshLines + "\n[TargetDB]\nDBType=Sqlite\nDatabase=" + target + "\n";
  }
  // As the logon layer stores a password, with the pass phrase of a fresh configuration.
  static std::string Encipher(const std::string &password) {
    return TPasswordCipher(TPasswordCipher::DefaultPassPhrase).Encrypt(password);
  }

  // Writes a session file: section Load with the given lines (kind keys first), then the
  // logon sections unless withLogon is false.
  std::string WriteSession(const std::string &name, const std::string &loadLines, bool withLogon = true,
                           const std::string &sshLines = "") {
    std::string text =
        "[Load]\n" + Expand(loadLines, d) + "LoadRowsType=All\nLoadRows=0\nSkipRows=0\nErrorsToAllow=50\nLogFile=\n\n";
    if (withLogon) text += LogonSections(mysql.password, sshLines);
    std::string file = d.File(name);
    WriteFileText(file, text);
    return file;
  }

  // Creates an SQLite table of the target file from the structure of a MySQL table or view,
  // as the wizard's destination page or a many-tables session creates it.
  void CreateTargetTable(const std::string &sourceTable, const std::string &targetTable) {
    auto source = ConnectMysql(sample_->Server());
    auto dictionary = TDBObjectFactory::CreateDictionary(source.get());
    TDBObjectFactory factory("Sqlite");
    factory.GetConnection().SetDatabase(target);
    factory.GetConnection().Connect();
    TCreateDestTableCommand command(factory);
    command.CreateFromSourceTable(*dictionary, "MySQL", Db(), targetTable, "", "SQLite", sourceTable);
    command.CreateIndexes();
    factory.GetConnection().Disconnect();
  }

  // Logon by parameters to the test MariaDB and the SQLite file; the password goes on standard
  // input ("mysql_password=-"), never in the arguments.
  std::vector<std::string> LogonParams() const {
    return {"mysql_server=" + mysql.host,   "mysql_port=" + std::to_string(mysql.port),
            "mysql_username=" + mysql.user, "mysql_password=-",
            "mysql_database=" + Db(),       "sqlite_database=" + target};
  }
  // Arguments that run an SQL script of the test folder on the SQLite file.
  std::vector<std::string> DestSql(const std::string &script) const {
    auto args = LogonParams();
    args.push_back("dest_sql=" + d.File(script));
    return args;
  }

  ToolRun Run(std::vector<std::string> args) {
    for (auto &a : args)
      a = Expand(a, d);
    ToolOptions options;
    options.stdinText = mysql.password + "\n";
    return RunTool(args, work.Path(), config.Path(), options);
  }
  // Runs a session file with the log in {d}/run.log.
  ToolRun RunSession(const std::string &session) { return Run({"logfile={d}/run.log", "session=" + session}); }

  // Runs a session file that must copy cleanly: exit code 0, nothing on standard output or
  // error (which is no terminal, so there is no progress line), and each pair of queries
  // giving the same rows value by value.
  void ExpectCopies(const std::string &session, const std::vector<SameRows> &copies) {
    ToolRun r = RunSession(session);
    EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(Log());
    EXPECT_EQ(r.output, "");
    for (const SameRows &c : copies)
      ExpectSame(c);
  }

  // Runs the program with standard error on a terminal (a pseudo-terminal 100 columns
  // wide) and returns what the terminal received; standard output is dropped.
  std::string RunOnTerminal(std::vector<std::string> args, int *exitCode) {
    for (auto &a : args)
      a = Expand(a, d);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return "";
    }
    struct winsize ws {};
    ws.ws_col = 100;
    ws.ws_row = 24;
    ioctl(master, TIOCSWINSZ, &ws);
    std::string slave = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
      int null = open("/dev/null", O_RDWR);
      if (fd < 0 || null < 0 || chdir(work.Path().c_str()) != 0) _exit(126);
      dup2(null, 0);
      dup2(null, 1);
      dup2(fd, 2);
      close(master);
      setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
      setenv("HOME", config.Path().c_str(), 1);
      unsetenv("DISPLAY");
      std::vector<char *> argv{const_cast<char *>(TABUVERT_BINARY)};
      for (auto &a : args)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(TABUVERT_BINARY, argv.data());
      _exit(127);
    }
    std::string received;
    char buf[4096];
    for (;;) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        received.append(buf, size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break; // EIO once the program closed its side
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return received;
  }

  // The log entries without time stamps, with the test folder as {d}. An entry whose text
  // holds line breaks (a statement and the database's message) is one entry, its lines
  // joined by "\n".
  std::vector<std::string> Log(const std::string &name = "run.log") {
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
    std::vector<std::string> entries;
    std::string text;
    if (!TryReadFile(d.File(name), text)) return entries;
    EXPECT_TRUE(text.empty() || text.ends_with("\r\n"));
    for (const auto &line : SplitLines(text)) {
      std::smatch m;
      if (std::regex_search(line, m, stamp))
        entries.push_back(ReplaceAll(line.substr(size_t(m.length())), d.Path(), "{d}"));
      else if (!entries.empty())
        entries.back() += "\n" + ReplaceAll(line, d.Path(), "{d}");
      else
        ADD_FAILURE() << "log text before the first time stamp: " << line;
    }
    return entries;
  }

  // Every row of the MySQL query equals the row at the same place of the SQLite query,
  // value by value. Returns the number of rows compared.
  size_t ExpectSameRows(const std::string &mysqlQuery, const std::string &sqliteQuery) {
    auto expected = Source().Rows(mysqlQuery);
    auto actual = SqliteRows(target, sqliteQuery);
    EXPECT_EQ(actual.size(), expected.size()) << sqliteQuery;
    int reported = 0;
    for (size_t r = 0; r < std::min(expected.size(), actual.size()); ++r) {
      EXPECT_EQ(actual[r].size(), expected[r].size());
      for (size_t c = 0; c < std::min(expected[r].size(), actual[r].size()); ++c) {
        std::string why;
        if (!SameValue(expected[r][c], actual[r][c], &why) && reported++ < 20)
          ADD_FAILURE() << sqliteQuery << ": row " << r << ", column " << c << ": " << why;
      }
    }
    return expected.size();
  }

  // The two queries give the same rows, value by value, as many as said.
  void ExpectSame(const SameRows &c) {
    EXPECT_EQ(ExpectSameRows(c.mysqlQuery, c.sqliteQuery), c.rows) << c.sqliteQuery;
  }

  // The rows of a table of the SQLite file; -1 when they cannot be counted.
  int64_t TargetCount(const std::string &table) {
    auto rows = SqliteRows(target, "select count(*) from " + table);
    return rows.empty() || rows[0].empty() ? -1 : rows[0][0].integer;
  }

  TempDir d, work, config;
  MysqlServer mysql;
  std::string target; // the SQLite file

private:
  static inline std::unique_ptr<TestDatabase> sample_;
};

} // namespace tabuvert::test
