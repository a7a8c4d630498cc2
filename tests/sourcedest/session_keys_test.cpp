// Session-file keys of the source and destination models: what a save writes, what a load
// reads (legacy keys included), the list forms and the two LoadType forms.
#include <gtest/gtest.h>

#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/MyIniFile.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::TempDir;

namespace {

// Each test writes a small session file, loads models from it or saves models into it, and
// compares the keys. Most models get null contexts, since reading and writing keys needs no
// connection.
class SessionKeysTest : public ::testing::Test {
protected:
  // Replaces the whole file, so File("") gives a save an empty section to start from. The path is
  // returned so that the call can stand directly inside a load or save.
  std::string File(const std::string &loadLines) {
    WriteFileText(path_, "[Load]\r\n" + loadLines);
    return path_;
  }
  // Opens the file anew on each call and so sees what the last save wrote. The value has passed
  // through the INI reader, whereas Lines shows the raw text.
  std::string Key(const std::string &key) { return TMyIniFile(path_).ReadString("Load", key); }
  // The raw key lines of section Load, in file order.
  std::vector<std::string> Lines() {
    // Section headers and empty lines are left out; the order is kept, since the tests also fix
    // the order in which keys are written.
    std::vector<std::string> out;
    for (const auto &l : SplitLines(ReadTextFile(path_)))
      if (!l.empty() && l[0] != '[') out.push_back(l);
    return out;
  }
  TempDir dir_;
  // Depends on dir_ being built first, so it has to stay declared after it.
  std::string path_ = dir_.File("s.uld");
};

TEST_F(SessionKeysTest, LegacyKeysAreReadWhenTheCurrentKeyIsEmpty) {
  struct Case {
    // A current key wins over its old form, and an empty current key counts as missing. The old
    // Schema and Table keys serve both sides: Table=tab alone fills the source table and the
    // destination table.
    const char *lines;
    std::string sourceSchema, sourceTable, destSchema, destTable;
  } cases[] = {
      {"SourceSchema=s1\r\nSchema=old\r\nSourceTable=t1\r\nTable=old\r\nDestSchema=d1\r\nDestTable=u1\r\n", "s1", "t1",
       "d1", "u1"},
      {"Schema=old\r\nTable=tab\r\n", "old", "tab", "old", "tab"},
      {"SourceSchema=\r\nSchema=old\r\n", "old", "", "old", ""},
      {"", "", "", "", ""},
  };
  for (const Case &c : cases) {
    std::string f = File(c.lines);
    // Four separate models read the same section, each taking only its own keys.
    TSourceSchemaOptions ss;
    TSourceTableOptions st;
    TDestSchemaOptions ds;
    TDestTableOptions dt;
    ss.LoadFromFile(f, "Load");
    st.LoadFromFile(f, "Load");
    ds.LoadFromFile(f, "Load");
    dt.LoadFromFile(f, "Load");
    EXPECT_EQ(ss.SourceSchema, c.sourceSchema) << c.lines;
    EXPECT_EQ(st.SourceTable, c.sourceTable) << c.lines;
    EXPECT_EQ(ds.DestSchema, c.destSchema) << c.lines;
    EXPECT_EQ(dt.DestTable, c.destTable) << c.lines;
  }
}

TEST_F(SessionKeysTest, SelectedItemsAndTheirLegacyForms) {
  struct Case {
    // SelectedItems wins over the older keys. In TableMaps each entry is a flag, a name and more,
    // split at a semicolon or a hash sign; the flags True, -1 and 1 choose the item and 0 doesn't,
    // so t2 is left out of t1, t3, t4.
    const char *lines;
    std::vector<std::string> items;
  } cases[] = {
      {"SelectedItems=a,\"b c\",\"d\"\"e\",f\r\nTables=x\r\n", {"a", "b c", "d\"e", "f"}},
      {"SelectedItems=a b,c\r\n", {"a", "b", "c"}}, // unquoted items also end at blanks
      {"Tables=t1,t2\r\n", {"t1", "t2"}},
      {"Collections=m1\r\n", {"m1"}},
      {"TableMaps=True;t1;x|0;t2;y|-1;t3;z|1#t4#w\r\n", {"t1", "t3", "t4"}},
      {"SelectedItems=\"\"\"\"\r\n", {""}}, // a file value "" (one pair of quotes is the INI's)
      {"", {}},
  };
  for (const Case &c : cases) {
    TSourceItemsOptions items;
    items.LoadFromFile(File(c.lines), "Load");
    EXPECT_EQ(items.SelectedItems, c.items) << c.lines;
  }
}

TEST_F(SessionKeysTest, SelectedItemsRoundTrip) {
  // Each list holds something the text form could lose: blanks, a comma, a quote, a tab. The list
  // of one empty name and the empty list must also stay distinct.
  const std::vector<std::vector<std::string>> lists = {
      {"plain", "with space", "com,ma", "quo\"te", "tab\there"}, {""}, {}, {"a/b", "c\\d"}};
  for (const auto &list : lists) {
    File("");
    TSourceItemsOptions a, b;
    a.SelectedItems = list;
    a.SaveToFile(path_, "Load");
    b.LoadFromFile(path_, "Load");
    EXPECT_EQ(b.SelectedItems, list) << Key("SelectedItems");
    EXPECT_TRUE(a.IsSame(b));
  }
  TSourceItemsOptions one;
  one.SelectedItems = {""};
  one.SaveToFile(File(""), "Load");
  // One pair of quotes is the empty item and the outer pair is taken off by the INI reader. With a
  // single pair the value would read as empty, which means no items.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"SelectedItems=\"\"\"\""}));
}

TEST_F(SessionKeysTest, SqlTextKeepsItsLineBreaksInOneLine) {
  TSourceQueryOptions a, b;
  a.Sql = "select a\r\nfrom t";
  a.SaveToFile(File(""), "Load");
  // An INI value ends with its line, so each line break is stored as the marker {<br>} and turned
  // back on loading.
  EXPECT_EQ(Key("Sql"), "select a{<br>}from t");
  b.LoadFromFile(path_, "Load");
  EXPECT_EQ(b.Sql, "select a\r\nfrom t");
  // Blanks and line breaks around the statement don't count as a change when two models are
  // compared.
  b.Sql = "  " + b.Sql + " \r\n";
  EXPECT_TRUE(a.IsSame(b));
}

TEST_F(SessionKeysTest, ColumnsAndNamesAreBarLists) {
  TQuerySourceOptions a;
  // Positions count from 0 in memory and from 1 in the file, so {1, 2} is saved as 2|3 and lowered
  // again on loading.
  a.SetSelection({1, 2}, {"b", "c"});
  a.MapColumns = true;
  a.SetSql("select 1");
  a.SaveToFile(File(""), "Load");
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"Columns=2|3", "SelectedColumnNames=b|c", "MapColumns=1", "Sql=select 1"}));
  TQuerySourceOptions b;
  b.LoadFromFile(path_, "Load");
  EXPECT_EQ(b.SelectedPositions(), (std::vector<int>{1, 2}));
  EXPECT_EQ(b.SelectedColumnNames(), (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(b.MapColumns);
  EXPECT_TRUE(a.IsSame(b));
  // The flag takes part in the comparison, so changing it alone makes the models differ.
  b.MapColumns = false;
  EXPECT_FALSE(a.IsSame(b));

  struct Case {
    // Blanks around a number are ignored, and MapColumns is true for a nonzero number, while a
    // word such as yes gives false. An empty place between bars is kept so that positions and
    // names stay in step: 3||1 becomes 2, -1, 0.
    const char *lines;
    std::vector<int> positions;
    std::vector<std::string> names;
    bool mapColumns;
  } cases[] = {
      {"Columns= 1 \r\nSelectedColumnNames=x\r\nMapColumns=2\r\n", {0}, {"x"}, true},
      {"Columns=\r\nSelectedColumnNames=\r\nMapColumns=yes\r\n", {}, {}, false},
      {"Columns=3||1\r\nSelectedColumnNames=a||b\r\n", {2, -1, 0}, {"a", "", "b"}, false},
  };
  for (const Case &c : cases) {
    TQuerySourceOptions q;
    q.LoadFromFile(File(c.lines), "Load");
    EXPECT_EQ(q.SelectedPositions(), c.positions) << c.lines;
    EXPECT_EQ(q.SelectedColumnNames(), c.names) << c.lines;
    EXPECT_EQ(q.MapColumns, c.mapColumns) << c.lines;
  }
}

TEST_F(SessionKeysTest, QueryItemTextAndTheTextSent) {
  TQuerySourceOptions q;
  // 84 is the longest text shown whole: 80 characters plus the four of " ..." take just as much
  // room. The 100 characters below are cut to 80 and given that ending.
  q.SetSql(std::string(84, 'x'));
  EXPECT_EQ(q.GetItemText(), std::string(84, 'x'));
  q.SetSql(std::string(80, 'y') + std::string(20, 'z'));
  EXPECT_EQ(q.GetItemText(), std::string(80, 'y') + " ...");
  q.SetSql("  select 1;\r\n");
  EXPECT_EQ(q.SqlToRun(), "select 1");
  // Several closing semicolons are removed like a single one, because no statement follows them.
  q.SetSql("select 1;;");
  EXPECT_EQ(q.SqlToRun(), "select 1");
  EXPECT_EQ(q.GetItemName(), "Data");
  q.SetSql("select 1; drop table t");
  // SetSql accepted the text; the check for a second statement comes only when the text to send is
  // asked for.
  EXPECT_THROW(q.SqlToRun(), Error);
}

// A query of more than one statement fails the loading, naming the file and the key.
TEST_F(SessionKeysTest, QueryOfSeveralStatementsIsNotLoaded) {
  TQuerySourceOptions q;
  // The line break marker is decoded before the statements are told apart, so the second one
  // begins with drop and not with the marker.
  std::string file = File("Sql=select 1;{<br>}drop table t\r\n");
  try {
    q.LoadFromFile(file, "Load");
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(std::string(e.what()), "Session file " + file +
                                         ", [Load] Sql: The query holds more than one statement; only a single "
                                         "statement can be read (the next one begins \"drop table t\")");
  }
  // A semicolon inside a string literal doesn't end a statement, and a comment after the last
  // semicolon isn't a second one. Both the semicolon and the comment are left out of the text
  // sent.
  q.LoadFromFile(File("Sql=select ';'; -- one{<br>}\r\n"), "Load");
  EXPECT_EQ(q.SqlToRun(), "select ';'");
}

TEST_F(SessionKeysTest, DestFieldsEntries) {
  // What is kept of an entry. The field type, second in the file, is read past and not stored.
  struct Entry {
    std::string name, format, nullIf;
  };
  struct Case {
    // Entries are split at bars, then into name, type, date format and null text. With only three
    // parts the third is the null text, as in n;TEXT;X, and parts after the fourth are ignored.
    // The separator is chosen for each entry, so a#t,f,n splits at the commas and keeps a#t as the
    // name.
    const char *text;
    std::vector<Entry> entries;
  } cases[] = {
      {"id;INTEGER;;|created;DATETIME;yyyy-mm-dd;", {{"id", "", ""}, {"created", "yyyy-mm-dd", ""}}},
      {"a,text,dd/mm/yyyy,N/A|b,int,,", {{"a", "dd/mm/yyyy", "N/A"}, {"b", "", ""}}},
      {"a#t#f#n", {{"a", "f", "n"}}},
      {"a*t*f*n", {{"a", "f", "n"}}},
      {"a#t,f,n", {{"a#t", "", "n"}}}, // "," before "#" before "*"
      {"d;DATE;yyyy;|n;TEXT;X", {{"d", "yyyy", ""}, {"n", "", "X"}}},
      {"a;t;f;n;extra", {{"a", "f", "n"}}},
      {"", {}},
  };
  for (const Case &c : cases) {
    TTableDestOptions d(nullptr, nullptr);
    d.LoadFromFile(File(std::string("DestFields=") + c.text + "\r\n"), "Load");
    // Must be an ASSERT: the loop below indexes the expected entries by the model's count.
    ASSERT_EQ(d.EntryCount(), int(c.entries.size())) << c.text;
    for (int i = 0; i < d.EntryCount(); ++i) {
      EXPECT_EQ(d.EntryFieldName(i), c.entries[size_t(i)].name) << c.text;
      EXPECT_EQ(d.EntryDateFormat(i), c.entries[size_t(i)].format) << c.text;
      EXPECT_EQ(d.EntryNullIf(i), c.entries[size_t(i)].nullIf) << c.text;
      EXPECT_FALSE(d.EntryFlag(i));
    }
  }
  // Fewer than three parts is an error wherever it occurs: in a;b;c|x the first entry is good, yet
  // the whole load fails.
  for (const char *bad : {"a;b", "a;b;c|x", "name"}) {
    TTableDestOptions d(nullptr, nullptr);
    try {
      d.LoadFromFile(File(std::string("DestFields=") + bad + "\r\n"), "Load");
      // Unlike FAIL, this doesn't leave the test, so the remaining bad texts are still tried.
      ADD_FAILURE() << bad;
    } catch (const Error &e) {
      EXPECT_STREQ(e.what(), "TTableDestOptions.LoadFromFile, Parse Fields Error.");
    }
  }
  TTableDestOptions legacy(nullptr, nullptr);
  // Fields is the older name of DestFields and uses the same entry form.
  legacy.LoadFromFile(File("Fields=x;t;;\r\n"), "Load");
  EXPECT_EQ(legacy.EntryFieldNames(), (std::vector<std::string>{"x"}));
}

TEST_F(SessionKeysTest, TableLoadTypeIsTheModeNumber) {
  struct SaveCase {
    // The numbers are 0 Append, 1 Replace, 2 Update and 3 Upsert. An empty mode is saved as 1 and
    // becomes Replace in the model too, so a save can change the object. Struct Only has no
    // number, and its save writes no LoadType line.
    std::string mode;
    std::vector<std::string> lines;
    std::string modeAfter;
  } saves[] = {
      {"Update",
       {"DestSchema=", "DestTable=t", "LoadType=2", "UpdateKey=id",
        "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields="},
       "Update"},
      {"Upsert",
       {"DestSchema=", "DestTable=t", "LoadType=3", "UpdateKey=id",
        "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields="},
       "Upsert"},
      {"",
       {"DestSchema=", "DestTable=t", "LoadType=1", "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields="},
       "Replace"},
      {"Append",
       {"DestSchema=", "DestTable=t", "LoadType=0", "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields="},
       "Append"},
      {"Struct Only",
       {"DestSchema=", "DestTable=t", "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields="},
       "Struct Only"},
  };
  for (const SaveCase &c : saves) {
    File("");
    TTableDestOptions d(nullptr, nullptr);
    d.SetDestTable("t");
    d.SetWriteMode(c.mode);
    // Set for every mode, though only Update and Upsert write it to the file.
    d.SetUpdateKey("id");
    d.SaveToFile(path_, "Load");
    EXPECT_EQ(Lines(), c.lines) << c.mode;
    EXPECT_EQ(d.WriteMode(), c.modeAfter);
  }
  // A later save in another mode keeps the key an earlier save wrote.
  File("");
  TTableDestOptions d(nullptr, nullptr);
  d.SetWriteMode("Update");
  d.SetUpdateKey("k");
  d.SaveToFile(path_, "Load");
  d.SetWriteMode("Append");
  // A save changes its own keys in the existing file and doesn't rewrite the section, so a key it
  // doesn't write keeps its old value.
  d.SaveToFile(path_, "Load");
  EXPECT_EQ(Key("UpdateKey"), "k");
  EXPECT_EQ(Key("LoadType"), "0");

  struct LoadCase {
    // A missing or empty LoadType counts as 0 and gives Append, while a number outside 0 to 3
    // leaves the mode as it was before the load.
    const char *lines;
    std::string modeBefore, modeAfter;
  } loads[] = {
      {"LoadType=0\r\n", "Replace", "Append"},
      {"LoadType=1\r\n", "", "Replace"},
      {"LoadType=2\r\n", "", "Update"},
      {"LoadType=3\r\n", "", "Upsert"},
      {"", "Update", "Append"},
      {"LoadType=7\r\n", "Upsert", "Upsert"},
      {"LoadType=-1\r\n", "Update", "Update"},
      {"LoadType=\r\n", "Update", "Append"},
  };
  for (const LoadCase &c : loads) {
    TDestTableOptions t;
    t.WriteMode = c.modeBefore;
    t.LoadFromFile(File(c.lines), "Load");
    EXPECT_EQ(t.WriteMode, c.modeAfter) << c.lines;
  }
  // A mode's name is no number: the loading fails rather than guess.
  TDestTableOptions t;
  EXPECT_THROW(t.LoadFromFile(File("LoadType=Replace\r\n"), "Load"), Error);
}

TEST_F(SessionKeysTest, BatchLoadTypeIsTheModeText) {
  struct Case {
    // The numbers run the other way from the table model: here 0 is Replace and 1 is Append. Other
    // text is taken as the mode itself, and a missing key gives an empty mode. Code shared between
    // the two models must not mix up the two tables.
    const char *lines;
    std::string mode;
  } cases[] = {
      {"LoadType=0\r\n", "Replace"},
      {"LoadType=1\r\n", "Append"},
      {"LoadType=Struct Only\r\n", "Struct Only"},
      {"LoadType=Append\r\n", "Append"},
      {"", ""},
  };
  for (const Case &c : cases) {
    TDestBatchDBOptions b;
    b.LoadFromFile(File(c.lines), "Load");
    EXPECT_EQ(b.WriteMode, c.mode) << c.lines;
  }
  TSchemaContainOptions container(nullptr);
  container.SchemaOptions().DestSchema = "main";
  container.BatchOptions().WriteMode = "Struct Only";
  container.SaveToFile(File(""), "Load");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"DestSchema=main", "LoadType=Struct Only"}));
  TSchemaContainOptions back(nullptr);
  back.LoadFromFile(path_, "Load");
  EXPECT_TRUE(back.IsSame(container));
  EXPECT_EQ(back.GetSetText(), "main");
  // Slash and backslash each become an underscore, so two different source names can end in the
  // same table name.
  EXPECT_EQ(back.SafeTableName("a/b\\c"), "a_b_c");
}

TEST_F(SessionKeysTest, TableDestinationRoundTrip) {
  TTableDestOptions a(nullptr, nullptr);
  a.SetDestSchema("main");
  a.SetDestTable("orders");
  a.SetWriteMode("Upsert");
  a.SetUpdateKey("id");
  a.SetSaveToSqlFile("/tmp/x.sql");
  a.SetSqlToSqlEncoding("UTF-8");
  a.AddLoadedEntry({"id", "", "", false});
  a.AddLoadedEntry({"created", "yyyy-mm-dd", "none", false});
  a.SaveToFile(File(""), "Load");
  // The type place is written empty, which is why id has three semicolons and nothing between
  // them.
  EXPECT_EQ(Key("DestFields"), "id;;;|created;;yyyy-mm-dd;none");
  TTableDestOptions b(nullptr, nullptr);
  b.LoadFromFile(path_, "Load");
  EXPECT_TRUE(a.IsSame(b));
  EXPECT_EQ(b.TableOptions().DestSchema, "main");
  // The encoding is part of the comparison, so this one change makes the models differ.
  b.SetSqlToSqlEncoding("Unicode");
  EXPECT_FALSE(a.IsSame(b));
  // A model of another class is an error.
  TDestSchemaOptions other;
  // The comparison throws instead of answering false, so callers have to pair models of the same
  // class.
  EXPECT_THROW(a.IsSame(other), Error);
}

TEST_F(SessionKeysTest, EntriesKeepDateFormatsOnlyForDateFields) {
  TTableDestOptions d(nullptr, nullptr);
  // The field kinds are filled in by hand, so no table has to be read. AddEntry consults them,
  // whereas AddLoadedEntry keeps a format even when no kinds are known.
  d.DestStruct().FieldKinds["created"] = TFieldType::ftDateTime;
  d.DestStruct().FieldKinds["name"] = TFieldType::ftString;
  d.AddEntry({"created", "yyyy-mm-dd", "", false});
  // The field is a string, so its date format is dropped, while the null text and the flag stay.
  d.AddEntry({"name", "yyyy-mm-dd", "-", true});
  // An entry without a name still takes its place in the list and is counted.
  d.AddEntry({"", "yyyy", "", false});
  EXPECT_EQ(d.EntryCount(), 3);
  EXPECT_EQ(d.EntryDateFormat(0), "yyyy-mm-dd");
  EXPECT_EQ(d.EntryDateFormat(1), "");
  EXPECT_EQ(d.EntryNullIf(1), "-");
  EXPECT_TRUE(d.EntryFlag(1));
  EXPECT_FALSE(d.EntryFlag(0));
  d.ClearEntries();
  EXPECT_EQ(d.EntryCount(), 0);
  EXPECT_TRUE(d.EntryDateFormats().Empty());
}

TEST_F(SessionKeysTest, SetModelsDelegateToTheirParts) {
  // One-item sets write exactly their item's keys.
  T1ItemDestSetOptions one(std::make_unique<TTableDestOptions>(nullptr, nullptr));
  // ItemOptions returns the base type, so the cast is needed to reach the table settings.
  static_cast<TTableDestOptions &>(one.ItemOptions()).SetDestTable("t");
  static_cast<TTableDestOptions &>(one.ItemOptions()).SetWriteMode("Append");
  one.SaveToFile(File(""), "Load");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"DestSchema=", "DestTable=t", "LoadType=0",
                                               "SaveToSqlFile=", "SqlToSqlEncoding=", "DestFields="}));
  // Many-table destinations store only their container.
  TNItemDestSetOptions many(std::make_unique<TTableDestOptions>(nullptr, nullptr),
                            std::make_unique<TSchemaContainOptions>(nullptr));
  // This name must not appear in the file: for many tables the target name comes from each item in
  // turn.
  static_cast<TTableDestOptions &>(many.ItemOptions()).SetDestTable("ignored");
  many.SaveToFile(File(""), "Load");
  // With no mode set the batch form writes an empty LoadType, where the table form would write 1.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"DestSchema=", "LoadType="}));

  // The schema choice writes its schema keys, then the chosen items.
  TSchemaChoiceOptions choice(nullptr);
  choice.SchemaOptions().SourceSchema = "shop";
  choice.ItemsOptions().SelectedItems = {"a", "b"};
  choice.SaveToFile(File(""), "Load");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"SourceSchema=shop", "ShowViews=0", "SelectedItems=a,b"}));
  EXPECT_EQ(choice.GetFirstItem(), "a");
  // Names are compared without regard to case, so B finds b at index 1.
  EXPECT_EQ(choice.IndexOfItem("B"), 1);
  EXPECT_EQ(choice.GetSetText(), "shop");
  TSchemaChoiceOptions empty(nullptr);
  // With nothing chosen there is no first item, and asking for it throws instead of returning an
  // empty name.
  EXPECT_THROW(empty.GetFirstItem(), Error);
}

} // namespace
