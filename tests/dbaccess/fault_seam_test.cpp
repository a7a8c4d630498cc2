// The provider registry, and the fault wrapper that tests put around the connections it
// makes: which call fails, that it fails once with the providers' own error, and that
// everything else reaches the real connection unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "db/access/DBConnection.h"
#include "db/access/ProviderRegistry.h"
#include "platform/Error.h"
#include "support/DBConnect.h"
#include "support/FaultConnection.h"
#include "support/TestSupport.h"

namespace tabuvert {
namespace {

using test::TFaultPoint;

TEST(ProviderRegistry, ProvidersByNameAndDecoratorsForTheirLife) {
  TProviderRegistry &registry = TProviderRegistry::Instance();
  std::vector<std::string> names = registry.Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "MySQL"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "SQLite"), names.end());
  EXPECT_TRUE(TDBConnection::IsKnownProvider("sqlite"));
  try {
    TDBConnection::Create("Oracle");
    FAIL() << "an unknown provider made a connection";
  } catch (const Error &e) {
    EXPECT_EQ(std::string(e.what()), "Unknown provider: Oracle");
    EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  }

  // A provider registered under a new name; a decorator set before it registers waits for it.
  int made = 0, wrapped = 0;
  TConnectionDecorator count = [&](std::unique_ptr<TDBConnection> c) {
    ++wrapped;
    return c;
  };
  {
    TScopedConnectionDecorator outer("Second SQLite", count);
    EXPECT_FALSE(TDBConnection::IsKnownProvider("second sqlite"));
    registry.Register("Second SQLite", [&] {
      ++made;
      return registry.Create("SQLite");
    });
    EXPECT_EQ(TDBConnection::Create("second sqlite")->ProviderName(), "SQLite");
    {
      // The inner scope's decorator replaces the outer one, and gives it back.
      TScopedConnectionDecorator inner("SECOND SQLITE", [&](std::unique_ptr<TDBConnection> c) {
        wrapped += 100;
        return c;
      });
      TDBConnection::Create("Second SQLite");
    }
    TDBConnection::Create("Second SQLite");
  }
  TDBConnection::Create("Second SQLite");
  EXPECT_EQ(made, 4);
  EXPECT_EQ(wrapped, 102);
  EXPECT_TRUE(TDBConnection::IsKnownProvider("Second SQLite"));
}

// A fixed run of calls over a wrapped SQLite connection: a table made by ExecSQL, five
// inserts (Execute) with a commit after the second, the fourth and the last, then a select
// of the rows (Fetch). Each step goes on after a failing one.
struct StepRun {
  std::string failedStep, message; // the first failing step
  ErrorKind kind = ErrorKind::General;
  std::string committed; // ids in the file as another connection sees them
  std::string read;      // ids the select read through the wrapper
};

StepRun RunSteps(const std::string &file, const std::function<void(test::TFaultState &)> &arm) {
  auto state = std::make_shared<test::TFaultState>();
  std::unique_ptr<TDBConnection> conn = test::MakeFaultConnection(TDBConnection::Create("SQLite"), state);
  conn->SetDatabase(file);
  conn->Connect();
  arm(*state);
  StepRun run;
  auto step = [&](const std::string &name, const std::function<void()> &f) {
    try {
      f();
    } catch (const Error &e) {
      if (run.failedStep.empty()) run.failedStep = name, run.message = e.what(), run.kind = e.kind();
    }
  };
  step("create", [&] { conn->ExecSQL("create table t (id integer primary key, name text, data blob)"); });
  conn->StartTransaction();
  auto insert = conn->CreateQuery();
  insert->SetSQL("insert into t values (:id, :name, :data)");
  int commits = 0;
  for (int id = 1; id <= 5; ++id) {
    insert->ParamByName("id").SetInt64(id);
    insert->ParamByName("name").SetText(std::string("n'") + char('0' + id));
    insert->ParamByName("data").SetBlob(std::string("\0\xFF", 2));
    step("insert " + std::to_string(id), [&] { insert->Execute(); });
    if (id % 2 == 0 || id == 5) {
      step("commit " + std::to_string(++commits), [&] { conn->Commit(); });
      if (!conn->InTransaction()) conn->StartTransaction();
    }
  }
  auto select = conn->CreateQuery();
  select->SetSQL("select id, name, data from t order by id");
  step("open", [&] { select->Open(); });
  for (int row = 2; select->Active() && !select->Eof(); ++row) {
    run.read += (run.read.empty() ? "" : ",") + select->Fields(0).AsString();
    EXPECT_EQ(select->Fields(1).AsString(), "n'" + select->Fields(0).AsString());
    EXPECT_EQ(select->Fields(2).AsString(), std::string("\0\xFF", 2));
    step("row " + std::to_string(row), [&] { select->Next(); });
  }

  auto other = test::ConnectSqlite(file);
  auto q = other->CreateQuery();
  q->SetSQL("select group_concat(id) from (select id from t order by id)");
  q->Open();
  run.committed = q->Fields(0).AsString();
  return run;
}

TEST(FaultConnection, TheChosenCallFailsOnceWithTheProvidersError) {
  struct Case {
    const char *name;
    TFaultPoint point;
    int64_t n;
    const char *sqlContains;
    std::string failedStep, committed, read;
  } cases[] = {
      {"none", TFaultPoint::Commit, 0, nullptr, "", "1,2,3,4,5", "1,2,3,4,5"},
      // Statements: the create table is the first; a failing insert is not run.
      {"second statement", TFaultPoint::Execute, 2, "", "insert 1", "2,3,4,5", "2,3,4,5"},
      {"second insert", TFaultPoint::Execute, 2, "INSERT", "insert 2", "1,3,4,5", "1,3,4,5"},
      // A failed commit leaves the transaction open: the next commit takes its rows along.
      {"second commit", TFaultPoint::Commit, 2, "", "commit 2", "1,2,3,4,5", "1,2,3,4,5"},
      {"last commit", TFaultPoint::Commit, 3, "", "commit 3", "1,2,3,4", "1,2,3,4,5"},
      // Rows: the first comes with Open, each further one with Next; a failed Next stays on
      // its row, and the next call reads the row it missed.
      {"first row", TFaultPoint::Fetch, 1, "from t", "open", "1,2,3,4,5", ""},
      {"fourth row", TFaultPoint::Fetch, 4, "from t", "row 4", "1,2,3,4,5", "1,2,3,3,4,5"},
      {"row of another statement", TFaultPoint::Fetch, 1, "from elsewhere", "", "1,2,3,4,5", "1,2,3,4,5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    StepRun run = RunSteps(dir.File("t.db"), [&](test::TFaultState &s) {
      if (c.n) s.FailAt(c.point, c.n, "disk I/O error", c.sqlContains ? c.sqlContains : "");
    });
    EXPECT_EQ(run.failedStep, c.failedStep);
    if (!c.failedStep.empty()) {
      EXPECT_EQ(run.message, "disk I/O error");
      EXPECT_EQ(run.kind, ErrorKind::General);
    }
    EXPECT_EQ(run.committed, c.committed);
    EXPECT_EQ(run.read, c.read);
  }
}

TEST(FaultConnection, ForwardsSettingsCountsAndMetadata) {
  test::TempDir dir;
  test::TScopedFaultInjection faults("SQLite");
  std::unique_ptr<TDBConnection> conn = TDBConnection::Create("SQLite");
  conn->SetDatabase(dir.File("m.db"));
  conn->Connect();
  EXPECT_EQ(conn->ProviderName(), "SQLite");
  conn->ExecSQL("create table t (a integer primary key, b varchar(10))");
  auto insert = conn->CreateQuery();
  insert->SetSQL("insert into t (b) values (:b)");
  for (const char *b : {"x", "y", "z"}) {
    insert->ParamByName("b").SetText(b);
    EXPECT_EQ(insert->Execute(), 1);
  }
  EXPECT_EQ(insert->LastInsertId(), 3);

  auto q = conn->CreateQuery();
  q->SetSQL("select a, b from t where a > :from");
  q->ParamByName("from").SetInt64(1);
  q->SetQueryRecCount(true);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2); // counted through the wrapper before the first row
  EXPECT_EQ(q->Fields(1).NativeType(), "VARCHAR(10)");
  EXPECT_EQ(q->Fields(1).Size(), 10);
  EXPECT_EQ(q->FieldByName("B").AsString(), "y");

  NameValueList r;
  r.SetValue("TABLE_NAME", "t");
  EXPECT_EQ(conn->GetMetaData("Columns", r).RowCount(), 2u);
  EXPECT_EQ(faults.Calls(TFaultPoint::Execute), 4);
  EXPECT_EQ(faults.Fired(), 0);

  // Closing the connection ends the wrapper's results too.
  conn.reset();
  EXPECT_FALSE(q->Active());
  EXPECT_THROW(q->Open(), Error);
}

} // namespace
} // namespace tabuvert
