// The database writer on SQLite: every value kind bound exactly, commit points, failing rows,
// "replace", and each write strategy's batching.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <charconv>
#include <deque>
#include <optional>
#include <thread>

#include "WriterTestUtil.h"
#include "base/RttiUtil.h"
#include "db/SqlCreator.h"
#include "db/access/DBConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/SqlCreatorStatements.h"
#include "engine/WriteStrategy.h"
#include "kinds/sqlite/SqliteCheckpointer.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "kinds/sqlite/SqliteWriter.h"
#include "platform/ConvertSettings.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/Locale.h"
#include "support/DBConnect.h"
#include "support/LogCapture.h"
#include "support/PeakMemory.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

using tabuvert::test::Row;
using tabuvert::test::Rows;
using tabuvert::test::Shortest;

int64_t Count(TDBConnection &conn, const std::string &table) {
  return std::stoll(*Rows(conn, "select count(*) from " + table)[0][0]);
}

// A writer subclass that picks a given strategy.
class TStrategyWriter : public TUniDBWriter {
public:
  explicit TStrategyWriter(std::string name) : name_(std::move(name)) {}
  void ChooseStrategy() override { strategyName_ = name_; }

private:
  std::string name_;
};

class SqliteWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSqliteClasses();
    path = dir.File("target.db");
    conn = ConnectSqlite(path);
    observer = ConnectSqlite(path);
  }
  // Creates the table and binds a writer of the given strategy ("" = TSqliteWriter by name) to it.
  TUniDBWriter &Writer(const std::string &create, const std::string &mode = "Append",
                       const std::string &strategy = "") {
    conn->ExecSQL(create);
    std::string table = create.substr(13, create.find('(') - 13);
    ts.SetDBType("Sqlite");
    ts.TableName = Trim(table);
    ts.WriteMode = mode;
    ts.FetchFieldNamesAndTypes(*conn, "select * from " + ts.TableName + " where 1=0");
    if (strategy.empty())
      writer = TRttiUtil::CreateObjectAs<TUniDBWriter>("USqliteWriter.TSqliteWriter");
    else
      writer = std::make_unique<TStrategyWriter>(strategy);
    writer->SetConnection(conn.get());
    writer->SetTableStruct(&ts);
    return *writer;
  }
  void WriteRow(const std::vector<TFieldValue> &values) {
    writer->BeginRecord();
    for (size_t i = 0; i < values.size(); ++i)
      SetOne(int(i), values[i]);
    writer->Write();
  }
  // SetValue, or with convertAhead, the value converted by the writer's preparer and handed
  // over as the record loop reading ahead does (its bytes kept until the row is written).
  void SetOne(int column, TFieldValue value) {
    if (!convertAhead) {
      writer->SetValue(column, value);
      return;
    }
    if (!preparer) preparer = writer->CreateValuePreparer();
    ASSERT_NE(preparer, nullptr);
    TPreparedValue p;
    std::string &kept = keptBytes[size_t(column) % keptBytes.size()];
    try {
      preparer->Prepare(column, value, p);
      kept.assign(p.bytes);
    } catch (const std::exception &e) {
      p.failed = true;
      kept = e.what();
    }
    if (p.scratch || p.failed) p.bytes = kept;
    writer->SetPreparedValue(column, value, p);
  }
  // Values set, or converted ahead, into a fresh table.
  void Mode(bool ahead, const std::string &table) {
    convertAhead = ahead;
    preparer.reset();
    conn->ExecSQL("drop table if exists " + table);
  }
  // Hands rows to WriteRows as the record loop does with rows read ahead: every value
  // converted by the writer's preparer (none may fail), their bytes kept meanwhile.
  bool WriteGroup(const std::vector<std::vector<TFieldValue>> &rows) {
    struct TRows : TPreparedRows {
      std::vector<std::vector<TPreparedValue>> values;
      std::vector<std::string> kept;
      void Get(int row, int column, TPreparedValue &out) const override { out = values[size_t(row)][size_t(column)]; }
    } group;
    if (!preparer) preparer = writer->CreateValuePreparer();
    group.kept.reserve(rows.size() * 16);
    for (const auto &row : rows) {
      group.values.emplace_back();
      for (size_t c = 0; c < row.size(); ++c) {
        TPreparedValue p;
        preparer->Prepare(int(c), row[c], p);
        group.kept.emplace_back(p.bytes);
        p.bytes = group.kept.back();
        group.values.back().push_back(p);
      }
    }
    return writer->WriteRows(group);
  }
  // A value of a text kept as long as the test runs.
  TFieldValue Kept(std::string text, bool hex = false) {
    texts.push_back(std::move(text));
    return hex ? TFieldValue::HexBytes(texts.back()) : TFieldValue(texts.back());
  }
  std::deque<std::string> texts;
  bool convertAhead = false;
  std::unique_ptr<TValuePreparer> preparer;
  std::vector<std::string> keptBytes = std::vector<std::string>(64);
  void WriteRows(int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) {
      std::string v = std::to_string(i);
      WriteRow({TFieldValue(v)});
    }
  }

  TempDir dir;
  std::string path;
  std::unique_ptr<TDBConnection> conn, observer;
  TDBTableStruct ts;
  std::unique_ptr<TUniDBWriter> writer;
};

} // namespace

TEST_F(SqliteWriterTest, EveryKindBindsItsExactValue) {
  struct Case {
    std::string type;
    TFieldValue value;
    std::optional<std::string> typeOf, text; // SQLite's storage class and text; nullopt text: NULL
  };
  const std::string d38 = "12345678901234567890.123456789012345678";
  const std::string blob("\0\xFF\xC3(A\0", 6);
  const std::vector<Case> cases = {
      {"integer", "-9223372036854775808", "integer", "-9223372036854775808"},
      {"integer", "9223372036854775807", "integer", "9223372036854775807"},
      {"bigint", "1234567890", "integer", "1234567890"},
      {"bigint", " (42) ", "integer", "42"},
      {"integer", "-", "null", std::nullopt},
      {"integer", "N/A", "null", std::nullopt},
      {"integer", "", "null", std::nullopt},
      {"integer", "2.5", "real", "2.5"},
      {"text", "18446744073709551615", "text", "18446744073709551615"},
      {"unsigned big int", "18446744073709551616", "real", Shortest(18446744073709551616.0)}, // 2^64, exact
      {"real", "1.7976931348623157e+308", "real", "1.7976931348623157e+308"},
      {"real", "0.1", "real", "0.1"},
      {"double", "-2.2250738585072014e-308", "real", "-2.2250738585072014e-308"},
      {"double", "4.9e-324", "real", "5e-324"},
      {"numeric(10,2)", "-0.50", "real", "-0.5"},
      {"decimal(65,30)", "42", "integer", "42"},
      {"decimal(65,30)", "0.000000000000000000000000000001", "real", "1e-30"},
      {"text", d38, "text", d38},
      {"varchar(20)", d38, "text", d38},
      {"blob", TFieldValue::HexBytes("00FFC32841"), "blob", std::string("\0\xFF\xC3(A", 5)},
      {"blob", std::string_view(blob), "blob", blob},
      {"varbinary(10)", TFieldValue::HexBytes(""), "blob", ""},
      {"text", TFieldValue::HexBytes("0AFF"), "text", "0AFF"},
      {"text", "", "text", ""},
      {"text", TFieldValue::Null(), "null", std::nullopt},
      {"text", "null", "null", std::nullopt},
      {"text", "NULL", "text", "NULL"},
      {"text", " \xF0\x9F\x98\x80 ", "text", " \xF0\x9F\x98\x80 "},
      {"datetime", "2024-02-29 13:14:15.005000", "text", "2024-02-29 13:14:15.005000"},
      {"datetime", "0000-00-00 00:00:00", "text", "0000-00-00 00:00:00"},
      {"datetime", "0000-00-00 00:00:00.0", "null", std::nullopt},
      {"time", "-838:59:59", "text", "-838:59:59"},
      {"date", "1000-01-01", "text", "1000-01-01"},
      {"boolean", "1", "integer", "1"},
      {"boolean", "false", "integer", "0"},
      {"boolean", "N/A", "null", std::nullopt},
  };
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "converted ahead" : "set");
    Mode(ahead, "k");
    std::string create = "create table k (";
    for (size_t i = 0; i < cases.size(); ++i)
      create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].type;
    Writer(create + ")");
    writer->BeforeWork();
    std::vector<TFieldValue> values;
    for (const Case &k : cases)
      values.push_back(k.value);
    WriteRow(values);
    writer->AfterWork();
    std::string select = "select ";
    for (size_t i = 0; i < cases.size(); ++i)
      select += (i ? ", typeof(c" : "typeof(c") + std::to_string(i) + "), c" + std::to_string(i);
    Row got = Rows(*observer, select + " from k")[0];
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].type + " <" + cases[i].value.ToString() + ">");
      EXPECT_EQ(got[2 * i], cases[i].typeOf);
      EXPECT_EQ(got[2 * i + 1], cases[i].text);
    }
  }
}

// A value that a column of integer or numeric affinity would keep only as an altered double
// fails, naming the column and the value; the row's other values are not written.
TEST_F(SqliteWriterTest, NumberColumnsRefuseValuesTheyWouldAlter) {
  struct Case {
    std::string type, value;
  } cases[] = {
      {"integer", "18446744073709551615"},          {"bigint", "-9223372036854775809"},
      {"numeric(30,2)", "12345678901234567890.12"}, {"decimal(65,30)", "12345678901234567890.123456789012345678"},
      {"numeric", "0.1234567890123456789"},
  };
  for (const Case &c : cases)
    for (bool ahead : {false, true}) {
      SCOPED_TRACE(c.type + " " + c.value + (ahead ? " converted ahead" : ""));
      Mode(ahead, "n");
      Writer("create table n (v " + c.type + ")");
      writer->BeforeWork();
      writer->BeginRecord();
      try {
        SetOne(0, TFieldValue(c.value));
        ADD_FAILURE() << "no error";
      } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("Column v: the value " + c.value + " would be stored altered"),
                  std::string::npos)
            << e.what();
      }
      writer->AfterWork();
      EXPECT_EQ(Rows(*observer, "select count(*) from n")[0][0], "0");
    }
}

TEST_F(SqliteWriterTest, FloatingPointTextsAreReadWithTheCLocaleWhateverTheUserLocale) {
  LocaleInfo comma = CLocaleInfo();
  comma.decimalSeparator = ',';
  comma.thousandSeparator = '.';
  SetUserLocaleForTesting(&comma);
  Writer("create table f (d double, n numeric)");
  writer->BeforeWork();
  WriteRow({"0.30000000000000004", "12.25"});
  writer->AfterWork();
  SetUserLocaleForTesting(nullptr);
  EXPECT_EQ(Rows(*observer, "select d = 0.30000000000000004, n from f")[0], (Row{"1", "12.25"}));
}

TEST_F(SqliteWriterTest, ConversionErrorsNameTheColumn) {
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "converted ahead" : "set");
    Mode(ahead, "e");
    Writer("create table e (n integer, f real)");
    writer->BeforeWork();
    writer->BeginRecord();
    try {
      SetOne(0, "12abc");
      FAIL();
    } catch (const Error &e) {
      EXPECT_EQ(e.kind(), ErrorKind::SetValue);
      EXPECT_EQ(e.message(), "TOneByOneExecutor.SetValue n\r\n'12abc' is not a valid integer value");
    }
    EXPECT_THROW(SetOne(1, "x1"), Error);
    writer->AfterWork();
  }
}

// A row the database refuses logs the texts of its dates, also when its values were converted
// ahead; the row after it starts a trace of its own.
TEST_F(SqliteWriterTest, ARefusedRowLogsItsDates) {
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "converted ahead" : "set");
    Mode(ahead, "d");
    Writer("create table d (n integer primary key, at datetime, day date)");
    writer->BeforeWork();
    WriteRow({"1", " 2024-01-02 03:04:05", "2024-01-02"});
    LogCapture log(LogLevel::Error);
    EXPECT_THROW(WriteRow({"1", "2024-02-03 04:05:06 ", TFieldValue::Null()}), Error);
    WriteRow({"2", "2024-03-04", "-"});
    writer->AfterWork();
    EXPECT_EQ(log.Text().find("All Date"), log.Text().rfind("All Date")) << log.Text();
    EXPECT_NE(log.Text().find("In TUniDBWriter.Write, All Date: at=>\"2024-02-03 04:05:06\"    "), std::string::npos)
        << log.Text();
    EXPECT_EQ(Rows(*observer, "select n, at, day from d order by n"),
              (std::vector<Row>{{"1", "2024-01-02 03:04:05", "2024-01-02"}, {"2", "2024-03-04", std::nullopt}}));
  }
}

TEST_F(SqliteWriterTest, CommitsEveryThousandRowsAndAtTheEnd) {
  Writer("create table c (v integer)");
  writer->BeforeWork();
  WriteRows(0, 999);
  EXPECT_EQ(Count(*observer, "c"), 0);
  WriteRows(999, 1000);
  EXPECT_EQ(Count(*observer, "c"), 1000);
  WriteRows(1000, 2500);
  EXPECT_EQ(Count(*observer, "c"), 2000);
  writer->AfterWork();
  EXPECT_EQ(Count(*observer, "c"), 2500);
  EXPECT_FALSE(conn->InTransaction());
}

TEST_F(SqliteWriterTest, WritesInWalModeAndLeavesTheFileInItsOwnJournalMode) {
  observer.reset(); // the file's own mode can only come back while no other connection holds it
  auto pragma = [&](const std::string &name) {
    auto q = conn->CreateQuery();
    q->SetSQL("pragma " + name);
    q->Open();
    return LowerCase(q->Fields(0).AsString());
  };
  conn->ExecSQL("pragma journal_mode=truncate");
  Writer("create table w (v integer)");
  writer->BeforeWork();
  WriteRows(0, 1500);
  EXPECT_EQ(pragma("journal_mode"), "wal");
  EXPECT_EQ(pragma("synchronous"), "1");
  writer->AfterWork();
  EXPECT_EQ(pragma("journal_mode"), "truncate");
  EXPECT_EQ(pragma("synchronous"), "2");
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_EQ(Count(*conn, "w"), 1500);
}

// A connection to a WAL file that never checkpoints itself, with the table t (v, b).
std::unique_ptr<TDBConnection> WalWriter(const std::string &path) {
  auto conn = ConnectSqlite(path);
  conn->ExecSQL("pragma journal_mode=wal");
  conn->ExecSQL("pragma synchronous=normal");
  conn->ExecSQL("pragma wal_autocheckpoint=0");
  conn->ExecSQL("create table t (v integer, b blob)");
  return conn;
}

// The pages of committed transactions reach the database file while the writer goes on
// committing and never checkpoints itself; once stopped, the file is the writer's alone.
TEST(SqliteCheckpointerTest, CopiesCommittedPagesBesideTheWriter) {
  TempDir dir;
  const std::string path = dir.File("wal.db");
  auto conn = WalWriter(path);
  auto insert = conn->CreateQuery();
  insert->SetSQL("insert into t values (:v, randomblob(200))");
  auto commit = [&](int from, int to) {
    conn->StartTransaction();
    for (int i = from; i < to; ++i) {
      insert->ParamByName("v").SetInt64(i);
      insert->Execute();
    }
    conn->Commit();
  };
  commit(0, 2000);
  const auto before = std::filesystem::file_size(path);
  TSqliteCheckpointer checkpointer(path, std::chrono::milliseconds(5));
  for (int k = 1; k < 10; ++k)
    commit(k * 2000, (k + 1) * 2000);
  for (int i = 0; i < 400 && std::filesystem::file_size(path) < 20000 * 200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(std::filesystem::file_size(path), before);
  EXPECT_GE(std::filesystem::file_size(path), uintmax_t(20000 * 200));
  // Another process reads the file whole meanwhile.
  std::string seen;
  if (FILE *p =
          popen(("sqlite3 -batch '" + path + "' 'pragma integrity_check; select count(*) from t' 2>&1").c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p))
      seen.append(buf, n);
    pclose(p);
  }
  EXPECT_EQ(seen, "ok\n20000\n");
  checkpointer.Stop();
  EXPECT_GT(checkpointer.Rounds(), 0);
  EXPECT_EQ(checkpointer.Failure(), "");
  EXPECT_EQ(Rows(*conn, "pragma journal_mode=delete")[0][0], "delete");
  EXPECT_EQ(Rows(*conn, "pragma integrity_check")[0][0], "ok");
  EXPECT_EQ(Count(*conn, "t"), 20000);
}

// The writer rewrites the same pages again and again, and its WAL starts over whenever the
// checkpointer has caught up: frames at one place in the WAL then hold other contents. Each
// time the checkpointer has caught up, the database file alone holds the last commit.
TEST(SqliteCheckpointerTest, CopiesTheFramesOfAWalStartedOver) {
  TempDir dir;
  const std::string path = dir.File("wal.db"), copy = dir.File("copy.db");
  auto conn = ConnectSqlite(path);
  conn->ExecSQL("pragma journal_mode=wal");
  conn->ExecSQL("pragma wal_autocheckpoint=0");
  conn->ExecSQL("create table t (id integer primary key, v integer, pad blob)");
  conn->ExecSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                "insert into t select i, 0, randomblob(300) from n");
  TSqliteCheckpointer checkpointer(path, std::chrono::milliseconds(1));
  for (int round = 1; round <= 200; ++round) {
    conn->ExecSQL("update t set v = " + std::to_string(round));
    if (round % 20 != 0) continue;
    // Caught up: the checkpointer has copied every frame (the WAL then starts over).
    std::string plain;
    for (int i = 0; i < 500; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
      auto alone = ConnectSqlite(copy);
      plain = *Rows(*alone, "select group_concat(distinct v) from t")[0][0];
      if (plain == std::to_string(round)) break;
    }
    ASSERT_EQ(plain, std::to_string(round)) << "round " << round;
  }
  checkpointer.Stop();
  EXPECT_EQ(checkpointer.Failure(), "");
  EXPECT_EQ(Rows(*conn, "pragma integrity_check")[0][0], "ok");
}

// A writer that begins its next transaction right after each commit starts its WAL over only
// when it waits for the checkpointer at long WALs (CatchUp): the WAL file then stays short.
TEST(SqliteCheckpointerTest, CatchingUpBetweenTransactionsKeepsTheWalShort) {
  // The WAL's salts change each time the WAL starts over.
  auto salts = [](const std::string &wal) {
    std::ifstream in(wal, std::ios::binary);
    char bytes[8] = {};
    in.seekg(16);
    in.read(bytes, sizeof bytes);
    return std::string(bytes, sizeof bytes);
  };
  int restarts[2] = {0, 0}; // without and with catching up
  for (bool catchUp : {false, true}) {
    SCOPED_TRACE(catchUp ? "catching up" : "not catching up");
    TempDir dir;
    const std::string path = dir.File("wal.db");
    auto conn = WalWriter(path);
    auto insert = conn->CreateQuery();
    insert->SetSQL("insert into t values (:v, randomblob(1000))");
    TSqliteCheckpointer checkpointer(path, std::chrono::milliseconds(1), 100);
    std::string seen;
    conn->StartTransaction();
    for (int i = 0; i < 24000; ++i) {
      insert->ParamByName("v").SetInt64(i);
      insert->Execute();
      if (i % 40 != 39) continue;
      conn->Commit();
      if (catchUp) checkpointer.CatchUp();
      conn->StartTransaction();
      std::string now = salts(path + "-wal");
      restarts[catchUp] += !seen.empty() && now != seen;
      seen = now;
    }
    conn->Commit();
    checkpointer.Stop();
    EXPECT_EQ(checkpointer.Failure(), "");
    EXPECT_EQ(Count(*conn, "t"), 24000);
  }
  // 24,000 rows fill about 6,000 pages: past 100 frames, each catching up starts the WAL over
  // (later on a machine whose disk is busy); otherwise it starts over only by chance.
  EXPECT_GE(restarts[1], 3) << restarts[1] << " against " << restarts[0];
  EXPECT_GT(restarts[1], 2 * restarts[0]) << restarts[1] << " against " << restarts[0];
}

// A file that cannot be opened beside the writer fails at once with the database's message.
TEST(SqliteCheckpointerTest, AMissingFolderFailsToStart) {
  TempDir dir;
  EXPECT_THROW(TSqliteCheckpointer(dir.File("none/x.db")), Error);
}

TEST_F(SqliteWriterTest, TheCommitIntervalSettingMovesTheCommitPoints) {
  struct Case {
    int setting;
    std::vector<int> countAfter; // committed rows seen after 300, 600 and 700 rows
  };
  for (const Case &k : {Case{0, {0, 0, 0}}, Case{300, {300, 600, 600}}, Case{-1, {0, 0, 0}}}) {
    SCOPED_TRACE(k.setting);
    TConvertSettings settings;
    settings.SetCommitCount("Sqlite", k.setting);
    settings.SetCommitCount("Mysql", 7); // another kind's interval is not this writer's
    TDBConvertObjectFactory factory(settings);
    factory.SetConnection(conn.get());
    conn->ExecSQL("drop table if exists k");
    Writer("create table k (v integer)");
    writer = factory.CreateWriter();
    writer->SetTableStruct(&ts);
    writer->BeforeWork();
    WriteRows(0, 300);
    EXPECT_EQ(Count(*observer, "k"), k.countAfter[0]);
    WriteRows(300, 600);
    EXPECT_EQ(Count(*observer, "k"), k.countAfter[1]);
    WriteRows(600, 700);
    EXPECT_EQ(Count(*observer, "k"), k.countAfter[2]);
    writer->AfterWork();
    EXPECT_EQ(Count(*observer, "k"), 700);
  }
}

TEST_F(SqliteWriterTest, AFailingRowLeavesTheTransactionGoing) {
  Writer("create table u (v integer primary key)");
  writer->BeforeWork();
  WriteRows(0, 2);
  try {
    WriteRow({"1"});
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::Write);
    EXPECT_EQ(e.message(), "insert into [u] ([v]) \r\n  values (:p_v_0) \r\nUNIQUE constraint failed: u.v");
  }
  WriteRows(3, 4);
  EXPECT_EQ(Count(*observer, "u"), 0);
  writer->AfterWork();
  EXPECT_EQ(Rows(*observer, "select group_concat(v) from u")[0][0], "0,1,3");
}

// Rows written in groups (one statement for each group) end up as the same rows written one
// by one would: every kind of value, in order, committed at the same points.
TEST_F(SqliteWriterTest, GroupsOfRowsWriteWhatRowsOneByOneWrite) {
  const std::string columns = "(i integer, f real, d numeric(12,2), s varchar(20), t datetime, b blob, n integer)";
  auto row = [&](int k) {
    return std::vector<TFieldValue>{Kept(std::to_string(k * 1000003 - 7)),
                                    Kept(std::to_string(k) + ".25"),
                                    Kept(std::to_string(k) + ".10"),
                                    k % 3 ? Kept("name " + std::to_string(k)) : TFieldValue(""),
                                    Kept("2001-02-" + std::to_string(10 + k % 18) + " 04:05:06"),
                                    Kept("00ff" + std::to_string(1000 + k), true),
                                    k % 4 ? Kept(std::to_string(k)) : TFieldValue::Null()};
  };
  Mode(true, "one");
  Writer("create table one " + columns);
  writer->BeforeWork();
  for (int k = 0; k < 1060; ++k)
    WriteRow(row(k));
  writer->AfterWork();

  Mode(true, "grouped");
  Writer("create table grouped " + columns);
  writer->BeforeWork();
  const int n = writer->GroupRows();
  ASSERT_EQ(n, 50);
  int k = 0, groups = 0;
  while (k < 1060) {
    if (writer->GroupRows() == 0 || k + n > 1060) { // a group would pass the commit point (or the end)
      WriteRow(row(k++));
      continue;
    }
    std::vector<std::vector<TFieldValue>> rows;
    for (int r = 0; r < n; ++r)
      rows.push_back(row(k + r));
    ASSERT_TRUE(WriteGroup(rows));
    k += n, ++groups;
    if (k == 1000) {
      EXPECT_EQ(Count(*observer, "grouped"), 1000); // the commit point
    }
    if (k == 1000 - n) {
      EXPECT_EQ(Count(*observer, "grouped"), 0);
    }
  }
  EXPECT_EQ(k, 1060);
  EXPECT_GE(groups, 1000 / n);
  writer->AfterWork();
  const std::string all =
      "select i, typeof(i), f, typeof(f), d, typeof(d), s, t, typeof(t), hex(b), n, typeof(n) from ";
  EXPECT_EQ(Rows(*conn, all + "grouped order by rowid"), Rows(*conn, all + "one order by rowid"));
}

// A group holding a row the table refuses leaves nothing behind; its rows then go one by one
// and only that row fails. Update and upsert modes write every row alone.
TEST_F(SqliteWriterTest, ARefusedGroupLeavesNothingAndItsRowsGoOneByOne) {
  Writer("create table g (v integer primary key, w text not null)");
  writer->BeforeWork();
  WriteRow({"1", "one"});
  std::vector<std::vector<TFieldValue>> rows;
  for (int r = 0; r < writer->GroupRows(); ++r)
    rows.push_back({Kept(std::to_string(100 + r)), TFieldValue("x")});
  rows[12][0] = TFieldValue("1"); // the key of the row before
  EXPECT_FALSE(WriteGroup(rows));
  EXPECT_TRUE(conn->InTransaction());
  EXPECT_EQ(writer->GroupRows(), 0); // a few rows alone before the next group
  int failed = 0;
  for (const auto &r : rows) {
    try {
      WriteRow(r);
    } catch (const Error &e) {
      EXPECT_EQ(e.kind(), ErrorKind::Write);
      ++failed;
    }
  }
  EXPECT_EQ(failed, 1);
  writer->AfterWork();
  EXPECT_EQ(Count(*observer, "g"), int64_t(rows.size())); // the row before, and all but one
  EXPECT_EQ(Rows(*observer, "select count(*) from g where v = 112")[0][0], "0");

  for (const char *mode : {"Update", "Upsert"}) {
    SCOPED_TRACE(mode);
    Mode(false, "h");
    ts.KeyField = "v";
    Writer("create table h (v integer primary key, w text)", mode);
    writer->BeforeWork();
    EXPECT_EQ(writer->GroupRows(), 0);
    writer->AfterWork();
  }
}

// A refusal that ends the transaction (a trigger's RAISE(ROLLBACK)) would have taken the rows
// before the group with it: the item ends as at a target that refuses writing.
TEST_F(SqliteWriterTest, AGroupRefusalThatEndsTheTransactionEndsTheItem) {
  Writer("create table r (v integer)");
  conn->ExecSQL("create trigger r_no after insert on r when new.v = 13 begin select raise(rollback, 'no 13'); end");
  writer->BeforeWork();
  WriteRows(0, 3);
  std::vector<std::vector<TFieldValue>> rows;
  for (int r = 0; r < writer->GroupRows(); ++r)
    rows.push_back({Kept(std::to_string(10 + r))});
  try {
    WriteGroup(rows);
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::Target);
    EXPECT_NE(e.message().find("no 13"), std::string::npos) << e.message();
  }
  writer->AbortWork(true);
  EXPECT_EQ(Count(*observer, "r"), 0);
}

TEST_F(SqliteWriterTest, ReplaceEmptiesTheTableByItsDeleteStatement) {
  Writer("create table r (v integer)", "Replace");
  conn->ExecSQL("insert into r values (7), (8)");
  writer->BeforeWork();
  WriteRows(1, 3);
  writer->AfterWork();
  EXPECT_EQ(Rows(*observer, "select group_concat(v) from r")[0][0], "1,2");
  EXPECT_EQ(writer->GetDescription(), "To Table: [r]");
  EXPECT_EQ(writer->GetLogDescription(), "DataWriter class TSqliteWriter\r\n Desc: To Table: [r]");
}

TEST_F(SqliteWriterTest, UpdateAndUpsertModes) {
  Writer("create table m (id integer primary key, v text)", "Update");
  ts.KeyField = "id";
  conn->ExecSQL("insert into m values (1, 'a'), (2, 'b')");
  writer->BeforeWork();
  WriteRow({"2", "B"});
  WriteRow({"3", "C"}); // no such row: nothing changes
  writer->AfterWork();
  EXPECT_EQ(Rows(*observer, "select group_concat(id || v) from m")[0][0], "1a,2B");
  ts.WriteMode = "Upsert";
  writer->BeforeWork();
  WriteRow({"1", "A"});
  WriteRow({"3", "C"});
  writer->AfterWork();
  EXPECT_EQ(Rows(*observer, "select group_concat(id || v) from m")[0][0], "1A,2B,3C");
}

// Upsert updates the row of the same update key and nothing else: a clash on another unique
// column fails that row, and the columns the session does not write keep their values.
TEST_F(SqliteWriterTest, UpsertUpdatesOnTheUpdateKeyOnly) {
  Writer("create table u (id integer primary key, code text unique, name text, note text)", "Upsert");
  conn->ExecSQL("insert into u values (1, 'a', 'one', 'keep1'), (2, 'b', 'two', 'keep2')");
  ts.FetchFieldNamesAndTypes(*conn, "select id, code, name from u where 1=0");
  ts.KeyField = "ID";
  writer->SetTableStruct(&ts);
  writer->BeforeWork();
  WriteRow({"1", "a", "ONE"});
  try {
    WriteRow({"3", "b", "three"});
    ADD_FAILURE() << "a clash on code was taken";
  } catch (const Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::Write);
    EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed: u.code"), std::string::npos) << e.what();
  }
  WriteRow({"4", "d", "four"});
  writer->AfterWork();
  EXPECT_EQ(Rows(*observer, "select group_concat(id || code || name || coalesce(note, '-'), ',') from u")[0][0],
            "1aONEkeep1,2btwokeep2,4dfour-");
  EXPECT_EQ(writer->CommittedRows(), 2);

  // A key that no unique constraint holds fails the item at its start.
  ts.KeyField = "name";
  EXPECT_THROW(writer->BeforeWork(), Error);
}

// Several items written into one table: each item's rows are committed when it ends, so an
// item that fails discards only its own rows, and the count is what the table holds.
TEST_F(SqliteWriterTest, ItemsIntoOneTableCommitEachItemAndAFailedItemLosesOnlyItsOwnRows) {
  Writer("create table many (v integer)");
  writer->BeforeWork();
  WriteRows(1, 4); // item 1
  writer->CommitWork();
  EXPECT_EQ(Rows(*observer, "select count(*) from many")[0][0], "3");
  WriteRows(10, 12); // item 2 fails
  writer->AbortWork(false);
  WriteRows(20, 21); // item 3, the last
  writer->AfterWork();
  EXPECT_EQ(Rows(*observer, "select group_concat(v) from many")[0][0], "1,2,3,20");
  EXPECT_EQ(writer->CommittedRows(), 4);
}

TEST_F(SqliteWriterTest, NoWriteColumnsFailsBeforeWork) {
  auto w = TRttiUtil::CreateObjectAs<TUniDBWriter>("USqliteWriter.TSqliteWriter");
  w->SetConnection(conn.get());
  w->SetTableStruct(&ts);
  try {
    w->BeforeWork();
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.message(), "FieldNames is not init.");
  }
}

TEST_F(SqliteWriterTest, NeedsSamplesOnlyForAutoDetectedDates) {
  Writer("create table s (d datetime)");
  EXPECT_FALSE(writer->NeedInitBySourceTableStruct());
  EXPECT_FALSE(writer->NeedReadSourceSample());
  ts.DateFormats.SetValue("d", "Auto Detect");
  EXPECT_TRUE(writer->NeedReadSourceSample());
  writer->ReadSourceSample({{"29/02/2024"}});
  EXPECT_EQ(ts.DateFormats.Value("d"), "dd/mm/yyyy");
  writer->BeforeWork();
  WriteRow({"01/03/2024"});
  writer->AfterWork();
  EXPECT_EQ(Rows(*observer, "select d from s")[0][0], "2024-03-01");
}

TEST_F(SqliteWriterTest, BatchStrategiesWriteWhenTheirBatchIsFull) {
  struct Case {
    const char *strategy;
    int batch;
  };
  for (const Case &k : {Case{"batch_operate", 1000}, Case{"loader", 2000}, Case{"values_array", 500}}) {
    SCOPED_TRACE(k.strategy);
    std::string table = std::string("b_") + k.strategy;
    Writer("create table " + table + " (v integer, b blob)", "Append", k.strategy);
    writer->BeforeWork();
    EXPECT_EQ(writer->Strategy()->BatchSize(), k.batch);
    for (int i = 0; i < k.batch + 10; ++i) {
      if (i == k.batch - 1) {
        EXPECT_EQ(Count(*observer, table), 0);
      }
      std::string v = std::to_string(i);
      WriteRow({TFieldValue(v), TFieldValue::HexBytes("00FF")});
      if (i == k.batch - 1) {
        EXPECT_EQ(Count(*observer, table), k.batch);
      }
    }
    EXPECT_EQ(Count(*observer, table), k.batch);
    writer->AfterWork();
    EXPECT_EQ(Count(*observer, table), k.batch + 10);
    EXPECT_EQ(Rows(*observer, "select sum(v), count(distinct hex(b)), max(hex(b)) from " + table)[0],
              (Row{std::to_string((k.batch + 10) * (k.batch + 9) / 2), "1", "00FF"}));
  }
}

TEST_F(SqliteWriterTest, SimpleUpsertUpdatesOrInserts) {
  Writer("create table su (id integer primary key, v text)", "Append", "simple_upsert");
  ts.KeyField = "id";
  conn->ExecSQL("insert into su values (1, 'a')");
  writer->BeforeWork();
  WriteRow({"1", "it's"});
  WriteRow({"2", "b"});
  writer->AfterWork();
  EXPECT_EQ(Rows(*observer, "select group_concat(id || v) from su")[0][0], "1it's,2b");
}

TEST_F(SqliteWriterTest, MemoryStaysFlatOverManyRows) {
  Writer("create table big (id integer, name text, d datetime, x double)");
  writer->BeforeWork();
  auto batch = [&](int from, int to) {
    std::string id, x;
    for (int i = from; i < to; ++i) {
      id = std::to_string(i), x = std::to_string(i * 0.5);
      WriteRow({TFieldValue(id), "some name text", "2024-02-29 13:14:15", TFieldValue(x)});
    }
  };
  batch(0, 20000);
  long before = PeakRssKb();
  batch(20000, 200000);
  writer->AfterWork();
  EXPECT_LT(PeakRssKb() - before, 4096) << "kB grown over 180000 rows";
  EXPECT_EQ(Count(*observer, "big"), 200000);
}

TEST(SqlScriptWithStatementBuilder, LiteralsOfTheBuilderInTheScript) {
  RegisterSqliteClasses();
  TempDir dir;
  TTableStruct target;
  target.SetDBType("Sqlite");
  target.TableName = "people";
  target.WriteMode = "Replace";
  target.FieldNames = {"id", "name", "a b", "a_b", "data", "note"};
  target.FieldKinds = {{"id", TFieldType::ftLargeint}, {"name", TFieldType::ftString}, {"a b", TFieldType::ftFloat},
                       {"a_b", TFieldType::ftString},  {"data", TFieldType::ftBlob},   {"note", TFieldType::ftMemo}};
  target.NullValues.SetValue("note", "none");
  TTableStruct source;
  source.FieldNames = {"id", "name", "x", "y", "data", "note"};
  source.FieldKinds = {{"data", TFieldType::ftVarBytes}};
  TSqlWriter w;
  w.SetStatementBuilder(std::make_unique<TSqlCreatorStatements>());
  w.SetFileName(dir.File("out.sql"));
  w.SetTableStruct(&target);
  w.InitBySourceTableStruct(source);
  w.BeforeWork();
  const std::vector<std::vector<TFieldValue>> records = {
      {"18446744073709551615", "O'Neil", "-1.5e-7", ":p_a_b_0_001 ':p_id_0", "0AFF", "NONE"},
      {TFieldValue::Null(), "", " ", TFieldValue::Null(), TFieldValue::Null(), "null"},
      {"1", "x", "1); drop table people; --", "y", "", "z"},
  };
  for (size_t r = 0; r < records.size(); ++r) {
    w.BeginRecord();
    try {
      for (size_t k = 0; k < records[r].size(); ++k)
        w.SetValue(int(k), records[r][k]);
      w.Write();
    } catch (const Error &) {
      EXPECT_EQ(r, 2u); // a number column takes numbers only
    }
  }
  w.AfterWork();
  EXPECT_EQ(ReadFileBytes(dir.File("out.sql")),
            "delete from [people];\r\n"
            "insert into [people] ([id],[name],[a b],[a_b],[data],[note]) \r\n"
            "  values (18446744073709551615,'O''Neil',-1.5e-7,':p_a_b_0_001 '':p_id_0',X'0AFF',null) ;\r\n"
            "insert into [people] ([id],[name],[a b],[a_b],[data],[note]) \r\n"
            "  values (null,'',null,null,null,null) ;\r\n");
}
