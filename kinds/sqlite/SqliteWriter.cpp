#include "kinds/sqlite/SqliteWriter.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// The first value of "pragma <pragma>" in lower case; empty when it gives none.
std::string PragmaValue(TDBConnection &conn, const std::string &pragma) {
  std::unique_ptr<TDBQuery> q = conn.CreateQuery();
  q->SetSQL("pragma " + pragma);
  q->Open();
  std::string v = q->Eof() || q->FieldCount() == 0 ? std::string() : LowerCase(q->Fields(0).AsString());
  q->Close();
  return v;
}

} // namespace

void TSqliteWriter::BeforeClearTable() {
  try {
    PragmaValue(*Connection(), "busy_timeout=" + std::to_string(BusyMs()));
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("Cannot set the busy timeout: ") + e.what());
  }
}

void TSqliteWriter::BeforeTransactions(TDBConnection &conn, int commitInterval) {
  // What an earlier item that ended without AfterWork saved is not restored: the file it
  // left in WAL mode is no rollback-journal file now, and stays so.
  savedJournalMode_.clear();
  savedSynchronous_.clear();
  if (commitInterval <= 0) return;
  try {
    if (conn.InTransaction()) return;
    std::string mode = PragmaValue(conn, "journal_mode");
    if (mode != "delete" && mode != "truncate" && mode != "persist") return;
    std::string sync = PragmaValue(conn, "synchronous");
    // A file that another connection holds is not waited for here: it keeps its mode, and the
    // first row waits once.
    PragmaValue(conn, "busy_timeout=0");
    std::string wal;
    try {
      wal = PragmaValue(conn, "journal_mode=wal");
    } catch (const std::exception &) {
      PragmaValue(conn, "busy_timeout=" + std::to_string(BusyMs()));
      throw;
    }
    PragmaValue(conn, "busy_timeout=" + std::to_string(BusyMs()));
    if (wal != "wal") return;
    savedJournalMode_ = mode;
    savedSynchronous_ = sync;
    conn.ExecSQL("pragma synchronous=normal");
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("SQLite file keeps its journal mode: ") + e.what());
  }
}

void TSqliteWriter::AfterTransactions(TDBConnection &conn) {
  if (savedJournalMode_.empty()) return;
  std::string mode = std::exchange(savedJournalMode_, std::string());
  std::string sync = std::exchange(savedSynchronous_, std::string());
  try {
    if (conn.InTransaction()) conn.Commit();
    // Values read back from the file itself: "0".."3" for synchronous, a mode word for the journal.
    if (!sync.empty() && sync.find_first_not_of("0123") == std::string::npos)
      conn.ExecSQL("pragma synchronous=" + sync);
    PragmaValue(conn, "journal_mode=" + mode);
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("SQLite file stays in WAL mode: ") + e.what());
  }
}

} // namespace tabuvert
