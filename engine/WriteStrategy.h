#pragma once
// Write strategies of the database writer: how the rows of one item reach the target.
//   "one_by_one"    one prepared parameterised statement, executed per row, committed every
//                   SetCommitCount rows (by default the dialect helper's GetCommitCount)
//   "values_array"  multi-row insert statements of 500 rows with literals
//   "batch_operate" the parameter insert statement run over arrays of 1000 rows
//   "loader"        rows gathered 2000 at a time and loaded into the table
//   "simple_upsert" update, then insert when the update changed no row
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/access/DBConnection.h"
#include "db/access/DBTransaction.h"
#include "db/access/FieldValue.h"
#include "engine/PreparedValue.h"
#include "engine/WriteHooks.h"

namespace tabuvert {

class TDBConnection;
class TDBHelper;
class TSqlCreator;

class TDBWriteExecutor {
public:
  virtual ~TDBWriteExecutor();

  void SetSqlCreator(TSqlCreator *creator) { sqlCreator_ = creator; }           // not owned
  void SetFieldNames(const std::vector<std::string> *names) { names_ = names; } // not owned
  // The writer's kind-specific additions (not owned); none: the defaults.
  void SetHooks(TWriteHooks *hooks) { hooks_ = hooks; }
  // Rows between two commits for a strategy that commits between rows, before Start; 0: one
  // commit when the item ends; nullopt (the default): the dialect helper's GetCommitCount.
  void SetCommitCount(std::optional<int> rows) { commitCount_ = rows; }
  // The writer began the item's transaction (and emptied the table in it): a strategy that
  // commits between rows takes it over as its first transaction instead of discarding it.
  void SetTakesOpenTransaction(bool on) { takesOpenTransaction_ = on; }
  int BatchSize() const { return batchSize_; }

  virtual void Start() {}
  virtual void Finish() {}
  // Commits the rows written so far and goes on; raises ErrorKind::Target when that fails.
  virtual void CommitNow() {}
  // Discards the rows not committed yet. With finish the strategy ends as Finish would,
  // without committing; otherwise it goes on. Never raises.
  virtual void Abort(bool finish) { (void)finish; }
  // Rows committed since Start; -1 when the strategy does not keep count.
  virtual int64_t CommittedRows() const { return -1; }
  virtual void WriteRecord(int64_t row) = 0;
  virtual void SetValue(int64_t row, int column, TFieldValue value) = 0;
  // A converter of values for SetPreparedValue, to be used on another thread while the item's
  // rows are written; nullptr: the strategy takes only SetValue.
  virtual std::unique_ptr<TValuePreparer> CreateValuePreparer() { return nullptr; }
  // SetValue with the value as that converter gave it; its bytes stay valid until the row
  // is written.
  virtual void SetPreparedValue(int64_t row, int column, TFieldValue value, const TPreparedValue &prepared) {
    (void)prepared;
    SetValue(row, column, value);
  }
  // Rows a WriteGroup from row on takes at once; 0: rows go one by one.
  virtual int GroupRows(int64_t row) const {
    (void)row;
    return 0;
  }
  // Writes GroupRows(firstRow) rows as WriteRecord would write them one after the other, when
  // none of them fails; true then. False when the database refused the group: nothing of it
  // was written, and its rows go one by one. Raises ErrorKind::Target as WriteRecord.
  virtual bool WriteGroup(int64_t firstRow, const TPreparedRows &rows) {
    (void)firstRow;
    (void)rows;
    return false;
  }
  // Keeps the query (not owned).
  virtual void SetDataSet(TDBQuery *query) { query_ = query; }

protected:
  TSqlCreator &Creator() const;
  TDBQuery &Query() const;
  TWriteHooks &Hooks() const;
  const std::string &ColumnName(int column) const;
  void CheckColumn(int column) const;

  TDBQuery *query_ = nullptr;
  int batchSize_ = 1;
  const std::vector<std::string> *names_ = nullptr;
  TSqlCreator *sqlCreator_ = nullptr;
  TWriteHooks *hooks_ = nullptr;
  std::optional<int> commitCount_;
  bool takesOpenTransaction_ = false;
};

// The strategy of a name; unknown names give "one_by_one".
std::unique_ptr<TDBWriteExecutor> CreateWriteExecutor(const std::string &strategyName);

// Converts a column's text into a parameter value, by the column's field kind: integers as
// exact 64-bit integers (an unsigned value above the signed range as its exact text),
// floating-point numbers parsed from their text with the C locale, dates as the target's
// date text, binary columns as bytes (hexadecimal texts of binary sources decoded), texts
// unchanged. Shared by the parameter strategies.
class TParamBinder {
public:
  void Reset(TSqlCreator &creator, const TDBHelper &helper);
  // Sets the parameter to the column's value (a copy of its bytes); a value that reaches the
  // date conversion adds "<column>=>\"<text>\"    " to dateTrace. Raises the conversion
  // error's message; the caller prefixes it.
  void Bind(TDBParam &param, int column, TFieldValue value, std::string *dateTrace);
  // The column's value as Bind would set it; its bytes view the value or this binder's
  // buffers (scratch), valid until the next Convert. Raises as Bind.
  void Convert(int column, TFieldValue value, TPreparedValue &out);
  // Sets the parameter to a converted value; byRef: the parameter views its bytes.
  static void SetParam(TDBParam &param, const TPreparedValue &value, bool byRef);
  void AppendDateTrace(std::string &trace, int column, std::string_view text) const;
  TFieldType KindAt(int column) const {
    return size_t(column) < kinds_.size() ? kinds_[size_t(column)] : TFieldType::ftUnknown;
  }

private:
  // plain: the number is the trimmed text itself, already known to be a plain number.
  bool NumberText(int column, std::string_view text, std::string_view &t, std::string_view &number, bool &plain);
  void ConvertInteger(TPreparedValue &out, int column, std::string_view text);
  void ConvertFloat(TPreparedValue &out, int column, std::string_view text);
  void SetNumberText(TPreparedValue &out, std::string_view number);
  // A number the target would keep only as an altered double: the value fails.
  [[noreturn]] void RaiseInexact(int column, std::string_view number) const;

  // How Convert treats a column's values, from its kind.
  enum class TConvertAs : uint8_t { Blob, Memo, Integer, Boolean, Float, DateTime, Text };
  static TConvertAs ConvertAsOf(TFieldType kind);

  TSqlCreator *creator_ = nullptr;
  std::vector<TFieldType> kinds_;
  std::vector<TConvertAs> convertAs_;     // of kinds_
  bool numericTextBecomesDouble_ = false; // the helper's NumericTextBecomesDouble
  std::string text_, number_, bytes_;     // reused, so that converting a value does not allocate
};

class TOneByOneExecutor : public TDBWriteExecutor {
public:
  TOneByOneExecutor();
  // Rolls back the item's open transaction when Finish did not commit it.
  ~TOneByOneExecutor() override;

  void SetDataSet(TDBQuery *query) override;
  void Start() override;
  // Commits; a failing commit discards the open transaction's rows and raises
  // ErrorKind::Target.
  void Finish() override;
  void CommitNow() override;
  void Abort(bool finish) override;
  int64_t CommittedRows() const override { return committed_; }
  // A row the database refuses as a whole (ErrorKind::Target) or a failing commit point
  // raises ErrorKind::Target with the database's message; the open transaction is left for
  // Abort. Any other failure is the row's: the transaction goes on.
  void WriteRecord(int64_t row) override;
  void SetValue(int64_t row, int column, TFieldValue value) override;
  std::unique_ptr<TValuePreparer> CreateValuePreparer() override;
  // A failed conversion raises as SetValue would.
  void SetPreparedValue(int64_t row, int column, TFieldValue value, const TPreparedValue &prepared) override;
  // Where the dialect allows it (GetGroupInsertRows), rows are inserted in groups by one
  // statement, and only within one transaction: a group never passes a commit point.
  int GroupRows(int64_t row) const override;
  bool WriteGroup(int64_t firstRow, const TPreparedRows &rows) override;
  const std::string &DateTrace() const { return dateTrace_; }
  // Rows between two commits; 0: one commit when the item ends.
  int CommitInterval() const { return batchSize_; }

private:
  std::unique_ptr<TDBHelper> helper_;
  std::vector<TDBParam *> params_;
  TParamBinder binder_;
  // Commits the open transaction, counts its rows and begins the next one when again.
  void Commit(bool again);

  // The insert statement of a group of rows, prepared; its parameters row by row.
  void StartGroups();
  std::unique_ptr<TDBQuery> group_;
  std::vector<TDBParam *> groupParams_;
  int groupRows_ = 0;
  int64_t groupsFrom_ = 0; // after a refused group, the next one from this row on

  std::string dateTrace_;
  TDBTransaction transaction_; // the rows since the last commit point
  int64_t pending_ = 0;        // rows written in the open transaction
  int64_t committed_ = 0;
};

class TValuesArrayExecutor : public TDBWriteExecutor {
public:
  void Start() override;
  void Finish() override;
  void WriteRecord(int64_t row) override;
  void SetValue(int64_t row, int column, TFieldValue value) override;

private:
  void Flush();
  std::string head_, template_, pending_, current_;
};

// One row of gathered parameter values.
struct TParamRow {
  std::vector<TDBParam> values;
};

class TBatchOperateExecutor : public TDBWriteExecutor {
public:
  TBatchOperateExecutor();
  ~TBatchOperateExecutor() override;
  void SetDataSet(TDBQuery *query) override;
  void Start() override;
  void Finish() override;
  void WriteRecord(int64_t row) override;
  void SetValue(int64_t row, int column, TFieldValue value) override;

protected:
  // Runs the prepared statement once per gathered row, inside one transaction.
  void Execute(size_t rows);
  virtual const char *Prefix() const { return "TBatchOperateExecutor.SetValue "; }

  std::unique_ptr<TDBHelper> helper_;
  std::vector<TParamRow> rows_;
  std::vector<TDBParam *> params_;
  TParamBinder binder_;
  int64_t lastRow_ = -1;
  int64_t executedUpTo_ = -1; // the last row already executed
};

class TLoaderExecutor : public TBatchOperateExecutor {
public:
  void Start() override;
  void Finish() override;
  void WriteRecord(int64_t row) override;

protected:
  const char *Prefix() const override { return "TLoaderExecutor.SetValue "; }
};

class TSimpleUpsertExecutor : public TDBWriteExecutor {
public:
  void Start() override;
  void WriteRecord(int64_t row) override;
  void SetValue(int64_t row, int column, TFieldValue value) override;

private:
  std::string updateTemplate_, insertTemplate_, update_, insert_;
};

} // namespace tabuvert
