// Source and destination set models saved to and loaded from a session file against the
// test MariaDB and an SQLite file: key order, round trips, legacy forms and what loading
// refreshes.
#include <gtest/gtest.h>

#include "SourceDestFixture.h"
#include "db/TableStruct.h"
#include "engine/DBReader.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/MyIniFile.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Gives each test an orders table in MariaDB and one in SQLite, so a source and a destination of
// the same name can be paired. The items table exists only in MariaDB and serves the tests that
// choose several tables.
class SessionTest : public SourceDestFixture {
protected:
  void SetUp() override {
    SourceDestFixture::SetUp();
    // A skip or failure inside the base SetUp only returns from that function, so it has to be
    // checked here before the servers are used.
    if (IsSkipped() || HasFailure()) return;
    Mysql("create table orders (id int primary key, customer varchar(20), created datetime)");
    Mysql("insert into orders values (1, 'a', '2024-01-02 03:04:05'), (2, 'b', null)");
    Mysql("create table items (id int, qty int)");
    Sqlite("create table orders (id integer, customer text, created datetime)");
  }
  // Returns the text before the first '=' of each line in file order, leaving out blank lines and
  // section headers, so a comparison checks the order of the keys as well as their presence.
  std::vector<std::string> Keys() {
    std::vector<std::string> out;
    for (const auto &line : SplitLines(ReadTextFile(file_)))
      if (!line.empty() && line[0] != '[') out.push_back(line.substr(0, line.find('=')));
    return out;
  }
  // Opens the file anew on each call, so it sees what the latest save wrote.
  std::string Value(const std::string &key) { return TMyIniFile(file_).ReadString("Load", key); }
  std::string file_ = dir_.File("orders.uld");
};

TEST_F(SessionTest, OneTableSessionKeysInOrderAndRoundTrip) {
  T1ItemSourceSetOptions sources(std::make_unique<TTableSourceOptions>(ctx_));
  // The set owns the item through the unique_ptr, so this reference is valid only while the set
  // lives.
  auto &source = static_cast<TTableSourceOptions &>(sources.ItemOptions());
  source.SetItemName("orders");
  source.Refresh();
  source.SelectAllColumns();
  T1ItemDestSetOptions dests(std::make_unique<TTableDestOptions>(ctx_));
  auto &dest = static_cast<TTableDestOptions &>(dests.ItemOptions());
  dest.SetDestTable("orders");
  dest.SetWriteMode("Append");
  dest.Refresh();
  dest.AutoDetectAllDates();
  // Both sets write to the same section of one file. The second save must keep the keys of the
  // first: in the list below the first six come from the source and the last six from the
  // destination.
  sources.SaveToFile(file_, "Load");
  dests.SaveToFile(file_, "Load");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"Columns", "SelectedColumnNames", "MapColumns", "SourceSchema",
                                              "ShowViews", "SourceTable", "DestSchema", "DestTable", "LoadType",
                                              "SaveToSqlFile", "SqlToSqlEncoding", "DestFields"}));
  // Column numbers are stored counting from one, while SelectedPositions() counts from zero.
  EXPECT_EQ(Value("Columns"), "1|2|3");
  EXPECT_EQ(Value("SelectedColumnNames"), "id|customer|created");
  EXPECT_EQ(Value("SourceSchema"), SourceDB());
  // Fields are separated by '|' and their parts by ';', starting with name, type and date format.
  // Only created has a date format, because AutoDetectAllDates leaves the integer and text fields
  // alone.
  EXPECT_EQ(Value("DestFields"), "id;integer;;|customer;text;;|created;datetime;auto detect;");
  EXPECT_EQ(sources.GetItemText(0),
            "DB: " + source_->GetLogon()->GetConnectionDescription() + ", Table: " + SourceDB() + ".orders");
  EXPECT_EQ(dests.GetItemText(), "DB: " + target_->GetLogon()->GetConnectionDescription() + ", Table: orders");

  // New objects that were given no table, so whatever matches below came from the file or from the
  // databases.
  T1ItemSourceSetOptions sourcesBack(std::make_unique<TTableSourceOptions>(ctx_));
  T1ItemDestSetOptions destsBack(std::make_unique<TTableDestOptions>(ctx_));
  sourcesBack.LoadFromFile(file_, "Load");
  destsBack.LoadFromFile(file_, "Load");
  EXPECT_TRUE(sourcesBack.IsSame(sources));
  EXPECT_TRUE(destsBack.IsSame(dests));
  // Loading refreshed both sides from their databases.
  EXPECT_EQ(sourcesBack.ItemOptions().OriginColumns(), (std::vector<std::string>{"id", "customer", "created"}));
  EXPECT_EQ(sourcesBack.ItemOptions().SampleRows().size(), 2u);
  auto &destBack = static_cast<TTableDestOptions &>(destsBack.ItemOptions());
  EXPECT_EQ(destBack.DestStruct().FieldNames, (std::vector<std::string>{"id", "customer", "created"}));
  EXPECT_EQ(destBack.DestStruct().DateFormats.Value("created"), "auto detect");

  // The descriptions name the fields with their kinds and database types.
  sourcesBack.ItemOptions().PrepareConvert();
  std::string sd = sourcesBack.ItemOptions().GetDescription();
  EXPECT_NE(sd.find("Source:\r\n" + sources.GetItemText(0)), std::string::npos) << sd;
  // The id column is int in MariaDB and integer in SQLite, so this line and the destination check
  // below show that each side reports the type of its own database.
  EXPECT_NE(sd.find("Source Field DB Type:\r\nid=int\r\n"), std::string::npos) << sd;
  std::string dd = destBack.GetDescription();
  EXPECT_NE(dd.find("Dest All Field DB Type:\r\nid=integer\r\n"), std::string::npos) << dd;
}

TEST_F(SessionTest, LegacyUnloadFieldsAreTheSelectedNames) {
  // The older form has its own section and key names and a comma list in which a name may be
  // quoted. The quotes are not part of the name: "id",created gives id and created.
  WriteFileText(file_, "[Unload]\r\nSchema=" + SourceDB() + "\r\nTable=orders\r\nUnloadFields=\"id\",created\r\n");
  TTableSourceOptions source(ctx_);
  source.LoadFromFile(file_, "Unload");
  EXPECT_EQ(source.SourceTable(), "orders");
  EXPECT_EQ(source.SelectedColumnNames(), (std::vector<std::string>{"id", "created"}));
  source.PrepareConvert();
  EXPECT_EQ(source.DBReader().SQL(), "select `id`,`created` from `" + SourceDB() + "`.`orders`");
  // Positions refer to the whole table, not to the shortened query: created is the third column,
  // hence 2 although it is the second one read.
  EXPECT_EQ(source.SelectedPositions(), (std::vector<int>{0, 2}));
  // Names that are no longer columns are dropped; without any left, every column is read.
  source.SetSelection({}, {"CUSTOMER", "gone"});
  // CUSTOMER matches without regard to case and comes back in the table's own spelling, while gone
  // is dropped.
  source.PrepareConvert();
  EXPECT_EQ(source.SelectedColumnNames(), (std::vector<std::string>{"customer"}));
  source.SetSelection({}, {"gone"});
  source.PrepareConvert();
  EXPECT_EQ(source.SelectedPositions(), (std::vector<int>{0, 1, 2}));
}

TEST_F(SessionTest, ManyTableSourcesLoadTheirItemKeysByKind) {
  // A many-to-many file of an older version: no item keys, so any selection stays unread.
  WriteFileText(file_, "[Load]\r\nSourceSchema=" + SourceDB() + "\r\nSelectedItems=items,orders\r\nColumns=1\r\n");
  TNItemSourceSetOptions nToN(std::make_unique<TTableSourceOptions>(ctx_), std::make_unique<TSchemaChoiceOptions>(ctx_),
                              "SetTypeNToN");
  // Columns=1 is in the file, yet the selection stays empty for this set type. The many-to-one set
  // below reads the same file and does take it.
  nToN.LoadFromFile(file_, "Load");
  EXPECT_TRUE(nToN.ItemOptions().SelectedPositions().empty());
  // The item points at the first name in SelectedItems, so the columns below are those of items.
  EXPECT_EQ(nToN.ItemOptions().GetItemName(), "items");
  EXPECT_EQ(nToN.ItemOptions().OriginColumns(), (std::vector<std::string>{"id", "qty"}));
  EXPECT_EQ(nToN.ItemOptions().SetType, "SetTypeNToN");
  // Items are looked up without regard to case and counted from zero.
  EXPECT_EQ(nToN.IndexOfItem("ORDERS"), 1);

  TNItemSourceSetOptions nTo1(std::make_unique<TTableSourceOptions>(ctx_), std::make_unique<TSchemaChoiceOptions>(ctx_),
                              "SetTypeNTo1");
  nTo1.LoadFromFile(file_, "Load");
  // The stored 1 becomes position 0.
  EXPECT_EQ(nTo1.ItemOptions().SelectedPositions(), (std::vector<int>{0}));
  // Many-to-one keeps its selection from item to item.
  nTo1.PrepareItem(1);
  // Moving to another item changes the table but not the selected positions, so 0 now means the
  // first column of orders.
  EXPECT_EQ(nTo1.ItemOptions().GetItemName(), "orders");
  EXPECT_EQ(nTo1.ItemOptions().SelectedPositions(), (std::vector<int>{0}));

  // Save and load again: the choice keys, then the item keys; loading points the item
  // at the first chosen table.
  nTo1.PrepareItem(0);
  // Emptying the file removes the hand-written keys, so the order checked below comes from the
  // save alone.
  WriteFileText(file_, "");
  nTo1.SaveToFile(file_, "Load");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"SourceSchema", "ShowViews", "SelectedItems", "Columns",
                                              "SelectedColumnNames", "MapColumns", "SourceTable"}));
  TNItemSourceSetOptions back(std::make_unique<TTableSourceOptions>(ctx_), std::make_unique<TSchemaChoiceOptions>(ctx_),
                              "SetTypeNTo1");
  back.LoadFromFile(file_, "Load");
  EXPECT_TRUE(back.IsSame(nTo1));
}

TEST_F(SessionTest, ManyTableSourceWithoutChosenItemsCannotLoad) {
  // The section has a schema but no SelectedItems, so there is no first table for the item to
  // point at, and loading throws instead of leaving an empty item.
  WriteFileText(file_, "[Load]\r\nSourceSchema=" + SourceDB() + "\r\n");
  TNItemSourceSetOptions sources(std::make_unique<TTableSourceOptions>(ctx_),
                                 std::make_unique<TSchemaChoiceOptions>(ctx_), "SetTypeNToN");
  EXPECT_THROW(sources.LoadFromFile(file_, "Load"), Error);
}

TEST_F(SessionTest, SchemaListsAndMissingTables) {
  Mysql("create view v_orders as select id from orders");
  TTableSourceOptions source(ctx_);
  // No schema was set; it starts as the database of the source connection.
  EXPECT_EQ(source.SourceSchema(), SourceDB());
  // The tables come in name order, not in the order they were created, and the view is left out
  // until views are asked for.
  EXPECT_EQ(source.Tables(), (std::vector<std::string>{"items", "orders"}));
  source.SetShowViews(true);
  // The list is read again after the switch, so that the view can appear in it.
  source.SchemaOptions().RefreshTables();
  EXPECT_EQ(source.Tables(), (std::vector<std::string>{"items", "orders", "v_orders"}));

  TTableDestOptions dest(ctx_);
  dest.SetDestTable("nosuch");
  EXPECT_THROW(dest.Refresh(), Error);
  // A name of blanks counts as no table chosen: Refresh succeeds and leaves no fields, while a
  // name that does not exist throws.
  dest.SetDestTable("  ");
  EXPECT_NO_THROW(dest.Refresh());
  EXPECT_TRUE(dest.DestStruct().FieldNames.empty());
}

} // namespace
