// TDBLogon against the test MariaDB: parameters, session-file sections, connection errors,
// the packet-size step and reconnecting.
#include <gtest/gtest.h>

#include "LogonTestEnv.h"
#include "db/DBLogon.h"
#include "db/access/DBConnection.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/NameValueList.h"
#include "support/LogCapture.h"
#include "support/TestServers.h"

using namespace tabuvert;
using tabuvert::test::Params;
using tabuvert::test::Value;

namespace {

// Logs on to the test server through TDBLogon, from parameter lists and from session-file
// sections, and proves each connection with a query or its connection id. The fixture registers
// both database kinds before each test and captures the log, which several tests search for
// passwords. Failed logons must give the server's reason without the password and leave the object
// unconnected. The last two tests look at what happens after a logon: the packet-size step, which
// opens the connection again, and the recovery of a connection that the server has ended.
class DBLogonMysqlTest : public test::AppDataTest {
protected:
  // TDBLogon is given its kind by name, "Mysql" or "Sqlite", so both kinds are registered before a
  // test creates one.
  void SetUp() override {
    RegisterMysqlClasses();
    RegisterSqliteClasses();
  }
  // The base class is built before this member, so the settings folder is already the temporary
  // one when capturing begins.
  test::LogCapture log_;
};

TEST_F(DBLogonMysqlTest, FromPrefixedAndPlainParameters) {
  TV_REQUIRE_MYSQL(server);
  test::TestDatabase db(server, "logon_p");
  db.Connection().Exec("create table t(a int); insert into t values (7)");
  const std::string port = std::to_string(server.port);
  // The second list has blanks around the server and database values; the description compared
  // below has none, so they must be trimmed.
  const NameValueList cases[] = {
      Params({"mysql_server=" + server.host, "mysql_port=" + port, "mysql_username=" + server.user,
              "mysql_password=" + server.password, "mysql_database=" + db.Name()}),
      Params({"server= " + server.host, "port=" + port, "username=" + server.user, "password=" + server.password,
              "database=" + db.Name() + " "}),
      // Prefixed names win; an empty prefixed value falls back to the plain one.
      Params({"mysql_server=" + server.host, "server=nowhere.invalid", "mysql_port=", "port=" + port,
              "mysql_username=" + server.user, "mysql_password=" + server.password, "password=wrong",
              "mysql_database=" + db.Name(), "database=nothere"}),
  };
  for (const NameValueList &params : cases) {
    TDBLogon logon("Mysql");
    ASSERT_TRUE(logon.LogonFromParams(params)) << params.Text();
    EXPECT_EQ(Value(logon.GetConnection(), "select a from t"), "7");
    EXPECT_EQ(logon.GetConnectionDescription(), server.user + "@" + server.host + ":" + port + ":" + db.Name());
  }
  // One search after the loop covers the log of all three logons. It needs a test server with a
  // non-empty password, as an empty text is found at position 0.
  EXPECT_EQ(log_.Text().find(server.password), std::string::npos);
}

TEST_F(DBLogonMysqlTest, FromSourceAndTargetSectionsWithClearAndEncipheredPasswords) {
  TV_REQUIRE_MYSQL(server);
  test::TestDatabase db(server, "logon_i");
  db.Connection().Exec("create table t(a int); insert into t values (8)");
  // Clear password, no PasswordEncrypted key, as a user would type the file by hand.
  std::string session = dir_.File("copy.uld");
  WriteFileText(session, "[SourceDB]\r\nServer=" + server.host + "\r\nPort=" + std::to_string(server.port) +
                             "\r\nUsername=" + server.user + "\r\nPassword=" + server.password +
                             "\r\nDatabase=" + db.Name() + "\r\n");
  {
    // The inner scope ends this logon before the session file is written again.
    TDBLogon logon("Mysql");
    ASSERT_TRUE(logon.LogonFromIni(session, "SourceDB"));
    EXPECT_EQ(Value(logon.GetConnection(), "select a from t"), "8");
  }
  // Written by the program: enciphered password, and the SQLite side in "TargetDB".
  TMysqlDBLogonOption o;
  o.Server = server.host;
  o.Port = std::to_string(server.port);
  o.Username = server.user;
  o.Password = server.password;
  o.Database = db.Name();
  // Saving goes into the same file and section, so it has to replace the clear password typed
  // above; the next check searches the whole file for it.
  o.SaveToIni(session, "SourceDB");
  ASSERT_EQ(ReadTextFile(session).find(server.password), std::string::npos);
  std::string target = dir_.File("target.db");
  // An empty file is a valid SQLite database without tables, which is why the count from
  // sqlite_master below is 0.
  WriteFileText(target, "");
  // The section is added behind the text read back from the file, so the saved source section
  // stays as it is.
  WriteFileText(session, ReadTextFile(session) + "[TargetDB]\r\nDatabase=" + target + "\r\n");

  TDBLogon source("Mysql"), dest("Sqlite");
  ASSERT_TRUE(source.LogonFromIni(session, "SourceDB"));
  ASSERT_TRUE(dest.LogonFromIni(session, "TargetDB"));
  EXPECT_EQ(Value(source.GetConnection(), "select a from t"), "8");
  EXPECT_EQ(Value(dest.GetConnection(), "select count(*) from sqlite_master"), "0");
  EXPECT_EQ(log_.Text().find(server.password), std::string::npos);
}

TEST_F(DBLogonMysqlTest, ConnectionErrorsCarryTheServerTextAndNoPassword) {
  TV_REQUIRE_MYSQL(server);
  const std::string port = std::to_string(server.port);
  // The wrong password contains the right one, so a message that shows either of them is caught by
  // the search for the right one.
  const std::string wrong = "Wr0ng-" + server.password;
  struct Case {
    const char *what;
    NameValueList params;
    // The database name belongs to the program's opening sentence, while serverText is looked for
    // anywhere in the message.
    std::string database, serverText;
  };
  // The third case expects no server on port 1 of the local machine, and looks only for the
  // address in the message.
  const Case cases[] = {
      {"unknown database",
       Params({"server=" + server.host, "port=" + port, "username=" + server.user, "password=" + server.password,
               "database=logon_no_such_db"}),
       "logon_no_such_db", "Unknown database 'logon_no_such_db'"},
      {"wrong password",
       Params({"server=" + server.host, "port=" + port, "username=" + server.user, "password=" + wrong,
               "database=" + server.database}),
       server.database, "Access denied for user '" + server.user + "'"},
      {"unreachable server",
       Params({"server=127.0.0.1", "port=1", "username=" + server.user, "password=" + server.password,
               "database=" + server.database}),
       server.database, "127.0.0.1"},
  };
  for (const Case &c : cases) {
    TDBLogon logon("Mysql");
    try {
      logon.LogonFromParams(c.params);
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run; FAIL would
      // leave the test.
      ADD_FAILURE() << c.what << ": logon succeeded";
    } catch (const Error &e) {
      const std::string prefix = "Can not via cmd login database " + c.database + ". ";
      // Searching backwards from position 0 can match only at the very start, so the result 0
      // means that the message begins with the prefix.
      EXPECT_EQ(e.message().rfind(prefix, 0), 0u) << c.what << ": " << e.message();
      EXPECT_NE(e.message().find(c.serverText), std::string::npos) << c.what << ": " << e.message();
      EXPECT_EQ(e.message().find(server.password), std::string::npos) << c.what;
      EXPECT_EQ(e.message().find(wrong), std::string::npos) << c.what;
    }
    // The logon object outlives the exception: it must report no connection and still give a
    // description without the password.
    EXPECT_FALSE(logon.IsConnected()) << c.what;
    EXPECT_EQ(logon.GetConnectionDescription().find(server.password), std::string::npos);
  }
  // The same from a section.
  std::string session = dir_.File("bad.uld");
  WriteFileText(session, "[SourceDB]\r\nServer=" + server.host + "\r\nPort=" + port + "\r\nUsername=" + server.user +
                             "\r\nPassword=" + wrong + "\r\nDatabase=" + server.database + "\r\n");
  TDBLogon logon("Mysql");
  try {
    logon.LogonFromIni(session, "SourceDB");
    ADD_FAILURE() << "logon succeeded";
  } catch (const Error &e) {
    // A section's failure says "via ini" where parameters say "via cmd", and the server's own text
    // follows directly.
    EXPECT_EQ(e.message().rfind("Can not via ini login database " + server.database + ". Access denied", 0), 0u)
        << e.message();
    EXPECT_EQ(e.message().find(wrong), std::string::npos);
  }
  EXPECT_EQ(log_.Text().find(wrong), std::string::npos);
}

TEST_F(DBLogonMysqlTest, PacketSizeStepReconnects) {
  TV_REQUIRE_MYSQL(server);
  TDBLogon logon("Mysql");
  const NameValueList params =
      Params({"server=" + server.host, "port=" + std::to_string(server.port), "username=" + server.user,
              "password=" + server.password, "database=" + server.database});
  ASSERT_TRUE(logon.LogonFromParams(params));
  // The log is copied right after the logon, so the text searched below holds nothing from the
  // later steps.
  const std::string text = log_.Text();
  // A second connection reads the global value independently of the session under test.
  test::MysqlConnection admin(server);
  std::string global = *admin.Value("select @@global.max_allowed_packet");
  // The server took the new value, refused it (no privilege; both logged), or had it already.
  bool set = text.find("set max_allowed_packet to 524288000") != std::string::npos;
  bool refused = text.find("max_allowed_packet system value: ") != std::string::npos &&
                 text.find("max_allowed_packet set exception: ") != std::string::npos;
  EXPECT_TRUE(set || refused || std::stoll(global) >= TMysqlDBLogonOption::MaxAllowedPacket) << text;
  // The session the logon hands on is a fresh one, so it sees the global value of now.
  EXPECT_EQ(Value(logon.GetConnection(), "select @@session.max_allowed_packet"), global);
  // Where the server refused the change and its value is smaller, this part is skipped, because
  // the step would try to set the value again.
  if (std::stoll(global) >= TMysqlDBLogonOption::MaxAllowedPacket) {
    // Already large enough: nothing is set, the connection is still opened again.
    log_.Clear();
    std::string before = Value(logon.GetConnection(), "select connection_id()");
    // The step is called directly on the open logon. The server gives every connection its own id,
    // so a changed id proves the reconnect even though nothing was set.
    logon.GetLogonOption().AfterConnect(logon.GetConnection());
    EXPECT_EQ(log_.Text().find("set max_allowed_packet"), std::string::npos) << log_.Text();
    EXPECT_NE(Value(logon.GetConnection(), "select connection_id()"), before);
  }
}

TEST_F(DBLogonMysqlTest, EnsureConnectedOpensAKilledConnectionAgain) {
  TV_REQUIRE_MYSQL(server);
  TDBLogon logon("Mysql");
  ASSERT_TRUE(logon.LogonFromParams(
      Params({"server=" + server.host, "port=" + std::to_string(server.port), "username=" + server.user,
              "password=" + server.password, "database=" + server.database})));
  // On a live connection the call simply succeeds; the id is read afterwards, so it belongs to the
  // connection that is killed next.
  EXPECT_TRUE(logon.EnsureConnected());
  std::string id = Value(logon.GetConnection(), "select connection_id()");
  test::MysqlConnection admin(server);
  // The kill comes from another connection, so the logon is not told that its own has ended.
  admin.Exec("kill connection " + id);
  EXPECT_TRUE(logon.EnsureConnected());
  // A new id shows that a new connection was opened, and the query itself shows that it works.
  EXPECT_NE(Value(logon.GetConnection(), "select connection_id()"), id);
}

} // namespace
