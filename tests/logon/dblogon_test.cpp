// TDBLogon on real SQLite files: logon from parameters and from a section, the missing
// file, the settings written to the connection, the dialog and error hooks.
#include <gtest/gtest.h>

#include "LogonTestEnv.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/LogonOption.h"
#include "db/SSHConnection.h"
#include "db/access/DBConnection.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/NameValueList.h"
#include "support/DBConnect.h"

using namespace tabuvert;
using tabuvert::test::Params;
using tabuvert::test::Value;

namespace {

class DBLogonTest : public test::AppDataTest {
protected:
  void SetUp() override {
    RegisterMysqlClasses();
    RegisterSqliteClasses();
  }
  // An SQLite file with one row in it.
  std::string ExistingDb(const std::string &name) {
    std::string path = dir_.File(name);
    auto c = test::ConnectSqlite(path);
    c->ExecSQL("create table t(a)");
    // The value 42 lets a test see that it opened this very file: SQLite would create a missing
    // one, but without the table.
    c->ExecSQL("insert into t values(42)");
    return path;
  }
};

TEST_F(DBLogonTest, NewLogonHoldsClosedConnectionWithKindSettings) {
  // The kind is given as "SQLite" here and as "Sqlite" in other tests; the settings object reports
  // "Sqlite" for this spelling too.
  TDBLogon sqlite("SQLite");
  EXPECT_FALSE(sqlite.IsConnected());
  EXPECT_EQ(sqlite.GetLogonOption().GetDBType(), "Sqlite");
  EXPECT_EQ(sqlite.GetConnection().SpecificOptions().Value("Direct"), "True");
  EXPECT_EQ(sqlite.GetConnection().SpecificOptions().Value("NativeDate"), "False");
  TDBLogon mysql("Mysql");
  EXPECT_EQ(mysql.GetLogonOption().GetDBType(), "Mysql");
  // Direct is a setting of the SQLite kind, so a MySQL connection must not even have the name.
  EXPECT_FALSE(mysql.GetConnection().SpecificOptions().HasName("Direct"));
  EXPECT_EQ(mysql.GetLogonForm(), nullptr); // no window face registered a dialog
  EXPECT_FALSE(mysql.GetSSHConnection().IsOpen());
}

TEST_F(DBLogonTest, SqliteFromPlainAndPrefixedParameters) {
  std::string a = ExistingDb("a.db"), b = ExistingDb("b.db");
  struct Case {
    NameValueList params;
    std::string file;
  };
  // The rows show the order of choice. The second has both names, and the prefixed one wins with
  // its blanks trimmed. In the third the prefixed value is empty, so the plain name is used, and
  // the MySQL name is ignored.
  const Case cases[] = {
      {Params({"database=" + a}), a},
      {Params({"sqlite_database= " + b + " ", "database=" + a}), b},
      {Params({"sqlite_database=", "database=" + a, "mysql_database=shop"}), a},
  };
  for (const Case &c : cases) {
    TDBLogon logon("Sqlite");
    ASSERT_TRUE(logon.LogonFromParams(c.params)) << c.file;
    EXPECT_EQ(logon.GetConnection().Database(), c.file);
    EXPECT_EQ(Value(logon.GetConnection(), "select a from t"), "42");
    EXPECT_EQ(logon.GetConnectionDescription(), c.file);
    // None of the rows gives sqlite_unicode, so this is the value used when it is absent.
    EXPECT_EQ(logon.GetConnection().SpecificOptions().Value("UseUnicode"), "False");
  }
}

// A missing SQLite file is made in its folder; a missing folder fails the logon naming it.
TEST_F(DBLogonTest, MissingSqliteFileIsCreatedOnlyInAFolderThatExists) {
  std::string missing = dir_.File("nowhere/missing.db");
  TDBLogon logon("Sqlite");
  try {
    logon.LogonFromParams(Params({"sqlite_database=" + missing, "password=hush"}));
    FAIL() << "logon succeeded";
  } catch (const Error &e) {
    // The whole text is compared, so the password "hush" cannot have slipped in. The words "via
    // cmd" mark a logon from parameters; the section logon below says "via ini".
    EXPECT_EQ(e.message(), "Can not via cmd login database " + missing + ". The folder " + dir_.File("nowhere") +
                               " of the SQLite file " + missing + " does not exist.");
    EXPECT_EQ(e.kind(), ErrorKind::Connect);
  }
  EXPECT_FALSE(logon.IsConnected());
  // A refused logon must leave no empty database file behind.
  EXPECT_FALSE(FileExists(missing));

  std::string session = dir_.File("s.uld");
  WriteFileText(session, "[TargetDB]\r\nDatabase=" + missing + "\r\n");
  try {
    logon.LogonFromIni(session, "TargetDB");
    FAIL() << "logon succeeded";
  } catch (const Error &e) {
    EXPECT_EQ(e.message(), "Can not via ini login database " + missing + ". The folder " + dir_.File("nowhere") +
                               " of the SQLite file " + missing + " does not exist.");
  }
  EXPECT_FALSE(FileExists(missing));

  std::string fresh = dir_.File("fresh.db");
  // The same logon object is used after two failures, which shows that a failed logon does not
  // spoil it for the next.
  EXPECT_TRUE(logon.LogonFromParams(Params({"sqlite_database=" + fresh})));
  EXPECT_TRUE(FileExists(fresh));
}

TEST_F(DBLogonTest, SqliteFromSectionWrittenBySaveToIni) {
  std::string db = ExistingDb("t.db");
  std::string session = dir_.File("copy.uld");
  TSqliteDBLogonOption saved;
  saved.Database = db;
  saved.Password = "p";
  saved.UseUnicode = "True";
  saved.SaveToIni(session, "TargetDB");

  TDBLogon logon("Sqlite");
  ASSERT_TRUE(logon.LogonFromIni(session, "TargetDB"));
  EXPECT_EQ(logon.GetConnection().Database(), db);
  // SaveToIni enciphers the password and LoadFromIni deciphers it, so the connection gets the
  // clear text again.
  EXPECT_EQ(logon.GetConnection().Password(), "p");
  EXPECT_EQ(logon.GetConnection().SpecificOptions().Value("UseUnicode"), "True");
  // A second logon replaces the first connection.
  std::string other = ExistingDb("u.db");
  ASSERT_TRUE(logon.LogonFromParams(Params({"sqlite_database=" + other})));
  EXPECT_EQ(logon.GetConnection().Database(), other);
  logon.Disconnect();
  EXPECT_FALSE(logon.IsConnected());
}

TEST_F(DBLogonTest, MysqlSettingsToConnectionAndBack) {
  TDBLogon logon("Mysql");
  TDBConnection &c = logon.GetConnection();
  // The cast holds because the logon was made for "Mysql". The reference is to the logon's own
  // settings, so changes to it show in GetConnectionDescription at the end.
  auto &o = static_cast<TMysqlDBLogonOption &>(logon.GetLogonOption());
  struct Case {
    std::string port;
    int connected;
  };
  // An empty port and one that is not a number both give 3306, and blanks around a number are
  // dropped. The order matters: the last row leaves 3308 in the connection, and the checks further
  // down expect it.
  for (const Case &k : {Case{"3307", 3307}, Case{"", 3306}, Case{"33o6", 3306}, Case{" 3308 ", 3308}}) {
    o.Port = k.port;
    o.WriteConnection(c);
    EXPECT_EQ(c.Port(), k.connected) << "'" << k.port << "'";
  }
  o.Server = "db.example";
  o.Username = "u";
  o.Password = "pw";
  o.Database = "shop";
  o.UseUnicode = "true";
  o.SSHOption.SSHHost = "gate";
  o.SSHOption.SSHPort = 2222;
  o.SSHOption.SSHUserName = "su";
  o.SSHOption.SSHPassword = "spw";
  // This copies settings into the two objects and opens neither, so made-up host names are enough.
  o.WriteConnectionAndTunnel(c, logon.GetSSHConnection());
  EXPECT_EQ(c.Server(), "db.example");
  EXPECT_EQ(c.Username(), "u");
  EXPECT_EQ(c.Password(), "pw");
  EXPECT_EQ(c.Database(), "shop");
  EXPECT_EQ(c.SpecificOptions().Value("UseUnicode"), "true");
  EXPECT_EQ(logon.GetSSHConnection().SSHHost(), "gate");
  EXPECT_EQ(logon.GetSSHConnection().SSHPort(), 2222);
  EXPECT_EQ(logon.GetSSHConnection().SSHUserName(), "su");
  EXPECT_EQ(logon.GetSSHConnection().SSHPassword(), "spw");

  TMysqlDBLogonOption back;
  // Set to true beforehand, so that the false below must come from the read, which takes it from
  // the state of the tunnel.
  back.UseSSH = true;
  back.ReadConnectionAndTunnel(c, logon.GetSSHConnection());
  EXPECT_FALSE(back.UseSSH); // the tunnel is not open
  // The port comes back from the connection's number, so the blanks of " 3308 " are gone.
  EXPECT_EQ(back.Port, "3308");
  EXPECT_EQ(back.SSHOption.SSHHost, "gate");
  EXPECT_EQ(back.SSHOption.SSHPassword, "spw");
  EXPECT_EQ(back.UseUnicode, "true");
  EXPECT_EQ(logon.GetConnectionDescription(), "u@db.example:3308:shop");
}

TEST_F(DBLogonTest, UnreachableMysqlServerNamesDatabaseAndServerText) {
  TDBLogon logon("Mysql");
  // Port 1 on the loopback: nothing listens there.
  try {
    logon.LogonFromParams(Params({"server=127.0.0.1", "port=1", "username=u", "password=Sec-ret9", "database=shop"}));
    FAIL() << "logon succeeded";
  } catch (const Error &e) {
    const std::string prefix = "Can not via cmd login database shop. ";
    // The start of the message and the address are checked, not the full wording in between. The
    // password must appear nowhere.
    EXPECT_EQ(e.message().rfind(prefix, 0), 0u) << e.message();
    EXPECT_NE(e.message().find("127.0.0.1"), std::string::npos) << e.message();
    EXPECT_EQ(e.message().find("Sec-ret9"), std::string::npos);
  }
  EXPECT_FALSE(logon.IsConnected());
}

// A dialog class as the window face registers it.
class TFakeLogonForm : public TDBLogonForm {
public:
  // Counts the calls of InitForConnection, that is, how often the dialog was bound.
  int bound = 0;
  void Connect() { ConnectDatabase(); }

protected:
  void InitForConnection() override { ++bound; }
};

TEST_F(DBLogonTest, DialogIsCreatedOnFirstUseAndBoundEachTime) {
  // The registration has to come before GetLogonForm, which finds the dialog class by this name.
  // The creator hands over a new object through unique_ptr.
  TRttiUtil::RegisterComponent("USqliteLogonForm.TSqliteLogonForm",
                               [](void *) { return std::unique_ptr<TObject>(new TFakeLogonForm()); });
  std::string db = ExistingDb("d.db");
  TDBLogon logon("Sqlite");
  auto *form = dynamic_cast<TFakeLogonForm *>(logon.GetLogonForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(logon.GetLogonForm(), form);
  // The check above called GetLogonForm a second time: it returned the same dialog but bound it
  // again, hence 2.
  EXPECT_EQ(form->bound, 2);
  EXPECT_EQ(form->GetConnection(), &logon.GetConnection());
  EXPECT_EQ(form->GetSSHConnection(), &logon.GetSSHConnection());
  EXPECT_EQ(form->GetLogonOption(), &logon.GetLogonOption());
  auto &o = static_cast<TSqliteDBLogonOption &>(logon.GetLogonOption());
  o.Database = db;
  // The dialog connects through the logon's own connection, so the file name must be written there
  // before Connect.
  o.WriteConnectionAndTunnel(logon.GetConnection(), logon.GetSSHConnection());
  form->Connect();
  EXPECT_TRUE(logon.IsConnected());
}

// Collects the messages passed to the error hook; cleared before use because it lives as long as
// the program.
std::vector<std::string> g_shown;

TEST_F(DBLogonTest, EnsureConnectedReconnectsOrReportsThroughTheHook) {
  std::string db = ExistingDb("e.db");
  TDBLogon logon("Sqlite");
  ASSERT_TRUE(logon.LogonFromParams(Params({"sqlite_database=" + db})));
  EXPECT_TRUE(logon.EnsureConnected());
  logon.GetConnection().Disconnect();
  // The connection keeps its settings after a disconnect, so it can be reopened without passing
  // the parameters again.
  EXPECT_TRUE(logon.EnsureConnected());
  EXPECT_EQ(Value(logon.GetConnection(), "select a from t"), "42");

  logon.Disconnect();
  logon.GetConnection().SetDatabase(dir_.Path()); // a folder cannot be opened
  TMemoryLogAppender log(1 << 16);
  // The global log is given the address of a local object. It must be removed before the test
  // ends, or later log lines would go to a dead object.
  GlobalLog().AddAppender(&log);
  // With no hook set, the failure is written to the log as an error and reported as false, not
  // thrown.
  EXPECT_FALSE(logon.EnsureConnected());
  GlobalLog().RemoveAppender(&log);
  EXPECT_NE(log.Text().find("[error]"), std::string::npos) << log.Text();

  g_shown.clear();
  TDBLogon::SetErrorHook([](const std::string &m) { g_shown.push_back(m); });
  EXPECT_FALSE(logon.EnsureConnected());
  // The hook is static, so it is removed right after the call and before the ASSERT, which could
  // leave the test early.
  TDBLogon::SetErrorHook(nullptr);
  // Exactly one message is expected, and the ASSERT also guards the access to g_shown[0] below.
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_NE(g_shown[0].find(dir_.Path()), std::string::npos) << g_shown[0];
}

} // namespace
