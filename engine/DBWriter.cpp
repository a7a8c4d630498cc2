/*
 * Writes converted rows into a database table by passing each record to a write strategy.
 * BeforeWork must come first: in mode "replace" it empties the table, then it creates and starts
 * the strategy that SetValue, Write and WriteRows feed. These calls share a row index, which moves
 * on by one for a single record and by the group size for a group. AfterWork, or AbortWork with
 * finish, ends the strategy and keeps its committed count. Errors of kind Target are raised again
 * with the database named.
 */
#include "engine/DBWriter.h"

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "engine/WriteStrategy.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// ---- TDBWriter ----

TDBWriter::TDBWriter() : sqlCreator_(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

// empty_ is a member so that the reference returned without a structure stays valid as long as the
// writer.
const std::vector<std::string> &TDBWriter::FieldNames() { return tableStruct_ ? tableStruct_->FieldNames : empty_; }

bool TDBWriter::NeedReadSourceSample() { return tableStruct_ && tableStruct_->HasAutoDetectDates(); }

void TDBWriter::ReadSourceSample(const TSampleRows &rows) {
  if (tableStruct_) tableStruct_->ReadSourceSample(rows);
}

// Writer and statement builder must point to the same structure, because the column names come
// from one and the statements from the other.
void TDBWriter::SetTableStruct(TDBTableStruct *tableStruct) {
  tableStruct_ = tableStruct;
  sqlCreator_->SetTableStruct(tableStruct);
}

std::string TDBWriter::WriteMode() const { return tableStruct_ ? LowerCase(tableStruct_->WriteMode) : std::string(); }

// ---- TUniDBWriter ----

TUniDBWriter::TUniDBWriter() = default;
// Defined here, where the strategy and query types are complete, as unique_ptr needs to delete
// them; the header only declares both.
TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TDBConnection *connection) {
  connection_ = connection;
  // A null connection drops the query as well, and BeforeWork refuses to start without one.
  query_ = connection ? connection->CreateQuery() : nullptr;
}

void TUniDBWriter::BeforeWork() {
  rowIndex_ = 0;
  committed_ = -1;
  skip_ = false;
  if (FieldNames().empty()) throw Error("FieldNames is not init.");
  if (!query_) throw Error("The writer has no connection.");
  BeforeClearTable();
  // A BeforeClearTable override can set skip_: the table then keeps its rows, no strategy is made,
  // and SetValue and Write do nothing.
  if (skip_) return;
  const bool replace = WriteMode() == "replace";
  // Emptying and filling in one transaction: a failure leaves the old rows in place.
  const bool oneTransaction = replace && ClearsInItemTransaction();
  try {
    if (replace) {
      if (oneTransaction) {
        // A transaction still open here would mix its changes with this item's, so it is rolled
        // back before the new one starts.
        if (connection_->InTransaction()) connection_->Rollback();
        connection_->StartTransaction();
      }
      std::string sql = sqlCreator_->GetTruncateStatement();
      int64_t deleted = -1;
      // Any error of the truncate statement leads to the delete statement; only when that fails
      // too does the item end, with the delete text put before the message.
      try {
        deleted = connection_->ExecSQL(sql);
      } catch (const std::exception &) {
        sql = sqlCreator_->GetDeleteStatement();
        try {
          deleted = connection_->ExecSQL(sql);
        } catch (const std::exception &e) {
          throw Error(sql + "\r\n" + e.what(), ErrorKind::Write);
        }
      }
      const std::string table = sqlCreator_->GetQualifiedTableName();
      // A negative count means the number is unknown and is left out; 12 gives " (12 rows)".
      const std::string rows = deleted >= 0 ? " (" + std::to_string(deleted) + " rows)" : std::string();
      Notice(oneTransaction ? "Replace: the rows of " + table + rows +
                                  " are deleted in the transaction that writes the new rows; a failure keeps them."
                            : "Replace: the table " + table + " was emptied" + rows + " and committed.");
    }
    AfterClearTable();
    ChooseStrategy();
    strategy_ = CreateWriteExecutor(strategyName_);
    strategy_->SetSqlCreator(sqlCreator_.get());
    strategy_->SetFieldNames(&FieldNames());
    strategy_->SetHooks(this);
    strategy_->SetCommitCount(commitCount_);
    strategy_->SetTakesOpenTransaction(oneTransaction);
    strategy_->SetDataSet(query_.get());
    strategy_->Start();
  } catch (...) {
    // The strategy goes first because ending it can already roll back; InTransaction then tells
    // whether anything is left to undo. A failed rollback is only logged, so the error that caused
    // it is the one rethrown.
    strategy_.reset();
    if (oneTransaction) {
      try {
        if (connection_->InTransaction()) connection_->Rollback();
      } catch (const std::exception &e) {
        GlobalLog().Error(std::string("Rollback failed: ") + e.what());
      }
    }
    throw;
  }
}

// Without a strategy no row of the item can be written: the item ends at its first row.
void TUniDBWriter::SetValue(int column, TFieldValue value) {
  if (skip_) return;
  if (!strategy_) throw Error("The writer is not started (BeforeWork).", ErrorKind::Target);
  strategy_->SetValue(rowIndex_, column, value);
}

std::unique_ptr<TValuePreparer> TUniDBWriter::CreateValuePreparer() {
  return skip_ || !strategy_ ? nullptr : strategy_->CreateValuePreparer();
}

void TUniDBWriter::SetPreparedValue(int column, TFieldValue value, const TPreparedValue &prepared) {
  if (skip_) return;
  if (!strategy_) throw Error("The writer is not started (BeforeWork).", ErrorKind::Target);
  strategy_->SetPreparedValue(rowIndex_, column, value, prepared);
}

int TUniDBWriter::GroupRows() { return skip_ || !strategy_ ? 0 : strategy_->GroupRows(rowIndex_); }

bool TUniDBWriter::WriteRows(const TPreparedRows &rows) {
  // Taken before the write, since the index must advance by the rows this group held. At index 200
  // with a group of 100, success moves to 300; a refusal leaves 200, so the same rows can go one
  // by one under their own indexes.
  const int n = GroupRows();
  if (n <= 0) return false;
  try {
    if (!strategy_->WriteGroup(rowIndex_, rows)) return false;
  } catch (const Error &e) {
    if (e.kind() == ErrorKind::Target) RaiseTarget(e);
    throw;
  }
  rowIndex_ += n;
  return true;
}

void TUniDBWriter::Write() {
  if (skip_) return;
  if (!strategy_) throw Error("The writer is not started (BeforeWork).", ErrorKind::Target);
  // The row counts even when it fails, so that commit points and batches stay in step.
  int64_t row = rowIndex_++;
  try {
    strategy_->WriteRecord(row);
  } catch (const Error &e) {
    if (e.kind() == ErrorKind::Target) RaiseTarget(e);
    throw;
  }
}

void TUniDBWriter::AfterWork() {
  if (strategy_) {
    // Moved out first, so the strategy is destroyed even when Finish raises, and a later AbortWork
    // finds nothing to do.
    std::unique_ptr<TDBWriteExecutor> s = std::move(strategy_);
    try {
      s->Finish();
    } catch (const Error &e) {
      committed_ = s->CommittedRows();
      TellRowsLeft();
      if (e.kind() == ErrorKind::Target) RaiseTarget(e);
      throw;
    }
    committed_ = s->CommittedRows();
  }
  // Reached also when no strategy was started, but not when Finish failed.
  AfterAfterWork();
}

void TUniDBWriter::CommitWork() {
  if (!strategy_) return;
  try {
    strategy_->CommitNow();
  } catch (const Error &e) {
    if (e.kind() == ErrorKind::Target) RaiseTarget(e);
    throw;
  }
}

void TUniDBWriter::AbortWork(bool finish) {
  if (!strategy_) return;
  if (!finish) {
    strategy_->Abort(false);
    return;
  }
  // Without finish the strategy stays for the next item; here it ends, so its count is saved
  // before it is destroyed.
  std::unique_ptr<TDBWriteExecutor> s = std::move(strategy_);
  s->Abort(true);
  committed_ = s->CommittedRows();
  TellRowsLeft();
}

// A count that fails becomes a notice too, since an exception from here would replace the error
// AfterWork is about to rethrow.
void TUniDBWriter::TellRowsLeft() {
  if (WriteMode() != "replace" || !connection_) return;
  const std::string table = sqlCreator_->GetQualifiedTableName();
  try {
    std::unique_ptr<TDBQuery> q = connection_->CreateQuery();
    q->SetSQL("select count(*) from " + table);
    q->Open();
    Notice("After the failure the table " + table + " holds " + q->Fields(0).AsString() + " rows.");
    q->Close();
  } catch (const std::exception &e) {
    Notice("After the failure the rows of " + table + " cannot be counted: " + e.what());
  }
}

int64_t TUniDBWriter::CommittedRows() const { return strategy_ ? strategy_->CommittedRows() : committed_; }

void TUniDBWriter::RaiseTarget(const std::exception &e) const {
  std::string where = connection_ ? connection_->ProviderName() + " database \"" + connection_->Database() + "\""
                                  : std::string("target database");
  throw Error("Cannot write to the " + where + ": " + e.what(), ErrorKind::Target);
}

std::string TUniDBWriter::GetDescription() { return "To Table: " + sqlCreator_->GetQualifiedTableName(); }

} // namespace tabuvert
