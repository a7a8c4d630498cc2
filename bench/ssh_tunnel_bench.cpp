// Throughput of the SSH tunnel: streams a large table from the test MariaDB with
// libmariadb, once directly and once through a TSSHConnection to the test sshd,
// with and without inserting the rows into an in-memory SQLite table, and prints
// the time ratios. Needs the servers of scripts/test-servers.sh (TV_MYSQL_*, TV_SSH_*).
//
//   bench_ssh_tunnel [rows]   (default 1000000 rows of about 100 bytes)
#include <mysql.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "db/SSHConnection.h"

using namespace tabuvert;

namespace {

// An unset variable and an empty one are treated alike: both throw, and main turns the exception
// into a message and exit code 1.
std::string Env(const char *name) {
  const char *v = getenv(name);
  if (!v || !*v) throw std::runtime_error(std::string("missing ") + name + " (start scripts/test-servers.sh)");
  return v;
}

// The caller owns the returned handle and must close it. The user, password and database come from
// the environment, so only host and port differ between a direct and a tunnelled connection.
MYSQL *Connect(const std::string &host, unsigned port) {
  MYSQL *m = mysql_init(nullptr);
  if (!mysql_real_connect(m, host.c_str(), Env("TV_MYSQL_USER").c_str(), Env("TV_MYSQL_PASSWORD").c_str(),
                          Env("TV_MYSQL_DATABASE").c_str(), port, nullptr, 0)) {
    // The message lives inside the handle, so it is copied before mysql_close frees it.
    std::string e = mysql_error(m);
    mysql_close(m);
    throw std::runtime_error(e);
  }
  return m;
}

void Exec(MYSQL *m, const std::string &sql) {
  if (mysql_query(m, sql.c_str()) != 0) throw std::runtime_error(mysql_error(m));
}

// Adds user and system time of the whole process, all threads together. With 2 s 500000 us of user
// time and 0 s 250000 us of system time the result is 2.75. Only the difference of two calls is
// meaningful for one run.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Result {
  double seconds = 0;
  double cpu = 0; // this process, forwarding thread included
  uint64_t rows = 0, bytes = 0;
};

// Streams the table; with toSqlite, inserts every row into an in-memory SQLite table.
Result Run(const std::string &host, unsigned port, const std::string &table, bool toSqlite) {
  // Both clocks start before the connection is made, so connecting and preparing SQLite count
  // towards the run.
  auto start = std::chrono::steady_clock::now();
  const double cpu0 = CpuSeconds();
  MYSQL *m = Connect(host, port);
  sqlite3 *db = nullptr;
  sqlite3_stmt *ins = nullptr;
  if (toSqlite) {
    sqlite3_open(":memory:", &db);
    // The BEGIN leaves a transaction open for all the inserts; the COMMIT after the loop ends it.
    // Without it SQLite would commit every row by itself.
    sqlite3_exec(db, "CREATE TABLE t(id INTEGER, a TEXT, b TEXT, c REAL); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?)", -1, &ins, nullptr);
  }
  Exec(m, "SELECT id, a, b, c FROM " + table);
  // Rows are read from the network as the loop asks for them instead of being stored on the client
  // first, so the loop's time includes the transfer.
  MYSQL_RES *res = mysql_use_result(m);
  Result r;
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    unsigned long *len = mysql_fetch_lengths(res);
    // Counts column data only, without protocol overhead; a NULL has length 0.
    r.bytes += len[0] + len[1] + len[2] + len[3];
    ++r.rows;
    if (ins) {
      // All four values are bound as text, and the INTEGER and REAL columns convert theirs by
      // affinity. SQLITE_STATIC makes no copy, which works because the row's buffers stay valid
      // until the next fetch and the step comes before that. A NULL column has a null pointer,
      // which binds as NULL.
      for (int i = 0; i < 4; ++i)
        sqlite3_bind_text(ins, i + 1, row[i], int(len[i]), SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
  }
  // mysql_fetch_row returns null both at the end and on an error; only the error number tells them
  // apart.
  if (mysql_errno(m)) throw std::runtime_error(mysql_error(m));
  mysql_free_result(res);
  mysql_close(m);
  if (db) {
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  r.cpu = CpuSeconds() - cpu0;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

} // namespace

int main(int argc, char **argv) {
  try {
    const long rows = argc > 1 ? atol(argv[1]) : 1000000;
    const std::string mysqlHost = Env("TV_MYSQL_HOST");
    const unsigned mysqlPort = unsigned(atoi(Env("TV_MYSQL_PORT").c_str()));
    // The process id keeps the tables of simultaneous runs apart.
    const std::string table = "ssh_bench_" + std::to_string(getpid());

    // Host keys go to a throwaway folder, not the user's.
    std::string config = (std::filesystem::temp_directory_path() / "tabuvert-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on config holds the path of the folder that
    // was made.
    if (!mkdtemp(config.data())) throw std::runtime_error("mkdtemp failed");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    MYSQL *setup = Connect(mysqlHost, mysqlPort);
    Exec(setup, "DROP TABLE IF EXISTS " + table);
    Exec(setup, "CREATE TABLE " + table + " (id INT PRIMARY KEY, a VARCHAR(60), b VARCHAR(30), c DOUBLE)");
    std::printf("filling %ld rows...\n", rows);
    // seq_1_to_N is a table of MariaDB's Sequence engine, which the server must have. For seq 27
    // the letter is CHAR(97 + 1), so a is "row 27 " and forty b's, b is 2020-01-01 00:00:27 and c
    // is 27 / 7.
    Exec(setup, "INSERT INTO " + table +
                    " SELECT seq, CONCAT('row ', seq, ' ', REPEAT(CHAR(97 + seq % 26), 40)),"
                    " DATE_ADD('2020-01-01 00:00:00', INTERVAL seq SECOND), seq / 7 FROM seq_1_to_" +
                    std::to_string(rows));

    TSSHConnection tunnel;
    tunnel.SetSSHHost(Env("TV_SSH_HOST"));
    tunnel.SetSSHPort(atoi(Env("TV_SSH_PORT").c_str()));
    tunnel.SetSSHUserName(Env("TV_SSH_USER"));
    tunnel.SetSSHPassword(Env("TV_SSH_PASSWORD"));
    tunnel.SetDestPort(int(mysqlPort));
    tunnel.SetHostKeyConfirm([](const std::string &) { return true; });
    // Opened once, before any run starts its clock, so setting up the SSH session is in none of
    // the timings.
    tunnel.OpenTunnel();

    for (bool toSqlite : {false, true}) {
      Result best[2];
      // Direct and tunnelled runs alternate, so that a change in the machine's load affects both,
      // and the fastest of three rounds is kept for each.
      for (int round = 0; round < 3; ++round)
        for (int via = 0; via < 2; ++via) {
          Result r = via ? Run("127.0.0.1", unsigned(tunnel.LocalPort()), table, toSqlite)
                         : Run(mysqlHost, mysqlPort, table, toSqlite);
          // The first round is taken unconditionally, because best starts at 0 seconds and no run
          // could beat that.
          if (round == 0 || r.seconds < best[via].seconds) best[via] = r;
        }
      std::printf("%s, %llu rows, %.1f MB: direct %.3f s (cpu %.3f s), tunnel %.3f s (cpu %.3f s), "
                  "time ratio tunnel/direct %.2f\n",
                  toSqlite ? "stream + SQLite insert" : "stream only", (unsigned long long)best[1].rows,
                  double(best[1].bytes) / 1e6, best[0].seconds, best[0].cpu, best[1].seconds, best[1].cpu,
                  best[1].seconds / best[0].seconds);
    }
    tunnel.CloseTunnel();
    Exec(setup, "DROP TABLE " + table);
    mysql_close(setup);
    std::filesystem::remove_all(config);
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_ssh_tunnel: %s\n", e.what());
    return 1;
  }
}
