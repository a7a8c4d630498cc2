// The test MariaDB answers as the scripts promise: password login over TCP, full rights on
// databases the tests create, utf8mb4 end to end.
#include <mysql.h>

#include "support/TestServers.h"

using namespace tabuvert::test;

TEST(TestMariaDB, LogsOnWithThePasswordOverTcp) {
  TV_REQUIRE_MYSQL(server);
  MysqlConnection conn(server);
  auto user = conn.Value("SELECT CURRENT_USER()");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->substr(0, user->find('@')), server.user);
  EXPECT_EQ(conn.Value("SELECT DATABASE()"), server.database);
  // A TCP connection, not the socket: the tool always connects by host and port.
  EXPECT_NE(std::string(mysql_get_host_info(conn.Handle())).find("TCP"), std::string::npos);
}

TEST(TestMariaDB, RefusesAWrongPassword) {
  TV_REQUIRE_MYSQL(server);
  MysqlServer wrong = server;
  wrong.password += "x";
  try {
    MysqlConnection conn(wrong);
    FAIL() << "logged on with a wrong password";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("(1045)"), std::string::npos) << e.what();
  }
}

TEST(TestMariaDB, TestDatabaseKeepsFourByteTextsAndIsDroppedAfterwards) {
  TV_REQUIRE_MYSQL(server);
  std::string name;
  {
    TestDatabase db(server, "smoke");
    name = db.Name();
    auto &conn = db.Connection();
    conn.Exec("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20), b BLOB)");
    const std::string text = "a\xF0\x9F\x98\x80z'\\"; // emoji, quote and backslash
    conn.Exec("INSERT INTO t VALUES (1, " + conn.QuoteText(text) + ", NULL)");
    auto rows = conn.Rows("SELECT s, b FROM t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], text);
    EXPECT_EQ(rows[0][1], std::nullopt);
    EXPECT_EQ(conn.Value("SELECT CHAR_LENGTH(s) FROM t"), "5");
  }
  MysqlConnection conn(server);
  EXPECT_EQ(conn.Value("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = " + conn.QuoteText(name)),
            "0");
}
