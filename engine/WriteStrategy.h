#pragma once
// Write strategies of the database writer: how the rows of one item reach the target.
//   "one_by_one"    one prepared parameterised statement, executed per row, committed every
//                   GetCommitCount rows (or as config.ini sets it)
//   "values_array"  multi-row insert statements of 500 rows with literals
//   "batch_operate" the parameter insert statement run over arrays of 1000 rows
//   "loader"        rows gathered 2000 at a time and loaded into the table
//   "simple_upsert" update, then insert when the update changed no row
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/access/DBConnection.h"
#include "db/access/FieldValue.h"

namespace tabuvert {

class TDBConnection;
class TDBHelper;
class TSqlCreator;

class TDBWriteExecutor {
public:
  virtual ~TDBWriteExecutor();

  void SetSqlCreator(TSqlCreator *creator) { sqlCreator_ = creator; }           // not owned
  void SetFieldNames(const std::vector<std::string> *names) { names_ = names; } // not owned
  int BatchSize() const { return batchSize_; }

  virtual void Start() {}
  virtual void Finish() {}
  virtual void WriteRecord(int64_t row) = 0;
  virtual void SetValue(int64_t row, int column, TFieldValue value) = 0;
  // Keeps the query (not owned).
  virtual void SetDataSet(TDBQuery *query) { query_ = query; }

protected:
  TSqlCreator &Creator() const;
  TDBQuery &Query() const;
  const std::string &ColumnName(int column) const;
  void CheckColumn(int column) const;

  TDBQuery *query_ = nullptr;
  int batchSize_ = 1;
  const std::vector<std::string> *names_ = nullptr;
  TSqlCreator *sqlCreator_ = nullptr;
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
  void Reset(TSqlCreator &creator, TDBHelper &helper, bool unicode, const std::string &provider);
  // Raises the conversion error's message; the caller prefixes it.
  void Bind(TDBParam &param, int column, TFieldValue value, std::string *dateTrace);

private:
  bool NumberText(int column, std::string_view text, std::string_view &t, std::string_view &number);
  void BindInteger(TDBParam &param, int column, std::string_view text);
  void BindFloat(TDBParam &param, int column, std::string_view text);

  TSqlCreator *creator_ = nullptr;
  std::vector<TFieldType> kinds_;
  bool sqlServer_ = false;
  bool sqlite_ = false;
  std::string text_, lower_, number_, bytes_; // reused, so that binding a value does not allocate
};

class TOneByOneExecutor : public TDBWriteExecutor {
public:
  TOneByOneExecutor();
  ~TOneByOneExecutor() override;

  // The rows between two commits for a database kind ("Sqlite", "Mysql"): config.ini,
  // section "DBWrite", key kind + "CommitCount" ("SqliteCommitCount=1000"). 0 commits only
  // when the item ends; a missing, unreadable or negative value gives the kind's own
  // interval (the dialect helper's GetCommitCount). Read once per process on first use.
  static int CommitCountSetting(const std::string &kind, int kindDefault);
  static int LoadCommitCount(const std::string &iniPath, const std::string &kind, int kindDefault);
  // Start-up or tests: a fixed value for a kind; a negative value returns it to the kind's own.
  static void SetCommitCountSetting(const std::string &kind, int rows);

  void SetDataSet(TDBQuery *query) override;
  void Start() override;
  void Finish() override;
  void WriteRecord(int64_t row) override;
  void SetValue(int64_t row, int column, TFieldValue value) override;
  const std::string &DateTrace() const { return dateTrace_; }
  // Rows between two commits; 0: one commit when the item ends.
  int CommitInterval() const { return batchSize_; }

private:
  // An SQLite file in a rollback-journal mode is written in WAL mode with synchronous=NORMAL,
  // so that the commits between rows don't each wait for the disk; Finish puts the file back
  // into its own modes (which checkpoints the WAL and removes it).
  void EnterWalWhileWriting(TDBConnection &conn);
  void LeaveWalWhileWriting(TDBConnection &conn);

  std::unique_ptr<TDBHelper> helper_;
  std::string provider_;
  bool unicode_ = false;
  std::string savedJournalMode_; // set while the file is switched to WAL
  std::string savedSynchronous_;
  std::vector<TDBParam *> params_;
  TParamBinder binder_;
  std::string dateTrace_;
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
