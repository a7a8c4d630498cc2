#include "kinds/sqlite/SqliteWriter.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "kinds/sqlite/SqliteCheckpointer.h"
#include "platform/FileUtil.h"
#include "platform/NameValueList.h"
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

// The file beside the database that holds its own modes while a run has it in WAL mode.
std::string ModeMarker(const TDBConnection &conn) { return conn.Database() + "-tabuvert-mode"; }

// WAL pages between two checkpoints by the writer itself while a run has the file in WAL
// mode (about 40 MB of WAL at 4 KiB pages; the library's default is 1000); with a checkpointing
// thread beside it, the writer checkpoints only when that thread falls this far behind.
constexpr int kWalCheckpointPages = 10000;
constexpr int kWalCheckpointPagesBehind = 40000;

bool IsRollbackMode(const std::string &mode) { return mode == "delete" || mode == "truncate" || mode == "persist"; }
bool IsSynchronousValue(const std::string &v) { return v.size() == 1 && v[0] >= '0' && v[0] <= '3'; }

} // namespace

void TSqliteWriter::BeforeClearTable() {
  TDBConnection &conn = *Connection();
  try {
    PragmaValue(conn, "busy_timeout=" + std::to_string(BusyMs()));
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("Cannot set the busy timeout: ") + e.what());
  }
  RestoreInterruptedModes(conn);
}

void TSqliteWriter::RestoreInterruptedModes(TDBConnection &conn) {
  const std::string marker = ModeMarker(conn);
  std::string text;
  if (!TryReadFile(marker, text)) return;
  NameValueList values;
  values.SetText(text);
  const std::string mode = LowerCase(values.Value("journal_mode"));
  const std::string sync = values.Value("synchronous");
  try {
    if (conn.InTransaction()) return;
    if (IsRollbackMode(mode) && PragmaValue(conn, "journal_mode") == "wal") {
      if (IsSynchronousValue(sync)) conn.ExecSQL("pragma synchronous=" + sync);
      if (PragmaValue(conn, "journal_mode=" + mode) != mode) return; // held by another connection: next time
      GlobalLog().Info("The SQLite file \"" + conn.Database() + "\" is back in its own journal mode (" + mode +
                       "), which an interrupted run had left in WAL mode.");
    }
    DeleteFile(marker);
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("SQLite file stays in WAL mode: ") + e.what());
  }
}

void TSqliteWriter::BeforeTransactions(TDBConnection &conn, int commitInterval) {
  // A file an earlier run left in WAL mode was restored from its marker in BeforeClearTable.
  savedJournalMode_.clear();
  savedSynchronous_.clear();
  if (commitInterval <= 0) return;
  try {
    if (conn.InTransaction()) return;
    std::string mode = PragmaValue(conn, "journal_mode");
    if (mode != "delete" && mode != "truncate" && mode != "persist") return;
    std::string sync = PragmaValue(conn, "synchronous");
    // Written before the switch, so that a run that never gets to switch back (killed, a full
    // disk, a lost source) leaves the next run what to restore.
    WriteFileText(ModeMarker(conn), "journal_mode=" + mode + "\r\nsynchronous=" + sync + "\r\n");
    // A file that another connection holds is not waited for here: it keeps its mode, and the
    // first row waits once.
    PragmaValue(conn, "busy_timeout=0");
    std::string wal;
    try {
      wal = PragmaValue(conn, "journal_mode=wal");
    } catch (const std::exception &) {
      DeleteFile(ModeMarker(conn));
      PragmaValue(conn, "busy_timeout=" + std::to_string(BusyMs()));
      throw;
    }
    PragmaValue(conn, "busy_timeout=" + std::to_string(BusyMs()));
    if (wal != "wal") {
      DeleteFile(ModeMarker(conn));
      return;
    }
    savedJournalMode_ = mode;
    savedSynchronous_ = sync;
    conn.ExecSQL("pragma synchronous=normal");
    // Checkpoints on a thread of their own, so that the writer does not wait for the disk;
    // without one, fewer, larger checkpoints: a page that several commits change is copied
    // into the file once per checkpoint, and each checkpoint waits for the disk twice.
    int pages = kWalCheckpointPages;
    try {
      checkpointer_ = std::make_unique<TSqliteCheckpointer>(conn.Database());
      pages = kWalCheckpointPagesBehind;
    } catch (const std::exception &e) {
      GlobalLog().Debug(std::string("The writer checkpoints the WAL itself: ") + e.what());
    }
    PragmaValue(conn, "wal_autocheckpoint=" + std::to_string(pages));
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("SQLite file keeps its journal mode: ") + e.what());
  }
}

TSqliteWriter::TSqliteWriter() = default;
TSqliteWriter::~TSqliteWriter() { StopCheckpoints(); }

void TSqliteWriter::StopCheckpoints() {
  if (!checkpointer_) return;
  checkpointer_->Stop();
  if (std::string failure = checkpointer_->Failure(); !failure.empty())
    GlobalLog().Debug("WAL checkpoint beside the writer: " + failure);
  checkpointer_.reset();
}

void TSqliteWriter::BetweenTransactions(TDBConnection &) {
  if (checkpointer_) checkpointer_->CatchUp();
}

void TSqliteWriter::AfterTransactions(TDBConnection &conn) {
  if (savedJournalMode_.empty()) return;
  std::string mode = std::exchange(savedJournalMode_, std::string());
  std::string sync = std::exchange(savedSynchronous_, std::string());
  StopCheckpoints();
  try {
    if (conn.InTransaction()) conn.Commit();
    PragmaValue(conn, "wal_autocheckpoint=1000"); // the library's default
    // Values read back from the file itself: "0".."3" for synchronous, a mode word for the journal.
    if (!sync.empty() && sync.find_first_not_of("0123") == std::string::npos)
      conn.ExecSQL("pragma synchronous=" + sync);
    if (PragmaValue(conn, "journal_mode=" + mode) == mode) DeleteFile(ModeMarker(conn));
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("SQLite file stays in WAL mode: ") + e.what());
  }
}

} // namespace tabuvert
