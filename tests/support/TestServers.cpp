/*
 * Reads the server settings from the environment, runs fixture SQL through the MariaDB client
 * library and gives a test a database of its own. Settings come back only when all required
 * variables hold usable values, and client errors become exceptions carrying the server's text and
 * number. A test database is created over a short-lived connection to the server's default
 * database, then used and finally dropped over a second one that has it as default.
 */
#include "support/TestServers.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include <mysql.h>

namespace tabuvert::test {
namespace {

std::optional<std::string> Env(const char *name) {
  const char *value = std::getenv(name);
  // A variable set to nothing counts as missing, so an empty password leaves the server
  // unconfigured.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<unsigned> EnvPort(const char *name) {
  auto text = Env(name);
  if (!text) return std::nullopt;
  char *end = nullptr;
  unsigned long port = std::strtoul(text->c_str(), &end, 10);
  // The whole text must be a number in range: "3306x" stops at the x and is refused, as are "0"
  // and "70000".
  if (*end != '\0' || port == 0 || port > 65535) return std::nullopt;
  return static_cast<unsigned>(port);
}

// Reads the handle's last error, so call it before the handle is closed or used again.
std::runtime_error MysqlFailure(MYSQL *mysql, const std::string &what) {
  return std::runtime_error(what + ": " + mysql_error(mysql) + " (" + std::to_string(mysql_errno(mysql)) + ")");
}

} // namespace

bool UnderCI() {
  auto ci = Env("CI");
  // Only these spellings count; "yes" does not.
  return ci && (*ci == "true" || *ci == "1" || *ci == "TRUE" || *ci == "True");
}

std::optional<MysqlServer> MysqlServerFromEnv() {
  auto host = Env("TV_MYSQL_HOST");
  auto port = EnvPort("TV_MYSQL_PORT");
  auto user = Env("TV_MYSQL_USER");
  auto password = Env("TV_MYSQL_PASSWORD");
  auto database = Env("TV_MYSQL_DATABASE");
  if (!host || !port || !user || !password || !database) return std::nullopt;
  return MysqlServer{*host, *port, *user, *password, *database};
}

std::optional<SshServer> SshServerFromEnv() {
  auto host = Env("TV_SSH_HOST");
  auto port = EnvPort("TV_SSH_PORT");
  auto user = Env("TV_SSH_USER");
  auto password = Env("TV_SSH_PASSWORD");
  if (!host || !port || !user || !password) return std::nullopt;
  // The known hosts file is the one optional setting; when missing it becomes an empty text.
  return SshServer{*host, *port, *user, *password, Env("TV_SSH_KNOWN_HOSTS").value_or("")};
}

std::string MissingServerMessage(const std::string &what) {
  std::string vars = what == "ssh"
                         ? "TV_SSH_HOST, TV_SSH_PORT, TV_SSH_USER, TV_SSH_PASSWORD"
                         : "TV_MYSQL_HOST, TV_MYSQL_PORT, TV_MYSQL_USER, TV_MYSQL_PASSWORD, TV_MYSQL_DATABASE";
  return "the test " + std::string(what == "ssh" ? "sshd" : "MariaDB") + " is not configured (" + vars +
         " missing or invalid); start it with: eval \"$(scripts/test-servers.sh start)\"";
}

MysqlConnection::MysqlConnection(const MysqlServer &server, const std::string &database) {
  mysql_ = mysql_init(nullptr);
  if (!mysql_) throw std::runtime_error("mysql_init failed");
  unsigned timeout = 20;
  mysql_optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  const std::string &db = database.empty() ? server.database : database;
  // CLIENT_MULTI_STATEMENTS is what lets Exec send several statements in one text.
  if (!mysql_real_connect(mysql_, server.host.c_str(), server.user.c_str(), server.password.c_str(), db.c_str(),
                          server.port, nullptr, CLIENT_MULTI_STATEMENTS)) {
    // The error is built before the close that frees its text. The close has to happen here, since
    // the destructor does not run for an object whose constructor throws.
    auto error = MysqlFailure(mysql_, "cannot connect to " + server.host + ":" + std::to_string(server.port));
    mysql_close(mysql_);
    mysql_ = nullptr;
    throw error;
  }
}

MysqlConnection::~MysqlConnection() {
  if (mysql_) mysql_close(mysql_);
}

void MysqlConnection::Exec(const std::string &sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw MysqlFailure(mysql_, sql);
  // Drain every result so the connection is ready for the next statement.
  do {
    // No result is normal for a statement such as an INSERT; a field count above zero means rows
    // were due and could not be stored.
    if (MYSQL_RES *res = mysql_store_result(mysql_))
      mysql_free_result(res);
    else if (mysql_field_count(mysql_) != 0)
      throw MysqlFailure(mysql_, sql);
  } while (mysql_next_result(mysql_) == 0);
  // The loop ends both after the last result and on an error, and only the error number tells them
  // apart. When the second of three statements fails, the first has already taken effect and the
  // third does not run.
  if (mysql_errno(mysql_) != 0) throw MysqlFailure(mysql_, sql);
}

// Takes a single statement: only the first result is read, and further ones would leave the
// connection unready for the next call.
std::vector<std::vector<std::optional<std::string>>> MysqlConnection::Rows(const std::string &sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw MysqlFailure(mysql_, sql);
  MYSQL_RES *res = mysql_store_result(mysql_);
  if (!res) {
    if (mysql_field_count(mysql_) != 0) throw MysqlFailure(mysql_, sql);
    return {};
  }
  std::vector<std::vector<std::optional<std::string>>> rows;
  const unsigned columns = mysql_num_fields(res);
  // The whole result is already stored on the client, so a null row means the end, not a broken
  // read.
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long *lengths = mysql_fetch_lengths(res);
    auto &out = rows.emplace_back();
    for (unsigned i = 0; i < columns; ++i) {
      // The length is passed along because a value may hold zero bytes.
      if (row[i])
        out.emplace_back(std::string(row[i], lengths[i]));
      else
        out.emplace_back(std::nullopt);
    }
  }
  mysql_free_result(res);
  return rows;
}

std::optional<std::string> MysqlConnection::Value(const std::string &sql) {
  auto rows = Rows(sql);
  if (rows.empty() || rows.front().empty()) return std::nullopt;
  return rows.front().front();
}

std::string MysqlConnection::QuoteName(const std::string &name) {
  std::string out = "`";
  for (char c : name) {
    // A backtick inside the name is doubled, so a`b becomes `a``b`.
    if (c == '`') out += '`';
    out += c;
  }
  return out + "`";
}

std::string MysqlConnection::QuoteText(const std::string &text) {
  // Escaping can double each byte, and the call also writes a closing zero: 3 bytes need room for
  // 7. The length it returns leaves out that zero.
  std::string buffer(text.size() * 2 + 1, '\0');
  unsigned long n = mysql_real_escape_string(mysql_, buffer.data(), text.data(), text.size());
  return "'" + buffer.substr(0, n) + "'";
}

TestDatabase::TestDatabase(const MysqlServer &server, const std::string &prefix) : server_(server) {
  // Shared by all instances in the process and atomic, so databases made on several threads get
  // different numbers.
  static std::atomic<unsigned> counter{0};
  name_ = prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  {
    MysqlConnection admin(server_);
    // Process ids come round again, so a database left by an earlier run may bear this name.
    admin.Exec("DROP DATABASE IF EXISTS " + MysqlConnection::QuoteName(name_));
    admin.Exec("CREATE DATABASE " + MysqlConnection::QuoteName(name_) +
               " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
  }
  // Changed only after the admin connection is done, which needed a default database that already
  // existed.
  server_.database = name_;
  conn_ = std::make_unique<MysqlConnection>(server_);
}

TestDatabase::~TestDatabase() {
  try {
    conn_->Exec("DROP DATABASE IF EXISTS " + MysqlConnection::QuoteName(name_));
  } catch (const std::exception &) {
    // A failed drop leaves a database behind on a throwaway server; not worth failing a test for.
  }
}

MysqlServer TestDatabase::Server() const { return server_; }

} // namespace tabuvert::test
