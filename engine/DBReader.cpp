/*
 * Streams the rows of a table or query through one forward-only query and turns each field into
 * text. SetConnection must come first, since it creates the query that the openings use. An
 * opening prepares the statement, counts its rows and only then starts the streamed result; the
 * caller then alternates HasNext, GetValue and Next. The count may instead run on a second
 * connection and thread, whose result EndLateCount moves into recordCount_ on the caller's thread
 * after joining.
 */
#include "engine/DBReader.h"

#include <cassert>
#include <utility>

#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "db/access/DBScript.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// Whether the last line of a statement holds a line comment, which would swallow text
// appended to the statement on that line.
bool EndsInLineComment(const std::string &sql) {
  // Only the last line matters, because a line break ends a line comment. The test doesn't parse
  // strings, so a "#" inside a literal also counts; that merely adds a harmless newline.
  size_t start = sql.find_last_of("\r\n");
  std::string_view last = std::string_view(sql).substr(start == std::string::npos ? 0 : start + 1);
  return last.find("--") != std::string_view::npos || last.find('#') != std::string_view::npos;
}

// Without the newline, "select 1 -- x" followed by ") a" would lose the closing bracket to the
// comment.
std::string ForAppending(const std::string &sql) { return EndsInLineComment(sql) ? sql + "\n" : sql; }

} // namespace

// ---- TDBReader ----

std::string TDBReader::GetSourceText() {
  // Any type other than exactly "Table", an empty one included, is described as a query.
  if (itemType_ != "Table") return "From Query: " + sql_;
  if (!schemaName_.empty()) return "From Table: " + schemaName_ + "." + tableName_;
  return "From Table: " + tableName_;
}

std::string TDBReader::GetBadFileName() {
  std::string dir = DocumentsDir() + "/Tabuvert";
  ForceDirectories(dir);
  std::string name = LowerCase(tableName_);
  // A table named "Sales/2024" gives "sales_2024_bad.csv".
  for (char &c : name)
    if (c == '/' || c == '\0') c = '_';
  return dir + "/" + name + "_bad.csv";
}

// ---- TUniDBReader ----

TUniDBReader::TUniDBReader() = default;

// The counting thread uses this object's members, and destroying a std::thread that is still
// joinable terminates the program, so it is cancelled and joined first.
TUniDBReader::~TUniDBReader() { EndLateCount(true); }

void TUniDBReader::SetConnection(TDBConnection *connection) {
  // A null connection leaves the reader without a query, and both openings then raise "Query is
  // nil".
  query_.reset();
  helper_.reset();
  connection_ = connection;
  if (!connection) return;
  query_ = connection->CreateQuery();
  query_->SetParamCheck(false); // the SQL runs as written: ":name" is no parameter
  query_->SetUniDirectional(true);
  query_->SetQueryRecCount(false); // counted by CalcRecordCount, whose failure is not fatal
  query_->SetFetchRows(fetchRows_);
  helper_ = TDBObjectFactory::CreateDBHelper(connection->ProviderName());
}

void TUniDBReader::SetFetchRows(int rows) {
  // Kept as well as passed on, so that a query created or prepared later gets the same size.
  fetchRows_ = rows >= 1 && rows <= 65535 ? rows : 50;
  if (query_) query_->SetFetchRows(fetchRows_);
}

void TUniDBReader::PrepareQuery(const std::string &statement, bool uniDirectional) {
  if (!query_) throw Error("Query is nil");
  query_->Close();
  query_->SetParamCheck(false);
  query_->SetQueryRecCount(false);
  query_->SetFetchRows(fetchRows_);
  query_->SetUniDirectional(uniDirectional);
  query_->SetSQL(statement);
  // CalcRecordCount wraps this text, so the count covers the statement really opened: after
  // OpenFirst, the limited one.
  openedSql_ = statement;
}

void TUniDBReader::CalcRecordCount() {
  // Both one-time requests are cleared as they are read, so each serves a single count. A total of
  // -1 means unknown, which is different from 0 rows.
  const bool skip = std::exchange(skipCount_, false);
  if (!countRecords_ || !countRows_ || skip) {
    recordCount_ = -1;
    return;
  }
  // "select * from t" becomes "select count(1) from (select * from t) a".
  std::string countSql = "select count(1) from (" + ForAppending(openedSql_) + ") a";
  // When no second connection can be had, the count goes on below, on the reader's own connection.
  if (std::exchange(lateCount_, false) && StartLateCount(countSql)) return;
  try {
    std::unique_ptr<TDBQuery> q = connection_->CreateQuery();
    q->SetParamCheck(false);
    q->SetSQL(countSql);
    q->Open();
    recordCount_ = q->Eof() ? 0 : q->Fields(0).AsInteger();
    q->Close();
  } catch (const std::exception &e) {
    // A failing count costs only the total; the rows are still opened afterwards.
    GlobalLog().Debug("count query error: " + countSql + "\r\n" + e.what());
    recordCount_ = -1;
  }
}

bool TUniDBReader::StartLateCount(const std::string &countSql) {
  // Assigning a new thread over one that is still joinable would terminate the program.
  EndLateCount(true);
  try {
    countConnection_ = connection_->OpenSibling();
  } catch (const std::exception &e) {
    GlobalLog().Debug("count connection error: " + std::string(e.what()));
  }
  if (!countConnection_) return false;
  recordCount_ = -1;
  lateResult_ = -1;
  lateError_.clear();
  lateSql_ = countSql;
  // Cleared before the thread starts; clearing it later could overwrite the thread's own signal
  // that it has finished.
  countReady_ = false;
  // The thread writes only the late fields and leaves recordCount_ to the caller's thread. Every
  // exception is caught inside, since one that escaped a thread would end the program.
  countThread_ = std::thread([this, countSql] {
    try {
      std::unique_ptr<TDBQuery> q = countConnection_->CreateQuery();
      q->SetParamCheck(false);
      q->SetSQL(countSql);
      q->Open();
      lateResult_ = q->Eof() ? 0 : q->Fields(0).AsInteger();
      q->Close();
    } catch (const std::exception &e) {
      lateResult_ = -1;
      lateError_ = e.what();
    } catch (...) {
      lateResult_ = -1;
      lateError_ = "the count failed";
    }
    // Set last, so whoever sees the flag raised also sees the finished result and error text.
    countReady_ = true;
  });
  return true;
}

void TUniDBReader::EndLateCount(bool cancel) {
  // Nothing to do when no late count was started or it was already taken, so repeated calls leave
  // recordCount_ as it is.
  if (!countThread_.joinable()) return;
  if (cancel && !countReady_) {
    try {
      countConnection_->Cancel();
    } catch (const std::exception &) { // the count is then waited for
    }
  }
  // The join comes before the connection is released, because the thread's query runs on it, and
  // before the late fields are read. After a cancel the result is dropped and its error is not
  // logged.
  countThread_.join();
  countConnection_.reset();
  recordCount_ = cancel ? -1 : lateResult_;
  if (!cancel && !lateError_.empty()) GlobalLog().Debug("count query error: " + lateSql_ + "\r\n" + lateError_);
  countReady_ = true;
}

int64_t TUniDBReader::GetRecordCount() {
  // Blocks until a late count ends; RecordCountReady tells beforehand whether it would wait.
  EndLateCount(false);
  return recordCount_;
}

void TUniDBReader::InterruptRead() {
  // A late count has a connection of its own and is not stopped by this.
  if (connection_) connection_->Cancel();
}

// Counts first, while the connection is free, then opens the streamed result.
void TUniDBReader::OpenPrepared() {
  CalcRecordCount();
  query_->Open();
}

void TUniDBReader::AfterOpen() {
  assert(query_ && query_->Active()); // an opening that did not raise left its result open
  // Names from an earlier opening stay until Close, even when the reader is opened again.
  if (columnNames_.empty()) columnNames_ = query_->FieldNames();
  hex_.assign(query_->FieldCount(), std::string());
  index_ = 1;
}

void TUniDBReader::LogScriptError(const std::string &message) {
  GlobalLog().Debug("Script Error: " + sql_ + "\r\n" + message);
  TLog::GetLogger("cmdline").Error("Run sql error: " + sql_ + "\r\n" + message);
}

void TUniDBReader::Open() {
  GlobalLog().Debug("TUniDBReader.Open");
  GlobalLog().Debug(sql_);
  if (!query_) throw Error("Query is nil");
  query_->Close();
  std::string lower = LowerCase(sql_);
  bool uniDirectional = lower.find("declare ") == std::string::npos;
  // The count wraps the statement in a subquery; texts holding these words are left uncounted and
  // their total is -1.
  countRecords_ = lower.find(" pivot") == std::string::npos && lower.find(" unpivot") == std::string::npos;
  try {
    // A source is read, never run as a script: a text holding a further statement is
    // refused before the server sees any of it.
    std::string statement = SingleSqlStatement(sql_, TDBScript::DialectOf(*connection_));
    if (statement.empty()) throw Error("The SQL text holds no statement");
    PrepareQuery(statement, uniDirectional);
    OpenPrepared();
  } catch (const std::exception &e) {
    LogScriptError(e.what());
    throw;
  }
  AfterOpen();
}

void TUniDBReader::OpenFirst(int rowCount) {
  if (!query_) throw Error("Query is nil");
  std::string base = ForAppending(sql_);
  std::string limited = helper_ ? helper_->AddLimit(base, rowCount) : base;
  // The text is split before the limit is trusted, as a limit appended to a script would touch
  // only its end. An unchanged text, from a missing helper or one that adds nothing, also takes
  // the full opening.
  bool oneStatement = SplitSqlScript(sql_, TDBScript::DialectOf(*connection_)).size() == 1;
  if (limited == base || !oneStatement) { // Open refuses what is not one statement
    Open();
    return;
  }
  GlobalLog().Debug("TUniDBReader.OpenFirst");
  GlobalLog().Debug(limited);
  std::string lower = LowerCase(sql_);
  countRecords_ = lower.find(" pivot") == std::string::npos && lower.find(" unpivot") == std::string::npos;
  try {
    PrepareQuery(limited, true);
    try {
      OpenPrepared();
    } catch (const Error &e) {
      // This one message earns a second try of the same statement; any other error, or a second
      // failure, reaches the outer handler, which opens the full text.
      if (Trim(e.what()) != "Invalid expression") throw;
      OpenPrepared();
    }
  } catch (const std::exception &e) {
    GlobalLog().Debug("TUniDBReader.OpenFirst, the limited query failed, opening in full: " + std::string(e.what()));
    Open();
    return;
  }
  AfterOpen();
}

void TUniDBReader::Close() {
  lateCount_ = false;
  // Comes before recordCount_ is zeroed, since ending a running count sets it to -1.
  EndLateCount(true);
  columnNames_.clear();
  hex_.clear();
  if (query_) query_->Close();
  recordCount_ = 0;
}

void TUniDBReader::GotoIndex(int64_t index) {
  GlobalLog().Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(index) + ", self index: " +
                    std::to_string(index_) + ", RecNo: " + std::to_string(query_ ? query_->RecNo() : 0));
  if (index == 1 && index_ != 1) {
    if (!query_) throw Error("Query is nil", ErrorKind::Read);
    if (!query_->Active()) throw Error("Query is not active", ErrorKind::Read);
    if (query_->Eof()) throw Error("Query is end", ErrorKind::Read);
  }
  // Moves forward only: from row 1 to row 4 takes three calls of Next, and a smaller index than
  // the current one moves nothing. Next raises index_ even when the query has ended, so the loop
  // always finishes.
  while (index_ < index)
    Next();
}

bool TUniDBReader::HasNext() { return query_ && query_->Active() && !query_->Eof(); }

void TUniDBReader::Next() {
  ++index_;
  if (query_ && query_->Active()) query_->Next();
}

std::string TUniDBReader::GetColumnName(int column) {
  // The open query is asked first; the saved names answer when it is no longer active.
  if (query_ && query_->Active() && column >= 0 && size_t(column) < query_->FieldCount())
    return query_->Fields(size_t(column)).Name();
  if (column >= 0 && size_t(column) < columnNames_.size()) return columnNames_[size_t(column)];
  throw Error("Column index " + std::to_string(column) + " out of range", ErrorKind::Read);
}

TFieldValue TUniDBReader::GetValue(int column) {
  if (!query_ || !query_->Active() || column < 0 || size_t(column) >= query_->FieldCount())
    throw Error("Column index " + std::to_string(column) + " out of range", ErrorKind::Read);
  const TDBField &f = query_->Fields(size_t(column));
  if (f.IsNull()) return TFieldValue::Null();
  TFieldType kind = f.DataType();
  if (kind == TFieldType::ftBytes || kind == TFieldType::ftVarBytes) {
    assert(hex_.size() == query_->FieldCount()); // one text per column since the opening
    static const char digits[] = "0123456789ABCDEF";
    std::string_view bytes = f.AsStringView();
    // Each column has its own buffer, so the hexadecimal texts of two columns in one row can be
    // held together; the next row overwrites them.
    std::string &hex = hex_[size_t(column)];
    hex.resize(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
      // The unsigned type keeps bytes from 128 up from becoming negative indexes. A byte of 63
      // gives digits 3 and 15, written "3F".
      unsigned char b = (unsigned char)bytes[i];
      hex[2 * i] = digits[b >> 4];
      hex[2 * i + 1] = digits[b & 15];
    }
    return TFieldValue::HexBytes(hex);
  }
  return TFieldValue(f.AsStringView());
}

} // namespace tabuvert
