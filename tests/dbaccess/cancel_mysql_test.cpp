// Stopping a running statement from another thread (the window's "Stop"), on both providers:
// the statement ends within a second with the database's error and the connection works on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db/access/DBConnection.h"
#include "db/access/DBScript.h"
#include "support/DBConnect.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using namespace std::chrono;

namespace {

// Runs sql on the connection while another thread cancels it after 300 ms; returns how long
// the statement ran and its error text.
std::pair<milliseconds, std::string> RunAndCancel(TDBConnection &conn, const std::string &sql) {
  auto q = conn.CreateQuery();
  q->SetSQL(sql);
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(300));
    conn.Cancel();
  });
  const auto start = steady_clock::now();
  std::string error;
  try {
    q->Open();
    while (!q->Eof())
      q->Next();
  } catch (const std::exception &e) {
    error = e.what();
  }
  const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
  stopper.join();
  return {took, error};
}

TEST(Cancel, StopsALongMysqlStatementAndTheConnectionWorksOn) {
  TV_REQUIRE_MYSQL(server);
  auto conn = test::ConnectMysql(server);
  auto [took, error] = RunAndCancel(*conn, "select sleep(30)");
  EXPECT_LT(took, milliseconds(1300));
  // SLEEP reports an interruption as its result 1 rather than an error; either way it ended.
  auto q = conn->CreateQuery();
  q->SetSQL("select 41 + 1");
  q->Open();
  EXPECT_EQ(q->Fields(0).AsString(), "42");
  conn->Cancel(); // nothing runs: harmless
  q->SetSQL("select 7");
  q->Open();
  EXPECT_EQ(q->Fields(0).AsString(), "7");
}

TEST(Cancel, StopsALongSqliteStatement) {
  test::TempDir dir;
  auto conn = test::ConnectSqlite(dir.File("c.db"));
  auto [took, error] =
      RunAndCancel(*conn, "with recursive n(i) as (select 1 union all select i + 1 from n) select count(*) from n");
  EXPECT_LT(took, milliseconds(1300));
  EXPECT_NE(error.find("interrupt"), std::string::npos) << error;
  auto q = conn->CreateQuery();
  q->SetSQL("select 6 * 7");
  q->Open();
  EXPECT_EQ(q->Fields(0).AsString(), "42");
}

TEST(Cancel, ScriptReportsEachStatementAndStopsWhenAsked) {
  test::TempDir dir;
  auto conn = test::ConnectSqlite(dir.File("s.db"));
  TDBScript script(conn.get());
  script.SetSQL("create table t(a); insert into t values (1); insert into t select a + 1 from t; "
                "insert into t values (9); insert into t values (10)");
  std::vector<std::pair<size_t, int64_t>> seen;
  script.SetStatementDone([&](size_t index, const std::string &, int64_t affected) {
    seen.emplace_back(index, affected);
    return index < 3;
  });
  script.Execute();
  ASSERT_EQ(seen.size(), 4u) << "the callback's false stops the script";
  EXPECT_EQ(seen[1].second, 1);
  EXPECT_EQ(seen[2].second, 1);
  EXPECT_EQ(script.ExecutedCount(), 4u);
  auto q = conn->CreateQuery();
  q->SetSQL("select count(*) from t");
  q->Open();
  EXPECT_EQ(q->Fields(0).AsString(), "3");
}

} // namespace
