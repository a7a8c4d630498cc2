// The logon panels against the test MariaDB, the test sshd and SQLite files: first-run
// defaults, saved logons per side, bad input refused with a message, a server that does not
// answer while the window keeps turning, the database list, SSH host keys asked and stored.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SSHConnection.h"
#include "db/access/DBConnection.h"
#include "gui/main/DBToDBLogonForm.h"
#include "gui/main/LogonPanel.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "support/TestServers.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Fixture for logons from a MySQL source to an SQLite target. Each test works on the real panels
// of one TDBToDBLogonForm, which is built on first use, then checks the status label, LastError()
// and the connection behind the panel. Tests fill the widgets by object name and call
// ConnectClicked() directly, so no modal loop is entered.
class LogonPanelTest : public GuiTest {
protected:
  void SetUp() override {
    source_ = std::make_unique<TDBObjectFactory>("Mysql");
    target_ = std::make_unique<TDBObjectFactory>("Sqlite");
  }
  void TearDown() override {
    // The dialog goes first because it was built on references to the two factories. Closing the
    // connection and freeing the logon form are separate steps, which destroying the dialog does
    // not replace.
    dialog_.reset();
    for (auto *f : {source_.get(), target_.get()}) {
      f->GetLogon()->Disconnect();
      f->GetLogon()->FreeLogonForm();
    }
  }
  TDBToDBLogonForm &Dialog() {
    // Built late so that a test can write config.ini or set up its AskRecorder first. After
    // dialog_.reset() the next call builds a new dialog, which one test uses to imitate a second
    // run.
    if (!dialog_) dialog_ = std::make_unique<TDBToDBLogonForm>(*source_, *target_);
    return *dialog_;
  }
  QWidget &Mysql() { return *Dialog().SourcePanel(); }
  QWidget &Sqlite() { return *Dialog().TargetPanel(); }
  void FillMysql(const MysqlServer &s, int port = 0) { FillMysqlPanel(Mysql(), s, port); }
  QString Status(QWidget &panel) { return Child<QLabel>(panel, "lblConnect")->text(); }

  // Members are destroyed in reverse order, so dialog_ must stay declared after the factories it
  // refers to.
  std::unique_ptr<TDBObjectFactory> source_, target_;
  std::unique_ptr<TDBToDBLogonForm> dialog_;
};

TEST_F(LogonPanelTest, FirstRunShowsTheDefaults) {
  AskRecorder ask;
  EXPECT_EQ(Dialog().windowTitle(), "Tabuvert Logon");
  auto *pages = Child<QTabWidget>(Dialog(), "pcLogon");
  EXPECT_EQ(pages->tabText(0), "MySQL (Source)");
  EXPECT_EQ(pages->tabText(1), "SQLite (Target)");
  EXPECT_EQ(Child<QLineEdit>(Mysql(), "edtUsername")->text(), "root");
  EXPECT_EQ(Child<QLineEdit>(Mysql(), "edtServer")->text(), "localhost");
  EXPECT_EQ(Child<QSpinBox>(Mysql(), "edtPort")->value(), 3306);
  EXPECT_TRUE(Child<QCheckBox>(Mysql(), "chkUseUnicode")->isChecked());
  EXPECT_FALSE(Child<QLineEdit>(Mysql(), "edtSSHHost")->isEnabled());
  EXPECT_TRUE(Child<QLineEdit>(Sqlite(), "edtDatabase")->text().isEmpty());
  // The dialog is not shown at this point, so isVisible() would be false for any child. isHidden()
  // tells whether the button itself was hidden.
  EXPECT_FALSE(Child<QPushButton>(Sqlite(), "btnNew")->isHidden()) << "the target panel offers \"New \"";
  EXPECT_EQ(Status(Mysql()), "Not Connected.");

  // Checking "Use SSH Tunneling" enables the SSH fields; they are required then.
  Child<QCheckBox>(Mysql(), "chkUseSSH")->setChecked(true);
  EXPECT_TRUE(Child<QLineEdit>(Mysql(), "edtSSHHost")->isEnabled());
  // The SSH host is still empty, so the logon is refused before any connection is needed. Page 1
  // is current afterwards, and the screenshot below records it.
  EXPECT_FALSE(Dialog().SourcePanel()->ConnectClicked());
  EXPECT_EQ(ask.LastText(), "Please input SSH Host Address.");
  EXPECT_EQ(Child<QTabWidget>(Mysql(), "pcMysql")->currentIndex(), 1);
  Dialog().resize(520, 380);
  Screenshot(Dialog(), "logon_ssh_page");
}

TEST_F(LogonPanelTest, BadSqliteInputIsRefusedWithAMessage) {
  AskRecorder ask;
  TLogonPanel &panel = *Dialog().TargetPanel();
  auto *file = Child<QLineEdit>(Sqlite(), "edtDatabase");

  // On a first run the file name is empty, so this is the refusal for missing input. The cases
  // below get past it and fail on what the path or password holds.
  EXPECT_FALSE(panel.ConnectClicked());
  EXPECT_EQ(ask.LastText(), "Please input Sqlite file name.");

  const std::string notSqlite = TempFile("notes.txt");
  WriteText(notSqlite, "these are not the bytes of an SQLite database, but plain text, long enough for a header");
  const std::string readOnlyDir = TempFile("ro");
  // Mode 0555 lets the folder be entered and listed, but a file can not be created in it.
  mkdir(readOnlyDir.c_str(), 0555);
  struct Case {
    std::string path, password, expected;
  } cases[] = {
      {TempFile("missing/folder/a.db"), "", "does not exist"},
      {notSqlite, "", "as an SQLite database"},
      {TempFile("secret.db"), "pw", "unencrypted SQLite files only"},
  };
  for (const Case &c : cases) {
    file->setText(QString::fromStdString(c.path));
    Child<QLineEdit>(Sqlite(), "edtPassword")->setText(QString::fromStdString(c.password));
    EXPECT_FALSE(panel.ConnectClicked()) << c.path;
    // Only parts are compared because the full text carries the temporary path. Both the cause and
    // the "  Sqlite file: " detail must be there.
    EXPECT_NE(panel.LastError().find(c.expected), std::string::npos) << panel.LastError();
    EXPECT_NE(panel.LastError().find("  Sqlite file: "), std::string::npos) << panel.LastError();
    EXPECT_EQ(Status(Sqlite()), "Cannot Connect.");
    EXPECT_FALSE(target_->GetConnection().Connected());
  }
  EXPECT_EQ(ReadTextFile(notSqlite).substr(0, 10), "these are ") << "a file that is not a database is left alone";
  if (geteuid() != 0) { // root writes into any folder
    file->setText(QString::fromStdString(readOnlyDir + "/a.db"));
    // The last case left "pw" in this field. With it the logon would be refused for the password
    // and never reach the folder.
    Child<QLineEdit>(Sqlite(), "edtPassword")->clear();
    EXPECT_FALSE(panel.ConnectClicked());
    EXPECT_NE(panel.LastError().find("Can not create the SQLite file"), std::string::npos) << panel.LastError();
  }

  // "New " creates the chosen file (the extension added) and shows it.
  ask.fileAnswer = TempFile("fresh");
  // Cleared again because the block above is skipped for root, and "pw" would then still be in the
  // field.
  Child<QLineEdit>(Sqlite(), "edtPassword")->clear();
  // The click takes ask.fileAnswer as the chosen file. "fresh" has no extension, so the panel must
  // create and show "fresh.db".
  Child<QPushButton>(Sqlite(), "btnNew")->click();
  EXPECT_EQ(file->text().toStdString(), TempFile("fresh.db"));
  EXPECT_TRUE(FileExists(TempFile("fresh.db")));
  EXPECT_TRUE(panel.ConnectClicked()) << panel.LastError();
  EXPECT_EQ(Status(Sqlite()), "Connected.");
}

TEST_F(LogonPanelTest, MysqlWrongPasswordAndSavedLogonsPerSide) {
  TV_REQUIRE_MYSQL(server);
  AskRecorder ask;
  TLogonPanel &panel = *Dialog().SourcePanel();
  FillMysql(server);
  // Everything else stays correct, so the refusal can only come from the password.
  Child<QLineEdit>(Mysql(), "edtPassword")->setText("certainly-wrong");
  EXPECT_FALSE(panel.ConnectClicked());
  EXPECT_EQ(Status(Mysql()), "Cannot Connect.");
  EXPECT_NE(panel.LastError().find("Access denied"), std::string::npos) << panel.LastError();
  EXPECT_EQ(Child<QComboBox>(Mysql(), "cbbRecentDatabases")->count(), 0) << "a failed logon is not saved";

  // A database name with quotes is only a name: the server says it does not exist.
  FillMysql(server);
  Child<QComboBox>(Mysql(), "cbbDatabase")->setEditText("no'such`db\"");
  EXPECT_FALSE(panel.ConnectClicked());
  EXPECT_NE(panel.LastError().find("Unknown database"), std::string::npos) << panel.LastError();

  // Fills the panel once more, so that the odd database name is replaced by the real one and the
  // logon can succeed.
  FillMysql(server);
  ASSERT_TRUE(panel.ConnectClicked()) << panel.LastError();
  EXPECT_EQ(Status(Mysql()), "Connected.");
  EXPECT_TRUE(source_->GetConnection().Connected());
  // A saved logon is listed as user@host:port:database. User root on localhost, port 3306, with
  // database shop would read "root@localhost:3306:shop".
  const std::string saved = server.user + "@" + server.host + ":" + std::to_string(server.port) + ":" + server.database;
  EXPECT_EQ(Child<QComboBox>(Mysql(), "cbbRecentDatabases")->currentText().toStdString(), saved);
  // The password must be restorable, as the new dialog below proves, yet its plain text must not
  // occur anywhere in the settings file.
  EXPECT_EQ(ReadTextFile(RegistryIniPath()).find(server.password), std::string::npos) << "password stored in clear";

  // Another dialog (the next run) selects the saved logon with its password.
  dialog_.reset();
  source_->GetLogon()->Disconnect();
  source_->GetLogon()->FreeLogonForm();
  // Mysql() builds the new dialog here, so these values come from the stored logon and not from
  // FillMysql().
  EXPECT_EQ(Child<QLineEdit>(Mysql(), "edtUsername")->text().toStdString(), server.user);
  EXPECT_EQ(Child<QLineEdit>(Mysql(), "edtPassword")->text().toStdString(), server.password);
  EXPECT_TRUE(Dialog().SourcePanel()->ConnectClicked()) << Dialog().SourcePanel()->LastError();

  // "Ok" with both sides connected closes the dialog.
  Child<QLineEdit>(Sqlite(), "edtDatabase")->setText(QString::fromStdString(TempFile("t.db")));
  ASSERT_TRUE(Dialog().TargetPanel()->ConnectClicked()) << Dialog().TargetPanel()->LastError();
  // Works without exec(), since accepting a QDialog sets its result even when no modal loop runs.
  Dialog().OkClicked();
  EXPECT_EQ(Dialog().result(), QDialog::Accepted);
}

TEST_F(LogonPanelTest, DatabaseListAndDefaultDatabase) {
  TV_REQUIRE_MYSQL(server);
  AskRecorder ask;
  // The database list belongs to the MySQL form, so the general panel type is not enough. The cast
  // throws if the source panel is of another type.
  auto &panel = dynamic_cast<TMysqlLogonForm &>(*Dialog().SourcePanel());
  FillMysql(server);
  ASSERT_TRUE(panel.FillDatabases()) << panel.LastError();
  auto *db = Child<QComboBox>(Mysql(), "cbbDatabase");
  // At least information_schema and the test database are expected. The name already typed in the
  // box must survive the filling of the list.
  EXPECT_GE(db->count(), 2);
  EXPECT_EQ(db->currentText().toStdString(), server.database);
  EXPECT_FALSE(source_->GetConnection().Connected()) << "listing leaves the logon closed";

  // Without a database the logon ends on the first that is not a system database.
  db->setEditText("");
  ASSERT_TRUE(panel.ConnectClicked()) << panel.LastError();
  EXPECT_FALSE(db->currentText().isEmpty());
  // The box must show the database the connection really uses, not just some entry of the list.
  EXPECT_EQ(db->currentText().toStdString(), source_->GetConnection().Database());
  for (const char *system : {"information_schema", "performance_schema", "mysql"})
    EXPECT_NE(db->currentText().toStdString(), system);

  // The first name that is no system database wins: "shop" is third but is chosen. With system
  // names only, the first entry is taken, and an empty list gives an empty name.
  EXPECT_EQ(TMysqlLogonForm::ChooseDefaultDatabase({"information_schema", "mysql", "shop"}), "shop");
  EXPECT_EQ(TMysqlLogonForm::ChooseDefaultDatabase({"information_schema", "mysql"}), "information_schema");
  EXPECT_EQ(TMysqlLogonForm::ChooseDefaultDatabase({}), "");
}

TEST_F(LogonPanelTest, SilentServerTimesOutWhileTheWindowKeepsTurning) {
  AskRecorder ask;
  // Written before the first Dialog() call, so the two-second limit is in place before the panel
  // connects.
  WriteConfig("[App]\nConnectTimeout=2\n");
  // Listens but never answers: the client waits for the server's greeting.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The braces zero the structure, so sin_port is 0 and the kernel picks a free port.
  // getsockname() reads it back below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  // Once the socket listens, the kernel completes TCP connections by itself, though accept() is
  // never called. The client is therefore connected and has to wait for a greeting, which is a
  // different case from a refused port.
  ASSERT_EQ(listen(fd, 8), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);

  MysqlServer silent{"127.0.0.1", ntohs(a.sin_port), "root", "pw", ""};
  FillMysql(silent);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  // The timer can fire only while events are handled, so ticks shows whether the window stays
  // alive during the blocking call.
  timer.start(50);
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(Dialog().SourcePanel()->ConnectClicked());
  const qint64 ms = clock.elapsed();
  // Closed only after the time is taken, because closing it earlier could end the client's wait
  // before the timeout.
  close(fd);
  EXPECT_GE(ms, 1500);
  EXPECT_LT(ms, 15000) << "the connect timeout of config.ini applies";
  // Half of the possible ticks is enough, which leaves room for a slow machine. After 2000 ms the
  // timer could have fired 40 times, and 2000 / 50 / 2 = 20 are required.
  EXPECT_GE(ticks, int(ms / 50 / 2)) << "the event loop kept turning during the logon";
  EXPECT_EQ(Status(Mysql()), "Cannot Connect.");
}

TEST_F(LogonPanelTest, SshUnknownHostKeyIsAskedStoredAndThenKnown) {
  TV_REQUIRE_MYSQL(server);
  TV_REQUIRE_SSH(ssh);
  AskRecorder ask;
  InstallGuiHooks();
  FillMysql(server);
  Child<QLineEdit>(Mysql(), "edtServer")->setText("db.behind.gate"); // not used through a tunnel
  Child<QCheckBox>(Mysql(), "chkUseSSH")->setChecked(true);
  Child<QLineEdit>(Mysql(), "edtSSHHost")->setText(QString::fromStdString(ssh.host));
  Child<QSpinBox>(Mysql(), "edtSSHPort")->setValue(int(ssh.port));
  Child<QLineEdit>(Mysql(), "edtSSHUserName")->setText(QString::fromStdString(ssh.user));
  Child<QLineEdit>(Mysql(), "edtSSHPassword")->setText(QString::fromStdString(ssh.password));

  // "Cancel" fails the logon and stores nothing.
  ask.answer = [](const TAskRequest &r) { return r.icon == TAskIcon::Question ? int(AskCancel) : int(AskOk); };
  EXPECT_FALSE(Dialog().SourcePanel()->ConnectClicked());
  EXPECT_NE(Dialog().SourcePanel()->LastError().find("was not accepted"), std::string::npos)
      << Dialog().SourcePanel()->LastError();
  // Passes when the file is missing as well as when it exists without this host. The short circuit
  // keeps a missing file from being read.
  EXPECT_FALSE(FileExists(KnownHostsPath()) && ReadTextFile(KnownHostsPath()).find("127.0.0.1") != std::string::npos);

  ask.asked.clear();
  // Without a callback the recorder gives its default answer, which accepts the key here. The
  // cancelled question must be asked again, since nothing was stored.
  ask.answer = nullptr;
  ASSERT_TRUE(Dialog().SourcePanel()->ConnectClicked()) << Dialog().SourcePanel()->LastError();
  ASSERT_FALSE(ask.asked.empty());
  const TAskRequest question = ask.asked.front();
  EXPECT_NE(question.text.find("The authenticity of server can not be verified."), std::string::npos);
  EXPECT_NE(question.text.find("SHA256:"), std::string::npos) << question.text;
  EXPECT_NE(question.text.find(" bits."), std::string::npos) << question.text;
  // The type depends on the key the server offers: names such as ssh-ed25519 and ssh-rsa match the
  // first part, the ecdsa names the second.
  EXPECT_TRUE(question.text.find("(ssh-") != std::string::npos || question.text.find("(ecdsa-") != std::string::npos)
      << "the key type: " << question.text;
  ScreenshotAsk(question, "ssh_host_key_question");
  EXPECT_TRUE(source_->GetConnection().Connected());
  EXPECT_EQ(source_->GetConnection().Server(), "127.0.0.1");

  // Known now: the next logon asks nothing.
  source_->GetLogon()->Disconnect();
  ask.asked.clear();
  ASSERT_TRUE(Dialog().SourcePanel()->ConnectClicked()) << Dialog().SourcePanel()->LastError();
  // Other messages are allowed in this logon; only a question would mean that the key was not
  // recognised.
  for (const auto &r : ask.asked)
    EXPECT_NE(r.icon, TAskIcon::Question) << r.text;
  RemoveGuiHooks();
}

} // namespace
