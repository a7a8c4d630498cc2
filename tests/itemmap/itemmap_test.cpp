// Table maps, field maps and their session-file texts; the one-table item map.
#include <gtest/gtest.h>

#include "options/SourceOptions.h"

#include "db/access/DBConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "options/FieldsMapStringTranslator.h"
#include "options/ItemMapOptions.h"
#include "options/MyIniFile.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "support/DBConnect.h"
#include "support/TestSupport.h"

using namespace tabuvert;

// Checks how table maps and field maps turn into rows and segments and back into text, and how the
// item-map models load, change and save them. The text tests call the parse and format functions
// directly. The model tests write a "Load" section into a temporary session file, load it and
// compare the rows, the lookups and the keys saved again. Both groups rest on the same separators
// and quoting, so a change of those rules can show in either. No database server is needed; the
// one-table test opens an SQLite file.
TEST(ItemMapTexts, TableMapsKeepTheIncludedRows) {
  struct Case {
    std::string text;
    TItemMapItems rows;
  };
  // Parsing drops the rows whose include value is false, so the first text gives two rows out of
  // three and the last gives none, without an error. A nonzero number such as 1 or 2 includes a
  // row, and a row without a third part gets an empty destination.
  const Case cases[] = {
      {"-1;orders;orders|0;logs;logs|-1;users;To Be Created",
       {{true, "orders", "orders"}, {true, "users", "To Be Created"}}},
      {"-1#orders#sales|1#a b#c", {{true, "orders", "sales"}, {true, "a b", "c"}}},
      {"True;x;y|False;z;z|2;w", {{true, "x", "y"}, {true, "w", ""}}},
      {"0;only;excluded", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTableMaps(c.text), c.rows);
  }
  // Formatting writes an excluded row with 0 although parsing would drop it, so only maps of
  // included rows come back unchanged.
  EXPECT_EQ(FormatTableMaps({{true, "orders", "sales"}, {false, "logs", "logs"}}), "-1;orders;sales|0;logs;logs");
  // Names holding the separators or quotes are written quoted and read back as they were; old
  // texts without quotes read as before.
  const TItemMapItems odd = {{true, "semi;colon", "pipe|name"}, {true, "hash#tag", "say \"hi\""}, {true, "a b", "c"}};
  const std::string written = FormatTableMaps(odd);
  // A quote inside a name is doubled within the quoted name. A blank alone needs no quotes here,
  // unlike in the field maps' list.
  EXPECT_EQ(written, "-1;\"semi;colon\";\"pipe|name\"|-1;\"hash#tag\";\"say \"\"hi\"\"\"|-1;a b;c");
  EXPECT_EQ(ParseTableMaps(written), odd);
  EXPECT_EQ(IncludedNamesOfTableMaps(written), (std::vector<std::string>{"semi;colon", "hash#tag", "a b"}));
  // No include value: the empty text and a row without one cannot be read.
  for (const char *bad : {"", "-1;a;b|", "yes;a;b"})
    EXPECT_THROW(ParseTableMaps(bad), Error) << bad;
  // The loop above already fails if the empty text is accepted, so this block only pins the
  // message.
  try {
    ParseTableMaps("");
  } catch (const Error &e) {
    EXPECT_EQ(e.message(), "'' is not a valid boolean value");
  }
}

TEST(ItemMapTexts, FieldMapsAndTheirSegments) {
  // Segments are parted by "|" and hold include, source, destination, date format and flag. Unlike
  // table maps, an excluded segment is kept, so the text can be rebuilt exactly.
  const std::string text = "-1;id;sale_id;;0|0;total;;;0|-1;placed;at;yyyy-mm-dd;-1";
  auto segments = ParseFieldMap(text);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_TRUE(segments[0].Include);
  EXPECT_EQ(segments[0].DestField, "sale_id");
  EXPECT_FALSE(segments[1].Include);
  EXPECT_EQ(segments[2].DateFormat, "yyyy-mm-dd");
  EXPECT_TRUE(segments[2].Flag);
  EXPECT_EQ(FormatFieldMap(segments), text);
  // "#" between fields reads like ";"; short segments take an empty format and a false flag.
  auto hashed = ParseFieldMap("-1#id#sale_id|True#name");
  ASSERT_EQ(hashed.size(), 2u);
  EXPECT_EQ(hashed[0].DestField, "sale_id");
  EXPECT_EQ(hashed[0].DateFormat, "");
  EXPECT_FALSE(hashed[0].Flag);
  EXPECT_EQ(hashed[1].SourceColumn, "name");
  EXPECT_THROW(ParseFieldMap(""), Error);

  struct Case {
    std::string text;
    std::vector<std::string> pairs;
  };
  // A comma parts the entries, and an entry holding a blank is quoted as a whole, name and map
  // together. "#" is turned into ";" on reading. The empty text means no field maps here, while
  // ParseFieldMap rejects it.
  const Case cases[] = {
      {"orders=-1;id;id;;0,users=-1;id;id;;0", {"orders=-1;id;id;;0", "users=-1;id;id;;0"}},
      {"\"order lines=-1;a b;c;;0\",x=0;a;;;0", {"order lines=-1;a b;c;;0", "x=0;a;;;0"}},
      {"a=-1#id#id##0", {"a=-1;id;id;;0"}},
      // A name holding a comma is split into two broken pairs.
      {"\"a,b=-1;id;id;;0\"", {"a", "b=-1;id;id;;0"}},
      {"", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFieldsMaps(c.text).Lines(), c.pairs);
  }
  NameValueList maps;
  maps.Add("order lines=-1;a b;c;;0");
  maps.Add("x=0;a;;;0");
  EXPECT_EQ(FormatFieldsMaps(maps), "\"order lines=-1;a b;c;;0\",x=0;a;;;0");
  EXPECT_EQ(ParseFieldsMaps(FormatFieldsMaps(maps)), maps);
}

TEST(ItemMapTexts, BooleanTexts) {
  EXPECT_TRUE(MapTextToBool("-1"));
  EXPECT_TRUE(MapTextToBool("TRUE"));
  EXPECT_TRUE(MapTextToBool("7"));
  EXPECT_FALSE(MapTextToBool("0"));
  EXPECT_FALSE(MapTextToBool("false"));
  // The whole text must be a number or a boolean word: a lone sign or digits followed by a letter
  // throw instead of counting as false.
  EXPECT_THROW(MapTextToBool("-"), Error);
  EXPECT_THROW(MapTextToBool("1x"), Error);
}

// Field maps are found by source name in any case, the first line of a name counting, also
// among 20,000 of them (bench_fieldsmaps times the loading).
TEST(ItemMapModels, ManyFieldMapsAreFoundByName) {
  test::TempDir dir;
  const std::string file = dir.File("many.ula");
  std::string fields = "Dup=-1;first,dup=-1;second";
  for (int i = 0; i < 20000; ++i)
    fields += ",t" + std::to_string(i) + "=" + std::to_string(i); // the text is read when it is used
  WriteFileText(file, "[Load]\nTableMaps=-1;t0\nFieldsMaps=" + fields + "\n");
  // Loading, finding and storing field maps do not need the two objects the constructor takes, so
  // null will do.
  TTableItemMapDestColumnOptions dest(nullptr, nullptr);
  dest.LoadFromFile(file, "Load");
  std::string text;
  for (int i : {0, 1, 9999, 19999}) {
    ASSERT_TRUE(dest.FindFieldMap("T" + std::to_string(i), text)) << i;
    EXPECT_EQ(text, std::to_string(i));
  }
  EXPECT_FALSE(dest.FindFieldMap("t20000", text));
  ASSERT_TRUE(dest.FindFieldMap("DUP", text));
  EXPECT_EQ(text, "-1;first");
  dest.SetFieldMap("dup", "0;third");
  dest.SetFieldMap("new one", "-1;x");
  ASSERT_TRUE(dest.FindFieldMap("Dup", text));
  EXPECT_EQ(text, "0;third");
  ASSERT_TRUE(dest.FindFieldMap("NEW ONE", text));
  // Two "dup" lines, 20,000 numbered ones and the added "new one" make 20,003. Storing under "dup"
  // replaced the first matching line in place, taking the name as it was given, and left the
  // second line alone; a new name goes to the end, at index 20002.
  EXPECT_EQ(dest.FieldMaps().Count(), 20003u);
  EXPECT_EQ(dest.FieldMaps()[0], "dup=0;third");
  EXPECT_EQ(dest.FieldMaps()[20002], "new one=-1;x");
}

// The halves share the rows; the destination half writes and reads both keys, the source
// half reads the chosen tables.
TEST(ItemMapModels, ManyToManyKeysInTheSessionFile) {
  test::TempDir dir;
  const std::string file = dir.File("s.ula");
  WriteFileText(file, "[Load]\nSelectedItems=orders,\"order lines\"\nTableMaps=-1;orders;sales|0;x;x\n"
                      "FieldsMaps=orders=-1;id;sale_id;;0\n");
  TNToNItemMapOptions map(std::make_unique<TTableItemMapSourceColumnOptions>(),
                          std::make_unique<TTableItemMapDestColumnOptions>(nullptr, nullptr));
  map.SourceColumns().LoadFromFile(file, "Load");
  EXPECT_EQ(map.SourceColumns().SourceNames(), (std::vector<std::string>{"orders", "order lines"}));
  // Only the source half is loaded so far, so each chosen table counts as an item.
  EXPECT_EQ(map.GetItemCount(), 2);
  map.LoadFromFile(file, "Load");
  // The table map now decides the rows: the excluded x is dropped, and "order lines", chosen but
  // not mapped, is gone too.
  EXPECT_EQ(map.Rows(), (TItemMapItems{{true, "orders", "sales"}}));
  EXPECT_EQ(map.GetItemCount(), 1);
  EXPECT_EQ(map.DestColumns().GetDestName(0), "sales");
  try {
    // With one item left, index 1 is the first one out of range.
    map.GetOriginIndex(1);
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.message(), "TNToNItemMapOptions.GetOriginIndex(1)");
  }

  // The row is added to the shared list directly; its field map must be stored separately through
  // the destination half.
  map.Rows().push_back({true, "order lines", "To Be Created"});
  auto &dest = dynamic_cast<TTableItemMapDestColumnOptions &>(map.DestColumns());
  dest.SetFieldMap("order lines", "-1;a b;a_b;;0");
  const std::string saved = dir.File("saved.ula");
  map.SaveToFile(saved, "Load");
  TMyIniFile ini(saved);
  EXPECT_EQ(ini.ReadString("Load", "TableMaps"), "-1;orders;sales|-1;order lines;To Be Created");
  EXPECT_EQ(ini.ReadString("Load", "FieldsMaps"), "orders=-1;id;sale_id;;0,\"order lines=-1;a b;a_b;;0\"");

  TNToNItemMapOptions loaded(std::make_unique<TTableItemMapSourceColumnOptions>(),
                             std::make_unique<TTableItemMapDestColumnOptions>(nullptr, nullptr));
  loaded.LoadFromFile(saved, "Load");
  EXPECT_TRUE(loaded.IsSame(map));
  // The rows stay equal here, so the difference found next comes from the field map alone.
  dynamic_cast<TTableItemMapDestColumnOptions &>(loaded.DestColumns()).SetFieldMap("orders", "0;id;;;0");
  EXPECT_FALSE(loaded.IsSame(map));

  // An empty table map cannot be read.
  WriteFileText(file, "[Load]\nSelectedItems=orders\nTableMaps=\n");
  EXPECT_THROW(loaded.LoadFromFile(file, "Load"), Error);
}

TEST(ItemMapModels, OneTableSessionHasOneItemAndNothingToPoint) {
  T1To1ItemMapOptions map;
  RegisterSqliteClasses();
  test::TempDir dir;
  auto conn = test::ConnectSqlite(dir.File("one.db"));
  // The factory gets a plain pointer while conn keeps the ownership. conn is declared first and so
  // outlives both the factory and the source set.
  TDBConvertObjectFactory convert;
  convert.SetConnection(conn.get());
  T1ItemSourceSetOptions source(std::make_unique<TTableSourceOptions>(nullptr, &convert));
  source.ItemOptions().AddSelectedColumn(0, "id");
  map.SetSourceSet(&source);
  EXPECT_EQ(map.GetItemCount(), 1);
  EXPECT_NO_THROW(map.PrepareItem(0));
  // Preparing the only item must leave the chosen columns as they were.
  EXPECT_EQ(source.ItemOptions().SelectedColumnNames(), (std::vector<std::string>{"id"}));
  T1To1ItemMapOptions other;
  EXPECT_TRUE(map.IsSame(other));
  TNTo1ItemMapOptions manyToOne;
  // Comparing two different kinds of item map is an error, not a plain "not the same".
  EXPECT_THROW(map.IsSame(manyToOne), Error);
}
