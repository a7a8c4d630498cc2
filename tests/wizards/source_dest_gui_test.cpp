// The source and destination areas of the wizards against the test MariaDB and an SQLite
// target: filled from session files, edited through their controls (the saved keys change
// exactly as chosen), their refusals of bad input, new target tables made from the source,
// the data viewer on the target table, and the sample grid's widths.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include <map>

#include "app/SessionManager.h"
#include "gui/GuiTestSupport.h"
#include "gui/main/CreateTableDlg.h"
#include "gui/main/QueryModel.h"
#include "gui/main/ViewDataForm.h"
#include "gui/wizards/ConvertSessionViewConfiguration.h"
#include "gui/wizards/ConvertWizard.h"
#include "gui/wizards/PartBases.h"
#include "gui/wizards/PartControllers.h"
#include "gui/wizards/SessionSaveDlg.h"
#include "gui/wizards/SourceParts.h"
#include "gui/wizards/WizardPages.h"
#include "options/ConvertSession.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "sourcedest/SourceDestFixture.h"
#include "wizards/WizardTestSupport.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

using Keys = std::map<std::string, std::string>;

// The [Load] keys of a session file.
Keys LoadKeys(const std::string &file) {
  // The header test needs the trimmed line: in a file with \r\n ends, splitting at '\n' leaves a
  // '\r' that would keep "[Load]" from matching. A key given twice keeps its last value, as the
  // map entry is overwritten.
  Keys keys;
  bool inLoad = false;
  for (std::string line : Split(ReadFileBytes(file), '\n')) {
    line = Trim(line);
    // A header line of another section turns the flag off, so keys after it are skipped until
    // "[Load]" comes again.
    if (!line.empty() && line[0] == '[') {
      inLoad = line == "[Load]";
      continue;
    }
    // Cutting at the first '=' keeps later ones in the value: "Sql=... on c.id = o.customer_id"
    // gives the key "Sql" and the whole query. A line without '=' is skipped.
    const size_t eq = line.find('=');
    if (inLoad && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// The keys whose values differ (present in either), with the new value ("<none>" when gone).
// The column and item maps' keys follow the source on their own and are left out.
Keys Changed(Keys before, Keys after) {
  // Both maps are passed by value, so erasing here leaves the caller's own maps whole; the tests
  // compare the same "before" with several later saves.
  for (const char *k : {"Columns", "SelectedColumnNames", "DestFields", "TableMaps", "FieldsMaps"}) {
    before.erase(k);
    after.erase(k);
  }
  Keys out;
  for (const auto &[k, v] : after)
    if (!before.count(k) || before.at(k) != v) out[k] = v;
  for (const auto &[k, v] : before)
    if (!after.count(k)) out[k] = "<none>";
  return out;
}

// Returns the entries in the order the user sees them, so a comparison checks sorting and grouping
// as well as content. An empty entry stays in the list as "".
std::vector<std::string> Items(QComboBox *c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->count(); ++i)
    out.push_back(c->itemText(i).toStdString());
  return out;
}

// Takes the check mark from column 0 and the name from column 1. Both cells of a row must hold an
// item, since QTableWidget::item() returns null for an unset cell and the result is used
// unchecked.
std::vector<std::string> CheckedRows(QTableWidget *grid) {
  std::vector<std::string> out;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0)->checkState() == Qt::Checked) out.push_back(grid->item(r, 1)->text().toStdString());
  return out;
}

// Gives each test a source database, an SQLite target and at most one open wizard. Tests work on
// the real controls and then compare saved session files, so a setting that changes by accident
// shows up as an extra key.
class SourceDestAreaTest : public SourceDestFixture {
protected:
  std::string DatabasePrefix() const override { return "srcdestgui"; }
  void SetUp() override {
    SourceDestFixture::SetUp();
    // A fatal failure or a skip in the base SetUp only returns from that function. Without this
    // test the set-up would go on and send SQL to databases that may not be there.
    if (HasFatalFailure() || IsSkipped()) return;
    GuiApp();
    RegisterWizardClasses();
    factory_.SetContext(ctx_);
    TSessionSaveDlg::InstallDialogs(manager_);
    // The tables overlap on purpose: "orders" is on both sides, "customers" only in the source and
    // "archive" only in the target. The tests on preselecting a target table and on making a new
    // one depend on this.
    Mysql("create table customers (id int primary key, name varchar(40), city varchar(40))");
    Mysql("insert into customers values (1, 'Ann Lee', 'Oslo'), (2, 'Bob Stone', 'Turku'), (3, 'Cy Young', 'Bergen')");
    Mysql("create table orders (id int primary key, customer_id int, amount decimal(10,2), note varchar(200))");
    std::string rows;
    // Row i is (i, 1 + i % 3, i * 10 + 0.50, text): the first is (1, 2, 10.50, 'order number 1'),
    // the last (15, 1, 150.50, 'order number 15'). The customer ids stay within 1 to 3, so each
    // order finds its customer in a join, and 15 rows are more than the 10 a sample shows.
    for (int i = 1; i <= 15; ++i)
      rows += std::string(i > 1 ? "," : "") + "(" + std::to_string(i) + ", " + std::to_string(1 + i % 3) + ", " +
              std::to_string(i * 10) + ".50, 'order number " + std::to_string(i) + "')";
    Mysql("insert into orders values " + rows);
    // The view lets the tests see whether views are listed beside the tables; its name sorts
    // before "customers", so its place after the tables shows that it was added and not sorted in.
    Mysql("create view big_orders as select * from orders where amount > 100");
    Sqlite("create table orders (id integer primary key, customer_id integer, amount numeric, note text)");
    // The key column comes second here, so a list that starts with "code" can't be mistaken for
    // plain table order.
    Sqlite("create table archive (label text, code integer primary key, note text)");
  }
  void TearDown() override {
    // The wizard holds pointers to factory_ and manager_ and works on the fixture's databases, so
    // it goes before the base class takes those down.
    wizard_.reset();
    SourceDestFixture::TearDown();
  }
  // Creates the new wizard first and then destroys the one held before, so a reference from an
  // earlier call is dead after the next one.
  TConvertWizard &Open(const std::string &convertType) {
    TWizardContext c;
    c.factory = &factory_;
    c.sessionManager = &manager_;
    wizard_ = TConvertWizard::Create(convertType, c);
    return *wizard_;
  }
  // A session file of the keys (after [Load]), as the program saves it.
  std::string SessionFile(const std::string &name, const std::string &keys) {
    // The prefix keeps the hand-written input apart from the saved file of the same name; "{db}"
    // becomes the name of this test's source database.
    const std::string hand = dir_.File("hand_" + name);
    WriteFileText(hand, "[Load]\r\n" + ReplaceAll(keys, "{db}", SourceDB()));
    // Loading and saving once puts the keys into the form the program writes. Tests can then
    // compare this file with a later save without seeing differences that come from the
    // hand-written text.
    std::unique_ptr<TConvertSession> s = factory_.LoadSession(hand);
    const std::string file = dir_.File(name);
    s->SaveToFile(file);
    return file;
  }
  // The wizard's settings saved into a new file.
  Keys Saved(TConvertWizard &w, const std::string &name) {
    // SaveAll comes before SaveToFile so that what the parts of the wizard hold is in the session
    // when the file is written.
    w.Configuration().Mapper().SaveAll();
    const std::string file = dir_.File(name);
    w.Session().SaveToFile(file);
    return LoadKeys(file);
  }
  TWizardDlg &SourcePage(TConvertWizard &w) { return *w.Pages().front(); }

  // The wizard is declared last and so is destroyed first, ahead of the factory and the session
  // manager it points to.
  TDBToDBSessionObjectFactory factory_;
  TSessionManager manager_;
  std::unique_ptr<TConvertWizard> wizard_;
};

// ---- Table To Table ----

TEST_F(SourceDestAreaTest, ATableSessionShowsItsFileAndTheControlsChangeExactlyTheirKeys) {
  // The recorder has to exist before the wizard opens. An empty "asked" list at the end proves
  // that the steps in between raised no message.
  AskRecorder ask;
  const std::string file = SessionFile(
      "orders.uld", "ConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceSchema={db}\r\n"
                    "SourceTable=orders\r\nDestTable=orders\r\nLoadType=3\r\nUpdateKey=id\r\n");
  TConvertWizard &w = Open("TableToTable");
  w.StartWithSessionFile(file);
  TWizardDlg &source = SourcePage(w);
  TWizardDlg &dest = *w.DestPage();
  // The file's settings on both pages.
  EXPECT_EQ(Child<QComboBox>(source, "cbbSourceSchema")->currentText().toStdString(), SourceDB());
  // The view "big_orders" is missing from this list because the file doesn't turn "Show Views" on.
  EXPECT_EQ(Items(Child<QComboBox>(source, "cbbSourceTable")), (std::vector<std::string>{"customers", "orders"}));
  EXPECT_EQ(Child<QComboBox>(source, "cbbSourceTable")->currentText().toStdString(), "orders");
  QTableWidget *grid = Child<QTableWidget>(source, "grdData");
  EXPECT_EQ(grid->rowCount(), 10); // 15 rows in the table, 10 read
  EXPECT_EQ(grid->columnCount(), 4);
  EXPECT_EQ(grid->horizontalHeaderItem(3)->text().toStdString(), "note");
  EXPECT_EQ(grid->item(9, 3)->text().toStdString(), "order number 10");
  EXPECT_EQ(Child<QComboBox>(dest, "cbbDestTable")->currentText().toStdString(), "orders");
  EXPECT_EQ(Child<QComboBox>(dest, "cbbLoadType")->currentText().toStdString(), "Upsert");
  EXPECT_EQ(Child<QComboBox>(dest, "cbbUpdateKey")->currentText().toStdString(), "id");
  // isHidden() gives the control's own state. isVisible() would be false here in either case,
  // because the target page itself is not on screen.
  EXPECT_FALSE(Child<QComboBox>(dest, "cbbUpdateKey")->isHidden());
  EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
  // This save is the baseline for the rest of the test. The check after it shows that opening a
  // file and saving it changes no key by itself.
  const Keys before = Saved(w, "unchanged.uld");
  EXPECT_TRUE(Changed(LoadKeys(file), before).empty());
  source.show();
  Screenshot(source, "srcdest_table_source");

  // "Show Views" adds the views after the tables and keeps the chosen table.
  Child<QCheckBox>(source, "chkShowViews")->click();
  EXPECT_EQ(Items(Child<QComboBox>(source, "cbbSourceTable")),
            (std::vector<std::string>{"customers", "orders", "big_orders"}));
  EXPECT_EQ(Child<QComboBox>(source, "cbbSourceTable")->currentText().toStdString(), "orders");
  // Each comparison goes back to the baseline and not to the save before it, so changes add up:
  // ShowViews=1 appears here and again in the last comparison.
  EXPECT_EQ(Changed(before, Saved(w, "views.uld")), (Keys{{"ShowViews", "1"}}));

  // Another table: its sample; the target has no such table, so the target table stays.
  Choose(source, "cbbSourceTable", "customers");
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(1, 1)->text().toStdString(), "Bob Stone");
  // The load type hides the update key for Append; Append never asks for one.
  Choose(dest, "cbbLoadType", "Append");
  EXPECT_TRUE(Child<QComboBox>(dest, "cbbUpdateKey")->isHidden());
  EXPECT_EQ(Changed(before, Saved(w, "edited.uld")),
            (Keys{{"ShowViews", "1"}, {"SourceTable", "customers"}, {"LoadType", "0"}, {"UpdateKey", "<none>"}}));
  dest.show();
  Screenshot(dest, "srcdest_table_dest");
  EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
}

// Starts without a session file, so the target table is empty and whatever appears in it comes
// from the choice of the source table.
TEST_F(SourceDestAreaTest, ChoosingASourceTablePreselectsTheTargetTableOfItsName) {
  AskRecorder ask;
  TConvertWizard &w = Open("TableToTable");
  w.Start();
  TWizardDlg &source = SourcePage(w);
  auto *destTable = Child<QComboBox>(*w.DestPage(), "cbbDestTable");
  Choose(source, "cbbSourceTable", "customers");
  EXPECT_EQ(destTable->currentText().toStdString(), ""); // the target has none
  Choose(source, "cbbSourceTable", "orders");
  EXPECT_EQ(destTable->currentText().toStdString(), "orders");
  // Looks behind the control: the option object must hold the new table and its columns too. The
  // cast to a reference throws if the target isn't of the table kind, so a wrong type fails the
  // test at once.
  auto &dest = dynamic_cast<TTableDestOptions &>(w.Session().DestSet()->ItemOptions());
  EXPECT_EQ(dest.DestTable(), "orders");
  EXPECT_EQ(dest.TableFieldNames(), (std::vector<std::string>{"id", "customer_id", "amount", "note"}));
  EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
}

// Goes from the least filled page to the most filled one: each case supplies what the earlier
// checks want, so the message can come only from the missing value it is about.
TEST_F(SourceDestAreaTest, TheDestinationRefusesWhatItCannotWriteAndKeepsThePage) {
  AskRecorder ask;
  TConvertWizard &w = Open("TableToTable");
  w.Start();
  Click(SourcePage(w), "btnNext");
  EXPECT_EQ(ask.LastText(), "choice or input table name");
  EXPECT_EQ(w.CurrentPage(), &SourcePage(w));
  Choose(SourcePage(w), "cbbSourceTable", "orders");
  Click(SourcePage(w), "btnNext");
  TWizardDlg &dest = *w.DestPage();
  ASSERT_EQ(w.CurrentPage(), &dest);

  // The first case has a load type and lacks the table, the second the reverse. Update and Upsert
  // both need a key to find the rows; Append isn't in the key cases because it works without one.
  struct Case {
    const char *table, *loadType, *key, *message;
  } cases[] = {
      {"", "Append", "", "select table name"},
      {"orders", "", "", "select load type"},
      {"orders", "Update", "", "select update key"},
      {"orders", "Upsert", "", "select update key"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.table) + "/" + c.loadType);
    // Emptied for each case, so LastText() can't return the message of the case before.
    ask.asked.clear();
    auto *table = Child<QComboBox>(dest, "cbbDestTable");
    // findText() returns -1 for a text that isn't in the list, and setCurrentIndex(-1) clears the
    // choice; that is how an empty name in a case becomes "nothing chosen".
    table->setCurrentIndex(table->findText(c.table));
    auto *load = Child<QComboBox>(dest, "cbbLoadType");
    load->setCurrentIndex(load->findText(c.loadType));
    // Set after the table and the load type, so a key put in by either of those choices is
    // replaced by the case's empty text.
    Child<QComboBox>(dest, "cbbUpdateKey")->setEditText(c.key);
    Click(dest, "btnNext");
    EXPECT_EQ(ask.LastText(), c.message);
    EXPECT_EQ(w.CurrentPage(), &dest);
  }

  // The update keys: the table's unique column first, then the others in table order.
  Choose(dest, "cbbDestTable", "archive");
  EXPECT_EQ(Items(Child<QComboBox>(dest, "cbbUpdateKey")), (std::vector<std::string>{"code", "label", "note"}));
  Choose(dest, "cbbUpdateKey", "code");
  Screenshot(dest, "srcdest_dest_update_key");

  // A table dropped since it was chosen.
  Sqlite("drop table archive");
  // Dropping the table behind the wizard's back leaves its name in the combo box, so the refusal
  // must come from a fresh look at the database when Next is pressed.
  ask.asked.clear();
  Click(dest, "btnNext");
  EXPECT_EQ(w.CurrentPage(), &dest);
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.LastText(), "The table \"archive\" is no longer in the target database; choose another table, or make "
                            "it with \"Create New Table\".");
  // The refusal also reads the list again: "archive" is gone and "orders" is the one choice left.
  EXPECT_EQ(Items(Child<QComboBox>(dest, "cbbDestTable")), (std::vector<std::string>{"orders"}));
}

// Runs once from a table and once from a query against the same target. The two new tables get
// different names, so the second pass doesn't meet the table of the first.
TEST_F(SourceDestAreaTest, ANewTargetTableIsMadeFromTheSourceAndChosen) {
  for (const bool query : {false, true}) {
    SCOPED_TRACE(query ? "query" : "table");
    AskRecorder ask;
    std::string dialogName;
    // Plays the user in the dialog: notes the proposed name, takes a picture and presses OK. A
    // dialog of another type is rejected, which leaves dialogName empty and fails the name check.
    ask.onDialog = [&](QDialog &d) {
      auto *create = dynamic_cast<TCreateTableDlg *>(&d);
      if (!create) return int(QDialog::Rejected);
      dialogName = create->GetTableName();
      Screenshot(*create, query ? "srcdest_new_table_from_query" : "srcdest_new_table_from_table");
      create->OkClicked();
      // Accepts only when the table was really made, so a failed CREATE TABLE can't pass for a
      // successful dialog.
      return create->Created() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    TConvertWizard &w = Open(query ? "QueryToTable" : "TableToTable");
    w.Start();
    if (query) {
      Child<QPlainTextEdit>(SourcePage(w), "edtSql")
          ->setPlainText("select o.id, c.name, o.amount\nfrom orders o join customers c on c.id = o.customer_id");
      Click(SourcePage(w), "btnGetFields");
    } else {
      Choose(SourcePage(w), "cbbSourceTable", "customers");
    }
    Click(SourcePage(w), "btnNext");
    TWizardDlg &dest = *w.DestPage();
    ASSERT_EQ(w.CurrentPage(), &dest) << ask.LastText();
    Click(dest, "btnNewTable");
    // A query has no table name to hand on, so the dialog proposes "Data"; a source table passes
    // on its own name.
    const std::string made = query ? "Data" : "customers";
    EXPECT_EQ(dialogName, made);
    EXPECT_EQ(Child<QComboBox>(dest, "cbbDestTable")->currentText().toStdString(), made);
    EXPECT_EQ(dynamic_cast<TTableDestOptions &>(w.Session().DestSet()->ItemOptions()).DestTable(), made);
    // Asks the target database itself, not the wizard. Ordering by cid in the next check keeps the
    // columns in creation order, so a swapped column would be noticed.
    EXPECT_EQ(SqliteValue("select count(*) from sqlite_master where name = '" + made + "'"), "1");
    EXPECT_EQ(SqliteRows("select name from pragma_table_info('" + made + "') order by cid"),
              query ? (std::vector<TextRow>{{"id"}, {"name"}, {"amount"}})
                    : (std::vector<TextRow>{{"id"}, {"name"}, {"city"}}));
    EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
  }
}

TEST_F(SourceDestAreaTest, ViewShowsTheTargetTablesRows) {
  AskRecorder ask;
  // Two rows in the target against fifteen in the source: the count seen in the viewer tells which
  // side it read.
  Sqlite("insert into orders values (1, 2, 3.5, 'x'), (2, 2, 4.5, 'y')");
  // Starts at -1 so that a viewer that never opened differs from one that opened with no rows.
  int rows = -1;
  ask.onDialog = [&](QDialog &d) {
    if (auto *view = dynamic_cast<TViewDataForm *>(&d)) rows = view->Model().rowCount();
    return int(QDialog::Accepted);
  };
  TConvertWizard &w = Open("TableToTable");
  w.Start();
  Choose(SourcePage(w), "cbbSourceTable", "orders");
  // No target table is picked by hand; choosing "orders" in the source has preselected the target
  // table of that name.
  w.Configuration().ViewResult();
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
}

// ---- Query To Table ----

TEST_F(SourceDestAreaTest, AQueryIsShownAndAWrongOneRefusedWithTheServersText) {
  AskRecorder ask;
  // "{<br>}" is how a session file holds a line break inside a value; the editor must show it as a
  // real one, as the check of its text confirms.
  const std::string file =
      SessionFile("join.ulq", "ConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\n"
                              "Sql=select o.id, c.name{<br>}from orders o join customers c on c.id = o.customer_id\r\n"
                              "DestTable=orders\r\nLoadType=1\r\n");
  TConvertWizard &w = Open("QueryToTable");
  w.StartWithSessionFile(file);
  TWizardDlg &source = SourcePage(w);
  auto *sql = Child<QPlainTextEdit>(source, "edtSql");
  EXPECT_EQ(sql->toPlainText().toStdString(),
            "select o.id, c.name\nfrom orders o join customers c on c.id = o.customer_id");
  QTableWidget *grid = Child<QTableWidget>(source, "grdData");
  EXPECT_EQ(grid->rowCount(), 10);
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdString(), "name");
  const Keys before = Saved(w, "same.ulq");
  EXPECT_TRUE(Changed(LoadKeys(file), before).empty());
  source.show();
  Screenshot(source, "srcdest_query_source");

  // An empty query is refused with the wizard's own message, while the misspelled column further
  // down brings back the server's text.
  sql->setPlainText("");
  Click(source, "btnNext");
  EXPECT_EQ(ask.LastText(), "Please input query.");
  EXPECT_EQ(w.CurrentPage(), &source);

  sql->setPlainText("select id, nme from customers");
  ask.asked.clear();
  Click(source, "btnNext");
  EXPECT_EQ(w.CurrentPage(), &source);
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_NE(ask.LastText().find("Unknown column 'nme'"), std::string::npos) << ask.LastText();
  // The rows of the last good query must go, or the user would see a sample that doesn't belong to
  // the text in the editor.
  EXPECT_EQ(grid->rowCount(), 0);

  // Typed, not shown: Next reads it, fills the grid and goes on.
  sql->setPlainText("select id, name from customers where id < 3");
  ask.asked.clear();
  Click(source, "btnNext");
  EXPECT_EQ(w.CurrentPage(), w.DestPage()) << ask.LastText();
  EXPECT_EQ(grid->rowCount(), 2);
  // Of the remaining keys none may differ: a new query leaves the target table and the load type
  // as they were.
  EXPECT_EQ(Changed(before, Saved(w, "other.ulq")), (Keys{{"Sql", "select id, name from customers where id < 3"}}));
}

// ---- The set kinds ----

TEST_F(SourceDestAreaTest, TheSetSourceCommitsItsChoiceOnNext) {
  AskRecorder ask;
  const std::string file =
      SessionFile("set.uls", "ConvertType=TableSetToTable\r\nSourceType=TableSet\r\nDestType=Table\r\n"
                             "SourceSchema={db}\r\nSelectedItems=orders\r\nDestTable=orders\r\nLoadType=0\r\n");
  TConvertWizard &w = Open("TableSetToTable");
  w.StartWithSessionFile(file);
  TWizardDlg &source = SourcePage(w);
  QTableWidget *grid = Child<QTableWidget>(source, "grdTableList");
  // Two rows stand for the two tables; the view is not listed until "Show Views" is clicked.
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "Include");
  EXPECT_EQ(CheckedRows(grid), (std::vector<std::string>{"orders"}));
  const Keys before = Saved(w, "same.uls");
  EXPECT_TRUE(Changed(LoadKeys(file), before).empty());

  // A session file opens on the summary page, so two steps back lead to the source page.
  Click(*w.SummaryPage(), "btnBack");
  Click(*w.DestPage(), "btnBack");
  ASSERT_EQ(w.CurrentPage(), &source);
  Click(source, "btnSelectNone");
  EXPECT_TRUE(CheckedRows(grid).empty());
  Click(source, "btnNext");
  EXPECT_EQ(ask.LastText(), "Please select items.");
  EXPECT_EQ(w.CurrentPage(), &source);
  // "Select All" raises no change; Next commits the choice before checking it.
  Click(source, "btnSelectAll");
  Screenshot(source, "srcdest_set_source");
  ask.asked.clear();
  Click(source, "btnNext");
  EXPECT_EQ(w.CurrentPage(), w.DestPage()) << ask.LastText();
  // None was committed before: the choice is in grid order, its first item the source's.
  EXPECT_EQ(w.Session().SourceSet()->ItemOptions().GetItemName(), "customers");
  // The order of SelectedItems matters, because SourceTable follows its first entry:
  // "customers,orders" makes "customers" the source table where it was "orders".
  EXPECT_EQ(Changed(before, Saved(w, "all.uls")),
            (Keys{{"SelectedItems", "customers,orders"}, {"SourceTable", "customers"}}));

  // "Show Views" lists the views too, all included.
  w.GoBack(w.DestPage());
  Child<QCheckBox>(source, "chkShowViews")->click();
  EXPECT_EQ(CheckedRows(grid), (std::vector<std::string>{"customers", "orders", "big_orders"}));
}

TEST_F(SourceDestAreaTest, TheTargetSchemaPageKeepsItsImportType) {
  AskRecorder ask;
  const std::string file =
      SessionFile("all.ula", "ConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
                             "SourceSchema={db}\r\nSelectedItems=orders,customers\r\nMapColumns=0\r\nDestSchema=\r\n"
                             "LoadType=Append\r\nTableMaps=-1;orders;orders|-1;customers;customers\r\n");
  TConvertWizard &w = Open("TableSetToTableSet");
  w.StartWithSessionFile(file);
  TWizardDlg &dest = *w.DestPage();
  EXPECT_TRUE(Child<QRadioButton>(dest, "rbAppend")->isChecked());
  EXPECT_TRUE(Child<QComboBox>(dest, "cbbDestSchema")->isHidden()); // SQLite has no schemas
  QTableWidget *tables = Child<QTableWidget>(dest, "grdTableList");
  // This grid shows the target's tables, "archive" and "orders", and not the two tables selected
  // in the source.
  ASSERT_EQ(tables->rowCount(), 2);
  EXPECT_EQ(tables->item(0, 0)->text().toStdString() + "," + tables->item(1, 0)->text().toStdString(),
            "archive,orders");
  const Keys before = Saved(w, "same.ula");
  EXPECT_EQ(Changed(LoadKeys(file), before), Keys{});
  Child<QRadioButton>(dest, "rbStructOnly")->click();
  // For this kind the load type is saved as a word, "Append" or "Struct Only", where the table
  // kinds save a number such as 0 or 3.
  EXPECT_EQ(Changed(before, Saved(w, "struct.ula")), (Keys{{"LoadType", "Struct Only"}}));
  dest.show();
  Screenshot(dest, "srcdest_dest_schema");
  EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
}

// ---- The sample grid ----

TEST(SourceDataGridTest, DataCellsWidenTheirColumnUpTo200) {
  // Needs no database, but the application object must exist before the first widget is made.
  GuiApp();
  QTableWidget grid;
  // Both texts are chosen to be wider than 200 pixels, so the limit of 200 and its absence can be
  // told apart.
  const std::string wide(40, 'w'), header(30, 'H');
  struct Case {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // False means merely "not exactly 200": a short column is narrower, and a wide header without
    // rows is wider.
    std::vector<bool> capped; // per column: the width is exactly 200
  } cases[] = {
      {{"id", "note"}, {{"1", wide}}, {false, true}},
      {{header}, {{"x"}}, {true}},      // the first data row brings a wide header back to 200
      {{header}, {}, {false}},          // no rows: the header's own width
      {{"a"}, {{"1"}, {wide}}, {true}}, // a later row widens the column
  };
  for (const Case &c : cases) {
    // The cases reuse one grid, so Fill must also replace the columns, rows and widths that the
    // previous case left.
    TSourceDataGridMapper::Fill(grid, c.columns, c.rows);
    EXPECT_EQ(grid.rowCount(), int(c.rows.size()));
    for (size_t i = 0; i < c.capped.size(); ++i)
      EXPECT_EQ(grid.columnWidth(int(i)) == 200, c.capped[i]) << c.columns[i] << ": " << grid.columnWidth(int(i));
  }
  // The same rules on the helpers alone: a header may go past 200, while a data cell brings a
  // width of 300 down to 200 and lifts one of 20 no further than 200.
  EXPECT_GT(TSourceDataGridMapper::HeaderWidth(grid, header), 200);
  EXPECT_EQ(TSourceDataGridMapper::DataWidth(grid, 300, "x"), 200);
  EXPECT_EQ(TSourceDataGridMapper::DataWidth(grid, 20, wide), 200);
}

} // namespace
