// SQLite files in WAL mode through the VFS that gathers the WAL's writes: what another process
// sees (the sqlite3 program, which knows nothing of the buffer) after a commit, after a rolled
// back transaction, and after a writer killed in the middle of its work.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "db/access/DBConnection.h"
#include "support/DBConnect.h"
#include "support/TestSupport.h"

namespace tabuvert {
namespace {

// Runs the sqlite3 program on the file; its output without the last line end.
std::string Sqlite3(const std::string &file, const std::string &sql) {
  std::string command = "sqlite3 -batch '" + file + "' \"" + sql + "\" 2>&1";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return "<popen failed>";
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p))
    out.append(buf, n);
  pclose(p);
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

class SqliteWal : public ::testing::Test {
protected:
  void SetUp() override {
    path = dir.File("wal.db");
    conn = test::ConnectSqlite(path);
    conn->ExecSQL("pragma journal_mode=wal");
    conn->ExecSQL("pragma synchronous=normal"); // a commit does not sync the WAL, as in a copy
    conn->ExecSQL("create table t (v integer, b blob)");
    insert = conn->CreateQuery();
    insert->SetSQL("insert into t values (:v, randomblob(:n))");
  }
  void Insert(int from, int to, int bytes = 300) {
    for (int i = from; i < to; ++i) {
      insert->ParamByName("v").SetInt64(i);
      insert->ParamByName("n").SetInt64(bytes);
      insert->Execute();
    }
  }
  test::TempDir dir;
  std::string path;
  std::unique_ptr<TDBConnection> conn;
  std::unique_ptr<TDBQuery> insert;
};

TEST_F(SqliteWal, TheFilesGoThroughTheGatheringVfs) {
  ASSERT_NE(sqlite3_vfs_find(nullptr), nullptr);
  EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, "tabuvert-wal");
}

// Each commit is in the file when it returns, small and larger than the buffer, while the
// writing connection keeps the WAL open.
TEST_F(SqliteWal, AnotherProcessSeesEachCommitAtOnce) {
  struct Step {
    int rows, bytes;
  } steps[] = {{1, 10}, {100, 300}, {5000, 1000}, {3, 70000}};
  int total = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.rows);
    conn->StartTransaction();
    Insert(total, total + s.rows, s.bytes);
    conn->Commit();
    total += s.rows;
    EXPECT_EQ(Sqlite3(path, "select count(*), sum(v) from t"),
              std::to_string(total) + "|" + std::to_string(int64_t(total) * (total - 1) / 2));
  }
  EXPECT_EQ(Sqlite3(path, "pragma integrity_check"), "ok");
}

// Frames of a transaction that spilled out of a small page cache and then rolled back never
// land on frames that another process committed after it.
TEST_F(SqliteWal, ARolledBackTransactionLeavesAnotherWritersFramesAlone) {
  conn->ExecSQL("pragma cache_size=10");
  conn->StartTransaction();
  Insert(0, 3000);
  conn->Rollback();
  EXPECT_EQ(Sqlite3(path, "with recursive s(x) as (select 1 union all select x + 1 from s where x < 2000) "
                          "insert into t select x, randomblob(500) from s; "
                          "select count(*) from t"),
            "2000");
  conn->StartTransaction();
  Insert(5000, 5100);
  conn->Commit();
  conn->ExecSQL("pragma wal_checkpoint(TRUNCATE)");
  conn.reset(), insert.reset();
  EXPECT_EQ(Sqlite3(path, "pragma integrity_check; select count(*), sum(v >= 5000) from t"), "ok\n2100|100");
}

// A writer killed in the middle leaves a consistent file holding whole commits.
TEST_F(SqliteWal, AKilledWriterLeavesWholeCommits) {
  conn.reset(), insert.reset();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto c = test::ConnectSqlite(path);
      c->ExecSQL("pragma synchronous=normal");
      auto q = c->CreateQuery();
      q->SetSQL("insert into t values (1, randomblob(400))");
      for (;;) {
        c->StartTransaction();
        for (int i = 0; i < 100; ++i)
          q->Execute();
        c->Commit();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 100 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string check = Sqlite3(path, "pragma integrity_check; select count(*) % 100, count(*) > 0 from t");
    EXPECT_EQ(check, "ok\n0|1");
  }
}

// A commit whose frames cannot be written (the file size limit of the process) fails as that
// commit, not later: the commits before it stay whole and readable, the failed one is absent.
TEST_F(SqliteWal, ACommitThatCannotBeWrittenFailsItself) {
  conn.reset(), insert.reset();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    int committed = 0;
    std::string failure;
    try {
      auto c = test::ConnectSqlite(path);
      c->ExecSQL("pragma synchronous=normal");
      c->ExecSQL("pragma wal_autocheckpoint=0");
      auto q = c->CreateQuery();
      q->SetSQL("insert into t values (1, randomblob(1000))");
      for (;; ++committed) {
        c->StartTransaction();
        for (int i = 0; i < 50; ++i)
          q->Execute();
        c->Commit();
      }
    } catch (const std::exception &e) {
      failure = e.what();
    }
    std::string line = std::to_string(committed) + " " + failure;
    (void)!write(report[1], line.data(), line.size());
    _exit(0);
  }
  close(report[1]);
  std::string line;
  char buf[512];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;)
    line.append(buf, size_t(n));
  close(report[0]);
  waitpid(child, nullptr, 0);
  const int committed = std::atoi(line.c_str());
  EXPECT_GT(committed, 5) << line;
  EXPECT_NE(line.find(' '), std::string::npos);
  EXPECT_EQ(Sqlite3(path, "pragma integrity_check; select count(*) from t"), "ok\n" + std::to_string(committed * 50))
      << line;
}

} // namespace
} // namespace tabuvert
