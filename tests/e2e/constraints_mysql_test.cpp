// Tables created by a Tables To Tables session, with and without [DBImport]
// KeepSourceConstraints: with it, the SQLite schema read back declares the source's NOT NULL
// columns, defaults, indexes and foreign keys; without it, the tables are made as before.
// Either way every row arrives, whatever the order in which the tables are copied.
#include <algorithm>

#include "E2eFixture.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Three tables, children first in the session so that each references a table not yet made.
const std::vector<std::string> kTables = {"kc_lines", "kc_orders", "kc_customers"};

const char *const kSchema = R"(
drop table if exists kc_lines, kc_orders, kc_customers;
create table kc_customers (
  id int auto_increment primary key,
  code varchar(10) not null,
  name varchar(50) not null default '',
  email varchar(80) default null,
  country varchar(20) not null default 'it''s \\ here',
  credit int not null default 0,
  unique key ux_code (code),
  key ix_id_name (id, name));
create table kc_orders (
  id int primary key,
  customer_id int not null,
  status varchar(10) not null default 'new',
  note varchar(50) default null,
  key ix_customer (customer_id),
  constraint kc_fk_order_customer foreign key (customer_id) references kc_customers (id) on delete cascade);
create table kc_lines (
  id int primary key,
  order_id int default null,
  qty int not null default 1,
  key ix_order (order_id),
  constraint kc_fk_line_order foreign key (order_id) references kc_orders (id) on update set null);
insert into kc_customers (code, name, email, credit) values ('A', 'Ann', 'a@x', 10), ('B', '', null, 0), ('C', 'Cy', null, -5);
insert into kc_orders values (1, 1, 'new', null), (2, 1, 'paid', 'rush'), (3, 3, 'new', null), (4, 2, 'sent', '');
insert into kc_lines values (1, 1, 2), (2, 1, 1), (3, 2, 5), (4, null, 1), (5, 4, 3);
)";

std::string CreatingSession(const std::string &db) {
  std::string items, maps;
  for (const auto &t : kTables) {
    items += (items.empty() ? "" : ",") + t;
    maps += (maps.empty() ? "" : "|") + ("-1;" + t + ";To Be Created");
  }
  return "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\nSourceStoreType=\nSourceSchema=" +
         db + "\nShowViews=0\nSelectedItems=" + items +
         "\nColumns=\nSelectedColumnNames=\nMapColumns=0\nSourceTable=" + kTables.front() +
         "\nDestSchema=\nLoadType=Append\nTableMaps=" + maps + "\nFieldsMaps=\n";
}

// A column as "name notnull=0|1 default=<text>|<none>".
std::string ColumnText(const std::string &name, bool notNull, const std::optional<std::string> &dflt) {
  return name + " notnull=" + (notNull ? "1" : "0") + " default=" + (dflt ? *dflt : "<none>");
}

class KeepConstraints : public E2eTest {
protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFailure() || IsSkipped()) return;
    Source().Exec(kSchema);
  }

  // Runs the session into a fresh SQLite file, with the setting on or off; every row arrives.
  void Copy(bool keep) {
    WriteFileText(target, "");
    ForceDirectories(config.Path() + "/Tabuvert");
    WriteFileText(config.Path() + "/Tabuvert/config.ini",
                  std::string("[DBImport]\r\nKeepSourceConstraints=") + (keep ? "1" : "0") + "\r\n");
    ExpectCopies(WriteSession("kc.ula", CreatingSession(Db())),
                 {SameTable("kc_customers", "id", 3), SameTable("kc_orders", "id", 4), SameTable("kc_lines", "id", 5)});
  }

  std::vector<std::string> SourceColumns(const std::string &table) {
    std::vector<std::string> r;
    for (const auto &row :
         Source().Rows("select COLUMN_NAME, IS_NULLABLE, COLUMN_DEFAULT from "
                       "INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = database() and TABLE_NAME = '" +
                       table + "' order by ORDINAL_POSITION"))
      // The server writes a text default as a literal whose backslashes are doubled.
      r.push_back(ColumnText(*row[0], *row[1] == "NO",
                             row[2] ? std::optional<std::string>(ReplaceAll(*row[2], "\\\\", "\\")) : row[2]));
    return r;
  }
  std::vector<std::string> TargetColumns(const std::string &table) {
    std::vector<std::string> r;
    for (const auto &row : SqliteRows(target, "select name, \"notnull\", dflt_value from pragma_table_info('" + table +
                                                  "') order by cid"))
      r.push_back(ColumnText(row[0].text, row[1].integer != 0,
                             row[2].type == SQLITE_NULL ? std::nullopt : std::optional<std::string>(row[2].text)));
    return r;
  }

  // Indexes other than the primary key as "unique:columns", sorted.
  std::vector<std::string> SourceIndexes(const std::string &table) {
    std::vector<std::string> r;
    for (const auto &row : Source().Rows("select NON_UNIQUE, group_concat(COLUMN_NAME order by SEQ_IN_INDEX) from "
                                         "INFORMATION_SCHEMA.STATISTICS where TABLE_SCHEMA = database() and "
                                         "TABLE_NAME = '" +
                                         table + "' and INDEX_NAME <> 'PRIMARY' group by INDEX_NAME, NON_UNIQUE"))
      r.push_back(std::string(*row[0] == "0" ? "unique:" : "index:") + *row[1]);
    std::sort(r.begin(), r.end());
    return r;
  }
  std::vector<std::string> TargetIndexes(const std::string &table) {
    std::vector<std::string> r;
    for (const auto &row : SqliteRows(target, "select l.\"unique\", (select group_concat(name) from (select name from "
                                              "pragma_index_info(l.name) order by seqno)) from pragma_index_list('" +
                                                  table + "') l where l.origin = 'c'"))
      r.push_back(std::string(row[0].integer ? "unique:" : "index:") + row[1].text);
    std::sort(r.begin(), r.end());
    return r;
  }

  // Foreign keys as "columns>table(columns) delete=<rule> update=<rule>", sorted.
  std::vector<std::string> SourceForeignKeys(const std::string &table) {
    std::vector<std::string> r;
    for (const auto &row :
         Source().Rows("select group_concat(k.COLUMN_NAME order by k.ORDINAL_POSITION), k.REFERENCED_TABLE_NAME, "
                       "group_concat(k.REFERENCED_COLUMN_NAME order by k.ORDINAL_POSITION), r.DELETE_RULE, "
                       "r.UPDATE_RULE from INFORMATION_SCHEMA.KEY_COLUMN_USAGE k join "
                       "INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS r on r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA and "
                       "r.CONSTRAINT_NAME = k.CONSTRAINT_NAME where k.TABLE_SCHEMA = database() and k.TABLE_NAME = '" +
                       table + "' group by k.CONSTRAINT_NAME, k.REFERENCED_TABLE_NAME, r.DELETE_RULE, r.UPDATE_RULE"))
      r.push_back(*row[0] + ">" + *row[1] + "(" + *row[2] + ") delete=" + *row[3] + " update=" + *row[4]);
    std::sort(r.begin(), r.end());
    return r;
  }
  std::vector<std::string> TargetForeignKeys(const std::string &table) {
    std::vector<std::string> r;
    for (const auto &row : SqliteRows(target, "select group_concat(\"from\"), \"table\", group_concat(\"to\"), "
                                              "on_delete, on_update from (select * from pragma_foreign_key_list('" +
                                                  table + "') order by id, seq) group by id"))
      r.push_back(row[0].text + ">" + row[1].text + "(" + row[2].text + ") delete=" + row[3].text +
                  " update=" + row[4].text);
    std::sort(r.begin(), r.end());
    return r;
  }
};

// With the setting, each table's columns (not-null flag and default text), indexes and
// foreign keys read back as the source declares them; the copied rows satisfy every key.
TEST_F(KeepConstraints, TablesKeepTheSourceConstraints) {
  Copy(true);
  for (const auto &table : kTables) {
    SCOPED_TRACE(table);
    EXPECT_EQ(TargetColumns(table), SourceColumns(table));
    EXPECT_EQ(TargetIndexes(table), SourceIndexes(table));
    EXPECT_EQ(TargetForeignKeys(table), SourceForeignKeys(table));
  }
  // What the comparison above must have seen, so that it cannot pass on empty lists.
  EXPECT_EQ(TargetColumns("kc_customers"),
            (std::vector<std::string>{"id notnull=1 default=<none>", "code notnull=1 default=<none>",
                                      "name notnull=1 default=''", "email notnull=0 default=NULL",
                                      "country notnull=1 default='it''s \\ here'", "credit notnull=1 default=0"}));
  EXPECT_EQ(TargetIndexes("kc_customers"), (std::vector<std::string>{"index:id,name", "unique:code"}));
  EXPECT_EQ(TargetForeignKeys("kc_orders"),
            (std::vector<std::string>{"customer_id>kc_customers(id) delete=CASCADE update=RESTRICT"}));
  EXPECT_EQ(TargetForeignKeys("kc_lines"),
            (std::vector<std::string>{"order_id>kc_orders(id) delete=RESTRICT update=SET NULL"}));
  EXPECT_TRUE(SqliteRows(target, "pragma foreign_key_check").empty());
}

// Without the setting the tables are made as before: only key columns are not null, a NULL
// default of a number column becomes 0, an index holding the key column and the foreign
// keys are not made.
TEST_F(KeepConstraints, WithoutTheSettingTablesAreMadeAsBefore) {
  Copy(false);
  EXPECT_EQ(TargetColumns("kc_lines"),
            (std::vector<std::string>{"id notnull=1 default=<none>", "order_id notnull=0 default='0'",
                                      "qty notnull=0 default='1'"}));
  EXPECT_EQ(TargetColumns("kc_customers"),
            (std::vector<std::string>{
                "id notnull=1 default=<none>", "code notnull=1 default=<none>", "name notnull=0 default=<none>",
                "email notnull=0 default=<none>", "country notnull=0 default='it''s \\\\ here'",
                "credit notnull=0 default='0'"})); // the literal's doubled backslash, kept as before
  EXPECT_EQ(TargetIndexes("kc_customers"), (std::vector<std::string>{"unique:code"}));
  for (const auto &table : kTables)
    EXPECT_EQ(TargetForeignKeys(table), std::vector<std::string>{}) << table;
}

} // namespace
