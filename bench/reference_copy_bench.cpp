// The reference copy: the least work a single-threaded copy of a MySQL table into SQLite
// can do. It streams the rows with libmariadb's use-result mode and inserts them into a
// fresh SQLite file with one prepared statement, binding each value by its column's type,
// inside one transaction. scripts/bench.sh runs it beside tabuvert on the same table.
//
//   bench_reference_copy <source table> <sqlite file> [create statement]
//
// The rows go into table "copy": by default a table of plain column types (an integer key
// column becomes the rowid), or the table the given CREATE TABLE statement makes (the
// benchmark passes the definition of the table tabuvert creates, so that both copies write
// into the same kind of table).
//
// Reads the server from TV_MYSQL_HOST, TV_MYSQL_PORT, TV_MYSQL_USER, TV_MYSQL_PASSWORD and
// TV_MYSQL_DATABASE; prints "rows <n>" and "seconds <s>".
#include <mysql.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Env(const char *name) {
  const char *v = getenv(name);
  if (!v || !*v) throw std::runtime_error(std::string("missing ") + name + " (start scripts/test-servers.sh)");
  return v;
}

enum class Bind { Integer, Real, Text, Blob };

Bind BindOf(const MYSQL_FIELD &f) {
  switch (f.type) {
  case MYSQL_TYPE_TINY:
  case MYSQL_TYPE_SHORT:
  case MYSQL_TYPE_INT24:
  case MYSQL_TYPE_LONG:
  case MYSQL_TYPE_LONGLONG:
  case MYSQL_TYPE_YEAR: return Bind::Integer;
  case MYSQL_TYPE_FLOAT:
  case MYSQL_TYPE_DOUBLE:
  case MYSQL_TYPE_DECIMAL:
  case MYSQL_TYPE_NEWDECIMAL: return Bind::Real;
  case MYSQL_TYPE_TINY_BLOB:
  case MYSQL_TYPE_MEDIUM_BLOB:
  case MYSQL_TYPE_LONG_BLOB:
  case MYSQL_TYPE_BLOB:
  case MYSQL_TYPE_STRING:
  case MYSQL_TYPE_VAR_STRING:
  case MYSQL_TYPE_VARCHAR: return f.charsetnr == 63 ? Bind::Blob : Bind::Text;
  default: return Bind::Text;
  }
}

const char *SqliteType(Bind b) {
  switch (b) {
  case Bind::Integer: return "INTEGER";
  case Bind::Real: return "REAL";
  case Bind::Blob: return "BLOB";
  default: return "TEXT";
  }
}

void Check(sqlite3 *db, int rc, const char *what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

} // namespace

int main(int argc, char **argv) {
  try {
    if (argc != 3 && argc != 4)
      throw std::runtime_error("usage: bench_reference_copy <source table> <sqlite file> [create statement]");
    const std::string table = argv[1], file = argv[2];
    auto start = std::chrono::steady_clock::now();

    MYSQL *m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, Env("TV_MYSQL_HOST").c_str(), Env("TV_MYSQL_USER").c_str(),
                            Env("TV_MYSQL_PASSWORD").c_str(), Env("TV_MYSQL_DATABASE").c_str(),
                            unsigned(atoi(Env("TV_MYSQL_PORT").c_str())), nullptr, 0))
      throw std::runtime_error(mysql_error(m));
    std::string select = "SELECT * FROM `" + table + "`";
    if (mysql_real_query(m, select.data(), select.size())) throw std::runtime_error(mysql_error(m));
    MYSQL_RES *res = mysql_use_result(m);
    if (!res) throw std::runtime_error(mysql_error(m));
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    std::vector<Bind> binds(n);
    unsigned keyColumns = 0; // a single integer key column becomes the rowid
    for (unsigned i = 0; i < n; ++i)
      keyColumns += (fields[i].flags & PRI_KEY_FLAG) ? 1 : 0;
    std::string create = "CREATE TABLE copy (", insert = "INSERT INTO copy VALUES (";
    for (unsigned i = 0; i < n; ++i) {
      binds[i] = BindOf(fields[i]);
      create += std::string(i ? ", " : "") + "\"" + fields[i].name + "\" " + SqliteType(binds[i]);
      if (keyColumns == 1 && binds[i] == Bind::Integer && (fields[i].flags & PRI_KEY_FLAG)) create += " PRIMARY KEY";
      insert += i ? ", ?" : "?";
    }
    create += ")";
    insert += ")";
    if (argc == 4) create = argv[3];

    std::filesystem::remove(file);
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + file);
    Check(db, sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), "create");
    Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt *ins = nullptr;
    Check(db, sqlite3_prepare_v2(db, insert.c_str(), -1, &ins, nullptr), "prepare");

    long long rows = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      const unsigned long *len = mysql_fetch_lengths(res);
      for (unsigned i = 0; i < n; ++i) {
        int k = int(i + 1);
        if (!row[i]) {
          sqlite3_bind_null(ins, k);
          continue;
        }
        switch (binds[i]) {
        case Bind::Integer: sqlite3_bind_int64(ins, k, strtoll(row[i], nullptr, 10)); break;
        case Bind::Real: sqlite3_bind_double(ins, k, strtod(row[i], nullptr)); break;
        case Bind::Blob: sqlite3_bind_blob(ins, k, row[i], int(len[i]), SQLITE_STATIC); break;
        case Bind::Text: sqlite3_bind_text(ins, k, row[i], int(len[i]), SQLITE_STATIC); break;
        }
      }
      Check(db, sqlite3_step(ins), "insert");
      sqlite3_reset(ins);
      ++rows;
    }
    if (mysql_errno(m)) throw std::runtime_error(mysql_error(m));
    mysql_free_result(res);
    mysql_close(m);
    sqlite3_finalize(ins);
    Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("rows %lld\nseconds %.3f\n", rows, seconds);
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_reference_copy: %s\n", e.what());
    return 1;
  }
}
