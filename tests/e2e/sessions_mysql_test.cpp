// Session files of the four kinds, written by hand, run by the tabuvert program against the
// test MariaDB: what lands in SQLite equals the source value by value, the log tells what
// happened, and the exit code tells the outcome.
#include "E2eFixture.h"

#include <algorithm>
#include <regex>

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

const std::string kQueryKeys = "ConvertType=QueryToTable\nSourceType=Query\nDestType=Table\nSourceStoreType=\n";
const std::string kSimilarKeys = "ConvertType=TableSetToTable\nSourceType=TableSet\nDestType=Table\nSourceStoreType=\n";
const std::string kTablesKeys =
    "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\nSourceStoreType=\n";

// The log of a one-table session that copied all rows of a table of the same name.
std::vector<std::string> TableItemLog(const std::string &session, const std::string &db, const std::string &table,
                                      int rows) {
  return {I(session),
          "Start Convert",
          I("SourceOptions.PrepareConvert"),
          I("Load type: Append"),
          "From Table: " + db + "." + table,
          "To Table: [" + table + "]",
          std::to_string(rows) + " records    Elapsed: hh:mm:ss",
          "Total Convert Records: " + std::to_string(rows),
          "End Convert"};
}

std::vector<std::string> MaskElapsed(std::vector<std::string> log) {
  static const std::regex elapsed(R"(Elapsed: \d\d:\d\d:\d\d)");
  for (auto &line : log)
    line = std::regex_replace(line, elapsed, "Elapsed: hh:mm:ss");
  return log;
}

using E2eSessions = E2eTest;

TEST_F(E2eSessions, TableToTableCopiesEveryColumnType) {
  CreateTargetTable("customers", "customers");
  ExpectCopies(WriteSession("customers.uld", TableSession(Db(), "customers", "customers")),
               {{kCustomers, "select * from customers order by id", 2000}});
  EXPECT_EQ(MaskElapsed(Log()), TableItemLog("{d}/customers.uld", Db(), "customers", 2000));
}

// On a terminal the item's progress is drawn on standard error, one line redrawn in place
// and ended with its final counts; the log file is the same as without a terminal.
TEST_F(E2eSessions, ProgressLineOnATerminalOnly) {
  CreateTargetTable("customers", "customers");
  std::string session = WriteSession("customers.uld", TableSession(Db(), "customers", "customers"));
  int code = -1;
  std::string screen = RunOnTerminal({"logfile={d}/run.log", "session=" + session}, &code);
  EXPECT_EQ(code, 0) << ::testing::PrintToString(Log());
  EXPECT_NE(screen.find("\r" + Db() + ".customers: 0 / 2000 rows (0%)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\r" + Db() + ".customers: 2000 rows in "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" rows/s"), std::string::npos) << screen;
  // Never wider than the terminal (the pty turns the line break into CR LF).
  for (const auto &line : SplitLines(ReplaceAll(ReplaceAll(screen, "\x1b[K", ""), "\r", "\n")))
    EXPECT_LT(line.size(), 100u) << line;
  // The log has no trace of the terminal.
  std::string log = ReadFileBytes(d.File("run.log"));
  EXPECT_EQ(log.find("rows/s"), std::string::npos);
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

TEST_F(E2eSessions, QueryToTableReplacesTheTargetRows) {
  CreateTargetTable("order_summary", "order_summary");
  WriteFileText(d.File("stale.sql"), "insert into order_summary (id, order_no) values (999999, 'stale');");
  ASSERT_EQ(Run(DestSql("stale.sql")).exitCode, 0);
  const std::string query = "SELECT o.id, o.order_no, c.name AS customer, o.ordered_at, o.status, o.total, "
                            "COUNT(i.line_no) AS line_count FROM orders AS o JOIN customers AS c ON c.id = "
                            "o.customer_id LEFT JOIN order_items AS i ON i.order_id = o.id GROUP BY o.id, "
                            "o.order_no, c.name, o.ordered_at, o.status, o.total ORDER BY o.id";
  std::string session =
      WriteSession("summary.ulq", kQueryKeys + "Columns=\nSelectedColumnNames=\nMapColumns=0\nSql=" +
                                      ReplaceAll(query, " FROM ", "{<br>}FROM ") +
                                      ";\nDestSchema=\nDestTable=order_summary\nLoadType=1\nSaveToSqlFile=\n"
                                      "SqlToSqlEncoding=\nDestFields=\n");
  ExpectCopies(session, {{query, "select * from order_summary order by id", 300}});
}

TEST_F(E2eSessions, SimilarTablesGoIntoOneTable) {
  CreateTargetTable("orders", "orders");
  std::string session = WriteSession(
      "years.uls", kSimilarKeys + "SourceSchema=" + Db() +
                       "\nShowViews=1\nSelectedItems=orders_2022,orders_2023,orders_2024\nColumns=\n"
                       "SelectedColumnNames=\nMapColumns=0\nSourceTable=orders_2022\nDestSchema=\nDestTable=orders\n"
                       "LoadType=0\nSaveToSqlFile=\nSqlToSqlEncoding=\nDestFields=\n");
  ExpectCopies(session, {SameTable("orders", "id", 300)});
  auto log = Log();
  for (const char *line : {"Total 3 tables", "Converted 3 tables", "Succeeded 3 tables", "Failed (partly) 0 tables"})
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line << ::testing::PrintToString(log);
}

TEST_F(E2eSessions, TablesToTablesCreatesMissingTables) {
  std::string session =
      WriteSession("shop.ula", kTablesKeys + "SourceSchema=" + Db() +
                                   "\nShowViews=0\nSelectedItems=products,order_items\nColumns=\nSelectedColumnNames=\n"
                                   "MapColumns=0\nSourceTable=products\nDestSchema=\nLoadType=Replace\n"
                                   "TableMaps=-1;products;To Be Created|-1;order_items;To Be Created\nFieldsMaps=\n");
  ExpectCopies(session, {SameTable("products", "id", 500), SameTable("order_items", "order_id, line_no", 1200)});
}

// The middle session names a table that no longer exists: it is reported, the first and the
// third still run, and the exit code is 1 (something ran, not everything).
TEST_F(E2eSessions, WorkspaceGoesOnAfterASessionThatCannotBeLoaded) {
  CreateTargetTable("customers", "customers");
  CreateTargetTable("orders", "orders");
  WriteSession("1.uld", TableSession(Db(), "customers", "customers"));
  WriteSession("2.uld", TableSession(Db(), "no_such_table", "customers"));
  WriteSession("3.uld", TableSession(Db(), "orders", "orders"));
  WriteFileText(d.File("nightly.txt"), Expand("{d}/1.uld\n{d}/2.uld\n{d}/3.uld\n", d));
  ToolRun r = Run({"logfile={d}/run.log", "session={d}/1.uld", "workspace={d}/nightly.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "");
  // The second session's error sits between the first and the third session's reports.
  auto log = MaskElapsed(Log());
  const std::string missing = "Table '" + Db() + ".no_such_table' doesn't exist";
  auto expected = TableItemLog("{d}/1.uld", Db(), "customers", 2000);
  expected.insert(expected.begin(), I("{d}/nightly.txt"));
  expected.insert(
      expected.end(),
      {I("{d}/2.uld"), E("Run sql error: select * from `" + Db() + "`.`no_such_table`\n" + missing), E(missing)});
  auto third = TableItemLog("{d}/3.uld", Db(), "orders", 300);
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(log, expected);
  ExpectSame({kCustomers, "select * from customers order by id", 2000});
  ExpectSame(SameTable("orders", "id", 300));
}

TEST_F(E2eSessions, LogonByParametersAndFailingLogons) {
  CreateTargetTable("customers", "customers");
  std::string session = WriteSession("plain.uld", TableSession(Db(), "customers", "customers"), false);
  std::vector<std::string> args = LogonParams();
  args.insert(args.begin(), {"logfile={d}/run.log", "session=" + session});
  ToolRun r = Run(args);
  EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(Log());
  EXPECT_EQ(TargetCount("customers"), 2000);
  DeleteFile(d.File("run.log"));

  // A wrong password in the logon section: nothing runs, exit code 2, no password anywhere.
  std::string bad = d.File("bad.uld");
  WriteFileText(bad,
                "[Load]\n" + TableSession(Db(), "customers", "customers") + "\n" + LogonSections("Wrong-Secret-17"));
  r = RunSession(bad);
  EXPECT_EQ(r.exitCode, 2);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind("[error]\tCan not via ini login database " + Db() + ".", 0), 0u) << log[0];
  std::string text = ReadFileBytes(d.File("run.log"));
  EXPECT_EQ(text.find("Wrong-Secret-17"), std::string::npos);
  EXPECT_EQ(text.find(mysql.password), std::string::npos);
  EXPECT_EQ(r.output.find("Wrong-Secret-17"), std::string::npos);
}

// A record that cannot be written (its key is taken) leaves the item partly converted: the
// log says so and the exit code is 1.
TEST_F(E2eSessions, PartlyConvertedItemGivesExitCodeOne) {
  CreateTargetTable("customers", "customers");
  WriteFileText(d.File("taken.sql"), "insert into customers (id, code, name) values (5, 'TAKEN', 'taken');");
  ASSERT_EQ(Run(DestSql("taken.sql")).exitCode, 0);
  ToolRun r = RunSession(WriteSession("customers.uld", TableSession(Db(), "customers", "customers")));
  EXPECT_EQ(r.exitCode, 1);
  auto log = Log();
  bool told = false;
  for (const auto &line : log)
    told = told || line.ends_with(".  1 rows can not convert.");
  EXPECT_TRUE(told) << ::testing::PrintToString(log);
  EXPECT_EQ(TargetCount("customers"), 2000);
}

// A run stopped by SIGINT or SIGTERM stops as the stop button would: the open batch is
// committed, the log says why, the file is back in its own journal mode and the exit code is
// the shell's. After kill -9 the next run restores the file's own mode.
TEST_F(E2eSessions, SignalsStopTheRunAndTheFileKeepsItsOwnJournalMode) {
  Source().Exec("drop table if exists big");
  Source().Exec("create table big (id int primary key, name varchar(20))");
  Source().Exec("insert into big select seq, concat('row ', seq) from seq_1_to_300000");
  CreateTargetTable("big", "big");
  const std::string session = WriteSession("big.uld", TableSession(Db(), "big", "big", 1));
  const std::string marker = target + "-tabuvert-mode";
  auto runSignalled = [&](int signal) {
    DeleteFile(d.File("run.log"));
    ToolOptions options;
    options.whileRunning = [&](pid_t pid) {
      // The WAL file appears with the first rows; the copy of all rows takes far longer.
      for (int i = 0; i < 2000 && !FileExists(target + "-wal"); ++i)
        usleep(10000);
      kill(pid, signal);
    };
    return RunTool({"logfile=" + d.File("run.log"), "session=" + session}, work.Path(), config.Path(), options);
  };
  auto sqliteText = [&](const std::string &sql) {
    auto rows = SqliteRows(target, sql);
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0].text;
  };
  auto loggedTotal = [&]() -> std::string {
    for (const auto &line : Log())
      if (line.find("Total Convert Records: ") != std::string::npos)
        return line.substr(line.find("Total Convert Records: ") + 23);
    return "none";
  };
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    SCOPED_TRACE(name);
    ToolRun r = runSignalled(signal);
    EXPECT_EQ(r.exitCode, 128 + signal) << r.output;
    auto log = Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string &l) {
      return l.ends_with("The run was stopped by the signal " + name + ".");
    })) << ::testing::PrintToString(log);
    EXPECT_EQ(sqliteText("pragma journal_mode"), "delete");
    EXPECT_FALSE(FileExists(target + "-wal"));
    EXPECT_FALSE(FileExists(marker));
    EXPECT_EQ(sqliteText("pragma integrity_check"), "ok");
    EXPECT_EQ(sqliteText("select count(*) from big"), loggedTotal()) << ::testing::PrintToString(log);
    EXPECT_NE(loggedTotal(), "300000");
  }

  // Killed outright, the run leaves the file in WAL mode with its own mode in the marker.
  ToolRun killed = runSignalled(SIGKILL);
  EXPECT_EQ(killed.exitCode, 128 + SIGKILL);
  EXPECT_TRUE(FileExists(marker));
  EXPECT_EQ(sqliteText("pragma journal_mode"), "wal");
  EXPECT_EQ(sqliteText("pragma integrity_check"), "ok");
  Source().Exec("delete from big where id > 10");
  ToolRun next = RunSession(session);
  EXPECT_EQ(next.exitCode, 0) << ::testing::PrintToString(Log());
  EXPECT_EQ(sqliteText("pragma journal_mode"), "delete");
  EXPECT_FALSE(FileExists(marker));
  EXPECT_EQ(sqliteText("select count(*) from big"), "10");
}

} // namespace
