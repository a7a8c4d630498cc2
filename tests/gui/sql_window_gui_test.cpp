// The SQL window and the object trees against the test MariaDB and SQLite files: queries and
// scripts with DEFINE values on each side, errors, a lost connection, Stop of a long
// statement, a 1,000,000-row table opened in blocks, copying from the grid, and the trees
// following a create and a drop.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

#include "GuiTestSupport.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "gui/main/DBObjectView.h"
#include "gui/main/MDIPager.h"
#include "gui/main/MainForm.h"
#include "gui/main/QueryModel.h"
#include "gui/main/SqlForm.h"
#include "gui/main/ViewDataForm.h"
#include "support/DBConnect.h"
#include "support/PeakMemory.h"
#include "support/TestServers.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Holds the database sides a test opens. The factories belong to the fixture and not to the test
// body, because forms and windows only take references to them and must not outlive them.
class SqlWindowTest : public GuiTest {
protected:
  // Runs after the test body has returned, so forms declared there are already destroyed when
  // their connections close. The factories themselves are freed later, with the fixture.
  void TearDown() override {
    for (auto &f : factories_)
      f->GetLogon()->Disconnect();
  }
  // A side logged on to the test database (MySQL) or to an SQLite file.
  TDBObjectFactory &Mysql(const MysqlServer &server, const std::string &database) {
    // The factory joins the list only after Connect() has returned. If connecting throws, the
    // unique_ptr frees it and TearDown() never sees a side that was not logged on.
    auto f = std::make_unique<TDBObjectFactory>("Mysql");
    TDBConnection &c = f->GetConnection();
    c.SetServer(server.host);
    c.SetPort(int(server.port));
    c.SetUsername(server.user);
    c.SetPassword(server.password);
    c.SetDatabase(database);
    c.Connect();
    factories_.push_back(std::move(f));
    // The reference stays valid when a test adds a second side: a growing vector moves the
    // unique_ptrs, not the factories they point to.
    return *factories_.back();
  }
  // The SQLite counterpart of Mysql(): the database name is the file path, and no server, port or
  // user is set.
  TDBObjectFactory &Sqlite(const std::string &file) {
    auto f = std::make_unique<TDBObjectFactory>("Sqlite");
    f->GetConnection().SetDatabase(file);
    f->GetConnection().Connect();
    factories_.push_back(std::move(f));
    return *factories_.back();
  }
  // Turns a NULL cell into the text "(null)", so a test can tell it from an empty string. Row and
  // column count from 0 and must lie within what the model has read.
  static std::string Cell(TSqlForm &form, int row, int column) {
    const auto &v = form.Model().Value(row, column);
    return v ? *v : "(null)";
  }
  std::vector<std::unique_ptr<TDBObjectFactory>> factories_;
};

// Runs the same script, queries and copies on both sides and expects equal results. The table is
// created outside the form under test, on MySQL through the test database's own connection and on
// SQLite through the side's.
TEST_F(SqlWindowTest, QueriesAndScriptsWithDefinedValuesOnBothSides) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "guisql");
  db.Connection().Exec("create table items (id int primary key, name varchar(40), note text)");
  AskRecorder ask;
  // This reply replaces &third in the last insert, so the third row gets id 3, which the grid
  // check on row 2 finds again.
  ask.textAnswer = "3";
  for (bool mysql : {true, false}) {
    SCOPED_TRACE(mysql ? "MySQL" : "SQLite");
    TDBObjectFactory &side = mysql ? Mysql(server, db.Name()) : Sqlite(TempFile("side.db"));
    if (!mysql) side.GetConnection().ExecSQL("create table items (id int primary key, name varchar(40), note text)");
    TSqlForm form(side);
    form.resize(760, 560);
    // A script: DEFINE with blanks around "=", a && reference, a & macro asked once.
    form.SetText("DEFINE who = 'widget'\n"
                 "insert into items values (1, &&who, 'first');\n"
                 "insert into items values (2, 'gadget', null);\n"
                 "insert into items values (&third, 'gizmo', 'x');\n");
    // The recorder outlives the loop. Without clearing, the second pass would also count the
    // question asked during the first one.
    ask.texts.clear();
    form.Run();
    EXPECT_FALSE(form.MessageIsError()) << form.MessageText().toStdString();
    // Three inserts of one row each add up to 3; the DEFINE line adds nothing to the total.
    EXPECT_TRUE(form.MessageText().contains("3 Affected")) << form.MessageText().toStdString();
    // Two names are referenced but only one question appears: "who" already has its value from
    // DEFINE, so just "third" has to be asked for.
    ASSERT_EQ(ask.texts.size(), 1u);
    EXPECT_EQ(ask.texts[0], "Set Value: Enter value for \"third\"");
    if (mysql) Screenshot(form, "sql_window_message");

    // A query in upper case after blanks shows the grid.
    form.SetText("   SELECT id, name, note FROM items ORDER BY id");
    form.Run();
    ASSERT_TRUE(form.GridShown()) << form.MessageText().toStdString();
    ASSERT_EQ(form.Model().rowCount(), 3);
    EXPECT_EQ(Cell(form, 0, 1), "widget");
    EXPECT_EQ(Cell(form, 1, 2), "(null)");
    EXPECT_EQ(Cell(form, 2, 0), "3");
    EXPECT_TRUE(form.StatusText().contains("record(s)")) << form.StatusText().toStdString();
    EXPECT_TRUE(form.StatusText().contains("second(s)"));
    if (mysql) Screenshot(form, "sql_window_result");

    // Copy: all (titles and 3 rows: 4 lines), a column, a row, a cell.
    auto *grid = form.findChild<QTableView *>("grdResult");
    grid->selectAll();
    // Fields are parted by tabs and each line ends in CR LF, the last one too. The NULL note of
    // row 2 becomes an empty field here, not the "(null)" that Cell() makes of it.
    EXPECT_EQ(form.CopyText(), "id\tname\tnote\r\n1\twidget\tfirst\r\n2\tgadget\t\r\n3\tgizmo\tx\r\n");
    grid->clearSelection();
    grid->selectColumn(1);
    // A whole column keeps its title and the closing line end, while the row and the cell below
    // come without either. The shape of the selection decides the format.
    EXPECT_EQ(form.CopyText(), "name\r\nwidget\r\ngadget\r\ngizmo\r\n");
    grid->clearSelection();
    grid->selectRow(2);
    EXPECT_EQ(form.CopyText(), "3\tgizmo\tx");
    grid->clearSelection();
    grid->setCurrentIndex(form.Model().index(0, 1));
    EXPECT_EQ(form.CopyText(), "widget");

    // A syntax error: the database's text in red; a script stops at the failing statement.
    form.SetText(
        "insert into items values (4, 'kept', null);\nthis is not sql;\ninsert into items values (5, 'x', null)");
    form.Run();
    EXPECT_TRUE(form.MessageIsError());
    EXPECT_FALSE(form.GridShown());
    // The two databases word it differently: SQLite reports a "syntax error" near a token, MariaDB
    // an error "in your SQL syntax". Either one shows that the database's own text reached the
    // window.
    EXPECT_TRUE(form.MessageText().contains("syntax error", Qt::CaseInsensitive) ||
                form.MessageText().contains("SQL syntax"))
        << form.MessageText().toStdString();
    // Three rows from the first script plus id 4 make 4. A count of 5 would mean the script went
    // on after the error, and 3 that the insert before it was lost.
    form.SetText("select count(*) from items");
    form.Run();
    ASSERT_TRUE(form.GridShown());
    EXPECT_EQ(Cell(form, 0, 0), "4") << "the statement before the error ran, the one after did not";

    // An empty text runs nothing.
    form.SetText("   \n ");
    form.Run();
    EXPECT_TRUE(form.MessageIsError());
    EXPECT_EQ(form.MessageText(), "There is no statement to run.");
  }
}

// Run() returns only when the statement has ended, yet handles events while it waits. The first
// half depends on that: both the ticker and the delayed Stop() fire from inside Run().
TEST_F(SqlWindowTest, StopEndsALongStatementAndALostConnectionIsSaidAndRecovered) {
  TV_REQUIRE_MYSQL(server);
  AskRecorder ask;
  TDBObjectFactory &side = Mysql(server, server.database);
  TSqlForm form(side);
  // Stop 300 ms after the statement started; the window's timers keep running meanwhile.
  int ticks = 0;
  // Counts only when events are processed, so a Run() that blocked the thread would leave the
  // count near 0.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);
  // The hook starts the delay once the statement is under way, so Stop() has something to end.
  // Passing the form as context drops the pending call if the form is destroyed first.
  form.SetStartedHook([&] { QTimer::singleShot(300, &form, [&] { form.Stop(); }); });
  form.SetText("select sleep(30)");
  QElapsedTimer clock;
  clock.start();
  form.Run();
  const qint64 ms = clock.elapsed();
  // Unstopped, the statement would sleep for 30 s. Stop comes after 300 ms, which leaves about
  // 1200 ms for the server to end it and for Run() to return.
  EXPECT_LT(ms, 1500) << "Stop ends the statement on the server";
  // 300 ms at one tick per 20 ms gives about 15 ticks; asking for more than 5 leaves room for a
  // slow machine.
  EXPECT_GT(ticks, 5) << "the window kept turning";
  // Left in place, the hook would schedule a Stop() for each later statement too, and a late one
  // could hit the wrong query.
  form.SetStartedHook(nullptr);

  // The connection is killed under the window: the error says so, and the next run works.
  form.SetText("select connection_id()");
  form.Run();
  ASSERT_TRUE(form.GridShown());
  // The id is asked for through the form, so it names the form's own connection. The kill then has
  // to come from a second one.
  const std::string id = Cell(form, 0, 0);
  MysqlConnection killer(server);
  killer.Exec("kill " + id);
  form.SetText("select 1 + 1");
  form.Run();
  // Both outcomes are accepted: the first run may report the lost connection, and then a second
  // run must succeed, or it may already succeed by itself.
  if (form.MessageIsError()) {
    EXPECT_TRUE(form.MessageText().contains("gone away") || form.MessageText().contains("Lost connection") ||
                form.MessageText().contains("server"))
        << form.MessageText().toStdString();
    form.Run();
  }
  ASSERT_TRUE(form.GridShown()) << form.MessageText().toStdString();
  EXPECT_EQ(Cell(form, 0, 0), "2");
}

// Checks that opening a huge table reads only a first block, that scrolling reads more, and that
// the status line still gives the full count.
TEST_F(SqlWindowTest, AMillionRowsOpenInBlocks) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "guibig");
  db.Connection().Exec("create table big (id int primary key, a varchar(20), b double, c datetime, d int)");
  // seq_1_to_1000000 is a virtual table of MariaDB's sequence engine, so the rows are made on the
  // server in one statement. For example, seq 7 gives 'row 7', 1, 10:00:07 and 7.
  db.Connection().Exec("insert into big select seq, concat('row ', seq), seq / 7, '2024-01-01 10:00:00' + "
                       "interval seq second, seq % 100 from seq_1_to_1000000");
  AskRecorder ask;
  TDBObjectFactory &side = Mysql(server, db.Name());
  TSqlForm form(side);
  form.resize(760, 560);
  form.show();
  const long before = PeakRssKb();
  form.SetText("select * from big");
  QElapsedTimer clock;
  clock.start();
  form.Run();
  const qint64 firstRows = clock.elapsed();
  ASSERT_TRUE(form.GridShown()) << form.MessageText().toStdString();
  EXPECT_EQ(form.Model().FetchedRows(), TQueryModel::BlockRows) << "only the first block is read";
  EXPECT_FALSE(form.Model().AtEnd());
  // Scrolling down reads further blocks.
  auto *grid = form.findChild<QTableView *>("grdResult");
  // Each round scrolls to the last row loaded so far, not to row 1,000,000, and the event loop
  // then lets view and model catch up. Twenty rounds therefore read further blocks but stay far
  // from the end.
  for (int i = 0; i < 20; ++i) {
    grid->scrollToBottom();
    QApplication::processEvents();
  }
  EXPECT_GT(form.Model().FetchedRows(), TQueryModel::BlockRows);
  EXPECT_LT(form.Model().FetchedRows(), 1000000);
  // Time and memory are only printed, since they depend on the machine; no limit is set on them.
  std::printf("[ measure ] 1,000,000 rows: first rows after %lld ms, %d rows read after 20 scrolls, peak RSS "
              "%ld -> %ld KiB\n",
              static_cast<long long>(firstRows), form.Model().FetchedRows(), before, PeakRssKb());
  // The total is the size of the whole result, although FetchedRows() is still far below it.
  EXPECT_TRUE(form.StatusText().contains("1000000 record(s)")) << form.StatusText().toStdString();
}

// Follows one main window from logon through refresh, drop, dialogs and data windows. The steps
// build on each other: the tables, the selected node and the recorder's handlers carry over from
// one to the next.
TEST_F(SqlWindowTest, TreesFollowCreateAndDropAndViewDataOpensAWindow) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "guitree");
  // One Exec() sends three statements. The view reads from alpha, so alpha has to be created
  // before it.
  db.Connection().Exec("create table alpha (id int primary key); create table beta (id int); "
                       "create view gamma as select id from alpha");
  AskRecorder ask;
  TDBObjectFactory &source = Mysql(server, db.Name());
  TDBObjectFactory &target = Sqlite(TempFile("tree.db"));
  target.GetConnection().ExecSQL("create table t1 (a int)");
  TMainForm window(source, target);
  window.resize(1024, 700);
  // Accepts the logon dialog alone; any other dialog gets 0, which is QDialog::Rejected.
  ask.onDialog = [](QDialog &d) { return int(d.objectName() == "TDBToDBLogonForm" ? QDialog::Accepted : 0); };
  window.Logon();
  ASSERT_TRUE(window.LoggedOn());

  // Walks from root to category to object and returns the names in tree order. A missing root or
  // category gives an empty list, so the comparison fails instead of the test crashing.
  auto names = [](TDBObjectView &view, const QString &category) {
    QStringList out;
    QStandardItem *root = view.Model().item(0);
    for (int i = 0; root && i < root->rowCount(); ++i)
      if (root->child(i)->text() == category)
        for (int j = 0; j < root->child(i)->rowCount(); ++j)
          out << root->child(i)->child(j)->text();
    return out;
  };
  TDBObjectView &src = window.ObjectView(true);
  EXPECT_EQ(src.Model().item(0)->text().toStdString(), db.Name());
  EXPECT_EQ(names(src, "Tables"), QStringList({"alpha", "beta"}));
  EXPECT_EQ(names(src, "Views"), QStringList({"gamma"}));
  EXPECT_EQ(names(window.ObjectView(false), "Tables"), QStringList({"t1"}));
  EXPECT_EQ(window.findChild<QComboBox *>("cbbSourceSchema")->currentText().toStdString(), db.Name());
  Screenshot(window, "trees_logged_on");

  // Create, then Refresh shows it.
  db.Connection().Exec("create table delta (x int)");
  // The table was created on another connection, so the tree learns of it only by reading again.
  // Item() addresses the menu entries by position: 0 refreshes, 1 creates a table, 2 drops and 3
  // shows the structure.
  src.Item(0).trigger();
  EXPECT_EQ(names(src, "Tables"), QStringList({"alpha", "beta", "delta"}));

  // Drop: "Cancel" drops nothing, "OK" drops the table named in the question.
  auto *tree = window.findChild<QTreeView *>("tvSource");
  // Makes the matching node current, which is what the menu entries act on. Without a match the
  // old node stays current, and unlike names() it needs a loaded root.
  auto select = [&](const QString &category, const QString &name) {
    QStandardItem *root = src.Model().item(0);
    for (int i = 0; i < root->rowCount(); ++i)
      if (root->child(i)->text() == category)
        for (int j = 0; j < root->child(i)->rowCount(); ++j)
          if (root->child(i)->child(j)->text() == name) tree->setCurrentIndex(root->child(i)->child(j)->index());
  };
  select("Tables", "delta");
  EXPECT_TRUE(src.Item(2).isEnabled());
  // Cancels questions only; other messages are still answered with OK.
  ask.answer = [](const TAskRequest &r) { return r.icon == TAskIcon::Question ? int(AskCancel) : int(AskOk); };
  src.DropTable();
  EXPECT_EQ(ask.LastText(), "Drop table delta?");
  EXPECT_EQ(names(src, "Tables"), QStringList({"alpha", "beta", "delta"}));
  ask.answer = nullptr;
  src.DropTable();
  // No refresh is triggered here: DropTable() has to bring the tree up to date by itself.
  EXPECT_EQ(names(src, "Tables"), QStringList({"alpha", "beta"}));
  // Asks the server over a separate connection, because a tree that merely removed its node would
  // pass the check above. The count must be 0.
  EXPECT_FALSE(db.Connection().Value("select count(*) from information_schema.tables where table_schema = " +
                                     db.Connection().QuoteText(db.Name()) + " and table_name = 'delta'") != "0");

  // The structure of a table opens the create-table dialog in show-only mode; "Create Table"
  // opens it in design mode; "Database Information" names both sides.
  select("Tables", "alpha");
  std::vector<std::string> shown;
  // Records each dialog's name and rejects it, so the create-table dialog changes nothing in the
  // database.
  ask.onDialog = [&](QDialog &d) {
    shown.push_back(d.objectName().toStdString());
    if (d.objectName() == "TDBInfoDlg") {
      d.show();
      EXPECT_TRUE(d.findChild<QPlainTextEdit *>()->toPlainText().contains("[Source DB]"));
    }
    return int(QDialog::Rejected);
  };
  src.Item(3).trigger();
  src.Item(1).trigger();
  // The menu is found by its text without the "&" shortcut mark. If the entry were missing,
  // nothing would be triggered and the comparison of dialog names below would fail.
  for (QAction *a : window.menuBar()->actions())
    if (a->text().remove('&') == "Database")
      for (QAction *item : a->menu()->actions())
        if (item->text() == "Database Information") item->trigger();
  EXPECT_EQ(shown, (std::vector<std::string>{"TCreateTableDlg", "TCreateTableDlg", "TDBInfoDlg"}));
  ask.onDialog = nullptr;

  // A view: Drop and Structure are off; View Table Data opens a window with its rows.
  select("Views", "gamma");
  EXPECT_FALSE(src.Item(2).isEnabled());
  // gamma selects from alpha, which was empty until now, so this one row is what the view shows.
  // It must be in place before the window opens and runs its query.
  db.Connection().Exec("insert into alpha values (7)");
  window.Action("actSourceViewTableData").trigger();
  ASSERT_EQ(window.Pager().PageCount(), 1);
  auto *form = qobject_cast<TSqlForm *>(window.Pager().ChildAt(0)->widget());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->GridShown());
  EXPECT_EQ(form->Model().rowCount(), 1);
  EXPECT_TRUE(window.ChildTabs().tabText(0).startsWith("Source MySQL: select * from "));
  // The category itself is no table or view.
  tree->setCurrentIndex(src.Model().item(0)->child(1)->index());
  window.Action("actSourceViewTableData").trigger();
  EXPECT_EQ(ask.LastText(), "Please select a MySQL table or view.");
}

} // namespace

namespace {

// The label counts the whole result, while the model holds only the first block of it.
TEST_F(SqlWindowTest, DataViewerCountsAndShowsRows) {
  TV_REQUIRE_MYSQL(server);
  TestDatabase db(server, "guiview");
  db.Connection().Exec("create table v (id int primary key, label varchar(20), payload blob)");
  // The payload starts with a zero byte on purpose: a value handled as a C string would be cut to
  // nothing and HexText() would not give 00FF10.
  db.Connection().Exec("insert into v select seq, concat('label ', seq), unhex('00FF10') from seq_1_to_300");
  AskRecorder ask;
  TDBObjectFactory &side = Mysql(server, db.Name());
  TViewDataForm viewer;
  viewer.resize(640, 420);
  viewer.Open(side, "select * from v order by id");
  EXPECT_EQ(viewer.findChild<QLabel *>("lblCount")->text(), "300 Records");
  EXPECT_EQ(viewer.Model().rowCount(), TQueryModel::BlockRows);
  EXPECT_EQ(*viewer.Model().Value(0, 1), "label 1");
  EXPECT_EQ(HexText(*viewer.Model().Value(0, 2)), "00FF10");
  Screenshot(viewer, "data_viewer");
}

} // namespace

namespace {

// Checks that selected text runs instead of the whole editor, that a long script reports one
// total, and how saving behaves.
TEST_F(SqlWindowTest, SelectionRunsAloneAndScriptTotalsAddUp) {
  AskRecorder ask;
  TDBObjectFactory &side = Sqlite(TempFile("sel.db"));
  TSqlForm form(side);
  form.SetText("select 1 as a;\nselect 2 as b");
  auto *editor = form.findChild<QPlainTextEdit *>("edtSql");
  QTextCursor cursor = editor->textCursor();
  // "select 1 as a;" is 14 characters and the line feed is the 15th, so position 15 is the start
  // of the second statement. The selection then reaches to the end of the text.
  cursor.setPosition(15);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  form.Run();
  ASSERT_TRUE(form.GridShown()) << form.MessageText().toStdString();
  // The column title tells the two queries apart: "a" would mean that the first statement had been
  // run and shown.
  EXPECT_EQ(form.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "b");

  std::string script = "create table t (i int);\n";
  for (int i = 0; i < 2500; ++i)
    script += "insert into t values (" + std::to_string(i) + ");\n";
  form.SetText(script);
  form.Run();
  EXPECT_FALSE(form.MessageIsError()) << form.MessageText().toStdString();
  // 2500 inserts of one row each; creating the table adds nothing. startsWith() also rules out a
  // longer number that merely ends in 2500.
  EXPECT_TRUE(form.MessageText().startsWith("2500 Affected")) << form.MessageText().toStdString();

  // Saving an empty editor does nothing; a text is saved where the user says.
  form.SetText("");
  form.SaveSql();
  // No file name was asked for, so the empty text is turned away before the file dialog.
  EXPECT_TRUE(ask.files.empty());
  form.SetText("select 3");
  // The answer has no extension; the message below shows that SaveSql() added ".sql".
  ask.fileAnswer = TempFile("saved");
  form.SaveSql();
  EXPECT_EQ(ask.LastText(), "Sql File \"" + TempFile("saved.sql") + "\" Saved");
}

} // namespace
