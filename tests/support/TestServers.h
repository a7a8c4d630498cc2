#pragma once
// The test servers (MariaDB and sshd on 127.0.0.1) started by scripts/test-servers.sh, whose
// settings reach the tests through TV_MYSQL_* and TV_SSH_* environment variables.
//
// In a test body or SetUp():
//   TV_REQUIRE_MYSQL(server);   // declares `const MysqlServer &server`
//   TV_REQUIRE_SSH(ssh);        // declares `const SshServer &ssh`
// When the variables are missing the test is skipped, or fails under CI (env CI=true).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct st_mysql;

namespace tabuvert::test {

struct MysqlServer {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
  std::string database; // an existing default database
};

struct SshServer {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
  std::string knownHosts; // OpenSSH known_hosts file with the server's host keys; may be empty
};

// True when the environment says the tests run under CI (CI=true or CI=1).
bool UnderCI();

// The server settings from the environment, or nullopt when any required variable is missing.
std::optional<MysqlServer> MysqlServerFromEnv();
std::optional<SshServer> SshServerFromEnv();

// Text explaining which variables are missing and how to start the servers.
std::string MissingServerMessage(const std::string &what);

// A libmariadb connection for fixtures (not the code under test). Throws std::runtime_error with
// the server's message on any failure.
class MysqlConnection {
public:
  explicit MysqlConnection(const MysqlServer &server, const std::string &database = std::string());
  ~MysqlConnection();
  MysqlConnection(const MysqlConnection &) = delete;
  MysqlConnection &operator=(const MysqlConnection &) = delete;

  // Runs one statement or several separated by ";", discarding any results.
  void Exec(const std::string &sql);
  // Every row of a query; NULL values are nullopt.
  std::vector<std::vector<std::optional<std::string>>> Rows(const std::string &sql);
  // The first column of the first row, nullopt for NULL or no row.
  std::optional<std::string> Value(const std::string &sql);

  // Quotes a name as a MariaDB identifier.
  static std::string QuoteName(const std::string &name);
  // Quotes a text as an SQL string literal, escaped for this connection.
  std::string QuoteText(const std::string &text);

  st_mysql *Handle() { return mysql_; }

private:
  st_mysql *mysql_ = nullptr;
};

// A database with a unique name (prefix + process id + counter), created on construction and
// dropped by the destructor. Prefix it with the test area so parallel test programs never meet.
class TestDatabase {
public:
  TestDatabase(const MysqlServer &server, const std::string &prefix);
  ~TestDatabase();
  TestDatabase(const TestDatabase &) = delete;
  TestDatabase &operator=(const TestDatabase &) = delete;

  const std::string &Name() const { return name_; }
  // A connection whose default database is this one.
  MysqlConnection &Connection() { return *conn_; }
  // The server settings with this database as the default database.
  MysqlServer Server() const;

private:
  MysqlServer server_;
  std::string name_;
  std::unique_ptr<MysqlConnection> conn_;
};

} // namespace tabuvert::test

#define TV_DETAIL_REQUIRE_SERVER(var, lookup, what)                                                                    \
  const auto var##_fromEnv = ::tabuvert::test::lookup();                                                               \
  if (!var##_fromEnv) {                                                                                                \
    if (::tabuvert::test::UnderCI()) FAIL() << ::tabuvert::test::MissingServerMessage(what);                           \
    GTEST_SKIP() << ::tabuvert::test::MissingServerMessage(what);                                                      \
  }                                                                                                                    \
  const auto &var = *var##_fromEnv

#define TV_REQUIRE_MYSQL(var) TV_DETAIL_REQUIRE_SERVER(var, MysqlServerFromEnv, "mysql")
#define TV_REQUIRE_SSH(var) TV_DETAIL_REQUIRE_SERVER(var, SshServerFromEnv, "ssh")
