/*
 * Checks whole sessions: a list of option models that is saved into one section of an ini file and
 * loaded back from it. SaveSessionFile keeps the old file as .bak, lets the models write their
 * keys in list order into one open ini file, and writes that to disk after the last model.
 * LoadSessionFile fills the models and then refreshes them. Lines that already read as the saved
 * value stay as they are, which is what lets files written by hand survive a save.
 */
#include <gtest/gtest.h>

#include <functional>

#include "options/ConvertMiscOptions.h"
#include "options/ConvertRowsSelectOptions.h"
#include "options/ConvertTypeOptions.h"
#include "options/DataConvertModelList.h"
#include "options/MyIniFile.h"
#include "options/RecentFileList.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "platform/StrUtil.h"
#include "support/TestSupport.h"

using namespace tabuvert;

namespace {

// Stands in for the source, destination and item-map models of later layers: one key,
// and a count of Refresh calls.
class TNoteOptions : public TDataConvertModel {
public:
  // The key is a parameter so that several of these models can share a section without overwriting
  // each other.
  explicit TNoteOptions(std::string key = "Note") : key_(std::move(key)) {}
  std::string Note;
  int refreshed = 0;
  void SaveToIni(TMyIniFile &ini, const std::string &s) const override {
    // ini may already hold the keys of earlier models, so the file is read from disk here to show
    // whether any of them got there too early.
    onDisk = FileExists(ini.FileName()) ? ReadFileBytes(ini.FileName()) : "(no file)";
    ini.WriteString(s, key_, Note);
  }
  // Mutable because SaveToIni is const and still has to record what it saw.
  mutable std::string onDisk; // the file as this model's save found it
  void LoadFromFile(const std::string &f, const std::string &s) override { Note = TMyIniFile(f).ReadString(s, key_); }
  bool IsSame(const TDataConvertModel &o) const override { return Note == SameClassAs<TNoteOptions>(o).Note; }
  void Refresh() override { ++refreshed; }

private:
  std::string key_;
};

// In order: the key of the recent list, the filter of the file dialog, the extension and the
// section the models are saved under.
const TSessionFileSetting kTableSetting{"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"};

// A typical session of six models. The list owns them, and the pointers are just a way to reach
// them by name, so they must not be used once the list is gone. The order of the Add calls is the
// order of the keys in a fresh file.
struct Models {
  TDataConvertModelList list;
  TConvertTypeOptions *type;
  TNoteOptions *source, *dest, *map;
  TConvertRowsSelectOptions *rows;
  TConvertMiscOptions *misc;
  explicit Models(const std::string &kind = "TableToTable") {
    type = list.Add(std::make_unique<TConvertTypeOptions>(kind));
    source = list.Add(std::make_unique<TNoteOptions>("SourceTable"));
    dest = list.Add(std::make_unique<TNoteOptions>("DestTable"));
    map = list.Add(std::make_unique<TNoteOptions>("TableMaps"));
    rows = list.Add(std::make_unique<TConvertRowsSelectOptions>());
    misc = list.Add(std::make_unique<TConvertMiscOptions>());
  }
};

} // namespace

// Each model alone: the keys it writes in order, and a file that reads back equal and
// is written again byte for byte.
TEST(SessionFile, EachModelRoundTrips) {
  struct Case {
    const char *what;
    std::function<std::unique_ptr<TDataConvertModel>()> make; // a filled model
    std::function<std::unique_ptr<TDataConvertModel>()> blank;
    // Alters a single field, so IsSame has to notice a difference in that field alone.
    std::function<void(TDataConvertModel &)> change;
    const char *text;
  };
  const Case cases[] = {
      {"type", [] { return std::make_unique<TConvertTypeOptions>("TableSetToTable"); },
       [] { return std::make_unique<TConvertTypeOptions>(); },
       [](TDataConvertModel &m) { static_cast<TConvertTypeOptions &>(m).SourceStoreType = "x"; },
       "[Load]\r\nConvertType=TableSetToTable\r\nSourceType=TableSet\r\nDestType=Table\r\nSourceStoreType=\r\n"},
      {"rows",
       [] {
         auto m = std::make_unique<TConvertRowsSelectOptions>();
         m->LoadRowsType = "Part", m->LoadRows = 1000, m->SkipRows = 20;
         return m;
       },
       [] { return std::make_unique<TConvertRowsSelectOptions>(); },
       [](TDataConvertModel &m) { static_cast<TConvertRowsSelectOptions &>(m).SkipRows = 21; },
       "[Load]\r\nLoadRowsType=Part\r\nLoadRows=1000\r\nSkipRows=20\r\n"},
      {"misc",
       [] {
         auto m = std::make_unique<TConvertMiscOptions>();
         // 0 is a real setting and must come back as 0, not as the default 50. The blank and the
         // pipe inside the path need no quotes, so the expected text shows it unquoted.
         m->ErrorsToAllow = 0, m->LogFile = "/tmp/run log|1.txt";
         return m;
       },
       [] { return std::make_unique<TConvertMiscOptions>(); },
       [](TDataConvertModel &m) { static_cast<TConvertMiscOptions &>(m).LogFile = ""; },
       "[Load]\r\nErrorsToAllow=0\r\nLogFile=/tmp/run log|1.txt\r\n"},
  };
  test::TempDir d;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string f1 = d.File(std::string(c.what) + "1.uld"), f2 = d.File(std::string(c.what) + "2.uld");
    auto saved = c.make();
    saved->SaveToFile(f1, "Load");
    EXPECT_EQ(ReadFileBytes(f1), c.text);
    auto loaded = c.blank();
    loaded->LoadFromFile(f1, "Load");
    EXPECT_TRUE(loaded->IsSame(*saved));
    // IsSame is a method of one model that takes the other, so equality is asked from both sides.
    EXPECT_TRUE(saved->IsSame(*loaded));
    // A new file is needed here: a save over f1 would keep the lines that already match and prove
    // nothing about how they are written.
    loaded->SaveToFile(f2, "Load");
    EXPECT_EQ(ReadFileBytes(f2), ReadFileBytes(f1));
    c.change(*loaded);
    EXPECT_FALSE(loaded->IsSame(*saved));
    EXPECT_EQ(saved->GetDescription(), "DataConvertModel class " + saved->ClassName());
  }
}

TEST(SessionFile, FreshFileHoldsTheKeysInModelOrder) {
  test::TempDir d;
  std::string f = d.File("orders.uld");
  Models m;
  m.source->Note = "orders";
  m.dest->Note = "orders";
  m.rows->LoadRowsType = "All";
  m.misc->LogFile = d.File("orders.log");
  TRecentFileList recent("TableSessions", d.File("registry.ini"));
  m.list.SaveSessionFile(f, kTableSetting, &recent);
  // SaveSessionFile adds the file to the recent list itself; the caller only passes the list.
  EXPECT_EQ(recent.Files(), std::vector<std::string>{f});
  EXPECT_EQ(ReadFileBytes(f), "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                              "SourceStoreType=\r\nSourceTable=orders\r\nDestTable=orders\r\nTableMaps=\r\n"
                              "LoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=50\r\nLogFile=" +
                                  d.File("orders.log") + "\r\n");
  // There was no file before this save, so there is nothing to back up.
  EXPECT_FALSE(FileExists(f + ".bak"));

  // The recent list is a convenience: a store that cannot be written fails nothing.
  TRecentFileList broken("TableSessions", d.File("no/such/registry.ini"));
  Models back;
  back.list.LoadSessionFile(f, kTableSetting, &broken);
  EXPECT_TRUE(back.list.IsSame(m.list));
  // LoadFromFile of this model doesn't touch the counter, so the one call comes from
  // LoadSessionFile.
  EXPECT_EQ(back.source->refreshed, 1);
  EXPECT_EQ(back.misc->LogFile, d.File("orders.log"));
}

// A file written by hand: any case, blanks around "=", a byte-order mark, comments,
// logon sections and keys of other models. It loads, and saving the loaded session
// into it changes no byte.
// Every model writes into one open file; the disk sees a single write after the last model.
TEST(SessionFile, SaveWritesTheFileOnceAfterEveryModel) {
  test::TempDir d;
  std::string f = d.File("orders.uld");
  WriteFileText(f, "[Load]\r\nSourceTable=old\r\n");
  Models m;
  m.source->Note = "orders";
  m.dest->Note = "sales";
  TRecentFileList recent("TableSessions", d.File("registry.ini"));
  m.list.SaveSessionFile(f, kTableSetting, &recent);
  // source is the second model and map the fourth. Both still find the old text, although type has
  // written its keys before source, and source and dest have written theirs before map.
  EXPECT_EQ(m.source->onDisk, "[Load]\r\nSourceTable=old\r\n");
  EXPECT_EQ(m.map->onDisk, "[Load]\r\nSourceTable=old\r\n");
  const std::string saved = ReadFileBytes(f);
  // SourceTable was in the file, so its line is changed in place and stays first. ConvertType is
  // new and goes behind it, although its model saves earlier.
  EXPECT_EQ(saved.rfind("[Load]\r\nSourceTable=orders\r\nConvertType=TableToTable\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("\r\nDestTable=sales\r\n"), std::string::npos) << saved;
}

TEST(SessionFile, HandWrittenFileLoadsAndSavesBackUnchanged) {
  // Columns, DestFields, the logon sections and other entries here belong to none of the six
  // models. They are in the text to show that a save carries them over untouched.
  const std::string text = "\xEF\xBB\xBF; orders, appended every night\r\n"
                           "[SourceDB]\r\nServer=127.0.0.1\r\n\r\n"
                           "[load]\r\n"
                           "convertType = TableToTable\r\n"
                           "SourceType=Table\r\nDestType=Table\r\nSourceStoreType=\r\n"
                           "Columns=1|2|3\r\nSelectedColumnNames=id|customer|created\r\nMapColumns=0\r\n"
                           "SourceSchema=shop\r\nShowViews=0\r\nSourceTable=orders\r\n"
                           "DestSchema=\r\nDestTable=orders\r\nLoadType=0\r\nUpdateKey=id\r\n"
                           "DestFields=id;INTEGER;;|customer;TEXT;;|created;DATETIME;yyyy-mm-dd hh24:mi:ss;\r\n"
                           "TableMaps=\r\n"
                           "LoadRowsType=Part\r\nLoadRows=0x64\r\nSkipRows=5\r\n"
                           "LogFile=\"/var/log/tabuvert/orders night.log\"\r\n"
                           "\r\n[TargetDB]\r\nDatabase=/data/shop.db\r\n";
  test::TempDir d;
  std::string f = d.File("orders.uld");
  WriteFileText(f, text);
  Models m;
  // Null is allowed for the recent list; the session then loads without being noted anywhere.
  m.list.LoadSessionFile(f, kTableSetting, nullptr);
  EXPECT_EQ(m.type->GetErrorDescription(),
            "ConvertType: TableToTable, SourceType: Table, DestType: Table, SourceStoreType: ");
  EXPECT_EQ(m.source->Note, "orders");
  EXPECT_TRUE(m.rows->IsPart());
  // 0x64 is hexadecimal: 6 * 16 + 4 = 100.
  EXPECT_EQ(m.rows->LoadRows, 100);
  EXPECT_EQ(m.rows->SkipRows, 5);
  EXPECT_EQ(m.misc->ErrorsToAllow, 50); // missing key
  EXPECT_EQ(m.misc->LogFile, "/var/log/tabuvert/orders night.log");

  // Lines that read as the saved values stay as written (key case, blanks, quotes); only
  // LoadRows changes form, and the missing ErrorsToAllow joins the end of the section.
  // The old file is kept as the backup.
  m.list.SaveSessionFile(f, kTableSetting, nullptr);
  EXPECT_EQ(ReadFileBytes(f + ".bak"), text);
  // A line stays only if its text equals the value to be saved. 0x64 and 100 are the same number
  // but different text, so this line is rewritten.
  std::string expected = ReplaceAll(text, "LoadRows=0x64", "LoadRows=100");
  // The new key follows LogFile directly, ahead of the blank line that separates the section from
  // [TargetDB].
  expected = ReplaceAll(expected, "night.log\"\r\n", "night.log\"\r\nErrorsToAllow=50\r\n");
  EXPECT_EQ(ReadFileBytes(f), expected);
  // From now on a save changes nothing.
  Models again;
  again.list.LoadSessionFile(f, kTableSetting, nullptr);
  EXPECT_TRUE(again.list.IsSame(m.list));
  again.list.SaveSessionFile(f, kTableSetting, nullptr);
  EXPECT_EQ(ReadFileBytes(f), expected);
  // The backup holds the file as the latest save found it. After this second save it equals the
  // file, and the text written by hand is no longer kept anywhere.
  EXPECT_EQ(ReadFileBytes(f + ".bak"), expected);
}

TEST(SessionFile, HandWrittenFileWithBareLineFeedsKeepsThem) {
  // Holds all the keys that the six models write, so a save without a change has nothing to add
  // and must return the same bytes.
  const std::string text = "[Load]\nConvertType=QueryToTable\nSourceType=Query\nDestType=Table\n"
                           "SourceStoreType=\nSourceTable=\nDestTable=t\nTableMaps=\nLoadRowsType=All\n"
                           "LoadRows=0\nSkipRows=0\nErrorsToAllow=10\nLogFile=\n";
  test::TempDir d;
  std::string f = d.File("q.ulq");
  WriteFileText(f, text);
  Models m("QueryToTable");
  m.list.LoadSessionFile(f, kTableSetting, nullptr);
  EXPECT_EQ(m.misc->ErrorsToAllow, 10);
  m.list.SaveSessionFile(f, kTableSetting, nullptr);
  EXPECT_EQ(ReadFileBytes(f), text);
  // One changed value touches one line, and that line keeps its bare line feed instead of getting
  // the carriage return used in fresh files.
  m.misc->ErrorsToAllow = 11;
  m.list.SaveSessionFile(f, kTableSetting, nullptr);
  EXPECT_EQ(ReadFileBytes(f), ReplaceAll(text, "=10\n", "=11\n"));
}

TEST(SessionFile, EditedFileMakesTheSessionDiffer) {
  test::TempDir d;
  std::string f = d.File("s.ula");
  Models m("TableSetToTableSet");
  m.map->Note = "a=b";
  m.list.SaveSessionFile(f, {"TableSetSessions", "", "ula", ""}, nullptr); // empty section name: "Convert"
  std::string text = ReadFileBytes(f);
  ASSERT_EQ(text.rfind("[Convert]\r\n", 0), 0u);
  Models same("TableSetToTableSet");
  // Loading through the list takes the section name as an argument, so the name that
  // SaveSessionFile fell back on has to be spelled out.
  same.list.LoadFromFile(f, "Convert");
  EXPECT_TRUE(same.list.IsSame(m.list));
  // One digit is changed on disk. Loading the file again and comparing with the session in memory
  // is enough to detect it.
  WriteFileText(f, ReplaceAll(text, "SkipRows=0", "SkipRows=1"));
  Models edited("TableSetToTableSet");
  edited.list.LoadFromFile(f, "Convert");
  EXPECT_FALSE(edited.list.IsSame(m.list));
  TDataConvertModelList shorter;
  shorter.Add(std::make_unique<TConvertTypeOptions>("TableSetToTableSet"));
  // Lists of different length are simply unequal, with no exception, even though the only model of
  // the shorter one matches the first of the longer.
  EXPECT_FALSE(shorter.IsSame(m.list));
}

TEST(SessionFile, ComparingModelsOfDifferentClassesFails) {
  TConvertMiscOptions misc;
  TConvertRowsSelectOptions rows;
  // Comparing two classes raises an Error instead of returning false. For lists this means that
  // the models at the same position must be of the same class before IsSame may be called.
  EXPECT_THROW(misc.IsSame(rows), Error);
  TDataConvertModelList a, b;
  a.Add(std::make_unique<TConvertMiscOptions>());
  b.Add(std::make_unique<TConvertRowsSelectOptions>());
  EXPECT_THROW(a.IsSame(b), Error);
}

TEST(SessionFile, ASecondSaveKeepsKeysItNoLongerWrites) {
  test::TempDir d;
  std::string f = d.File("s.uld");
  WriteFileText(f, "[Load]\r\nConvertType=TableToTable\r\nLoadType=2\r\nUpdateKey=id\r\n");
  TConvertMiscOptions misc;
  // A model saved alone merges into the section it finds: the keys of other models stay in front,
  // and its own two are added at the end with their default values.
  misc.SaveToFile(f, "Load");
  EXPECT_EQ(ReadFileBytes(f),
            "[Load]\r\nConvertType=TableToTable\r\nLoadType=2\r\nUpdateKey=id\r\nErrorsToAllow=50\r\nLogFile=\r\n");
}

TEST(SessionFile, FailingWriteKeepsTheBackup) {
  test::TempDir d;
  std::string f = d.File("s.uld");
  WriteFileText(f, "[Load]\r\nConvertType=QueryToTable\r\n");
  Models m("TableToTable");
  // The line break makes WriteString raise when misc is saved, as the last of the six models.
  m.misc->LogFile = "a\nb";
  EXPECT_THROW(m.list.SaveSessionFile(f, kTableSetting, nullptr), Error);
  // The backup is made before the models write, so it already holds the old text when the save
  // breaks off.
  EXPECT_EQ(ReadFileBytes(f + ".bak"), "[Load]\r\nConvertType=QueryToTable\r\n");
}
