#pragma once
// The SQLite writer: every row through one prepared parameterised statement. While the rows
// of an item are committed in several transactions, a file in a rollback-journal mode is
// written in WAL mode with synchronous=NORMAL, so that a commit does not wait for the disk
// (checkpointed by a thread beside the writer, see SqliteCheckpointer.h);
// after the last commit the file goes back to its own modes (which checkpoints the WAL and
// removes it). With one commit per item the file keeps its modes: WAL would only add a
// second copy of every page. While the file is switched, a marker beside it
// ("<file>-tabuvert-mode") holds its own modes, so that a run that cannot switch back (killed,
// a full disk) leaves them to the next run, which restores them before it writes.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/DBWriter.h"

namespace tabuvert {

class TSqliteCheckpointer;

class TSqliteWriter : public TUniDBWriter {
public:
  TSqliteWriter();
  ~TSqliteWriter() override;
  void ChooseStrategy() override { strategyName_ = "one_by_one"; }
  // Sets the connection's busy timeout to BusyTimeout, so that a locked file is waited for
  // once, by the first statement that meets the lock, which then ends the item.
  // Also restores the modes an interrupted run left in the marker.
  void BeforeClearTable() override;
  // With one commit per item, "replace" empties the table in that one transaction.
  bool ClearsInItemTransaction() const override { return CommitCount() && *CommitCount() == 0; }
  // Switches a plain file in a rollback-journal mode (delete, truncate, persist) to WAL when
  // commitInterval > 0; memory databases, WAL files and files without a journal stay as they
  // are, and any refusal leaves the file as it was.
  void BeforeTransactions(TDBConnection &connection, int commitInterval) override;
  // Puts a switched file back into its own journal mode and synchronous setting; a failure is
  // logged at debug level and leaves the file in WAL mode.
  void BetweenTransactions(TDBConnection &connection) override;
  void AfterTransactions(TDBConnection &connection) override;

private:
  void RestoreInterruptedModes(TDBConnection &conn);
  void StopCheckpoints();
  int BusyMs() const { return std::max(0, BusyTimeout()) * 1000; }

  // Set while the file is switched to WAL.
  std::string savedJournalMode_;
  std::string savedSynchronous_;
  std::unique_ptr<TSqliteCheckpointer> checkpointer_;
};

} // namespace tabuvert
