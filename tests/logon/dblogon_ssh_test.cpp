// Logon from a session-file section with UseSSH through the test sshd to the test MariaDB:
// a known host key, a key accepted through the hook, an unknown key refused unattended.
#include <gtest/gtest.h>

#include <filesystem>

#include "LogonTestEnv.h"
#include "db/DBLogon.h"
#include "db/SSHConnection.h"
#include "db/access/DBConnection.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "platform/NameValueList.h"
#include "support/LogCapture.h"
#include "support/TestServers.h"

using namespace tabuvert;
using tabuvert::test::Value;

namespace {

// The fixture registers both database kinds before each test, captures the log for the whole test
// and removes the host-key hook afterwards. Helpers write the session file and supply the known
// host key, so a test decides by calling SeedKnownHosts or not whether the sshd is known.
class DBLogonSshTest : public test::AppDataTest {
protected:
  void SetUp() override {
    RegisterMysqlClasses();
    RegisterSqliteClasses();
  }
  // The hook is static and would outlive the test that set it. Clearing it here also covers a test
  // left early by a failed ASSERT.
  void TearDown() override { TSSHConnection::SetDefaultHostKeyConfirm(nullptr); }

  // A session file whose "SourceDB" leads through the sshd to the MariaDB on the SSH host,
  // written by the program (both passwords enciphered).
  std::string WriteSession(const test::MysqlServer &mysql, const test::SshServer &ssh, const std::string &database) {
    TMysqlDBLogonOption o;
    o.Server = "db.behind.gate"; // the connection is pointed at the tunnel's local end instead
    o.Port = std::to_string(mysql.port);
    o.Username = mysql.user;
    o.Password = mysql.password;
    o.Database = database;
    o.UseSSH = true;
    o.SSHOption.SSHHost = ssh.host;
    o.SSHOption.SSHPort = int(ssh.port);
    o.SSHOption.SSHUserName = ssh.user;
    o.SSHOption.SSHPassword = ssh.password;
    std::string file = dir_.File("tunnel.uld");
    o.SaveToIni(file, "SourceDB");
    std::string text = ReadTextFile(file);
    EXPECT_NE(text.find("UseSSH=1"), std::string::npos) << text;
    // The SSH password must not stand in the file as clear text.
    EXPECT_EQ(text.find(ssh.password), std::string::npos);
    return file;
  }
  // Call this before the logon, since a host key missing from this file is refused when no hook is
  // set. A failed ASSERT here ends the helper and marks the test failed, but the calling test runs
  // on.
  void SeedKnownHosts(const test::SshServer &ssh) {
    ASSERT_FALSE(ssh.knownHosts.empty()) << "the test sshd gives no known_hosts file";
    std::filesystem::create_directories(AppData());
    std::filesystem::copy_file(ssh.knownHosts, KnownHostsPath(), std::filesystem::copy_options::overwrite_existing);
  }
  // Both passwords must be non-empty: find on an empty string returns 0, which would fail the
  // check on any log.
  void ExpectNoSecretLogged(const test::MysqlServer &mysql, const test::SshServer &ssh) {
    EXPECT_EQ(log_.Text().find(ssh.password), std::string::npos);
    EXPECT_EQ(log_.Text().find(mysql.password), std::string::npos);
  }
  test::LogCapture log_;
};

TEST_F(DBLogonSshTest, SessionFileWithUseSSHLogsOnThroughTheTunnel) {
  TV_REQUIRE_MYSQL(mysql);
  TV_REQUIRE_SSH(ssh);
  test::TestDatabase db(mysql, "logon_s");
  db.Connection().Exec("create table t(a varchar(10)); insert into t values ('tunnel')");
  SeedKnownHosts(ssh);
  std::string session = WriteSession(mysql, ssh, db.Name());

  TDBLogon logon("Mysql");
  ASSERT_TRUE(logon.LogonFromIni(session, "SourceDB"));
  TSSHConnection &tunnel = logon.GetSSHConnection();
  ASSERT_TRUE(tunnel.IsOpen());
  // The tunnel's far end is the MariaDB port, while the connection sees the loopback address and
  // the tunnel's local port. The server name from the section, "db.behind.gate", is not what gets
  // dialled.
  EXPECT_EQ(tunnel.DestPort(), int(mysql.port));
  EXPECT_EQ(logon.GetConnection().Server(), "127.0.0.1");
  EXPECT_EQ(logon.GetConnection().Port(), tunnel.LocalPort());
  EXPECT_EQ(Value(logon.GetConnection(), "select a from t"), "tunnel");
  // The description names the SSH host with the database port, not the loopback address and local
  // port the connection really uses.
  EXPECT_EQ(logon.GetConnectionDescription(),
            "SSH " + mysql.user + "@" + ssh.host + ":" + std::to_string(mysql.port) + ":" + db.Name());

  // The connection dropped under an open tunnel comes back through it.
  logon.GetConnection().Disconnect();
  EXPECT_TRUE(logon.EnsureConnected());
  // And after the tunnel itself closed, the tunnel is opened again first.
  tunnel.CloseTunnel();
  logon.GetConnection().Disconnect();
  EXPECT_TRUE(logon.EnsureConnected());
  EXPECT_TRUE(tunnel.IsOpen());
  // The same tunnel object is reopened, so its local port is read again here rather than compared
  // with a remembered number.
  EXPECT_EQ(logon.GetConnection().Port(), tunnel.LocalPort());
  EXPECT_EQ(Value(logon.GetConnection(), "select a from t"), "tunnel");

  // Unlike Disconnect on the connection alone, this closes the tunnel as well.
  logon.Disconnect();
  EXPECT_FALSE(logon.IsConnected());
  EXPECT_FALSE(tunnel.IsOpen());
  ExpectNoSecretLogged(mysql, ssh);
}

TEST_F(DBLogonSshTest, UnknownHostKeyIsRefusedUnattendedAndAcceptedThroughTheHook) {
  TV_REQUIRE_MYSQL(mysql);
  TV_REQUIRE_SSH(ssh);
  std::string session = WriteSession(mysql, ssh, mysql.database);
  // No known_hosts file and no hook: this is the unattended case.
  ASSERT_FALSE(FileExists(KnownHostsPath()));
  {
    TDBLogon logon("Mysql");
    try {
      logon.LogonFromIni(session, "SourceDB");
      ADD_FAILURE() << "logon succeeded";
    } catch (const Error &e) {
      const std::string m = e.message();
      // rfind with position 0 can match at the start alone, so a result of 0 means the message
      // begins with this text.
      EXPECT_EQ(m.rfind("Can not via ini login database " + mysql.database + ". At SSH connect: ", 0), 0u) << m;
      // Host and port appear in the known_hosts notation, [host]:port, and the message also gives
      // the key's fingerprint and the path of the file to edit.
      EXPECT_NE(m.find("[" + ssh.host + "]:" + std::to_string(ssh.port)), std::string::npos) << m;
      EXPECT_NE(m.find("SHA256:"), std::string::npos) << m;
      EXPECT_NE(m.find(KnownHostsPath()), std::string::npos) << m;
      EXPECT_EQ(m.find(ssh.password), std::string::npos);
    }
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetSSHConnection().IsOpen());
  }
  // The window face installs a confirmation: the key is accepted, stored, and asked no more.
  static int asked;
  // A static keeps its value when the test is repeated in one process, so the count is set back by
  // hand.
  asked = 0;
  TSSHConnection::SetDefaultHostKeyConfirm([](const std::string &) { return ++asked, true; });
  // Two separate logons: the first asks and stores the key, the second finds it in the file, so
  // the count stays at 1.
  for (int i = 0; i < 2; ++i) {
    TDBLogon logon("Mysql");
    ASSERT_TRUE(logon.LogonFromIni(session, "SourceDB"));
    EXPECT_EQ(Value(logon.GetConnection(), "select 1"), "1");
  }
  EXPECT_EQ(asked, 1);
  EXPECT_NE(ReadTextFile(KnownHostsPath()).find("[" + ssh.host + "]:" + std::to_string(ssh.port)), std::string::npos);
  ExpectNoSecretLogged(mysql, ssh);
}

TEST_F(DBLogonSshTest, WrongSshPasswordAndParametersIgnoreTheTunnel) {
  TV_REQUIRE_MYSQL(mysql);
  TV_REQUIRE_SSH(ssh);
  // With the host key known, the logon gets past the key check and fails at the password, which is
  // the failure wanted here.
  SeedKnownHosts(ssh);
  test::SshServer badSsh = ssh;
  badSsh.password = "Not-" + ssh.password;
  std::string session = WriteSession(mysql, badSsh, mysql.database);
  TDBLogon logon("Mysql");
  try {
    logon.LogonFromIni(session, "SourceDB");
    ADD_FAILURE() << "logon succeeded";
  } catch (const Error &e) {
    EXPECT_EQ(e.message().rfind("Can not via ini login database " + mysql.database + ". At SSH connect: SSH logon", 0),
              0u)
        << e.message();
    EXPECT_EQ(e.message().find(badSsh.password), std::string::npos);
  }
  // UseSSH stays set from the section, but logon by parameters never opens a tunnel.
  ASSERT_TRUE(logon.GetLogonOption().UseSSH);
  NameValueList params;
  params.Add("server=" + mysql.host);
  params.Add("port=" + std::to_string(mysql.port));
  params.Add("username=" + mysql.user);
  params.Add("password=" + mysql.password);
  params.Add("database=" + mysql.database);
  ASSERT_TRUE(logon.LogonFromParams(params));
  EXPECT_FALSE(logon.GetSSHConnection().IsOpen());
  // The server's own port shows a direct connection, since a tunnelled one would carry the
  // tunnel's local port.
  EXPECT_EQ(logon.GetConnection().Port(), int(mysql.port));
  EXPECT_EQ(log_.Text().find(badSsh.password), std::string::npos);
}

} // namespace
