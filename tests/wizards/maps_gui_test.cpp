// The column map of the destination page, the item map of the "Map" page and the "Map
// Fields" dialog over real sessions: maps shown from session files, grid edits saved as
// exactly the keys they change, the automatic map, and the maps the pages refuse.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <map>

#include "gui/GuiTestSupport.h"
#include "gui/main/QueryModel.h"
#include "gui/main/ViewDataForm.h"
#include "gui/wizards/ConvertSessionViewConfiguration.h"
#include "gui/wizards/ConvertWizard.h"
#include "gui/wizards/FieldMapParts.h"
#include "gui/wizards/ItemMapParts.h"
#include "gui/wizards/MapFieldsDlg.h"
#include "gui/wizards/PartControllers.h"
#include "gui/wizards/WizardDlg.h"
#include "options/ConvertSession.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/ItemMapOptions.h"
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

// The keys of a session file's [Load] section.
std::map<std::string, std::string> Keys(const std::string &file) {
  std::map<std::string, std::string> keys;
  // Line ends are made uniform first, or each value would keep a trailing carriage return. Section
  // headers have no "=" and drop out by themselves.
  for (const std::string &line : Split(ReplaceAll(ReadFileBytes(file), "\r\n", "\n"), '\n')) {
    // Only the first "=" divides the line, since values contain the sign too:
    // "FieldsMaps=logs=-1;id;id" gives the key FieldsMaps and the value "logs=-1;id;id". If a key
    // comes twice, the later line wins.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// The keys whose values differ between two files.
std::map<std::string, std::string> ChangedKeys(const std::string &before, const std::string &after) {
  // Both maps are local copies because looking up a[key] below inserts an empty entry for a key
  // that only the second file has. Such a key is therefore reported only if its value is not
  // empty.
  std::map<std::string, std::string> a = Keys(before), b = Keys(after), changed;
  for (const auto &[key, value] : b)
    if (a[key] != value) changed[key] = value;
  // The entries inserted by the loop above all exist in b, so only keys that were really in the
  // first file can be reported as "<gone>".
  for (const auto &[key, value] : a)
    if (!b.count(key)) changed[key] = "<gone>";
  return changed;
}

// A column-map row as text: "[x] source -> dest" ("[ ]" for an unchecked row).
std::vector<std::string> MapRows(QTableWidget &g) {
  std::vector<std::string> rows;
  for (int r = 0; r < g.rowCount(); ++r) {
    // The destination is a combo box set into the cell, not an item, so it is fetched with
    // cellWidget. A cell without one reads "?", while a combo box on its empty entry gives a row
    // ending in "-> ".
    auto *dest = qobject_cast<QComboBox *>(g.cellWidget(r, TTableFieldMapView::ColDest));
    rows.push_back(std::string(g.item(r, 0)->checkState() == Qt::Checked ? "[x] " : "[ ] ") +
                   g.item(r, 1)->text().toStdString() + " -> " + (dest ? dest->currentText().toStdString() : "?"));
  }
  return rows;
}

// An item-map row as text: "[x] source -> dest".
std::vector<std::string> ItemRows(QTableWidget &g) {
  std::vector<std::string> rows;
  for (int r = 0; r < g.rowCount(); ++r) {
    // Same text form as MapRows, but the item map has its own column number for the destination.
    auto *dest = qobject_cast<QComboBox *>(g.cellWidget(r, TItemMapView::ColDest));
    rows.push_back(std::string(g.item(r, 0)->checkState() == Qt::Checked ? "[x] " : "[ ] ") +
                   g.item(r, 1)->text().toStdString() + " -> " + (dest ? dest->currentText().toStdString() : "?"));
  }
  return rows;
}

// Unlike Choose, this reaches the combo box by its row. An empty name selects the empty entry,
// which takes the destination away from a column; a name not in the list fails the test at once.
void PickDest(QTableWidget &g, int row, const char *name) {
  auto *c = qobject_cast<QComboBox *>(g.cellWidget(row, TTableFieldMapView::ColDest));
  ASSERT_TRUE(c);
  const int i = c->findText(name);
  ASSERT_TRUE(i >= 0) << name;
  c->setCurrentIndex(i);
}

// Qt reports a changed check state through the table's itemChanged signal, so the page can react
// to this as it would to a user's click.
void Check(QTableWidget &g, int row, bool on) { g.item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

// Most tests here write a session file with SessionFile, open it on the page before the summary,
// edit the grid, press Next and compare the saved file with the first. The remaining ones set up
// the session's options in code.
class MapsTest : public SourceDestFixture {
protected:
  std::string DatabasePrefix() const override { return "maps"; }
  void SetUp() override {
    SourceDestFixture::SetUp();
    // Stops here when the base SetUp failed or skipped, because the tables below need its
    // connections.
    if (HasFatalFailure() || IsSkipped()) return;
    GuiApp();
    RegisterWizardClasses();
    factory_.SetContext(ctx_);
    // The column name with a dot has to be quoted in MySQL. It has no equal in the target, only
    // a_b, which makes it the case for matching by cleaned name.
    Mysql("create table people (id int primary key, name varchar(20), `a.b` varchar(10), born date)");
    Mysql("insert into people values (1, 'Ann', 'x', '1990-01-02'), (2, 'Bob', 'y', '1985-07-30')");
    Mysql("create table trio (x int, y int, z int)");
    Mysql("create table orders (id int primary key, customer varchar(20))");
    Mysql("create table logs (id int primary key, customer varchar(20))");
    // Exactly one row: the test that opens the source's data counts it.
    Mysql("insert into logs values (10, 'Eve')");
    // This table gets no counterpart in SQLite below, so it stands for an item whose destination
    // is still to be created.
    Mysql("create table fresh (id int primary key, note varchar(20))");
    // The names differ from the source in case, nothing matches born, and extra and note are spare
    // columns for choosing by hand.
    Sqlite("create table people (ID integer, Name text, a_b text, extra text, note text)");
    // trio has three columns, as trio3 does, while trio4 has one more. No names agree, so only the
    // number of columns decides whether mapping by position applies.
    Sqlite("create table trio3 (p integer, q integer, r integer)");
    Sqlite("create table trio4 (p integer, q integer, r integer, s integer)");
    Sqlite("create table orders (id integer, customer text)");
    Sqlite("create table logs (id integer, customer text)");
  }
  void TearDown() override {
    wizard_.reset();
    SourceDestFixture::TearDown();
  }

  // The wizard is created but not started: a test either starts it with a session file or works on
  // its session directly. A reference to a page of the previous wizard is no longer valid after
  // this call.
  TConvertWizard &Open(const std::string &convertType) {
    TWizardContext c;
    c.factory = &factory_;
    wizard_ = TConvertWizard::Create(convertType, c);
    return *wizard_;
  }
  // A session file as the program writes it, from hand-written [Load] keys.
  std::string SessionFile(const std::string &name, const std::string &keys) {
    // The hand-written text is loaded and saved once, so the file returned already has the form
    // the program writes. A later comparison with ChangedKeys then shows the edits of the test and
    // not a difference in notation.
    const std::string hand = dir_.File("hand_" + name);
    WriteFileText(hand, "[Load]\r\n" + ReplaceAll(keys, "{db}", SourceDB()));
    const std::string file = dir_.File(name);
    factory_.LoadSession(hand)->SaveToFile(file);
    return file;
  }
  // Opens the file and goes back from the summary to the page before it.
  TWizardDlg &OpenOnPageBeforeSummary(const std::string &convertType, const std::string &file) {
    // A session file opens on the summary page, so one step back gives the column map or the item
    // map, depending on the convert type. The page belongs to wizard_ and lasts until the next
    // Open.
    TConvertWizard &w = Open(convertType);
    w.StartWithSessionFile(file);
    Click(*w.CurrentPage(), "btnBack");
    return *w.CurrentPage();
  }
  // The extra keys are put after the fixed ones, and each must end with its own line break. The
  // file is named after the two tables, so a second call for the same pair overwrites the first
  // file.
  std::string TableToTable(const std::string &source, const std::string &dest, const std::string &more = "") {
    return SessionFile("t2t_" + source + "_" + dest + ".uld",
                       "ConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceSchema={db}\r\n"
                       "SourceTable=" +
                           source + "\r\nDestTable=" + dest + "\r\nLoadType=0\r\n" + more);
  }

  TDBToDBSessionObjectFactory factory_;
  std::unique_ptr<TConvertWizard> wizard_;
};

// ---- Column map ----------------------------------------------------------------------

TEST_F(MapsTest, ColumnsMapByNameThenCleanedNameThenPosition) {
  const struct {
    const char *source, *dest;
    std::vector<std::string> rows;
  } cases[] = {
      // Case-insensitive names; "a.b" finds a_b; born finds nothing among five columns.
      {"people", "people", {"[x] id -> ID", "[x] name -> Name", "[x] a.b -> a_b", "[x] born -> "}},
      // Different names, as many columns: by position; one column more: none.
      {"trio", "trio3", {"[x] x -> p", "[x] y -> q", "[x] z -> r"}},
      {"trio", "trio4", {"[x] x -> ", "[x] y -> ", "[x] z -> "}},
  };
  // One wizard serves all the cases, so each case also checks that the map of the previous pair of
  // tables is replaced.
  TConvertWizard &w = Open("TableToTable");
  TConvertSession &s = w.Session();
  auto &source = dynamic_cast<TTableSourceOptions &>(s.SourceSet()->ItemOptions());
  auto &dest = dynamic_cast<TTableDestOptions &>(s.DestSet()->ItemOptions());
  QTableWidget *grid = Child<QTableWidget>(*w.DestPage(), "grdFields");
  ASSERT_TRUE(grid);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.dest);
    // Both sides get their table and read its columns before DestChanged is called, because the
    // automatic map is made from the two column lists.
    source.SetSourceSchema(SourceDB());
    source.TableOptions().SourceTable = c.source;
    source.Refresh();
    dest.SetDestTable(c.dest);
    dest.Refresh();
    w.Configuration().ColumnMap().DestChanged();
    EXPECT_EQ(MapRows(*grid), c.rows);
  }
  // Picking a column by hand is kept and reaches the models, also through a change of
  // the destination that leaves its columns as they are.
  PickDest(*grid, 2, "s");
  Check(*grid, 0, false);
  // A different write mode changes the destination's options but not its columns, so the hand-made
  // choices have to survive the DestChanged that follows.
  dest.SetWriteMode("Replace");
  w.Configuration().ColumnMap().DestChanged();
  EXPECT_EQ(MapRows(*grid), (std::vector<std::string>{"[ ] x -> ", "[x] y -> ", "[x] z -> s"}));
  EXPECT_EQ(source.SelectedColumnNames(), (std::vector<std::string>{"y", "z"}));
  // Entries are counted over the included columns only. With x unticked, entry 0 belongs to y,
  // which has no destination, and entry 1 to z, which goes to s.
  ASSERT_EQ(dest.EntryCount(), 2);
  EXPECT_EQ(dest.EntryFieldName(0), "");
  EXPECT_EQ(dest.EntryFieldName(1), "s");
}

// Each case adds different keys to the same people session. Column numbers count from 1, so "2|4"
// means name and born, and the entries of DestFields pair up with them in order: name goes to note
// and born to extra.
TEST_F(MapsTest, ASessionFileShowsItsColumnsMap) {
  const struct {
    const char *keys;
    std::vector<std::string> rows;
  } cases[] = {
      // Without selection and entries the run maps by name, and so does the grid.
      {"", {"[x] id -> ID", "[x] name -> Name", "[x] a.b -> a_b", "[x] born -> "}},
      // A selection without entries: the selected columns by name.
      {"Columns=1|2\r\nSelectedColumnNames=id|name\r\n",
       {"[x] id -> ID", "[x] name -> Name", "[ ] a.b -> ", "[ ] born -> "}},
      // Entries follow the selection.
      {"Columns=2|4\r\nSelectedColumnNames=name|born\r\nDestFields=note;;;|extra;;;\r\n",
       {"[ ] id -> ", "[x] name -> note", "[ ] a.b -> ", "[x] born -> extra"}},
  };
  // Each round writes the session file anew and opens a new wizard on it, so nothing of the
  // previous map can remain in the grid.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    TWizardDlg &page = OpenOnPageBeforeSummary("TableToTable", TableToTable("people", "people", c.keys));
    EXPECT_EQ(MapRows(*Child<QTableWidget>(page, "grdFields")), c.rows);
  }
}

// Follows one map through the whole circle: file to grid, grid edits to file, that file to the
// grid again, and a second save that must match the first byte for byte.
TEST_F(MapsTest, TheColumnsMapShowsTheFileAndGridEditsSaveExactlyTheirKeys) {
  // id -> ID and a.b -> extra; name and born left out.
  const std::string file =
      TableToTable("people", "people", "Columns=1|3\r\nSelectedColumnNames=id|a.b\r\nDestFields=ID;;;|extra;;;\r\n");
  TWizardDlg &page = OpenOnPageBeforeSummary("TableToTable", file);
  ASSERT_EQ(page.objectName().toStdString(), "TSetTableDlg");
  QTableWidget *grid = Child<QTableWidget>(page, "grdFields");
  ASSERT_TRUE(grid);
  EXPECT_EQ(MapRows(*grid),
            (std::vector<std::string>{"[x] id -> ID", "[ ] name -> ", "[x] a.b -> extra", "[ ] born -> "}));
  EXPECT_TRUE(grid->isColumnHidden(TTableFieldMapView::ColNullIf)); // database sessions have no NULLIF

  // Take name into Name, leave a.b out, and go on.
  Check(*grid, 1, true);
  PickDest(*grid, 1, "Name");
  Check(*grid, 2, false);
  Screenshot(page, "maps_columns_map");
  Click(page, "btnNext");
  ASSERT_EQ(wizard_->CurrentPage(), static_cast<TWizardDlg *>(wizard_->SummaryPage()));
  const std::string saved = dir_.File("edited.uld");
  wizard_->Session().SaveToFile(saved);
  const auto changed = ChangedKeys(file, saved);
  // Three keys change and no others. The entries written from the grid also carry the target
  // column's type, so ID, stored as "ID;;;" before, becomes "ID;integer;;".
  EXPECT_EQ(changed,
            (std::map<std::string, std::string>{
                {"Columns", "1|2"}, {"SelectedColumnNames", "id|name"}, {"DestFields", "ID;integer;;|Name;text;;"}}));

  // The saved file shows the edit, and saves again unchanged.
  TWizardDlg &again = OpenOnPageBeforeSummary("TableToTable", saved);
  EXPECT_EQ(MapRows(*Child<QTableWidget>(again, "grdFields")),
            (std::vector<std::string>{"[x] id -> ID", "[x] name -> Name", "[ ] a.b -> ", "[ ] born -> "}));
  // Going through Next makes the page check and store its map again, even though nothing was
  // edited, before the session is saved.
  Click(again, "btnNext");
  const std::string resaved = dir_.File("resaved.uld");
  wizard_->Session().SaveToFile(resaved);
  EXPECT_EQ(ReadFileBytes(resaved), ReadFileBytes(saved));
}

// Each case spoils a good map in one way. The messages count fields from 1 and the grid counts
// rows from 0, so "field #2" goes with row 1. A selectedRow of -1 means that the current row is
// not checked.
TEST_F(MapsTest, BadColumnMapsAreRefusedOnNext) {
  const struct {
    const char *name;
    std::function<void(QTableWidget &, TTableDestOptions &)> edit;
    const char *message;
    int selectedRow;
  } cases[] = {
      {"nothing included", [](QTableWidget &g, TTableDestOptions &) { Click(*g.window(), "btnSelectNone"); },
       "please select table fields.", -1},
      {"no destination", [](QTableWidget &g, TTableDestOptions &) { PickDest(g, 1, ""); }, "please config field #2", 1},
      {"a column twice", [](QTableWidget &g, TTableDestOptions &) { PickDest(g, 2, "ID"); },
       "field #3 should not same as field #1 please change it.", 2},
      {"update key left out",
       [](QTableWidget &g, TTableDestOptions &d) {
         // The update key is set on the options directly; then the row that fills it is unticked,
         // so the update would have no value for its key.
         d.SetWriteMode("Update");
         d.SetUpdateKey("ID");
         Check(g, 0, false);
       },
       "Please check Update Key: ID", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case, so LastText cannot return the message of the case before.
    AskRecorder ask;
    // people -> people maps every column but born, which the cases leave out.
    TWizardDlg &page = OpenOnPageBeforeSummary("TableToTable", TableToTable("people", "people"));
    QTableWidget *grid = Child<QTableWidget>(page, "grdFields");
    ASSERT_TRUE(grid);
    // born has no destination, and a ticked row without one is itself refused. Left ticked, it
    // could hide the fault that the case is about.
    Check(*grid, 3, false);
    c.edit(*grid, dynamic_cast<TTableDestOptions &>(wizard_->Session().DestSet()->ItemOptions()));
    Click(page, "btnNext");
    EXPECT_EQ(ask.LastText(), c.message);
    // Still being on the page shows that Next was refused and did not merely give a message on the
    // way.
    EXPECT_EQ(wizard_->CurrentPage(), &page);
    if (c.selectedRow >= 0) {
      EXPECT_EQ(grid->currentRow(), c.selectedRow);
    }
  }
}

// ---- Item map and "Map Fields" -------------------------------------------------------

class ItemMapTest : public MapsTest {
protected:
  // A session of three source tables in the order orders, logs, fresh, which is also the order of
  // the grid rows. The maps come from the argument: a TableMaps entry reads
  // include;source;destination, with -1 for included and 0 for left out.
  std::string Batch(const std::string &more) {
    return SessionFile("batch.ula",
                       "ConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
                       "SourceSchema={db}\r\nSelectedItems=orders,logs,fresh\r\nMapColumns=0\r\nDestSchema=\r\n"
                       "LoadType=Append\r\n" +
                           more);
  }
  // Reads the session of the current wizard, so it has to be called again after each Open. The
  // casts are to references and throw if the session has another kind of item map.
  TTableItemMapDestColumnOptions &Maps() {
    return dynamic_cast<TTableItemMapDestColumnOptions &>(
        dynamic_cast<TNToNItemMapOptions &>(*wizard_->Session().ItemMap()).DestColumns());
  }
  std::string Map(const std::string &source) {
    std::string text;
    return Maps().FindFieldMap(source, text) ? text : "<none>";
  }
};

TEST_F(ItemMapTest, TheMapPageShowsTheFileMatchesTablesAndEditsMapsInTheDialog) {
  // The file has a field map for logs only, with customer left out. That one entry lets the test
  // tell a stored map from the automatic one made for orders.
  const std::string file = Batch("TableMaps=-1;orders;orders|-1;logs;logs|-1;fresh;To Be "
                                 "Created\r\nFieldsMaps=logs=-1;id;id;;0|0;customer;;;0\r\n");
  TWizardDlg &page = OpenOnPageBeforeSummary("TableSetToTableSet", file);
  ASSERT_EQ(page.objectName().toStdString(), "TItemMapDlg");
  QTableWidget *grid = Child<QTableWidget>(page, "grdTables");
  ASSERT_TRUE(grid);
  EXPECT_EQ(ItemRows(*grid),
            (std::vector<std::string>{"[x] orders -> orders", "[x] logs -> logs", "[x] fresh -> To Be Created"}));
  // A table without a stored map gets the automatic one; a stored one stays.
  EXPECT_EQ(Map("orders"), "-1;id;id;;0|-1;customer;customer;;0");
  EXPECT_EQ(Map("logs"), "-1;id;id;;0|0;customer;;;0");
  // fresh has no destination table yet, so there are no columns to which a map could lead.
  EXPECT_EQ(Map("fresh"), "<none>");
  Screenshot(page, "maps_item_map");

  AskRecorder ask;
  // A table still to be created has no columns to map.
  Click(page, "btnFields2");
  EXPECT_EQ(ask.LastText(), "You need choice a destination item before config fields.");
  EXPECT_TRUE(ask.dialogs.empty());

  // "Map Fields" of logs shows its stored map; customer is taken in.
  ask.onDialog = [](QDialog &d) {
    // The cast to a reference throws if another dialog opens, so the handler cannot go on with the
    // wrong one.
    auto &dlg = dynamic_cast<TMapFieldsDlg &>(d);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Map Fields");
    QTableWidget *g = Child<QTableWidget>(dlg, "grdFields");
    EXPECT_EQ(MapRows(*g), (std::vector<std::string>{"[x] id -> id", "[ ] customer -> "}));
    Check(*g, 1, true);
    PickDest(*g, 1, "customer");
    Screenshot(dlg, "maps_map_fields_dialog");
    // Closing as accepted depends on the dialog's own check, and the new map of logs is expected
    // only after it passes.
    return dlg.Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  Click(page, "btnFields1");
  // The recorder has listed just this one dialog, which also confirms that the click on fresh
  // opened none.
  ASSERT_EQ(ask.dialogs, std::vector<std::string>{"TMapFieldsDlg"});
  EXPECT_EQ(Map("logs"), "-1;id;id;;0|-1;customer;customer;;0");

  // "..." shows the source table's rows.
  ask.onDialog = [](QDialog &d) {
    // A new handler is needed, since the previous one expects the "Map Fields" dialog and would
    // throw on this one.
    auto &form = dynamic_cast<TViewDataForm &>(d);
    EXPECT_EQ(form.Model().rowCount(), 1); // logs holds one row
    return int(QDialog::Accepted);
  };
  QToolButton *view = Child<QToolButton>(page, "btnViewSource1");
  ASSERT_TRUE(view);
  view->click();
  EXPECT_EQ(ask.dialogs.back(), "TViewDataForm");

  // Leave orders out; the file holds exactly that and the new map.
  Check(*grid, 0, false);
  Click(page, "btnNext");
  ASSERT_EQ(wizard_->CurrentPage(), static_cast<TWizardDlg *>(wizard_->SummaryPage()));
  const std::string saved = dir_.File("edited.ula");
  wizard_->Session().SaveToFile(saved);
  // orders is unticked, so its entry starts with 0, yet its automatic map is still written. The
  // map of logs changes only in the customer part, from "0;customer;;;0" to
  // "-1;customer;customer;;0".
  EXPECT_EQ(
      ChangedKeys(file, saved),
      (std::map<std::string, std::string>{
          {"TableMaps", "0;orders;orders|-1;logs;logs|-1;fresh;To Be Created"},
          {"FieldsMaps", "logs=-1;id;id;;0|-1;customer;customer;;0,orders=-1;id;id;;0|-1;customer;customer;;0"}}));
  TWizardDlg &again = OpenOnPageBeforeSummary("TableSetToTableSet", saved);
  EXPECT_EQ(ItemRows(*Child<QTableWidget>(again, "grdTables")),
            (std::vector<std::string>{"[ ] orders -> orders", "[x] logs -> logs", "[x] fresh -> To Be Created"}));
}

TEST_F(ItemMapTest, AfterARunATableToBeCreatedShowsTheCreatedTable) {
  // TableMaps names only fresh. The other two tables still get their rows and a destination of the
  // same name, but without a tick.
  TWizardDlg &page = OpenOnPageBeforeSummary("TableSetToTableSet", Batch("TableMaps=-1;fresh;To Be Created\r\n"));
  QTableWidget *grid = Child<QTableWidget>(page, "grdTables");
  ASSERT_TRUE(grid);
  EXPECT_EQ(ItemRows(*grid),
            (std::vector<std::string>{"[ ] orders -> orders", "[ ] logs -> logs", "[x] fresh -> To Be Created"}));
  // The run made the table and named it in the row.
  Sqlite("create table fresh (id integer, note text)");
  // No run takes place here: the test makes the table, writes its name into the item map and
  // reports the result, in the order in which the page would learn of them.
  auto &map = dynamic_cast<TNToNItemMapOptions &>(*wizard_->Session().ItemMap());
  for (TItemMapItem &row : map.Rows())
    if (row.SourceName == "fresh") row.DestName = "fresh";
  // The result is given by source name, not by row number. Only after RunEnded is the grid
  // compared with the names in the item map.
  wizard_->Configuration().ItemMap().ShowItemResult("fresh", "Success", 3);
  wizard_->Configuration().ItemMap().RunEnded();
  EXPECT_EQ(ItemRows(*grid).back(), "[x] fresh -> fresh");
  EXPECT_FALSE(grid->isColumnHidden(TItemMapView::ColResult));
  // Row 2 is fresh, the third of the selected items.
  EXPECT_EQ(grid->item(2, TItemMapView::ColResult)->text().toStdString(), "Success");
  EXPECT_EQ(grid->item(2, TItemMapView::ColRows)->text().toStdString(), "3");
  Screenshot(page, "maps_item_map_after_run");
}

TEST_F(ItemMapTest, BadItemMapsAreRefusedOnNext) {
  // The first case works through the page, while the second writes a map straight into the
  // session: customer is included there but has no destination. Table and field numbers in the
  // message count from 1.
  const struct {
    const char *name;
    std::function<void(QWidget &, TTableItemMapDestColumnOptions &)> edit;
    const char *message;
  } cases[] = {
      {"nothing included", [](QWidget &page, TTableItemMapDestColumnOptions &) { Click(page, "btnSelectNone"); },
       "please select items"},
      {"a map with an unmapped column",
       [](QWidget &, TTableItemMapDestColumnOptions &maps) { maps.SetFieldMap("logs", "-1;id;id;;0|-1;customer;;;0"); },
       "please config table #2 logs field #2 customer"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AskRecorder ask;
    TWizardDlg &page =
        OpenOnPageBeforeSummary("TableSetToTableSet", Batch("TableMaps=-1;orders;orders|-1;logs;logs\r\n"));
    // Maps() is called only now, after the page was opened, so the edit reaches the wizard of this
    // case and not the one before it.
    c.edit(page, Maps());
    Click(page, "btnNext");
    EXPECT_EQ(ask.LastText(), c.message);
    EXPECT_EQ(wizard_->CurrentPage(), &page);
  }
}

// The dialog is used here without a wizard page, to check how it fills up shortened map texts.
TEST_F(ItemMapTest, AMapTextOfThreeFieldsReadsAsIncludedWithoutFormat) {
  TConvertWizard &w = Open("TableSetToTableSet");
  auto &source = dynamic_cast<TNItemSourceSetOptions &>(*w.Session().SourceSet());
  auto &table = dynamic_cast<TTableSourceOptions &>(source.ItemOptions());
  table.SetSourceSchema(SourceDB());
  table.TableOptions().SourceTable = "orders";
  table.Refresh();
  // Both sides must know their columns before the dialog is made: the source through Refresh, the
  // destination by being prepared for the pair orders and orders.
  w.Session().DestSet()->PrepareItem(TReferableItems("orders", "orders"));
  TMapFieldsDlg dlg(w.Session().SourceSet(), w.Session().DestSet(), false);
  dlg.SetFieldMapText("-1;id;id|0;customer");
  EXPECT_EQ(MapRows(*Child<QTableWidget>(dlg, "grdFields")),
            (std::vector<std::string>{"[x] id -> id", "[ ] customer -> "}));
  // The parts missing from the text are filled in when it is written back: "-1;id;id" becomes
  // "-1;id;id;;0", and "0;customer" becomes "0;customer;;;0".
  EXPECT_EQ(dlg.FieldMapText(), "-1;id;id;;0|0;customer;;;0");
}

} // namespace
