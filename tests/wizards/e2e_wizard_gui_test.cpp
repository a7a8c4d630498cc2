// Each wizard clicked through as a user would, against the test MariaDB into an SQLite file:
// the source chosen, the target table made or matched, the columns mapped by name and one by
// hand, the rows and errors set, the preview looked at, the run; then every row of the
// target checked, the session saved, and the saved file replayed by the command line into a
// fresh file with the same rows.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "app/SessionManager.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "gui/GuiTestSupport.h"
#include "gui/main/CreateTableDlg.h"
#include "gui/wizards/ConvertWizard.h"
#include "gui/wizards/FieldMapParts.h"
#include "gui/wizards/ItemMapParts.h"
#include "gui/wizards/PartControllers.h"
#include "gui/wizards/SessionSaveDlg.h"
#include "gui/wizards/WizardPages.h"
#include "options/ConvertSession.h"
#include "options/SessionObjectFactory.h"
#include "platform/FileUtil.h"
#include "platform/NameValueList.h"
#include "sourcedest/SourceDestFixture.h"
#include "support/ToolRun.h"
#include "wizards/WizardTestSupport.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

using Rows = std::vector<TextRow>;

// Ticks exactly the named rows of a check-box grid (names in column 1).
void Include(QWidget &page, const char *gridName, const std::vector<std::string> &names) {
  // The assertion leaves only this helper when the grid is missing; the calling test goes on with
  // the ticks as they were.
  auto *grid = Child<QTableWidget>(page, gridName);
  ASSERT_TRUE(grid);
  // Every row is written, the unnamed ones too, so a tick the page set by itself cannot bring
  // another table into the run. A name the grid lacks changes nothing here and shows up later as
  // missing rows.
  for (int r = 0; r < grid->rowCount(); ++r) {
    const std::string name = grid->item(r, 1)->text().toStdString();
    const bool on = std::find(names.begin(), names.end(), name) != names.end();
    grid->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  QApplication::processEvents();
}

// Leaves one source column out of the column map (by hand, after the automatic map).
void LeaveOut(QWidget &page, const std::string &column) {
  auto *grid = Child<QTableWidget>(page, "grdFields");
  ASSERT_TRUE(grid);
  // Column 1 holds the source name and column 0 the tick. The first match ends the search, so this
  // takes out one column per call.
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 1)->text().toStdString() == column) {
      grid->item(r, 0)->setCheckState(Qt::Unchecked);
      QApplication::processEvents();
      return;
    }
  // This is a non-fatal failure: the test runs on, and the row comparison then shows what the
  // column's presence did to the target.
  ADD_FAILURE() << "no row for " << column;
}

// Holds one wizard at a time and what it works with. A test goes through Open, the pages,
// RunAndExpectSuccess, Save and Replay in that order: Save clicks a button of the run page, and
// Replay needs the file that Save returns.
class WizardEndToEndTest : public SourceDestFixture {
protected:
  std::string DatabasePrefix() const override { return "wizende"; }
  void SetUp() override {
    SourceDestFixture::SetUp();
    // A fatal failure or a skip in the base SetUp returns only from that function, so it is asked
    // for here; otherwise the statements below would run without their database.
    if (HasFatalFailure() || IsSkipped()) return;
    // Qt needs its application object before the first widget exists, so this stands before
    // anything that builds a page or a dialog.
    GuiApp();
    RegisterWizardClasses();
    RegisterMysqlLogonForm();
    RegisterSqliteLogonForm();
    factory_.SetContext(ctx_);
    TSessionSaveDlg::InstallDialogs(manager_);
    Mysql("create table customers (id int primary key, name varchar(40), city varchar(40), joined date)");
    // Row 2 has no city and row 4 no date, so a null passes through a text and a date column. Rows
    // 3 and 4 have names outside ASCII, and row 5 a quote that is doubled only inside the SQL
    // literal.
    Mysql("insert into customers values (1, 'Ann Lee', 'Oslo', '2020-01-15'), (2, 'Bob Stone', null, "
          "'2019-07-30'), (3, 'Zoë Ünal', 'Bergen', '2021-12-01'), (4, '李 雷', 'Turku', null), "
          "(5, 'Dee O''Hara', 'Oslo', '2022-02-28')");
    Mysql("create table orders (id int primary key, customer_id int, amount decimal(10,2), note varchar(200))");
    // Order 2 sits exactly on the limit of the "amount > 20" filter in QueryToTable and must drop
    // out there. Customer 1 has two orders, so the join repeats a name.
    Mysql("insert into orders values (1, 1, 10.50, 'first'), (2, 2, 20.00, 'second'), (3, 3, 30.25, null), "
          "(4, 4, 40.00, 'fourth'), (5, 5, 50.75, 'fifth'), (6, 1, 60.00, 'sixth')");
    Mysql("create table orders_2024 (id int primary key, customer_id int, amount decimal(10,2), note varchar(200))");
    // The ids start at 101, so these rows can share one target table with those of orders without
    // a duplicate id, and sort after them.
    Mysql("insert into orders_2024 values (101, 2, 7.00, 'late'), (102, 3, 8.10, 'later'), (103, 4, 9.99, null)");
  }
  void TearDown() override {
    // The wizard goes before the base fixture takes down the databases that its session works on.
    wizard_.reset();
    SourceDestFixture::TearDown();
  }

  // The wizard keeps plain pointers to factory_ and manager_. The returned reference holds until
  // the next Open or TearDown, since wizard_ owns the object.
  TConvertWizard &Open(const std::string &convertType) {
    TWizardContext c;
    c.factory = &factory_;
    c.sessionManager = &manager_;
    wizard_ = TConvertWizard::Create(convertType, c);
    wizard_->Start();
    return *wizard_;
  }
  // The create-table dialog of "Create New Table" makes the table under this name.
  void CreateTablesAs(AskRecorder &ask, const std::string &name) {
    // The name is captured by value because the handler runs later, during the click on
    // "btnNewTable". It stays in place until another handler replaces it, so a test sets it just
    // before that click.
    ask.onDialog = [name](QDialog &d) {
      auto *create = dynamic_cast<TCreateTableDlg *>(&d);
      // Any other dialog is rejected, so an unexpected one cannot pass for a table that was made.
      if (!create) return int(QDialog::Rejected);
      create->SetTableName(name);
      create->OkClicked();
      // The answer follows Created(), not the press on OK: if the table could not be made, the
      // page is told the dialog was cancelled.
      return create->Created() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
  }
  // Summary page: a part of the rows, the errors to allow; a picture of it.
  void SetRows(QWidget &summary, int rows, int skip, int errors) {
    // With rows at 0 the page keeps its own setting for the rows, and skip is ignored as well.
    // SetRows(page, 3, 1, 5) on the five customers skips id 1 and takes ids 2, 3 and 4.
    if (rows > 0) {
      Choose(summary, "cbbConvertRows", "Part");
      Child<QSpinBox>(summary, "edtConvertRows")->setValue(rows);
      Child<QSpinBox>(summary, "edtSkipRows")->setValue(skip);
    }
    Child<QSpinBox>(summary, "edtErrorsToAllow")->setValue(errors);
  }
  // Runs from the summary page; the run page's output must show a clean end.
  void RunAndExpectSuccess(TConvertWizard &w, const std::string &picture) {
    // The output is read right after this click, so the run has to be finished by the time
    // ClickEnabled returns.
    ClickEnabled(*w.SummaryPage(), "btnNext");
    ASSERT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(w.ConvertPage()));
    const std::string output = Child<QPlainTextEdit>(*w.ConvertPage(), "memOutput")->toPlainText().toStdString();
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    // Both searches give the same position when the first "Failed" begins "Failed (partly) 0", or
    // when neither text occurs. An earlier "Failed", or "Failed (partly) 3", makes the positions
    // differ and fails the check.
    EXPECT_EQ(output.find("Failed"), output.find("Failed (partly) 0")) << output;
    Screenshot(*w.ConvertPage(), picture);
  }
  // Save Session into dir/<name>; returns the file.
  std::string Save(AskRecorder &ask, TConvertWizard &w, const std::string &name) {
    const std::string file = dir_.File(name);
    // This replaces the handler that CreateTablesAs left in ask, which would reject the save
    // dialog. The path is captured by value, as the handler outlives this call.
    ask.onDialog = [file](QDialog &d) {
      auto *save = dynamic_cast<TSessionSaveDlg *>(&d);
      if (!save) return int(QDialog::Rejected);
      save->FileEdit()->setText(QString::fromStdString(file));
      return save->Accept(false) ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    ClickEnabled(*w.ConvertPage(), "btnSaveSession");
    // A fatal assertion can only stand in a function returning void, and this one returns the
    // path, so the check is an EXPECT and the wizard is closed either way.
    EXPECT_TRUE(FileExists(file));
    ClickEnabled(*w.ConvertPage(), "btnClose");
    EXPECT_TRUE(w.Closed());
    return file;
  }
  // Runs the session file with the command line into a fresh SQLite file holding the given
  // tables (their definitions copied from the target) and gives the rows of the query there.
  Rows Replay(const std::string &session, const std::vector<std::string> &tables, const std::string &query) {
    // The counter goes up before use, giving fresh_1.db, fresh_2.db and so on, so no replay within
    // a test finds the rows of an earlier one.
    const std::string fresh = dir_.File("fresh_" + std::to_string(++replays_) + ".db");
    TDBObjectFactory f("Sqlite");
    NameValueList params;
    params.Add("sqlite_database=" + fresh);
    EXPECT_TRUE(f.GetLogon()->LogonFromParams(params));
    // SQLite keeps each table's CREATE statement in sqlite_master, so running that text here gives
    // the same columns without rows. With an empty list the file starts without tables and the
    // replayed session has to make them.
    for (const std::string &t : tables)
      f.GetConnection().ExecSQL(SqliteValue("select sql from sqlite_master where name = '" + t + "'"));
    const MysqlServer server = *MysqlServerFromEnv();
    ToolOptions options;
    // The password goes in through standard input, matching "mysql_password=-" below, and so stays
    // out of the argument list.
    options.stdinText = server.password + "\n";
    TempDir config;
    // The sqlite_database parameter points the run at the fresh file, so the rows read below come
    // from the replay and not from the wizard's own run.
    ToolRun r = RunTool({"mysql_server=" + server.host, "mysql_port=" + std::to_string(server.port),
                         "mysql_username=" + server.user, "mysql_password=-", "mysql_database=" + SourceDB(),
                         "sqlite_database=" + fresh, "session=" + session},
                        dir_.Path(), config.Path(), options);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    Rows out;
    auto q = f.GetConnection().CreateQuery();
    q->SetSQL(query);
    q->Open();
    // A null becomes nullopt and not an empty string, so the comparison with the expected rows
    // tells the two apart.
    for (; !q->Eof(); q->Next()) {
      TextRow row;
      for (size_t i = 0; i < q->FieldCount(); ++i)
        row.push_back(q->Fields(i).IsNull() ? std::nullopt : std::optional<std::string>(q->Fields(i).AsString()));
      out.push_back(row);
    }
    return out;
  }

  // The factory and the manager are declared before wizard_, and members are destroyed in reverse
  // order, so the wizard never outlives what it points to.
  TDBToDBSessionObjectFactory factory_;
  TSessionManager manager_;
  std::unique_ptr<TConvertWizard> wizard_;
  int replays_ = 0;
};

// Lets the expected rows below be written the way SQL shows them; it converts to an empty optional
// inside a TextRow.
const std::nullopt_t null = std::nullopt;

// One table into a new one, with a column left out and only part of the rows. The same expected
// rows are used for the wizard's run and the replay, so the saved file must carry the skip, the
// limit and the column map.
TEST_F(WizardEndToEndTest, TableToTable) {
  AskRecorder ask;
  TConvertWizard &w = Open("TableToTable");
  TWizardDlg &source = *w.Pages()[0];
  Choose(source, "cbbSourceTable", "customers");
  Screenshot(source, "e2e_table_1_source");
  ClickEnabled(source, "btnNext");
  TWizardDlg &dest = *w.DestPage();
  ASSERT_EQ(w.CurrentPage(), &dest) << ask.LastText();
  CreateTablesAs(ask, "customers");
  ClickEnabled(dest, "btnNewTable");
  // This comes after the table was made, so the target still has a city column. It receives
  // nothing, which is why the query below can select it and finds null in each row.
  LeaveOut(dest, "city");
  Screenshot(dest, "e2e_table_2_target");
  ClickEnabled(dest, "btnNext");
  ASSERT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(w.SummaryPage())) << ask.LastText();
  SetRows(*w.SummaryPage(), 3, 1, 5);
  // The preview: the sample rows under the target's names, each value whole, "city" left out.
  auto *preview = Child<QTableWidget>(*w.SummaryPage(), "grdPreview");
  ASSERT_TRUE(preview);
  // One column precedes the four source columns, so "name" is column 2 and "city", which is hidden
  // and not removed, is column 3.
  ASSERT_EQ(preview->columnCount(), 5);
  EXPECT_EQ(preview->horizontalHeaderItem(2)->text().toStdString(), "name");
  // "Dee O'Hara" is the longest customer name, at ten characters, so a column that fits it shows
  // the others whole too.
  EXPECT_GE(preview->columnWidth(2), preview->fontMetrics().horizontalAdvance("Dee O'Hara"));
  EXPECT_TRUE(preview->isColumnHidden(3));
  // The preview shows all five customers although SetRows has already limited the run to three.
  EXPECT_EQ(preview->rowCount(), 5);
  Screenshot(*w.SummaryPage(), "e2e_table_3_summary");
  RunAndExpectSuccess(w, "e2e_table_4_run");

  const std::string query = "select id, name, city, joined from customers order by id";
  const Rows expected = {
      {"2", "Bob Stone", null, "2019-07-30"}, {"3", "Zoë Ünal", null, "2021-12-01"}, {"4", "李 雷", null, null}};
  EXPECT_EQ(SqliteRows(query), expected);
  const std::string file = Save(ask, w, "customers.uld");
  EXPECT_EQ(Replay(file, {"customers"}, query), expected);
}

TEST_F(WizardEndToEndTest, QueryToTable) {
  AskRecorder ask;
  TConvertWizard &w = Open("QueryToTable");
  TWizardDlg &source = *w.Pages()[0];
  // The filter leaves orders 3, 4, 5 and 6: order 1 is 10.50, and order 2 is 20.00, which is not
  // more than 20.
  Child<QPlainTextEdit>(source, "edtSql")
      ->setPlainText("select o.id, c.name, o.amount\nfrom orders o join customers c on c.id = o.customer_id\n"
                     "where o.amount > 20");
  ClickEnabled(source, "btnGetFields");
  Screenshot(source, "e2e_query_1_source");
  ClickEnabled(source, "btnNext");
  TWizardDlg &dest = *w.DestPage();
  ASSERT_EQ(w.CurrentPage(), &dest) << ask.LastText();
  CreateTablesAs(ask, "order_names");
  ClickEnabled(dest, "btnNewTable");
  // The amount still decides which rows the query gives, but its value is not carried over, so the
  // target's amount column stays null.
  LeaveOut(dest, "amount");
  Screenshot(dest, "e2e_query_2_target");
  ClickEnabled(dest, "btnNext");
  ASSERT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(w.SummaryPage())) << ask.LastText();
  // Rows at 0 leaves the page on its own choice of rows; only the number of allowed errors is set,
  // to none.
  SetRows(*w.SummaryPage(), 0, 0, 0);
  RunAndExpectSuccess(w, "e2e_query_3_run");

  const std::string query = "select id, name, amount from order_names order by id";
  // Order 6 belongs to customer 1, hence "Ann Lee" at the end, though her order 1 was filtered
  // out.
  const Rows expected = {
      {"3", "Zoë Ünal", null}, {"4", "李 雷", null}, {"5", "Dee O'Hara", null}, {"6", "Ann Lee", null}};
  EXPECT_EQ(SqliteRows(query), expected);
  const std::string file = Save(ask, w, "order_names.ulq");
  EXPECT_EQ(Replay(file, {"order_names"}, query), expected);
}

// Two tables of the same columns feed one target. No column is left out and no row limit is set,
// so the result is the six orders followed by the three of orders_2024.
TEST_F(WizardEndToEndTest, SimilarTablesToOneTable) {
  AskRecorder ask;
  TConvertWizard &w = Open("TableSetToTable");
  TWizardDlg &source = *w.Pages()[0];
  Include(source, "grdTableList", {"orders", "orders_2024"});
  Screenshot(source, "e2e_similar_1_source");
  ClickEnabled(source, "btnNext");
  TWizardDlg &dest = *w.DestPage();
  ASSERT_EQ(w.CurrentPage(), &dest) << ask.LastText();
  CreateTablesAs(ask, "all_orders");
  ClickEnabled(dest, "btnNewTable");
  Screenshot(dest, "e2e_similar_2_target");
  ClickEnabled(dest, "btnNext");
  ASSERT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(w.SummaryPage())) << ask.LastText();
  RunAndExpectSuccess(w, "e2e_similar_3_run");

  // SQLite may give a stored 10.50 back as 10.5; printf fixes two decimals, so the text can be
  // compared with the source's.
  const std::string query = "select id, customer_id, printf('%.2f', amount), note from all_orders order by id";
  const Rows expected = {{"1", "1", "10.50", "first"},  {"2", "2", "20.00", "second"}, {"3", "3", "30.25", null},
                         {"4", "4", "40.00", "fourth"}, {"5", "5", "50.75", "fifth"},  {"6", "1", "60.00", "sixth"},
                         {"101", "2", "7.00", "late"},  {"102", "3", "8.10", "later"}, {"103", "4", "9.99", null}};
  EXPECT_EQ(SqliteRows(query), expected);
  const std::string file = Save(ask, w, "all_orders.uls");
  EXPECT_EQ(Replay(file, {"all_orders"}, query), expected);
}

TEST_F(WizardEndToEndTest, TablesToTables) {
  AskRecorder ask;
  TConvertWizard &w = Open("TableSetToTableSet");
  TWizardDlg &source = *w.Pages()[0];
  Include(source, "grdTableList", {"customers", "orders"});
  Screenshot(source, "e2e_tables_1_source");
  ClickEnabled(source, "btnNext");
  TWizardDlg &dest = *w.DestPage();
  ASSERT_EQ(w.CurrentPage(), &dest) << ask.LastText();
  Screenshot(dest, "e2e_tables_2_target");
  ClickEnabled(dest, "btnNext");
  // This wizard has a page between the target and the summary, where each source table is paired
  // with its destination.
  TWizardDlg &map = *w.Pages()[2];
  ASSERT_EQ(w.CurrentPage(), &map) << ask.LastText();
  Screenshot(map, "e2e_tables_3_map");
  ClickEnabled(map, "btnNext");
  ASSERT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(w.SummaryPage())) << ask.LastText();
  Screenshot(*w.SummaryPage(), "e2e_tables_4_summary");
  RunAndExpectSuccess(w, "e2e_tables_5_run");
  // Two steps back lead from the run page over the summary to the map page, which is pictured with
  // what the run left in it.
  w.GoBack(w.ConvertPage());
  w.GoBack(w.SummaryPage());
  Screenshot(map, "e2e_tables_6_map_after_run");
  ClickEnabled(map, "btnNext");
  ClickEnabled(*w.SummaryPage(), "btnNext"); // a second run replaces the rows

  const std::string customers = "select id, name, city, joined from customers order by id";
  const Rows expectedCustomers = {{"1", "Ann Lee", "Oslo", "2020-01-15"},
                                  {"2", "Bob Stone", null, "2019-07-30"},
                                  {"3", "Zoë Ünal", "Bergen", "2021-12-01"},
                                  {"4", "李 雷", "Turku", null},
                                  {"5", "Dee O'Hara", "Oslo", "2022-02-28"}};
  const std::string orders = "select id, customer_id, printf('%.2f', amount), note from orders order by id";
  EXPECT_EQ(SqliteRows(customers), expectedCustomers);
  // Six rows and not twelve show that the second run did not add to the first.
  EXPECT_EQ(SqliteRows(orders).size(), 6u);
  const std::string file = Save(ask, w, "all.ula");
  // No table definitions are passed, so the saved session itself has to create the tables in the
  // fresh file.
  EXPECT_EQ(Replay(file, {}, customers), expectedCustomers);
  // This reads the wizard's own target once more, after the replay, and compares the orders in
  // full where the earlier check only counted them.
  EXPECT_EQ(SqliteRows(orders), (Rows{{"1", "1", "10.50", "first"},
                                      {"2", "2", "20.00", "second"},
                                      {"3", "3", "30.25", null},
                                      {"4", "4", "40.00", "fourth"},
                                      {"5", "5", "50.75", "fifth"},
                                      {"6", "1", "60.00", "sixth"}}));
}

} // namespace
