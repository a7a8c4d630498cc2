#pragma once
// Database readers: a table or the result of an SQL text (a script of several statements
// is allowed; the last statement's rows are read), read forward-only and streamed, so a
// table of any size is read with constant memory.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/DataReader.h"

namespace tabuvert {

class TDBConnection;
class TDBHelper;
class TDBQuery;

class TDBReader : public TDataReader {
public:
  // "Table" or "Query".
  void SetItemType(std::string type) { itemType_ = std::move(type); }
  const std::string &ItemType() const { return itemType_; }
  void SetSQL(std::string sql) { sql_ = std::move(sql); }
  const std::string &SQL() const { return sql_; }
  void SetSchemaName(std::string schema) { schemaName_ = std::move(schema); }
  const std::string &SchemaName() const { return schemaName_; }
  void SetTableName(std::string table) { tableName_ = std::move(table); }
  const std::string &TableName() const { return tableName_; }
  const std::vector<std::string> &ColumnNames() const { return columnNames_; }

  int64_t GetRecordCount() override { return recordCount_; }
  int GetColumnCount() override { return int(columnNames_.size()); }
  // "From Query: " + SQL for queries; "From Table: " + [schema + "."] + table for tables.
  std::string GetSourceText() override;
  // <documents>/Tabuvert/<table in lower case>_bad.csv (the folder is created when missing).
  // Path separators in the table name become "_", so the file stays in that folder.
  std::string GetBadFileName() override;

  // Rows fetched per round trip (1..65535; other values give 50).
  virtual void SetFetchRows(int rows) = 0;
  virtual int GetFetchRows() = 0;

protected:
  std::string itemType_;
  std::string sql_;
  std::string schemaName_;
  std::string tableName_;
  int64_t recordCount_ = 0;
  std::vector<std::string> columnNames_; // from the first opening until Close
};

// Reads through the data-access layer. Values are the layer's exact texts (numbers,
// decimals, dates and times with their fractions as the database gives them); BINARY and
// VARBINARY values are upper-case hexadecimal, two digits per byte. A value is a view into
// the reader's row buffer, valid until Next or Close.
class TUniDBReader : public TDBReader {
public:
  TUniDBReader();
  ~TUniDBReader() override;

  // Runs the SQL text (as a script; the last statement is read), counts its rows and
  // moves to the first row. A failing statement is logged ("Script Error: ..." at debug
  // level, "Run sql error: ..." on the "cmdline" logger) and its error raised.
  void Open() override;
  // Opens the SQL text limited to the first rowCount rows, so a preview never makes the
  // server produce, or the reader drain, the whole source. The SQL text itself is kept.
  // A text that cannot take the limit (a script, a statement that fails when limited) is
  // opened in full instead.
  void OpenFirst(int rowCount) override;
  void Close() override;
  // Raises "Query is nil", "Query is not active" or "Query is end" when asked for row 1
  // away from row 1 on a missing, closed or finished query.
  void GotoIndex(int64_t index) override;
  bool HasNext() override;
  void Next() override;
  std::string GetColumnName(int column) override;
  TFieldValue GetValue(int column) override;
  TFieldValue FilteredValue(int column) override { return GetValue(column); }
  void SetFetchRows(int rows) override;
  int GetFetchRows() override { return fetchRows_; }
  // Waits for a count that runs alongside the rows.
  int64_t GetRecordCount() override;
  // The next Open counts on a further connection of the reader's (see
  // TDBConnection::OpenSibling), beside the rows; without one it counts first, as always.
  void AllowLateRecordCount() override { lateCount_ = true; }
  void SkipRecordCount() override { skipCount_ = true; }
  bool RecordCountReady() override { return countReady_; }
  bool CanReadAhead() override { return true; }
  // Cancels the statement that runs on the reader's connection.
  void InterruptRead() override;

  // Counts the rows of the statement being opened with "select count(1) from (...) a";
  // a failing count is logged at debug level ("count query error: ...") and gives -1, as
  // does SetCountRows(false).
  virtual void CalcRecordCount();

  // Whether the reader counts the rows before reading them (default on; the convert object
  // factory sets the CountRows setting). Off saves the server a pass over the source; the
  // total is then known only at the end.
  void SetCountRows(bool on) { countRows_ = on; }
  bool CountRows() const { return countRows_; }
  // Binds the reader to a connection (not owned) and creates the dialect helper of its kind.
  virtual void SetConnection(TDBConnection *connection);

  TDBConnection *Connection() const { return connection_; }
  TDBQuery *Query() const { return query_.get(); }
  // Whether the last opening counted its rows (off for SQL holding " pivot" or " unpivot",
  // whose count is then unknown).
  bool CountsRecords() const { return countRecords_; }
  // The statement text the last opening read its rows from.
  const std::string &OpenedSQL() const { return openedSql_; }

private:
  void PrepareQuery(const std::string &statement, bool uniDirectional);
  void OpenPrepared();
  void AfterOpen();
  void LogScriptError(const std::string &message);
  // Starts the count on a further connection; false when there is none.
  bool StartLateCount(const std::string &countSql);
  // Takes the late count's result, waiting for it; with cancel, stops it first.
  void EndLateCount(bool cancel);

  TDBConnection *connection_ = nullptr;
  std::unique_ptr<TDBQuery> query_;
  std::unique_ptr<TDBHelper> helper_;
  int fetchRows_ = 50;
  bool countRows_ = true;
  bool countRecords_ = true;
  std::string openedSql_;
  std::vector<std::string> hex_; // per column: the hexadecimal text of a byte value

  // The count that runs beside the rows: its connection and thread, and what it gave (set
  // before countReady_).
  bool lateCount_ = false;
  bool skipCount_ = false;
  std::unique_ptr<TDBConnection> countConnection_;
  std::thread countThread_;
  std::atomic<bool> countReady_{true};
  int64_t lateResult_ = -1;
  std::string lateError_;
  std::string lateSql_;
};

} // namespace tabuvert
