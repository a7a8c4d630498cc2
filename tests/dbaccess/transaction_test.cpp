// The transaction guard on a real SQLite file: what it keeps and what it rolls back, and that
// a failing rollback in its destructor (injected) is logged, never raised.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "db/access/DBTransaction.h"
#include "platform/Error.h"
#include "support/DBConnect.h"
#include "support/FaultConnection.h"
#include "support/TestSupport.h"

namespace tabuvert {
namespace {

class TransactionGuard : public ::testing::Test {
protected:
  void SetUp() override {
    conn = Open();
    observer = Open();
    conn->ExecSQL("create table t (v integer)");
  }
  std::unique_ptr<TDBConnection> Open() { return test::ConnectSqlite(dir.File("t.db")); }
  // Committed rows, as another connection sees them.
  int64_t Committed() {
    auto q = observer->CreateQuery();
    q->SetSQL("select count(*) from t");
    q->Open();
    return q->Fields(0).AsInteger();
  }

  test::TempDir dir;
  std::unique_ptr<TDBConnection> conn, observer;
};

TEST_F(TransactionGuard, KeepsRowsOnlyWhenCommitted) {
  struct Case {
    const char *name;
    std::function<void(TDBTransaction &)> end; // how the guarded scope ends
    bool held;                                 // the guard still holds the transaction after end
    int64_t kept;                              // rows committed after the scope
  };
  const Case cases[] = {
      {"commit", [](TDBTransaction &t) { t.Commit(); }, false, 1},
      {"scope left", [](TDBTransaction &) {}, true, 0},
      {"exception", [](TDBTransaction &) { throw Error("row failed"); }, true, 0},
      {"rollback", [](TDBTransaction &t) { t.Rollback(); }, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    conn->ExecSQL("delete from t");
    try {
      TDBTransaction transaction(*conn);
      EXPECT_TRUE(transaction.Active());
      conn->ExecSQL("insert into t values (1)");
      EXPECT_EQ(Committed(), 0);
      c.end(transaction);
      EXPECT_EQ(transaction.Active(), c.held);
      EXPECT_EQ(conn->InTransaction(), c.held);
    } catch (const Error &e) {
      EXPECT_EQ(e.message(), "row failed");
    }
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_EQ(Committed(), c.kept);
  }
}

TEST_F(TransactionGuard, BeginsLaterAndLeavesOtherTransactionsAlone) {
  {
    TDBTransaction transaction;
    transaction.Commit(); // nothing held: nothing happens
    transaction.Begin(*conn);
    EXPECT_THROW(transaction.Begin(*conn), Error);
    conn->ExecSQL("insert into t values (1)");
    transaction.Commit();
    // A transaction begun after the commit is not the guard's to roll back.
    conn->StartTransaction();
    conn->ExecSQL("insert into t values (2)");
  }
  ASSERT_TRUE(conn->InTransaction());
  conn->Commit();
  EXPECT_EQ(Committed(), 2);

  // A transaction the database ended already is let go without a commit.
  TDBTransaction ended(*conn);
  conn->ExecSQL("insert into t values (3)");
  conn->Rollback();
  EXPECT_NO_THROW(ended.Commit());
  EXPECT_FALSE(ended.Active());
  EXPECT_EQ(Committed(), 2);
}

TEST_F(TransactionGuard, AFailingRollbackIsLoggedNotRaised) {
  auto faults = std::make_shared<test::TFaultState>();
  std::unique_ptr<TDBConnection> failing = test::MakeFaultConnection(Open(), faults);
  TMemoryLogAppender log(100);
  GlobalLog().AddAppender(&log);
  faults->FailAt(test::TFaultPoint::Rollback, 1, "disk I/O error");
  EXPECT_NO_THROW({
    TDBTransaction transaction(*failing);
    failing->ExecSQL("insert into t values (1)");
  });
  failing->Rollback(); // what the guard could not do
  // While an exception leaves the scope, that exception goes on unchanged.
  faults->FailAt(test::TFaultPoint::Rollback, 1, "disk I/O error");
  try {
    TDBTransaction transaction(*failing);
    throw Error("row failed");
  } catch (const Error &e) {
    EXPECT_EQ(e.message(), "row failed");
  }
  failing->Rollback();
  GlobalLog().RemoveAppender(&log);
  EXPECT_EQ(faults->Fired(), 2);
  const std::string text = log.Text(), line = "Rollback failed: disk I/O error";
  size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(line, first + 1), std::string::npos) << text;
  EXPECT_EQ(Committed(), 0);
}

} // namespace
} // namespace tabuvert
