#pragma once
// Copies a WAL file's pages into its database on a thread of its own, while another
// connection writes: the writer then only appends to the WAL, and the checkpoint's reads,
// writes and waits for the disk happen beside it. Each round is a passive checkpoint through
// a second connection to the same file, so it never blocks the writer and never copies a page
// of an uncommitted transaction; the file stays consistent whenever the process ends.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tabuvert {

class TDBConnection;

class TSqliteCheckpointer {
public:
  // Opens the second connection to the database file and starts the thread; raises what
  // the connection raises.
  // longWal: the frames past which CatchUp makes the writer start the WAL over.
  explicit TSqliteCheckpointer(const std::string &file,
                               std::chrono::milliseconds interval = std::chrono::milliseconds(20),
                               int64_t longWal = 8192);
  // Stops the thread and closes the connection (see Stop).
  ~TSqliteCheckpointer();
  TSqliteCheckpointer(const TSqliteCheckpointer &) = delete;
  TSqliteCheckpointer &operator=(const TSqliteCheckpointer &) = delete;

  // Ends the round that runs, if any, and the thread; closes the second connection, so that
  // the writer may then change the file's journal mode. Harmless when stopped.
  void Stop();
  // Between two transactions of the writer: when the WAL has grown long, waits a moment for a
  // round that copies every frame committed so far, so that the writer's next transaction
  // starts the WAL over instead of appending to it.
  void CatchUp();
  // Rounds run so far and the first failure's message (a failed round is retried).
  int Rounds() const;
  std::string Failure() const;

private:
  void Run();

  std::unique_ptr<TDBConnection> conn_;
  const std::chrono::milliseconds interval_;
  const int64_t longWal_;
  mutable std::mutex lock_;
  std::condition_variable wake_, caughtUp_;
  bool stop_ = false;
  int64_t frames_ = 0;                     // in the WAL at the last round
  int64_t requested_ = 0, caughtUpTo_ = 0; // CatchUp requests; the last one a round met
  int rounds_ = 0;
  std::string failure_;
  std::thread thread_;
};

} // namespace tabuvert
