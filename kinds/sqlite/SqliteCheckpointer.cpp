#include "kinds/sqlite/SqliteCheckpointer.h"

#include <exception>
#include <utility>

#include "db/access/DBConnection.h"
#include "db/access/SqliteWalVfs.h"

namespace tabuvert {

TSqliteCheckpointer::TSqliteCheckpointer(const std::string &file, std::chrono::milliseconds interval)
    : interval_(interval) {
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

void TSqliteCheckpointer::Run() {
  std::unique_ptr<TDBQuery> q;
  std::unique_lock<std::mutex> guard(lock_);
  while (!stop_) {
    guard.unlock();
    std::string failure;
    try {
      if (!q) {
        q = conn_->CreateQuery();
        q->SetSQL("pragma wal_checkpoint(PASSIVE)");
      }
      q->Open();
      q->Close();
    } catch (const std::exception &e) {
      failure = e.what();
    }
    guard.lock();
    ++rounds_;
    if (!failure.empty() && failure_.empty()) failure_ = std::move(failure);
    wake_.wait_for(guard, interval_, [this] { return stop_; });
  }
  guard.unlock();
  q.reset();
}

} // namespace tabuvert
