// The main window: actions and their states, logon and logoff through the logon dialog
// against the test MariaDB and a new SQLite file, the start dialog, the child-window tabs,
// the Help menu's dialogs and their pictures.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "app/AppSettings.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "gui/main/AboutDlg.h"
#include "gui/main/DBToDBLogonForm.h"
#include "gui/main/ExceptionReportDlg.h"
#include "gui/main/LogViewer.h"
#include "gui/main/MDIPager.h"
#include "gui/main/MainForm.h"
#include "gui/main/StartTaskDlg.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "support/TestServers.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// A port on 127.0.0.1 with nothing listening.
int ClosedPort() {
  // The socket is bound to port 0, so the kernel picks a free port, which is read back before the
  // socket is closed. It never listens, so a connection to that port is refused at once instead of
  // running into a timeout.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  close(fd);
  // The port is stored in network byte order. The bytes 1F 90, for instance, must come out as 8080
  // on any machine.
  return ntohs(a.sin_port);
}

// Fixture for the main window with a MySQL source and an SQLite target. The window is built on
// first use, and the dialogs it opens go to the test's AskRecorder: its onDialog callback plays
// the user, and the value it returns is taken as the dialog's result. The tests then read actions,
// titles and tabs to see what the window made of it.
class MainWindowTest : public GuiTest {
protected:
  void SetUp() override {
    source_ = std::make_unique<TDBObjectFactory>("Mysql");
    target_ = std::make_unique<TDBObjectFactory>("Sqlite");
    // The settings are reached through static functions, so values from an earlier test would
    // carry over if they were not loaded anew.
    TAppSettings::Load();
  }
  void TearDown() override {
    // The window was built on references to the factories, so it has to go before their
    // connections are closed and their forms freed.
    window_.reset();
    for (auto *f : {source_.get(), target_.get()}) {
      f->GetLogon()->Disconnect();
      f->GetLogon()->FreeLogonForm();
    }
  }
  TMainForm &Window() {
    // Late building lets a test set up its AskRecorder before the window exists.
    if (!window_) window_ = std::make_unique<TMainForm>(*source_, *target_);
    return *window_;
  }
  // Fills both logon pages and connects them, as a user would.
  void FillAndConnect(TDBToDBLogonForm &d, const MysqlServer &server, const std::string &sqliteFile) {
    FillMysqlPanel(*d.SourcePanel(), server);
    // EXPECT rather than ASSERT: a failure on the source side is reported and the target is still
    // tried. An ASSERT would leave only this helper, not the test that called it.
    EXPECT_TRUE(d.SourcePanel()->ConnectClicked()) << d.SourcePanel()->LastError();
    QWidget &sqlite = *d.TargetPanel();
    Child<QLineEdit>(sqlite, "edtDatabase")->setText(QString::fromStdString(sqliteFile));
    EXPECT_TRUE(d.TargetPanel()->ConnectClicked()) << d.TargetPanel()->LastError();
  }

  // The factories come first so that the window, destroyed in reverse order, never outlives them.
  std::unique_ptr<TDBObjectFactory> source_, target_;
  std::unique_ptr<TMainForm> window_;
};

TEST_F(MainWindowTest, StartsNotLoggedOnWithOnlyLogonAndExitEnabled) {
  AskRecorder ask;
  TMainForm &w = Window();
  EXPECT_EQ(w.windowTitle(), "Tabuvert");
  EXPECT_TRUE(w.Action("actLogon").isEnabled());
  EXPECT_TRUE(w.Action("actExit").isEnabled());
  for (const char *name : {"actLogoff", "actTableToTable", "actQueryToTable", "actTablesToTables", "actTablesToTable",
                           "actTableToTableSession", "actQuerySource", "actOpenTargetSql", "actCreateBatchFile"})
    EXPECT_FALSE(w.Action(name).isEnabled()) << name;
  for (const char *name : {"btnImport", "btnSqlQuery", "btnOpenSession", "btnSelectTask"}) {
    // ASSERT stops the test on a missing button, because the next line would dereference a null
    // pointer.
    ASSERT_NE(w.ToolButton(name), nullptr) << name;
    EXPECT_FALSE(w.ToolButton(name)->isEnabled()) << name;
  }
  EXPECT_EQ(w.Action("actTablesToTable").text(), "Similar Tables To 1 Table");
  EXPECT_EQ(w.Action("actQueryToTableSession").text(), "Query To Table Session");

  QStringList menus;
  // Menu titles may carry '&' for the keyboard shortcut, so it is removed before the comparison.
  for (QAction *a : w.menuBar()->actions())
    menus << a->text().remove('&');
  EXPECT_EQ(menus, QStringList({"File", "Database", "Tools", "Window", "Help"}));
  QStringList help;
  // The last menu is Help, as the comparison above has just shown. Separators are actions too and
  // have to be left out of the list.
  for (QAction *a : w.menuBar()->actions().last()->menu()->actions())
    if (!a->isSeparator()) help << a->text();
  EXPECT_EQ(help, QStringList({"Content", "Show Log", "Open Exception File", "Homepage", "Support Email",
                               "Check Update", "About Tabuvert"}));
  EXPECT_FALSE(w.ChildTabs().isVisible());
  w.resize(1024, 700);
  Screenshot(w, "main_window_empty");
}

TEST_F(MainWindowTest, LogonDialogNamesTheSideThatIsNotConnected) {
  AskRecorder ask;
  TMainForm &w = Window();
  ask.onDialog = [&](QDialog &d) {
    // Casting to a reference makes the test fail with an exception if Logon() opens any other
    // dialog.
    auto &logon = dynamic_cast<TDBToDBLogonForm &>(d);
    // Neither side is connected, and the message names the source, so the source is the first to
    // be reported. OkClicked() does not accept the dialog then, and the callback ends it as a
    // cancel would.
    logon.OkClicked();
    return int(QDialog::Rejected);
  };
  w.Logon();
  EXPECT_EQ(ask.LastText(), "Please log on to source MySQL");
  EXPECT_FALSE(w.LoggedOn());
  EXPECT_EQ(w.windowTitle(), "Tabuvert");
  EXPECT_TRUE(w.Action("actLogon").isEnabled());
}

TEST_F(MainWindowTest, LogonLogoffAndStartDialogOncePerRun) {
  TV_REQUIRE_MYSQL(server);
  AskRecorder ask;
  TMainForm &w = Window();
  w.resize(1024, 700);
  const std::string file = TempFile("target.db");
  bool startShown = false;
  // One callback serves both dialogs of the first show, told apart by type: first the logon, then
  // the start dialog. Any other dialog is rejected.
  ask.onDialog = [&](QDialog &d) {
    if (auto *logon = dynamic_cast<TDBToDBLogonForm *>(&d)) {
      // Connects only while the source is not connected, so a second logon dialog would not fill
      // in and connect the panels again.
      if (!source_->GetConnection().Connected()) FillAndConnect(*logon, server, file);
      logon->show();
      Screenshot(*logon, "logon_mysql_page");
      logon->findChild<QTabWidget *>("pcLogon")->setCurrentIndex(1);
      Screenshot(*logon, "logon_sqlite_page");
      logon->OkClicked();
      // OkClicked() has set the result, which is Accepted only with both sides connected. Passing
      // it on lets a failed connection show up as a failed logon.
      return logon->result();
    }
    if (auto *start = dynamic_cast<TStartTaskDlg *>(&d)) {
      startShown = true;
      Screenshot(*start, "start_dialog");
      // "Do not show on start" is stored at once.
      start->findChild<QCheckBox *>("chkNotShow")->click();
      EXPECT_FALSE(TAppSettings::ShowLaunch());
      EXPECT_NE(ReadTextFile(RegistryIniPath()).find("NotShowLaunch=-1"), std::string::npos);
      start->findChild<QCheckBox *>("chkNotShow")->click();
      EXPECT_TRUE(TAppSettings::ShowLaunch());
      return int(QDialog::Rejected);
    }
    return int(QDialog::Rejected);
  };
  w.FirstShow();
  // ASSERT, since the title, the actions and the logoff below have no meaning without a logon.
  ASSERT_TRUE(w.LoggedOn()) << ask.LastText();
  EXPECT_TRUE(startShown);
  EXPECT_TRUE(FileExists(file)) << "the target file is created";
  // The two sides are parted by two spaces, as in "Source MySQL: root@localhost:3306:shop  Target
  // SQLite: /tmp/target.db".
  const std::string expected = "Tabuvert -- Source MySQL: " + server.user + "@" + server.host + ":" +
                               std::to_string(server.port) + ":" + server.database + "  Target SQLite: " + file;
  EXPECT_EQ(w.windowTitle().toStdString(), expected);
  EXPECT_FALSE(w.Action("actLogon").isEnabled());
  EXPECT_TRUE(w.Action("actTableToTable").isEnabled());
  EXPECT_TRUE(w.ToolButton("btnImport")->isEnabled());
  EXPECT_EQ(w.findChild<QTabWidget *>("pcDatabase")->tabText(0), "MySQL (Source)");
  Screenshot(w, "main_window_logged_on");

  // Without the session services (none given here) a wizard says it is not available.
  ask.asked.clear();
  // The action is enabled by the logon alone, so a user can reach it even without the services. It
  // has to answer with a message.
  w.Action("actTableToTable").trigger();
  EXPECT_NE(ask.LastText().find("\"Table To Table\" is not available"), std::string::npos) << ask.LastText();

  w.Logoff();
  EXPECT_FALSE(w.LoggedOn());
  EXPECT_FALSE(source_->GetConnection().Connected());
  // After a logoff the title says so, while a window that has never been logged on shows the plain
  // program name.
  EXPECT_EQ(w.windowTitle(), "Tabuvert -- Not Logged On");
  EXPECT_TRUE(w.Action("actLogon").isEnabled());

  // Logging on again in the same run does not show the start dialog a second time; the
  // saved logons fill the panels, so connecting needs no typing.
  startShown = false;
  ask.onDialog = [&](QDialog &d) {
    if (auto *logon = dynamic_cast<TDBToDBLogonForm *>(&d)) {
      // The first round saved one logon, so one entry is expected here.
      EXPECT_EQ(logon->SourcePanel()->findChild<QComboBox *>("cbbRecentDatabases")->count(), 1);
      EXPECT_TRUE(logon->SourcePanel()->ConnectClicked()) << logon->SourcePanel()->LastError();
      EXPECT_TRUE(logon->TargetPanel()->ConnectClicked()) << logon->TargetPanel()->LastError();
      logon->OkClicked();
      return logon->result();
    }
    startShown = true;
    return int(QDialog::Rejected);
  };
  w.Action("actLogon").trigger();
  // FirstShow() is called again on purpose. With the user logged on and the start dialog already
  // seen, it must open nothing more.
  w.FirstShow();
  EXPECT_TRUE(w.LoggedOn());
  EXPECT_FALSE(startShown);
}

TEST_F(MainWindowTest, ChildTabsFollowTheChildWindows) {
  AskRecorder ask;
  TMainForm &w = Window();
  // A child widget is visible only when its window is, so the checks on the tab bar's visibility
  // need a shown window.
  w.show();
  TMDIPager &pager = w.Pager();
  QList<QMdiSubWindow *> children;
  for (const char *title : {"one", "two", "three"})
    children << pager.AddChild(new QPlainTextEdit, title);
  EXPECT_TRUE(w.ChildTabs().isVisible());
  ASSERT_EQ(pager.PageCount(), 3);
  Screenshot(w, "main_window_children");

  // Closing the first activates the last; closing the middle one activates the first.
  children[0]->close();
  // A closed child is deleted later, through a posted event. No event loop runs here, so the event
  // has to be delivered by hand before the pages are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(pager.PageCount(), 2);
  // Of one, two, three the tabs two, three are left, so index 1 is "three". children[0] is deleted
  // by now and must not be used again.
  EXPECT_EQ(w.ChildTabs().currentIndex(), 1);
  EXPECT_EQ(w.ChildTabs().tabText(1), "three");

  pager.AddChild(new QPlainTextEdit, "four"); // two, three, four
  // Makes "three" the active tab before it is closed. That leaves two, four, and the first of
  // them, index 0, must become current.
  pager.ActivateTab(1);
  children[2]->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w.ChildTabs().currentIndex(), 0);
  EXPECT_EQ(w.ChildTabs().tabText(0), "two");

  // Renaming to blanks changes nothing; a real name renames tab and window.
  EXPECT_FALSE(pager.RenameTab(0, "   "));
  EXPECT_EQ(w.ChildTabs().tabText(0), "two");
  ask.onDialog = [](QDialog &d) {
    d.findChild<QLineEdit *>("edtNewName")->setText("renamed");
    return int(QDialog::Accepted);
  };
  // This way takes the new name from a dialog, which the callback fills in and accepts.
  // RenameTab() above gets the name directly.
  pager.RenameTabAsked(0);
  EXPECT_EQ(w.ChildTabs().tabText(0), "renamed");
  EXPECT_EQ(pager.ChildAt(0)->windowTitle(), "renamed");

  pager.CloseAll();
  // The closed children have to be deleted before the count can be 0, and with the last of them
  // the tab bar disappears.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(pager.PageCount(), 0);
  EXPECT_FALSE(w.ChildTabs().isVisible());
}

TEST_F(MainWindowTest, HelpMenuDialogsAndAddresses) {
  AskRecorder ask;
  TMainForm &w = Window();
  // Without addresses in config.ini the items say where to set them.
  w.CheckUpdate();
  EXPECT_NE(ask.LastText().find("UpdateUrl"), std::string::npos) << ask.LastText();

  // An update address nobody answers: said plainly, at once.
  WriteConfig("[App]\nUpdateUrl=http://127.0.0.1:" + std::to_string(ClosedPort()) +
              "/version.txt\nHomepage=https://example.org/tabuvert\n");
  QElapsedTimer timer;
  timer.start();
  w.CheckUpdate();
  // The port refuses the connection, so an answer is due well before a network timeout would end.
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_NE(ask.LastText().find("Can not check for updates"), std::string::npos) << ask.LastText();

  for (QAction *a : w.menuBar()->actions().last()->menu()->actions())
    if (a->text() == "Homepage") a->trigger();
  // The recorder notes the address the action wants to open. The count is asserted first because
  // the next line reads entry 0.
  ASSERT_EQ(ask.opened.size(), 1u);
  EXPECT_EQ(ask.opened[0], "https://example.org/tabuvert");

  // No exception file yet.
  w.OpenExceptionFile();
  EXPECT_NE(ask.LastText().find("There is no exception file"), std::string::npos) << ask.LastText();

  ask.onDialog = [](QDialog &d) {
    d.show();
    Screenshot(d, d.objectName() == "TAboutDlg" ? "about" : "log_viewer");
    return int(QDialog::Accepted);
  };
  w.ShowAbout();
  // A second dialog is built here because the one from ShowAbout() is within reach only inside the
  // callback.
  TAboutDlg about;
  const QString libraries = about.findChild<QLabel *>("lblLibraries")->text();
  for (const char *lib : {"Qt 6", "libmariadb", "SQLite 3", "libssh", "libcurl"})
    EXPECT_TRUE(libraries.contains(lib)) << lib << " in " << libraries.toStdString();
}

TEST_F(MainWindowTest, LogViewerShowsAndSearchesTheLog) {
  // The log is set up first, so that the two lines below are in it when the viewer reads it on
  // opening.
  TDebugHelper::Init();
  GlobalLog().Info("first line for the viewer");
  GlobalLog().Info("a Needle in the log");
  TLogViewer viewer;
  viewer.resize(720, 460);
  auto *text = viewer.findChild<QPlainTextEdit *>("mmoLog");
  EXPECT_TRUE(text->toPlainText().contains("a Needle in the log"));
  viewer.findChild<QLineEdit *>("edtSearch")->setText("needle");
  EXPECT_TRUE(viewer.FindNext());
  // The search ignores case: "needle" finds "Needle", and the selection holds the text as it
  // stands in the log.
  EXPECT_EQ(text->textCursor().selectedText(), "Needle");
  viewer.findChild<QLineEdit *>("edtSearch")->setText("not in there");
  EXPECT_FALSE(viewer.FindNext());
  GlobalLog().Info("written after opening");
  // The viewer has already been filled, so the new line is looked for after an explicit refresh.
  viewer.Refresh();
  EXPECT_TRUE(text->toPlainText().contains("written after opening"));
  Screenshot(viewer, "log_viewer");
}

TEST_F(MainWindowTest, ErrorReportCopiesSavesAndSendsOnlyWithAnAddress) {
  AskRecorder ask;
  {
    // An access violation is shown as the short "Memory Error", while the disk error further down
    // keeps its own text. With no ReportUrl set, sending is disabled and the hint names the key.
    TExceptionReportDlg dialog("Access violation at address 0", "");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblMessage")->text(), "Memory Error");
    EXPECT_FALSE(dialog.findChild<QPushButton *>("btnSend")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QLabel *>("lblSendHint")->text().contains("ReportUrl"));
  }
  TExceptionReportDlg dialog("Can not write the target file: disk full", "");
  EXPECT_EQ(dialog.findChild<QLabel *>("lblMessage")->text(), "Can not write the target file: disk full");
  dialog.findChild<QPushButton *>("btnCopy")->click();
  EXPECT_TRUE(QApplication::clipboard()->text().contains("disk full"));
  EXPECT_TRUE(QApplication::clipboard()->text().contains("System Info: "));
  // The chosen name has no extension, so the report is expected in "report.txt".
  ask.fileAnswer = TempFile("report");
  dialog.findChild<QPushButton *>("btnSave")->click();
  EXPECT_TRUE(ReadTextFile(TempFile("report.txt")).find("disk full") != std::string::npos);
  dialog.resize(600, 440);
  Screenshot(dialog, "error_report");

  // With an address that does not answer, sending says why and the dialog stays.
  WriteConfig("[App]\nReportUrl=http://127.0.0.1:" + std::to_string(ClosedPort()) + "/report_exception.php\n");
  TExceptionReportDlg sending("boom", "");
  EXPECT_TRUE(sending.findChild<QPushButton *>("btnSend")->isEnabled());
  // The port refuses the connection, so Send() returns false and the reason is shown as a message.
  EXPECT_FALSE(sending.Send());
  EXPECT_NE(ask.LastText().find("Can not reach"), std::string::npos) << ask.LastText();
}

} // namespace
