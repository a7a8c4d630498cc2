// Item maps against the test MariaDB and an SQLite target file: a many-to-many session read
// from its session-file keys (an existing table with its field map, a table to be created,
// an excluded row), and many tables written into one through one writer.
#include <gtest/gtest.h>

#include <optional>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "engine/ConvertItem.h"
#include "engine/Converter.h"
#include "engine/DBConvertObjectFactory.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/ItemMapOptions.h"
#include "options/MyIniFile.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "schema/FieldKindTypeMap.h"
#include "sourcedest/SourceDestFixture.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

using Row = TextRow;

// A MariaDB source and an SQLite target, logged on through the kinds' factories that the
// models are bound to.
class ItemMapOnServers : public SourceDestFixture {
protected:
  std::string DatabasePrefix() const override { return "itemmap"; }
  void SetUp() override {
    LoadDefaultFieldType("");
    SourceDestFixture::SetUp();
  }

  // A session file of many tables into as many tables, section "Load".
  std::string WriteSession(const std::string &tableMaps, const std::string &fieldsMaps) {
    std::string file = dir_.File("session.ula");
    WriteFileText(file, "[Load]\nConvertType=TableSetToTableSet\nSourceSchema=" + db_->Name() +
                            "\nSelectedItems=orders,logs,users\nLoadType=Append\nTableMaps=" + tableMaps +
                            "\nFieldsMaps=" + fieldsMaps + "\n");
    return file;
  }

  // The three models of a many-to-many session, loaded from the file.
  struct NToN {
    const TSessionContext &ctx_;
    TNItemSourceSetOptions sourceSet{std::make_unique<TTableSourceOptions>(ctx_),
                                     std::make_unique<TSchemaChoiceOptions>(ctx_), "SetTypeNToN"};
    TNItemDestSetOptions destSet{std::make_unique<TTableDestOptions>(ctx_),
                                 std::make_unique<TSchemaContainOptions>(ctx_)};
    TNToNItemMapOptions map{std::make_unique<TTableItemMapSourceColumnOptions>(),
                            std::make_unique<TTableItemMapDestColumnOptions>(ctx_)};
    NToN(const std::string &file, const TSessionContext &ctx) : ctx_(ctx) {
      map.SetSourceSet(&sourceSet);
      map.SetDestSet(&destSet);
      sourceSet.LoadFromFile(file, "Load");
      destSet.LoadFromFile(file, "Load");
      map.LoadFromFile(file, "Load");
    }
    TTableItemMapDestColumnOptions &DestColumns() {
      return dynamic_cast<TTableItemMapDestColumnOptions &>(map.DestColumns());
    }
    // One item as the session runs it.
    void Run(int i) {
      map.PrepareItem(i);
      TConvertItem item;
      item.SetSource(&sourceSet.CurrentSourceOptions());
      item.SetDest(&destSet.CurrentDestOptions());
      item.SetSeveralItems(true);
      TGridDataConverter loop;
      loop.SetConvertItem(&item);
      loop.Execute();
      map.AfterItem(i);
    }
  };

  void SourceTables() {
    Mysql("create table orders (id int primary key, customer varchar(20), placed datetime, total decimal(10,2))");
    Mysql("insert into orders values (1, 'ann', '2024-01-02 03:04:05', 10.50), (2, 'bob', null, null)");
    Mysql("create table logs (id int, msg text)");
    Mysql("insert into logs values (1, 'x')");
    Mysql("create table users (id int auto_increment primary key, name varchar(30), born date, "
          "unique key ux_name (name))");
    Mysql("insert into users (name, born) values ('ann', '1990-05-06'), ('bob', null)");
    Sqlite("create table sales (sale_id integer, who text, at datetime, amount numeric, extra text)");
  }
};

const std::string kOrdersMap = "-1;id;sale_id;;0|-1;customer;who;;0|-1;placed;at;;0|0;total;;;0";

} // namespace

TEST_F(ItemMapOnServers, ManyToManyWritesExistingAndCreatedTablesAndSkipsExcludedRows) {
  SourceTables();
  NToN s(WriteSession("-1;orders;sales|0;logs;logs|-1;users;To Be Created", "orders=" + kOrdersMap), ctx_);
  ASSERT_EQ(s.map.GetItemCount(), 2);
  for (int i = 0; i < s.map.GetItemCount(); ++i) {
    SCOPED_TRACE(i);
    s.Run(i);
  }

  EXPECT_EQ(SqliteRows("select sale_id, who, at, amount, extra from sales order by sale_id"),
            (std::vector<Row>{{"1", "ann", "2024-01-02 03:04:05", std::nullopt, std::nullopt},
                              {"2", "bob", std::nullopt, std::nullopt, std::nullopt}}));
  EXPECT_EQ(SqliteRows("select id, name, born from users order by id"),
            (std::vector<Row>{{"1", "ann", "1990-05-06"}, {"2", "bob", std::nullopt}}));
  // The created table got its index after its rows; the excluded table was never made.
  EXPECT_EQ(SqliteRows("select name from sqlite_master where type = 'index' and sql is not null"),
            (std::vector<Row>{{"ux_name_users"}}));
  EXPECT_TRUE(SqliteRows("select name from sqlite_master where name = 'logs'").empty());

  // The run stored the created table's name and its field map; saving writes them.
  EXPECT_EQ(s.map.Rows()[1].DestName, "users");
  std::string usersMap;
  ASSERT_TRUE(s.DestColumns().FindFieldMap("users", usersMap));
  EXPECT_EQ(usersMap, "-1;id;id;;0|-1;name;name;;0|-1;born;born;auto detect;0");
  std::string saved = dir_.File("saved.ula");
  s.map.SaveToFile(saved, "Load");
  TMyIniFile ini(saved);
  EXPECT_EQ(ini.ReadString("Load", "TableMaps"), "-1;orders;sales|-1;users;users");
  // The users map holds a blank ("auto detect"), so it is quoted.
  EXPECT_EQ(ini.ReadString("Load", "FieldsMaps"), "orders=" + kOrdersMap + ",\"users=" + usersMap + "\"");

  // Loaded again, the session is the same as the one that ran.
  NToN again(saved, ctx_);
  EXPECT_EQ(again.map.Rows(), s.map.Rows());
  EXPECT_TRUE(again.map.IsSame(s.map));
  again.map.Rows()[0].DestName = "other";
  EXPECT_FALSE(again.map.IsSame(s.map));
}

// An existing destination table without a stored field map fails its item with a message
// naming the source; the next item runs.
TEST_F(ItemMapOnServers, ExistingTableWithoutFieldMapFailsNamingTheSource) {
  SourceTables();
  NToN s(WriteSession("-1;orders;sales|-1;users;To Be Created", ""), ctx_);
  try {
    s.Run(0);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(
        e.message(),
        "No field map is stored for the source table orders; map its fields, or let its destination table be created");
  }
  s.Run(1);
  EXPECT_EQ(SqliteRows("select count(*) from users")[0][0], "2");
  EXPECT_EQ(SqliteRows("select count(*) from sales")[0][0], "0");
}

// A table that exists after an earlier created one: the earlier table's indexes are not
// made a second time after it.
TEST_F(ItemMapOnServers, IndexesAreMadeOnceForTheItemThatCreatedTheTable) {
  SourceTables();
  NToN s(WriteSession("-1;users;To Be Created|-1;orders;sales", "orders=" + kOrdersMap), ctx_);
  s.Run(0);
  s.Run(1); // would fail on an index made again
  EXPECT_EQ(SqliteRows("select count(*) from sales")[0][0], "2");
  EXPECT_EQ(SqliteRows("select count(*) from sqlite_master where type = 'index' and sql is not null")[0][0], "1");
}

TEST_F(ItemMapOnServers, ManyIntoOneWritesThreeTablesThroughOneWriter) {
  for (const char *t : {"p1", "p2", "p3"}) {
    Mysql(std::string("create table ") + t + " (id int, name varchar(10))");
    Mysql(std::string("insert into ") + t + " values (1, '" + t + "a'), (2, '" + t + "b')");
  }
  Sqlite("create table parts (id integer, name text)");
  Sqlite("insert into parts values (0, 'old')");

  TNItemSourceSetOptions sourceSet(std::make_unique<TTableSourceOptions>(ctx_),
                                   std::make_unique<TSchemaChoiceOptions>(ctx_), "SetTypeNTo1");
  auto &choice = dynamic_cast<TSchemaChoiceOptions &>(sourceSet.Choice());
  choice.SchemaOptions().SourceSchema = db_->Name();
  choice.ItemsOptions().SelectedItems = {"p1", "p2", "p3"};
  auto tableDest = std::make_unique<TTableDestOptions>(ctx_);
  TTableDestOptions &dest = *tableDest;
  T1ItemDestSetOptions destSet(std::move(tableDest));
  dest.SetDestTable("parts");
  dest.SetWriteMode("Replace"); // emptied once, by the first item only
  dest.Refresh();
  dest.AddEntry(TDestItemInfo{"id", "", "", false});
  dest.AddEntry(TDestItemInfo{"name", "", "", false});

  TNTo1ItemMapOptions map;
  map.SetSourceSet(&sourceSet);
  map.SetDestSet(&destSet);
  ASSERT_EQ(map.GetItemCount(), 3);
  TConvertItem item;
  item.SetSource(&sourceSet.CurrentSourceOptions());
  item.SetDest(&dest);
  item.SetSeveralItems(true);
  TGridDataConverter loop;
  loop.SetConvertItem(&item);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    map.PrepareItem(i);
    EXPECT_TRUE(dest.manyToOne);
    EXPECT_EQ(dest.firstItem, i == 0);
    EXPECT_EQ(dest.lastItem, i == 2);
    EXPECT_EQ(sourceSet.CurrentSourceOptions().GetItemName(), "p" + std::to_string(i + 1));
    loop.Execute();
    map.AfterItem(i);
  }
  EXPECT_EQ(SqliteRows("select group_concat(name, ',') from (select name from parts order by name)")[0][0],
            "p1a,p1b,p2a,p2b,p3a,p3b");
}

// A table that cannot be created fails its item with the reason, and stores no field map.
TEST_F(ItemMapOnServers, TableThatCannotBeCreatedFailsItsItem) {
  SourceTables();
  Sqlite("create index users on sales (who)"); // takes the name in the file
  NToN s(WriteSession("-1;users;To Be Created|-1;orders;sales", "orders=" + kOrdersMap), ctx_);
  try {
    s.Run(0);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.message(),
              "Can not create table users: there is already an index named users\r\nThe target table users "
              "does not exist in the SQLite file " +
                  dir_.File("target.db") + ".");
  }
  std::string map;
  EXPECT_FALSE(s.DestColumns().FindFieldMap("users", map)) << map;
  s.Run(1);
  EXPECT_EQ(SqliteRows("select count(*) from sales")[0][0], "2");
}

// A source name holding a slash: the table is made under the safe name the destination
// options open.
TEST_F(ItemMapOnServers, CreatedTableTakesTheSafeName) {
  Mysql("create table `a/b` (id int, name varchar(10))");
  Mysql("insert into `a/b` values (1, 'x')");
  std::string file = dir_.File("slash.ula");
  WriteFileText(file, "[Load]\nSourceSchema=" + db_->Name() +
                          "\nSelectedItems=a/b\nLoadType=Append\nTableMaps=-1;a/b;To Be Created\nFieldsMaps=\n");
  NToN s(file, ctx_);
  s.Run(0);
  EXPECT_EQ(s.map.Rows()[0].DestName, "a_b");
  EXPECT_EQ(SqliteRows("select id, name from a_b"), (std::vector<Row>{{"1", "x"}}));
  EXPECT_TRUE(SqliteRows("select name from sqlite_master where name = 'a/b'").empty());
}
