// The create-table dialog against an SQLite file and the test MariaDB: tables with composite
// keys and indexes created and read back, show-only mode, the validation messages, names that
// need quoting, the Not Null rule and unique column names; the SQL message window and the
// database information box.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/access/DBConnection.h"
#include "gui/main/CreateTableDlg.h"
#include "gui/main/DBInfoDlg.h"
#include "gui/main/NewTableCreator.h"
#include "gui/main/SqlMessageForm.h"
#include "platform/NameValueList.h"
#include "schema/TableCreator.h"
#include "support/TestServers.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Checks the create-table dialog and the statements it runs against a new SQLite file and a
// MariaDB test server, reading the results back through the dictionary. Designs are written as
// small structs, which AddRows types into the two grids. The dialog is either bound by hand in
// DesignDialog or caught by RunDriver in the dialog hook while the new-table driver is running.
// The fixture connects SQLite before each test, while the MySQL side exists only after a test
// calls ConnectMysql. The last two tests turn to the SQL message window and the database
// information box.
struct Col {
  std::string name, type, defaultValue = "";
  // The order serves the brace lists below: {"order_id", "int", "", true, true} is a NOT NULL key
  // column without auto increment.
  bool notNull = false, primaryKey = false, autoIncrement = false;
};
struct Idx {
  // The columns are one text as typed into the cell, parted by commas, such as "qty,note".
  std::string name, columns, type = "UNIQUE";
};

QTableWidget &Columns(TCreateTableDlg &d) { return *Child<QTableWidget>(d, "grdColumns"); }
QTableWidget &Indexes(TCreateTableDlg &d) { return *Child<QTableWidget>(d, "grdIndexes"); }

// Types the rows in as a user would: Insert, then the cells of the new row.
void AddRows(TCreateTableDlg &d, const std::vector<Col> &columns, const std::vector<Idx> &indexes = {}) {
  QTableWidget &g = Columns(d);
  for (const Col &c : columns) {
    // InsertRow puts the new row below the current one, so selecting the last row first keeps the
    // list's order. In an empty grid this is row -1, meaning no selection, and the row goes in at
    // the top.
    g.setCurrentCell(g.rowCount() - 1, 0);
    d.InsertRow(g);
    // InsertRow leaves the new row selected, which is how its number is found.
    const int r = g.currentRow();
    g.item(r, TCreateTableDlg::colName)->setText(QString::fromStdString(c.name));
    g.item(r, TCreateTableDlg::colType)->setText(QString::fromStdString(c.type));
    g.item(r, TCreateTableDlg::colDefault)->setText(QString::fromStdString(c.defaultValue));
    // Not Null is set before the other two boxes, because unchecking it clears both of them.
    g.item(r, TCreateTableDlg::colNotNull)->setCheckState(c.notNull ? Qt::Checked : Qt::Unchecked);
    g.item(r, TCreateTableDlg::colPrimaryKey)->setCheckState(c.primaryKey ? Qt::Checked : Qt::Unchecked);
    g.item(r, TCreateTableDlg::colAutoIncrement)->setCheckState(c.autoIncrement ? Qt::Checked : Qt::Unchecked);
  }
  QTableWidget &x = Indexes(d);
  for (const Idx &i : indexes) {
    // The last row is selected here for the same reason as in the column grid.
    x.setCurrentCell(x.rowCount() - 1, 0);
    d.InsertRow(x);
    const int r = x.currentRow();
    x.item(r, TCreateTableDlg::idxName)->setText(QString::fromStdString(i.name));
    x.item(r, TCreateTableDlg::idxColumns)->setText(QString::fromStdString(i.columns));
    x.item(r, TCreateTableDlg::idxType)->setText(QString::fromStdString(i.type));
  }
}

// Gives the texts of one grid column from top to bottom; each cell of that column must hold an
// item.
std::vector<std::string> GridColumn(QTableWidget &g, int column) {
  std::vector<std::string> out;
  for (int r = 0; r < g.rowCount(); ++r)
    out.push_back(g.item(r, column)->text().toStdString());
  return out;
}

bool Checked(QTableWidget &g, int row, int column) { return g.item(row, column)->checkState() == Qt::Checked; }

// Holds one factory per side. mysql_ stays null until ConnectMysql is called, and TearDown checks
// for that.
class CreateTableTest : public GuiTest {
protected:
  void SetUp() override {
    sqlite_ = std::make_unique<TDBObjectFactory>("Sqlite");
    // The file lies in the test's temporary folder, so a table made by one test is not there for
    // the next.
    sqlite_->GetConnection().SetDatabase(TempFile("target.db"));
    sqlite_->GetConnection().Connect();
  }
  void TearDown() override {
    // The information box test has already disconnected this side, so this can be the second call
    // in a row.
    sqlite_->GetConnection().Disconnect();
    if (mysql_) mysql_->GetConnection().Disconnect();
  }
  // The test MariaDB with the throwaway database as the chosen schema; the connection's own
  // database stays the server's default one.
  void ConnectMysql(const MysqlServer &server, const TestDatabase &db) {
    mysql_ = std::make_unique<TDBObjectFactory>("Mysql");
    TDBConnection &c = mysql_->GetConnection();
    c.SetServer(server.host);
    c.SetPort(int(server.port));
    c.SetUsername(server.user);
    c.SetPassword(server.password);
    c.SetDatabase(server.database);
    c.Connect();
    mysql_->GetDictionary()->SetChosenSchema(db.Name());
  }
  // A design-mode dialog for the side, bound as the new-table driver binds it.
  std::unique_ptr<TCreateTableDlg> DesignDialog(TDBObjectFactory &side, std::unique_ptr<TTableCreator> &creator) {
    // The creator goes to the caller, since the dialog gets a plain pointer to it. Callers declare
    // it before the dialog, so that it is destroyed after the dialog.
    creator = TTableCreator::Create(side.GetDBType());
    creator->SetSqlExecutor(side.GetSqlExecutor());
    auto d = std::make_unique<TCreateTableDlg>();
    d->SetTableCreator(creator.get());
    d->SetDictionary(side.GetDictionary());
    // The empty list is a member of the fixture, so it outlives the dialog that points to it;
    // filling from it leaves the column grid without rows.
    d->SetColumnList(&noColumns_);
    d->FillFromColumnList();
    return d;
  }

  std::unique_ptr<TDBObjectFactory> sqlite_, mysql_;
  NameValueList noColumns_;
};

// Runs the new-table driver for the side; the dialog gets the rows and OK.
struct DriverRun {
  bool created = false;
  // Both are taken from the SQL message window and stay empty if it was not shown.
  std::string message, sql;
  // The texts of the message boxes in the order they came; a refusal by the database is found
  // here.
  std::vector<std::string> asked;
};

// The hook answers both windows of a run: it fills in the design dialog and presses OK, and it
// reads the message window. Naming a screenshot also takes the dialog through its SQL view and
// back before OK. The extra pictures have fixed names, so a second caller asking for them would
// overwrite the first one's.
DriverRun RunDriver(TDBObjectFactory &side, const std::string &table, const std::vector<Col> &columns,
                    const std::vector<Idx> &indexes, const std::string &screenshot = "") {
  AskRecorder ask;
  DriverRun run;
  ask.onDialog = [&](QDialog &dialog) {
    // The message window is tried with a pointer cast, which gives null for another dialog and
    // lets the code go on to the design dialog.
    if (auto *message = dynamic_cast<TSqlMessageForm *>(&dialog)) {
      run.message = message->Message();
      run.sql = message->SqlText();
      if (!screenshot.empty()) Screenshot(*message, "sql_message");
      return int(QDialog::Accepted);
    }
    // A cast to a reference throws if some other dialog turns up, so an unexpected window cannot
    // pass for the design dialog.
    auto &d = dynamic_cast<TCreateTableDlg &>(dialog);
    d.findChild<QLineEdit *>("edtTableName")->setText(QString::fromStdString(table));
    AddRows(d, columns, indexes);
    if (!screenshot.empty()) {
      Screenshot(d, screenshot);
      d.ViewSql();
      Screenshot(d, "create_table_sql");
      d.ViewForm();
    }
    d.OkClicked();
    // If OK is refused, the dialog is not closed and its result is still the initial Rejected.
    return d.result();
  };
  run.created = RunNewTableCreator(nullptr, side);
  // The texts are copied out because the recorder ends with this function.
  for (const TAskRequest &r : ask.asked)
    run.asked.push_back(r.text);
  return run;
}

// The first two columns form the key. One default is a number and one is a text, so both ways of
// writing a default go through the statement.
const std::vector<Col> kOrderLines = {
    {"order_id", "int", "", true, true}, {"line_no", "int", "", true, true},
    {"sku", "varchar(40)", ""},          {"qty", "int", "1"},
    {"note", "varchar(200)", "none"},
};
// One index is unique over a single column and the other is not unique over two, which covers both
// types and the splitting at the comma.
const std::vector<Idx> kOrderIndexes = {{"ix_sku", "sku", "UNIQUE"}, {"ix_qty_note", "qty,note", "NON_UNIQUE"}};

// The index names are parameters because they differ by side: "ix_sku" becomes
// "ix_sku_order_lines" in SQLite, where index names are shared by the whole database, and stays
// "ix_sku" in MySQL, where they belong to the table.
void ExpectOrderLines(TDBDictionary &dictionary, const std::string &schema, const std::string &uniqueIndex,
                      const std::string &otherIndex) {
  std::unique_ptr<TTableInfo> info = dictionary.GetTableInfo(schema, "order_lines");
  EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"order_id", "line_no", "sku", "qty", "note"}));
  EXPECT_EQ(info->PrimaryKeyFields(), (std::vector<std::string>{"order_id", "line_no"}));
  EXPECT_EQ(info->IndexColumns(uniqueIndex), (std::vector<std::string>{"sku"}));
  EXPECT_TRUE(info->IsUniqueIndex(uniqueIndex));
  EXPECT_EQ(info->IndexColumns(otherIndex), (std::vector<std::string>{"qty", "note"}));
  EXPECT_FALSE(info->IsUniqueIndex(otherIndex));
  // Searching for the digit accepts the default with or without quotes, as 1 or '1'.
  EXPECT_NE(info->DefaultValue("qty").find('1'), std::string::npos) << info->DefaultValue("qty");
}

TEST_F(CreateTableTest, CreatesACompositeKeyAndTwoIndexesInSqlite) {
  DriverRun run = RunDriver(*sqlite_, "order_lines", kOrderLines, kOrderIndexes);
  ASSERT_TRUE(run.created) << (run.asked.empty() ? "" : run.asked.back());
  EXPECT_EQ(run.message, "Table created.");
  // The key must be one constraint over both columns in grid order, named after the table.
  EXPECT_NE(run.sql.find("CONSTRAINT [pk_order_lines] PRIMARY KEY([order_id],[line_no])"), std::string::npos)
      << run.sql;
  ExpectOrderLines(*sqlite_->GetDictionary(), "", "ix_sku_order_lines", "ix_qty_note_order_lines");

  // The same table again: the database's refusal is shown and nothing is created.
  run = RunDriver(*sqlite_, "order_lines", kOrderLines, kOrderIndexes);
  EXPECT_FALSE(run.created);
  ASSERT_EQ(run.asked.size(), 1u);
  EXPECT_NE(run.asked[0].find("already exists"), std::string::npos) << run.asked[0];
}

TEST_F(CreateTableTest, CreatesACompositeKeyAndTwoIndexesInMysql) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "gui_ct");
  ConnectMysql(server, db);
  // The last argument turns the pictures on, so this run also switches to the SQL view and back
  // before OK.
  DriverRun run = RunDriver(*mysql_, "order_lines", kOrderLines, kOrderIndexes, "create_table_design");
  ASSERT_TRUE(run.created) << (run.asked.empty() ? "" : run.asked.back());
  EXPECT_NE(run.sql.find("create table `" + db.Name() + "`.`order_lines`"), std::string::npos)
      << "the chosen schema, not the connection's database: " << run.sql;
  ExpectOrderLines(*mysql_->GetDictionary(), db.Name(), "ix_sku", "ix_qty_note");

  run = RunDriver(*mysql_, "order_lines", kOrderLines, kOrderIndexes);
  EXPECT_FALSE(run.created);
  ASSERT_EQ(run.asked.size(), 1u);
  EXPECT_NE(run.asked[0].find("already exists"), std::string::npos) << run.asked[0];
}

TEST_F(CreateTableTest, SchemaRowAndColumnsFollowTheKind) {
  std::unique_ptr<TTableCreator> creator;
  auto d = DesignDialog(*sqlite_, creator);
  // Children of a window that is not shown count as invisible, so without this the checks for
  // hidden controls would prove nothing.
  d->show();
  EXPECT_EQ(d->windowTitle(), "Create Table");
  EXPECT_FALSE(Child<QComboBox>(*d, "cbbSchema")->isVisible()) << "a file database has no schema row";
  EXPECT_FALSE(Child<QLabel>(*d, "lblSchema")->isVisible());
  auto *pages = Child<QTabWidget>(*d, "pcTable");
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Child<QWidget>(*d, "tsIndexes"))));
  QTableWidget &g = Columns(*d);
  QStringList headers;
  for (int c = 0; c < g.columnCount(); ++c)
    if (!g.isColumnHidden(c)) headers << g.horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers,
            QStringList({"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"}));
  EXPECT_EQ(pages->currentWidget()->objectName(), "tsColumns");
  EXPECT_EQ(Child<QToolButton>(*d, "btnInsertColumn")->toolTip(), "Insert Column");
  EXPECT_EQ(Child<QToolButton>(*d, "btnDeleteIndex")->toolTip(), "Delete Column");
}

TEST_F(CreateTableTest, ShowOnlyShowsAnExistingTableAndRunsNothing) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "gui_ct");
  // The capitals in Items and Size show the cleaning of names, and Size next to size2 shows that a
  // shared beginning is not taken for a duplicate.
  db.Connection().Exec("create table `Items` (id int auto_increment primary key, name varchar(50) not null default "
                       "'none', price decimal(10,2) default 0, created timestamp default current_timestamp, "
                       "Size varchar(10), size2 varchar(10), unique key ux_name (name), key ix_price (price))");
  ConnectMysql(server, db);
  std::unique_ptr<TTableInfo> info = mysql_->GetDictionary()->GetTableInfo(db.Name(), "Items");
  // Unlike in DesignDialog, no SQL executor is set: this dialog shows a table and has nothing to
  // run.
  auto creator = TTableCreator::Create("Mysql");
  TCreateTableDlg d;
  d.SetShowOnly();
  d.SetTableCreator(creator.get());
  d.SetDictionary(mysql_->GetDictionary());
  d.ShowTableInfo(*info);
  d.show();

  for (const char *name : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
    EXPECT_TRUE(Child<QWidget>(d, name)->isHidden()) << name;
  EXPECT_EQ(d.GetTableName(), "items") << "the kind's cleaned name";
  EXPECT_EQ(Child<QComboBox>(d, "cbbSchema")->currentText().toStdString(), db.Name());
  QTableWidget &g = Columns(d);
  EXPECT_EQ(GridColumn(g, TCreateTableDlg::colName),
            (std::vector<std::string>{"id", "name", "price", "created", "size", "size2"}));
  EXPECT_EQ(GridColumn(g, TCreateTableDlg::colType)[2], "decimal(10,2)");
  EXPECT_TRUE(Checked(g, 0, TCreateTableDlg::colPrimaryKey));
  EXPECT_TRUE(Checked(g, 0, TCreateTableDlg::colAutoIncrement));
  EXPECT_TRUE(Checked(g, 0, TCreateTableDlg::colNotNull));
  EXPECT_TRUE(Checked(g, 1, TCreateTableDlg::colNotNull));
  EXPECT_FALSE(Checked(g, 2, TCreateTableDlg::colNotNull));
  // The text is searched for, so a default shown with quotes passes too.
  EXPECT_NE(g.item(1, TCreateTableDlg::colDefault)->text().indexOf("none"), -1);
  // These are ux_name and ix_price. The primary key appears as a check mark on its column and not
  // as an index.
  EXPECT_EQ(Indexes(d).rowCount(), 2);
  Screenshot(d, "create_table_show_only");

  AskRecorder ask;
  d.ViewSql();
  const std::string sql = Child<QPlainTextEdit>(d, "mmoSql")->toPlainText().toStdString();
  EXPECT_EQ(Child<QToolButton>(d, "btnView")->text(), "View SQL");
  EXPECT_FALSE(Child<QWidget>(d, "pnlDesign")->isVisible());
  EXPECT_NE(sql.find("create table `" + db.Name() + "`.`items`"), std::string::npos) << sql;
  EXPECT_NE(sql.find("AUTO_INCREMENT"), std::string::npos) << sql;
  EXPECT_NE(sql.find("create unique index `ux_name`"), std::string::npos) << sql;
  d.ViewForm();
  EXPECT_TRUE(Child<QWidget>(d, "pnlDesign")->isVisible());

  // In this mode OK closes the dialog as accepted, yet Created() stays false because no table was
  // made.
  d.OkClicked();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(d.Created());
  EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
  EXPECT_TRUE(ask.dialogs.empty()) << "no message window: nothing ran";
  // The one table counted is the one the test made itself at the start.
  EXPECT_EQ(db.Connection().Value("select count(*) from information_schema.tables where table_schema = database()"),
            "1")
      << "OK ran no statement";
}

// One design and the reaction expected to it. The row and column here count from 0 while the
// messages count rows from 1, so "Row: 2" goes with row 1.
struct ValidationCase {
  const char *label;
  std::string table;
  std::vector<Col> columns;
  std::vector<Idx> indexes;
  std::string message;            // empty: valid
  const char *page = "tsColumns"; // the page shown afterwards
  int row = -1, column = -1;      // the cell selected, -1: none
};

TEST_F(CreateTableTest, ValidationNamesTheRowAndSelectsTheCell) {
  // A valid column for the cases whose fault lies elsewhere, so that the dialog has one thing to
  // complain about.
  const Col a{"a", "INTEGER"};
  // A message about characters lists those found, each followed by a blank, between two more
  // blanks: "t(1$" gives " ( $  " and a single blank gives four. Names are compared after
  // trimming, so " a " in the third row repeats "a" in the first, and the later of the two rows is
  // selected. "a" and "A" pass as different names here.
  const std::vector<ValidationCase> cases = {
      {"empty table name", "   ", {a}, {}, "Please input Table Name"},
      {"table name with a blank", "my table", {a}, {}, "Table Name can not contain char \"    \"."},
      {"table name with ( and $", "t(1$", {a}, {}, "Table Name can not contain char \" ( $  \"."},
      {"no columns", "t", {}, {}, "No Field, Please add"},
      {"column without a name", "t", {a, {" ", "INTEGER"}}, {}, "Please input Field Name, Row: 2", "tsColumns", 1, 0},
      {"column name with a blank",
       "t",
       {{"unit price", "REAL"}},
       {},
       "Field Name can not contain char \"    \". Row: 1",
       "tsColumns",
       0,
       0},
      {"column without a type", "t", {a, {"b", "  "}}, {}, "Please select Data Type, Row: 2", "tsColumns", 1, 1},
      {"large-object key",
       "t",
       {{"b", "blob", "", true, true}},
       {},
       "can not set primary key to data type blob",
       "tsColumns",
       0,
       4},
      {"duplicate names",
       "t",
       {a, {"b", "TEXT"}, {" a ", "TEXT"}},
       {},
       "Duplicate column name \"a\" at row 1 and row 3",
       "tsColumns",
       2,
       0},
      {"names differing in case only", "t", {a, {"A", "TEXT"}}, {}, ""},
      {"index without a name", "t", {a}, {{"", "a"}}, "Please input Index Name, Row: 1", "tsIndexes", 0, 0},
      {"index name with a colon",
       "t",
       {a},
       {{"ix:a", "a"}},
       "Index Name can not contain char \" :  \". Row: 1",
       "tsIndexes",
       0,
       0},
      {"index without columns", "t", {a}, {{"ix", " "}}, "Please input Columns, Row: 1", "tsIndexes", 0, 1},
      {"duplicate index names",
       "t",
       {a},
       {{"ix", "a"}, {"ix", "a", "NON_UNIQUE"}},
       "Duplicate index name \"ix\" at row 1 and row 2",
       "tsIndexes",
       1,
       0},
  };
  for (const ValidationCase &c : cases) {
    SCOPED_TRACE(c.label);
    // A new recorder for each case means LastText cannot return a message from the case before;
    // for the valid design it has to be empty.
    AskRecorder ask;
    std::unique_ptr<TTableCreator> creator;
    auto d = DesignDialog(*sqlite_, creator);
    d->show();
    Child<QLineEdit>(*d, "edtTableName")->setText(QString::fromStdString(c.table));
    AddRows(*d, c.columns, c.indexes);
    // AddRows leaves its last rows selected. Clearing both selections and moving the focus to
    // Cancel makes sure that what is found afterwards was set by Validate.
    Columns(*d).setCurrentCell(-1, -1);
    Indexes(*d).setCurrentCell(-1, -1);
    Child<QPushButton>(*d, "btnCancel")->setFocus();
    // Validate both returns the message and shows it in a box, so both are compared.
    EXPECT_EQ(d->Validate(), c.message);
    EXPECT_EQ(ask.LastText(), c.message);
    // The valid design stops here, since pressing OK on it would create the table and upset the
    // check after the loop.
    if (c.message.empty()) continue;
    EXPECT_EQ(Child<QTabWidget>(*d, "pcTable")->currentWidget()->objectName().toStdString(), c.page);
    QTableWidget &grid = std::string(c.page) == "tsColumns" ? Columns(*d) : Indexes(*d);
    // Messages about the table name belong to the edit above the grids, and the others to the grid
    // on the expected page. The cast gives both branches of the choice one type.
    QWidget *atFault = c.message.find("Table Name") != std::string::npos
                           ? static_cast<QWidget *>(Child<QLineEdit>(*d, "edtTableName"))
                           : &grid;
    // The window's own focusWidget is asked, which works even if the window is not the active one,
    // as can happen offscreen.
    EXPECT_EQ(d->focusWidget(), atFault) << "the focus moves to what is at fault";
    if (c.row >= 0) {
      EXPECT_EQ(grid.currentRow(), c.row);
      EXPECT_EQ(grid.currentColumn(), c.column);
    }
    // OK with the same design stays open and creates nothing.
    d->OkClicked();
    EXPECT_FALSE(d->Created());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(ask.dialogs.empty());
  }
  EXPECT_TRUE(sqlite_->GetDictionary()->GetTables("").empty()) << "nothing was created";
}

TEST_F(CreateTableTest, MysqlRefusesALargeObjectKeyButNotAVarcharKey) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "gui_ct");
  ConnectMysql(server, db);
  AskRecorder ask;
  std::unique_ptr<TTableCreator> creator;
  auto d = DesignDialog(*mysql_, creator);
  d->show();
  Child<QLineEdit>(*d, "edtTableName")->setText("k");
  // MySQL cannot use a TEXT column as a key without a prefix length, so the dialog has to stop
  // this before the server sees it.
  AddRows(*d, {{"code", "text", "", true, true}});
  EXPECT_EQ(d->Validate(), "can not set primary key to data type text");
  // The type is changed in the same row, so the key flag stays and the type alone decides between
  // refusal and success.
  Columns(*d).item(0, TCreateTableDlg::colType)->setText("varchar(255)");
  // No dialog handler is set, so a message window is answered with Rejected; Created() must be
  // true regardless.
  d->OkClicked();
  EXPECT_TRUE(d->Created()) << ask.LastText();
  EXPECT_EQ(mysql_->GetDictionary()->GetTableInfo(db.Name(), "k")->PrimaryKeyFields(),
            (std::vector<std::string>{"code"}));
}

// Names are identifiers in the statements, never SQL: what the user typed (trimmed) is the
// name the database ends up with.
TEST_F(CreateTableTest, NamesThatNeedQuotingAreCreatedExactly) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "gui_ct");
  ConnectMysql(server, db);
  // Non-ASCII letters are written as UTF-8 bytes, so the result does not depend on how the
  // compiler reads the source.
  const std::string table = "Tab\"le]\xC3\x9C["; // Tab"le]Ü[
  // The literal is split after \xBC because the next letter, f, is a hex digit and would be read
  // as part of the escape.
  const std::vector<std::string> names = {"Pr\xC3\xBC"
                                          "f\"wert",
                                          "a]b", "[c", "\xE5\x90\x8D\xE5\x89\x8D", "d`e"};
  std::vector<Col> columns;
  for (const std::string &n : names)
    columns.push_back({" " + n + " ", "varchar(20)"});
  // The key goes to a]b, whose bracket would end a name quoted as [a]b]. The other names hold the
  // double quote and the backtick, which close names in other quoting styles.
  columns[1].notNull = columns[1].primaryKey = true;
  // Both kinds get the same design, since a character harmless in one kind's quoting may end the
  // name in the other's.
  for (TDBObjectFactory *side : {sqlite_.get(), mysql_.get()}) {
    SCOPED_TRACE(side->GetDBType());
    DriverRun run = RunDriver(*side, "  " + table + " ", columns, {{"ix\"q", names[3], "NON_UNIQUE"}});
    ASSERT_TRUE(run.created) << (run.asked.empty() ? "" : run.asked.back());
    // SQLite is read with an empty schema name, MySQL with the throwaway database.
    const std::string schema = side == mysql_.get() ? db.Name() : "";
    std::vector<std::string> tables = side->GetDictionary()->GetTables(schema);
    EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end());
    std::unique_ptr<TTableInfo> info = side->GetDictionary()->GetTableInfo(schema, table);
    EXPECT_EQ(info->FieldNames, names);
    EXPECT_EQ(info->PrimaryKeyFields(), (std::vector<std::string>{"a]b"}));
    // The index name is looked up and not written out, because its final form depends on the kind.
    // The count of one also shows that the key is not listed as an index.
    ASSERT_EQ(info->IndexNames().size(), 1u);
    EXPECT_EQ(info->IndexColumns(info->IndexNames()[0]), (std::vector<std::string>{names[3]}));
  }
}

TEST_F(CreateTableTest, UncheckingNotNullClearsKeyAndAutoIncrement) {
  std::unique_ptr<TTableCreator> creator;
  auto d = DesignDialog(*sqlite_, creator);
  // Both rows start with all three boxes checked, so a rule that reached beyond its own row would
  // show in the second.
  AddRows(*d, {{"id", "INTEGER", "", true, true, true}, {"b", "TEXT", "", true, true, true}});
  QTableWidget &g = Columns(*d);
  // Changing the item's state makes the grid report a change, just as an edit does, and that
  // triggers the rule.
  g.item(0, TCreateTableDlg::colNotNull)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(Checked(g, 0, TCreateTableDlg::colPrimaryKey));
  EXPECT_FALSE(Checked(g, 0, TCreateTableDlg::colAutoIncrement));
  EXPECT_TRUE(Checked(g, 1, TCreateTableDlg::colPrimaryKey)) << "other rows keep theirs";
  // Unchecking the key leaves the rest; checking Not Null again sets nothing else.
  g.item(1, TCreateTableDlg::colPrimaryKey)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(Checked(g, 1, TCreateTableDlg::colNotNull));
  EXPECT_TRUE(Checked(g, 1, TCreateTableDlg::colAutoIncrement));
  g.item(0, TCreateTableDlg::colNotNull)->setCheckState(Qt::Checked);
  EXPECT_FALSE(Checked(g, 0, TCreateTableDlg::colPrimaryKey));

  // A click in the cell is the user's uncheck.
  d->show();
  // The dialog has to be shown first so that the cell has a place on screen. visualItemRect counts
  // from the viewport, so the click is sent there and not to the grid.
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {},
                    g.visualItemRect(g.item(1, TCreateTableDlg::colNotNull)).center());
  EXPECT_FALSE(Checked(g, 1, TCreateTableDlg::colNotNull));
  // The key of this row was already cleared above, so auto increment is the box that shows the
  // rule at work.
  EXPECT_FALSE(Checked(g, 1, TCreateTableDlg::colAutoIncrement));

  // A fill is not an edit: a nullable key column keeps its key.
  TTableInfo info;
  info.TableName = "t";
  // The last argument makes the field nullable. If filling the grid followed the rule for edits,
  // the unchecked Not Null would take the key away again.
  info.AddField("k", "INTEGER", true);
  TTableInfo::SetFlag(info.PrimaryKeys, "k", true);
  // Filling replaces the earlier rows, so row 0 is now k.
  d->ShowTableInfo(info);
  EXPECT_FALSE(Checked(g, 0, TCreateTableDlg::colNotNull));
  EXPECT_TRUE(Checked(g, 0, TCreateTableDlg::colPrimaryKey));
}

TEST_F(CreateTableTest, InsertAndDeleteRows) {
  AskRecorder ask;
  std::unique_ptr<TTableCreator> creator;
  auto d = DesignDialog(*sqlite_, creator);
  QTableWidget &g = Columns(*d);
  d->DeleteRow(g);
  EXPECT_TRUE(ask.asked.empty()) << "an empty grid: nothing to delete";
  d->InsertRow(g);
  ASSERT_EQ(g.rowCount(), 1);
  EXPECT_EQ(g.item(0, TCreateTableDlg::colType)->text(), "NVARCHAR(255)") << "a new row has the default type";
  g.item(0, 0)->setText("first");
  // "first" is still selected from its own insertion, so the new row becomes row 1.
  d->InsertRow(g); // below the selected row
  g.item(1, 0)->setText("second");
  g.setCurrentCell(-1, -1);
  d->InsertRow(g); // no selection: at the top
  EXPECT_EQ(GridColumn(g, 0), (std::vector<std::string>{"", "first", "second"}));
  g.setCurrentCell(-1, -1);
  // Rows exist but none is selected, so the dialog asks for a selection and deletes nothing.
  d->DeleteRow(g);
  EXPECT_EQ(ask.LastText(), "Please select the COLUMN you want to delete.");
  g.setCurrentCell(1, 0);
  // Row 1 is "first" by now, as the unnamed row went in above it. If a confirmation is asked for,
  // the recorder answers OK or Yes.
  d->DeleteRow(g);
  EXPECT_EQ(GridColumn(g, 0), (std::vector<std::string>{"", "second"}));

  QTableWidget &x = Indexes(*d);
  d->InsertRow(x);
  EXPECT_EQ(x.item(0, TCreateTableDlg::idxType)->text(), "UNIQUE");
  x.setCurrentCell(-1, -1);
  d->DeleteRow(x);
  // The same method serves both grids; the grid passed in decides whether the text says COLUMN or
  // INDEX.
  EXPECT_EQ(ask.LastText(), "Please select the INDEX you want to delete.");
}

TEST_F(CreateTableTest, FilledColumnNamesAreCleanedAndUnique) {
  std::unique_ptr<TTableCreator> creator;
  auto d = DesignDialog(*sqlite_, creator);
  // Names are compared without regard to case. "id" meets "ID" and becomes id_001; "Id" would
  // become Id_001, which is taken by then, so it becomes Id_001_001. "Price ($)" is cleaned to
  // Price_, and the empty name stays empty without a number. An entry without a type gets the
  // default type.
  NameValueList list({"ID=INTEGER", "id=", "Id=TEXT", "Price ($)=REAL", "=BLOB"});
  d->SetColumnList(&list);
  d->FillFromColumnList();
  EXPECT_EQ(GridColumn(Columns(*d), 0), (std::vector<std::string>{"ID", "id_001", "Id_001_001", "Price_", ""}));
  EXPECT_EQ(GridColumn(Columns(*d), 1), (std::vector<std::string>{"INTEGER", "NVARCHAR(255)", "TEXT", "REAL", "BLOB"}));

  // Sixty characters leave room for exactly one suffix of four within the limit of 64. So x60 +
  // "yyyy" loses its last four to make way for _001. A name already at the limit that ends in a
  // number counts up instead: _007 becomes _008, or _009 if that is taken too. With room to spare,
  // as in id_001, another suffix is added.
  const std::string x60(60, 'x');
  struct Case {
    std::string name;
    std::vector<std::string> taken;
    std::string expected;
  } cases[] = {
      {"a", {}, "a"},
      {"id", {"ID"}, "id_001"},
      {"id", {"id", "ID_001"}, "id_001_001"},
      {x60 + "yyyy", {x60 + "YYYY"}, x60 + "_001"},
      {x60 + "_007", {x60 + "_007"}, x60 + "_008"},
      {x60 + "_007", {x60 + "_007", x60 + "_008"}, x60 + "_009"},
      {"\xC3\x84", {"\xC3\xA4"}, "\xC3\x84_001"}, // Ä and ä
  };
  for (const Case &c : cases)
    EXPECT_EQ(TCreateTableDlg::UniqueColumnName(c.name, c.taken, 64), c.expected) << c.name;
}

TEST_F(CreateTableTest, SqlMessageWindowColoursErrors) {
  TSqlMessageForm form;
  EXPECT_EQ(form.windowTitle(), "Sql Message");
  form.SetMessage("no such table: t", true);
  EXPECT_EQ(Child<QLabel>(form, "lblMessage")->palette().color(QPalette::WindowText), QColor(Qt::red));
  // Without the second argument the message is no error, and the red left by the call before must
  // go back to black.
  form.SetMessage("Table created.");
  EXPECT_EQ(Child<QLabel>(form, "lblMessage")->palette().color(QPalette::WindowText), QColor(Qt::black));
  AskRecorder ask;
  // The hook answers the window at once, so the call returns without a user. The line ends go in
  // as \r\n and are read back as \n.
  form.ShowMessage("Table created.", "create table [t] (\r\n[a] INTEGER\r\n)\r\n");
  EXPECT_EQ(ask.dialogs, (std::vector<std::string>{"TSqlMessageForm"}));
  EXPECT_EQ(form.SqlText(), "create table [t] (\n[a] INTEGER\n)\n");
}

TEST_F(CreateTableTest, DatabaseInformationShowsEachConnectedSide) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "gui_ct");
  ConnectMysql(server, db);
  // The versions are asked from the live connections, so the expected text fits whatever server
  // and library the test runs with.
  const std::string mysqlVersion = mysql_->GetConnection().ServerVersion();
  const std::string sqliteVersion = sqlite_->GetConnection().ServerVersion();
  const std::string source = "[Source DB]\nDB Type: Mysql\nVersion: " + mysqlVersion + "\n\n";
  const std::string target = "[Target DB]\nDB Type: Sqlite\nVersion: " + sqliteVersion + "\n\n";

  TDBInfoDlg dialog(mysql_.get(), sqlite_.get());
  EXPECT_EQ(dialog.windowTitle(), "Database Information");
  EXPECT_EQ(Child<QTabWidget>(dialog, "pcInfo")->tabText(0), " Info");
  dialog.show();
  // The box fills its text when shown, so it is read after show().
  EXPECT_EQ(dialog.InfoText(), source + target);
  Screenshot(dialog, "database_information");
  Child<QToolButton>(dialog, "btnCopy")->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), source + target);
  // Hiding first makes the next show() a new showing, which fills the text again.
  dialog.hide();

  sqlite_->GetConnection().Disconnect();
  dialog.show(); // filled again on every showing
  // A side that is not connected is left out completely, heading included.
  EXPECT_EQ(dialog.InfoText(), source);
  dialog.hide();
  EXPECT_EQ(TDBInfoDlg::DescribeSides(nullptr, nullptr), "");
  // The heading follows the position of the argument and not the kind: the same MySQL side that
  // was the source above is now the target.
  EXPECT_EQ(TDBInfoDlg::DescribeSides(nullptr, mysql_.get()),
            "[Target DB]\nDB Type: Mysql\nVersion: " + mysqlVersion + "\n\n");
}

} // namespace
