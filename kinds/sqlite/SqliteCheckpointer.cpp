#include "kinds/sqlite/SqliteCheckpointer.h"

#include <exception>
#include <utility>

#include "db/access/DBConnection.h"
#include "db/access/SqliteWalVfs.h"

namespace tabuvert {

TSqliteCheckpointer::TSqliteCheckpointer(const std::string &file, std::chrono::milliseconds interval, int64_t longWal)
    : interval_(interval), longWal_(longWal) {
  conn_ = TDBConnection::Create("SQLite");
  conn_->SetDatabase(file);
  // Its writes into the database are gathered; each round syncs the database before it
  // records what it copied.
  conn_->SpecificOptions().SetValue("Vfs", kSqliteCheckpointVfs);
  conn_->Connect();
  conn_->ExecSQL("pragma synchronous=full");
  // A round that meets the writer's lock gives way at once; the next one tries again.
  conn_->ExecSQL("pragma busy_timeout=0");
  thread_ = std::thread([this] { Run(); });
}

TSqliteCheckpointer::~TSqliteCheckpointer() { Stop(); }

void TSqliteCheckpointer::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  caughtUp_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (conn_) conn_->Disconnect();
  conn_.reset();
}

int TSqliteCheckpointer::Rounds() const {
  std::lock_guard<std::mutex> guard(lock_);
  return rounds_;
}

std::string TSqliteCheckpointer::Failure() const {
  std::lock_guard<std::mutex> guard(lock_);
  return failure_;
}

// The writer starts its WAL over only when it begins a transaction with every frame copied
// into the database; as it begins the next one at once after each commit, that happens
// rarely by itself, and the WAL would grow on. Past longWal_ frames, CatchUp makes it happen.
// How long CatchUp waits for a round that copies every frame.
constexpr auto kCatchUpWait = std::chrono::milliseconds(250);

void TSqliteCheckpointer::CatchUp() {
  std::unique_lock<std::mutex> guard(lock_);
  if (stop_ || frames_ < longWal_) return;
  const int64_t wanted = ++requested_;
  wake_.notify_all();
  caughtUp_.wait_for(guard, kCatchUpWait, [&] { return stop_ || caughtUpTo_ >= wanted; });
}

void TSqliteCheckpointer::Run() {
  std::unique_ptr<TDBQuery> q;
  std::unique_lock<std::mutex> guard(lock_);
  while (!stop_) {
    const int64_t request = requested_;
    guard.unlock();
    std::string failure;
    int64_t frames = -1, copied = -1;
    try {
      if (!q) {
        q = conn_->CreateQuery();
        q->SetSQL("pragma wal_checkpoint(PASSIVE)");
      }
      q->Open();
      // busy, frames in the WAL, frames copied (-1 when the round could not run)
      frames = q->Fields(1).AsInteger(), copied = q->Fields(2).AsInteger();
      q->Close();
    } catch (const std::exception &e) {
      failure = e.what();
    }
    guard.lock();
    ++rounds_;
    if (!failure.empty() && failure_.empty()) failure_ = std::move(failure);
    if (frames >= 0) frames_ = frames;
    if (frames >= 0 && copied == frames && request > caughtUpTo_) {
      caughtUpTo_ = request;
      caughtUp_.notify_all();
    }
    // A request a round has not met yet gets the next round at once.
    wake_.wait_for(guard, interval_, [this] { return stop_ || requested_ > caughtUpTo_; });
  }
  guard.unlock();
  q.reset();
}

} // namespace tabuvert
