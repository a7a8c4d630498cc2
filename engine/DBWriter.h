#pragma once
// Database writers: each value of a record becomes a statement parameter (or a literal) of
// the statements the statement builder makes for the target table, and the rows are written
// by a write strategy inside transactions of a fixed size.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/SqlCreator.h"
#include "db/TableStruct.h"
#include "engine/DataWriter.h"
#include "engine/WriteHooks.h"

namespace tabuvert {

class TDBConnection;
class TDBQuery;
class TDBWriteExecutor;

class TDBWriter : public TDataWriter {
public:
  TDBWriter();
  ~TDBWriter() override;

  // The structure's write column names.
  const std::vector<std::string> &FieldNames() override;
  bool NeedInitBySourceTableStruct() override { return false; }
  // Some column's date format is "auto detect".
  bool NeedReadSourceSample() override;
  // The structure detects those formats from the samples.
  void ReadSourceSample(const TSampleRows &rows) override;

  // Binds the target structure (not owned) to the writer and its statement builder.
  virtual void SetTableStruct(TDBTableStruct *tableStruct);
  TDBTableStruct *TableStruct() const { return tableStruct_; }
  TSqlCreator &SqlCreator() { return *sqlCreator_; }
  // The structure's write mode in lower case.
  std::string WriteMode() const;

protected:
  TDBTableStruct *tableStruct_ = nullptr;
  std::unique_ptr<TSqlCreator> sqlCreator_;

private:
  std::vector<std::string> empty_;
};

// Kind writers override the TWriteHooks to add what their database needs around the rows.
class TUniDBWriter : public TDBWriter, public TWriteHooks {
public:
  TUniDBWriter();
  // Ends a write strategy that AfterWork did not finish (its open transaction is rolled
  // back), so the connection must outlive the writer.
  ~TUniDBWriter() override;

  // Binds the writer to the target connection (not owned) and creates its query.
  virtual void SetConnection(TDBConnection *connection);
  // Rows between two commits for the strategies that commit between rows; 0: one commit
  // when the item ends; nullopt (the default): the dialect helper's GetCommitCount. The
  // convert object factory sets the configured value of the writer's kind.
  void SetCommitCount(std::optional<int> rows) { commitCount_ = rows; }
  std::optional<int> CommitCount() const { return commitCount_; }
  // Seconds to wait for a target that another connection holds locked; a kind writer that
  // can set it on its connection does so when it starts (default 5).
  void SetBusyTimeout(int seconds) { busyTimeout_ = seconds; }
  int BusyTimeout() const { return busyTimeout_; }
  TDBConnection *Connection() const { return connection_; }
  TDBQuery *Query() const { return query_.get(); }

  // Empties the table in mode "replace" and starts the write strategy.
  void BeforeWork() override;
  // Finishes the strategy (flush, commit). A commit that fails raises ErrorKind::Target
  // naming the database, after the strategy discarded what it had not committed.
  void AfterWork() override;
  void CommitWork() override;
  void AbortWork(bool finish) override;
  int64_t CommittedRows() const override;
  void SetValue(int column, TFieldValue value) override;
  std::unique_ptr<TValuePreparer> CreateValuePreparer() override;
  void SetPreparedValue(int column, TFieldValue value, const TPreparedValue &prepared) override;
  int GroupRows() override;
  bool WriteRows(const TPreparedRows &rows) override;
  // A failure of the database as a whole (ErrorKind::Target) is raised naming the database;
  // the record loop then ends the item.
  void Write() override;
  // "To Table: " + the qualified table name.
  std::string GetDescription() override;

  // Sets the strategy name ("one_by_one" here).
  virtual void ChooseStrategy() { strategyName_ = "one_by_one"; }
  virtual void BeforeClearTable() {}
  virtual void AfterClearTable() {}
  virtual void AfterAfterWork() {}
  // Mode "replace" empties the table in the transaction that writes the rows, which the
  // write strategy then takes over (with one commit per item); base: false, the table is
  // emptied and committed first.
  virtual bool ClearsInItemTransaction() const { return false; }

  const std::string &StrategyName() const { return strategyName_; }
  TDBWriteExecutor *Strategy() const { return strategy_.get(); }
  int64_t RowIndex() const { return rowIndex_; }

protected:
  std::unique_ptr<TDBWriteExecutor> strategy_;
  std::unique_ptr<TDBQuery> query_;
  int64_t rowIndex_ = 0;
  bool skip_ = false;
  std::string strategyName_;

private:
  // "Cannot write to the <provider> database "<database>": " + the message, ErrorKind::Target.
  [[noreturn]] void RaiseTarget(const std::exception &e) const;
  // Mode "replace", after a failure: tells how many rows the table now holds.
  void TellRowsLeft();

  TDBConnection *connection_ = nullptr;
  int64_t committed_ = -1; // what the last strategy committed, once it ended
  int busyTimeout_ = 5;
  std::optional<int> commitCount_;
};

} // namespace tabuvert
