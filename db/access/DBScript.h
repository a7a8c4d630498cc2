#pragma once
// The script runner: splits a script into statements and runs them in order on a
// connection. A statement ends at the delimiter (";" unless a MySQL "DELIMITER" line
// changed it) outside quotes ('...', "...", `...`, and [...] for SQLite) and comments
// (-- to line end, # to line end for MySQL, /* ... */). A CREATE TRIGGER statement keeps
// its BEGIN ... END body whole.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

class TDBConnection;
class TDBQuery;

enum class TSqlDialect { MySQL, SQLite };

// The statements of a script, trimmed, without their delimiters; statements that hold only
// blanks and comments are dropped.
std::vector<std::string> SplitSqlScript(std::string_view script, TSqlDialect dialect);

// The one statement of a text that must hold a single statement (a query whose result is
// read), trimmed and without its delimiter; "" when it holds none. Raises, before anything
// can run, when a further statement follows the first, naming how that one begins.
std::string SingleSqlStatement(std::string_view text, TSqlDialect dialect);

class TDBScript {
public:
  TDBScript() = default;
  explicit TDBScript(TDBConnection *conn) : conn_(conn) {}

  void SetConnection(TDBConnection *conn) { conn_ = conn; }
  TDBConnection *Connection() const { return conn_; }
  // A query (not owned) that receives the last statement of the script, opened, so that its
  // result can be read. Without it the last statement is executed like the others.
  void SetDataSet(TDBQuery *query) { dataSet_ = query; }
  TDBQuery *DataSet() const { return dataSet_; }

  void SetSQL(std::string text) { sql_ = std::move(text); }
  const std::string &SQL() const { return sql_; }

  // Called after each statement that ran: its 0-based index, its text and the rows it
  // affected (-1 for the last statement opened into the data set). Returning false stops the
  // script there.
  using TStatementDone = std::function<bool(size_t index, const std::string &sql, int64_t affected)>;
  void SetStatementDone(TStatementDone callback) { statementDone_ = std::move(callback); }

  // Runs the statements in order. The first failing statement stops the script: the error
  // raised carries the database's message, and no further statement runs.
  void Execute();
  // The number of statements that ran successfully in the last Execute.
  size_t ExecutedCount() const { return executed_; }

  static TSqlDialect DialectOf(const TDBConnection &conn);

private:
  TDBConnection *conn_ = nullptr;
  TDBQuery *dataSet_ = nullptr;
  std::string sql_;
  size_t executed_ = 0;
  TStatementDone statementDone_;
};

} // namespace tabuvert
