// The config.ini settings of the conversion engine: each key, its default and its fallbacks.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "platform/ConvertSettings.h"
#include "platform/FileUtil.h"
#include "support/TestSupport.h"

using namespace tabuvert;

// Each row is written to one config.ini, loaded, and compared on all four values. A row that sets
// one key therefore also proves that the others keep their defaults: 50 for the buffer, true for
// row counting, and no commit count for either kind.
TEST(ConvertSettings, LoadReadsEveryKeyWithItsDefaultsAndFallbacks) {
  test::TempDir dir;
  const std::string ini = dir.File("config.ini");
  const std::optional<int> own; // the kind's own commit interval
  struct Case {
    std::string text;
    int readBuffer;
    bool countRows;
    // An empty optional differs from a count of 0: SqliteCommitCount=0 must come back as 0, while
    // -5 and "many" must come back empty.
    std::optional<int> sqlite, mysql; // commit intervals
  };
  const Case cases[] = {
      {"", 50, true, own, own},
      // [DBRead] ReadBuffer, deferring to [Unload] when it is 50; kept as written.
      {"[DBRead]\nReadBuffer=100\n[Unload]\nReadBuffer=300\n", 100, true, own, own},
      {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=200\n", 200, true, own, own},
      {"[Unload]\nReadBuffer=70000\n", 70000, true, own, own},
      {"[DBRead]\nReadBuffer=0\n", 0, true, own, own},
      {"[DBRead]\nReadBuffer=-5\n", -5, true, own, own},
      {"[DBRead]\nReadBuffer=65535\n", 65535, true, own, own},
      // [DBRead] CountRows.
      {"[DBRead]\nCountRows=0\n", 50, false, own, own},
      {"[DBRead]\nCountRows=1\n", 50, true, own, own},
      {"[DBWrite]\nCountRows=0\n", 50, true, own, own},
      // [DBWrite] <kind>CommitCount, any kind, any case; negative or unreadable: the kind's own.
      {"[DBWrite]\nSqliteCommitCount=0\n", 50, true, 0, own},
      {"[DBWrite]\nSqliteCommitCount=25000\nMysqlCommitCount=500\n", 50, true, 25000, 500},
      {"[DBWrite]\nSQLITECOMMITCOUNT = 12\n", 50, true, 12, own},
      {"[DBWrite]\nSqliteCommitCount=-5\n", 50, true, own, own},
      {"[DBWrite]\nSqliteCommitCount=many\n", 50, true, own, own},
      {"[DBWrite]\nCommitCount=9\n", 50, true, own, own},
      {"[DBRead]\nSqliteCommitCount=7\n", 50, true, own, own},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Every row reuses the same path, so the new text has to replace the old one completely. A
    // leftover CountRows=0 would otherwise spoil the rows after it.
    WriteFileText(ini, c.text);
    TConvertSettings s = TConvertSettings::Load(ini);
    EXPECT_EQ(s.ReadBuffer, c.readBuffer);
    EXPECT_EQ(s.CountRows, c.countRows);
    EXPECT_EQ(s.CommitCount("Sqlite"), c.sqlite);
    EXPECT_EQ(s.CommitCount("Mysql"), c.mysql);
  }
  // [DBImport] KeepSourceConstraints, off unless set in its own section.
  for (const auto &[text, keep] : {std::pair<std::string, bool>{"[DBImport]\nKeepSourceConstraints=1\n", true},
                                   {"[DBImport]\nKeepSourceConstraints=0\n", false},
                                   {"[DBWrite]\nKeepSourceConstraints=1\n", false}}) {
    // The third pair puts the key in [DBWrite] with value 1 and still expects false, so a lookup
    // that ignored the section would fail here.
    WriteFileText(ini, text);
    EXPECT_EQ(TConvertSettings::Load(ini).KeepSourceConstraints, keep) << text;
  }
  // No such file was created in the folder. Load must return the same defaults as for an empty
  // text instead of raising.
  TConvertSettings missing = TConvertSettings::Load(dir.File("missing.ini"));
  EXPECT_FALSE(missing.KeepSourceConstraints);
  EXPECT_EQ(missing.ReadBuffer, 50);
  EXPECT_TRUE(missing.CountRows);
  // Looks at the container itself, since CommitCount can only be asked about one kind at a time.
  EXPECT_TRUE(missing.CommitCounts.empty());
}

TEST(ConvertSettings, CommitCountsByKindInAnyCase) {
  TConvertSettings s;
  s.SetCommitCount("Sqlite", 300);
  EXPECT_EQ(s.CommitCount("SQLite"), 300);
  EXPECT_EQ(s.CommitCount("Mysql"), std::nullopt);
  // A negative count takes back the 300 set above. The three spellings must share one entry: were
  // "SQLITE" stored separately, the next lookup would still find 300.
  s.SetCommitCount("SQLITE", -1);
  EXPECT_EQ(s.CommitCount("Sqlite"), std::nullopt);
}

TEST(ConvertSettings, BusyTimeoutInSecondsWithItsDefault) {
  test::TempDir dir;
  const std::string ini = dir.File("config.ini");
  // Zero is a valid timeout and is kept, whereas -1 and "long" fall back to 5. The 9 in [DBRead]
  // is ignored because the key counts only in [DBWrite].
  const std::pair<std::string, int> cases[] = {
      {"", 5},
      {"[DBWrite]\nBusyTimeout=30\n", 30},
      {"[DBWrite]\nBusyTimeout=0\n", 0},
      {"[DBWrite]\nBusyTimeout=-1\n", 5},
      {"[DBWrite]\nBusyTimeout=long\n", 5},
      {"[DBRead]\nBusyTimeout=9\n", 5},
  };
  for (const auto &[text, seconds] : cases) {
    SCOPED_TRACE(text);
    WriteFileText(ini, text);
    EXPECT_EQ(TConvertSettings::Load(ini).BusyTimeout, seconds);
  }
}
