#pragma once
// Reads a reader's rows ahead on a thread of its own, so that the record loop writes one
// row while the next ones are read. The rows travel in a fixed number of blocks of a fixed
// number of rows (a block also ends once its values pass a size), so memory stays flat
// whatever the table; the reading thread waits while every block is full. A loop that finds
// no full block after a short wait takes the rows of the block being filled while the reading
// thread waits on the source, so rows read before the source stalls are written meanwhile.
//
// The reading thread does what the record loop would do with the reader, in its order:
// HasNext, then GetIndex, GetPositionText and FilteredValue column by column (a failing
// column ends the row; the columns after it are not read), then Next. Whatever ends the
// reading (the end of the rows, a failure of HasNext or Next, any other exception) arrives
// after the rows read before it, where the loop would have met it. With a preparer, the
// reading thread also converts each value read for the writer (TValuePreparer).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "db/access/FieldValue.h"
#include "engine/PreparedValue.h"

namespace tabuvert {

class TDataReader;

class TRowPipe {
public:
  // What the loop stands on.
  enum class TAt {
    Waiting, // nothing yet: the reading thread has not handed over the next row
    Row,     // a row
    End,     // the reader had no more rows
    Failed,  // HasNext raised (or the reading thread failed): Rethrow
  };

  // The reader (not owned) is open and stands on its first row to read.
  TRowPipe(TDataReader &reader, int columnCount, int blocks, int rowsPerBlock);
  // Stops the reading thread.
  ~TRowPipe();

  // The converter of the values (not owned; nullptr: none), before Start; used only by the
  // reading thread until Stop.
  void SetPreparer(TValuePreparer *preparer) { preparer_ = preparer; }
  void Start();
  // Ends the reading thread: it is asked to stop and, when it does not within half a second
  // (a read waiting on the source), the reader's read is interrupted. Returns once it ended.
  void Stop();

  // Waits at most timeout for the next position after the rows taken.
  TAt Wait(std::chrono::milliseconds timeout);
  // After Row: takes the row. Raises the failure of the reader's Next after that row.
  void Advance();
  // After Failed: raises what ended the reading.
  [[noreturn]] void Rethrow() const;

  // The row's values (Row): valid until Advance.
  TFieldValue Value(int column) const;
  // The value as the preparer converted it (Row); false without a preparer. Its bytes are
  // valid until Advance.
  bool Prepared(int column, TPreparedValue &out) const;
  // Rows of the block at hand from the current one on (Row); a row that many rows ahead read
  // whole with every value prepared without failing, and its prepared values (valid until
  // the loop leaves the block).
  size_t RowsInBlock() const { return current_->rows.size() - row_; }
  bool PreparedWhole(size_t ahead) const;
  void PreparedAhead(size_t ahead, int column, TPreparedValue &out) const;
  // The column whose read failed, -1 when none (Row); its message.
  int FailedColumn() const;
  std::string_view FailureText() const;
  std::string_view PositionText() const;
  // The reader's index at the position; after the rows taken when nothing is there yet.
  int64_t Index() const;
  // The reading thread waits for a free block: every block is full.
  bool Full() const { return readerWaits_; }

private:
  struct TCell {
    uint32_t offset = 0, size = 0;   // the value's text
    uint32_t pOffset = 0, pSize = 0; // the prepared bytes, or the failure's message
    uint64_t number = 0;             // the prepared Int64, UInt64 or Double
    TParamValueKind kind = TParamValueKind::Null;
    bool null = false, hex = false;
    bool prepared = false, dated = false, failed = false;
  };
  struct TRow {
    int64_t index = 0;
    uint32_t firstCell = 0;
    int failedColumn = -1;
    uint32_t position = 0, positionSize = 0; // in bytes
    uint32_t failure = 0, failureSize = 0;
  };
  enum class TTail { None, End, FailedHasNext, FailedNext };
  struct TBlock {
    std::vector<TRow> rows;
    std::vector<TCell> cells;
    std::string bytes;
    TTail tail = TTail::None;
    int64_t endIndex = 0;
    std::exception_ptr failure;
    void Clear();
  };
  // The pipe's lock, taken (see Locked in RowPipe.cpp).
  std::unique_lock<std::mutex> Locked();

  void Read();
  // Reading thread, under lock_: the block being filled, waiting for a free one; nullptr
  // once stopped.
  TBlock *Filling(std::unique_lock<std::mutex> &guard);
  // Reading thread: offers the block being filled to the loop while the reader may wait on
  // the source (Next, HasNext); Reclaim ends the offer, and tells whether the loop took it.
  void Offer() { fillingState_.store(kOffered, std::memory_order_release); }
  bool Reclaim() { return fillingState_.exchange(kOwned, std::memory_order_acq_rel) == kTaken; }
  // Loop, under lock_: takes the block being filled when it is offered.
  bool TakeOffered();
  // Under lock_: the block being filled goes to the loop.
  void Publish();
  void Recycle(TBlock *block);
  const TRow &CurrentRow() const { return current_->rows[row_]; }
  void PreparedCell(const TCell &cell, TPreparedValue &out) const;

  TDataReader &reader_;
  const int columns_;
  TValuePreparer *preparer_ = nullptr;
  const size_t rowsPerBlock_;
  std::vector<std::unique_ptr<TBlock>> blocks_;

  std::mutex lock_;
  std::condition_variable freeCv_, fullCv_, doneCv_;
  std::vector<TBlock *> free_;
  size_t resumeAt_ = 1;        // free blocks a reading thread that waited for one waits for
  std::vector<TBlock *> full_; // in order; taken from the front
  size_t fullFront_ = 0;
  // The block being filled: only the reading thread writes its rows, and only while it owns
  // it; while offered, the loop may take it (both under lock_).
  TBlock *filling_ = nullptr;
  static constexpr uint8_t kOwned = 0, kOffered = 1, kTaken = 2;
  std::atomic<uint8_t> fillingState_{kOwned};
  std::atomic<bool> stop_{false}; // set under lock_, read without it by the reading thread
  std::atomic<bool> readerWaits_{false};
  bool done_ = false;
  std::thread thread_;

  TBlock *current_ = nullptr; // the loop's block
  size_t row_ = 0;
  int64_t nextIndex_ = 0; // the index after the last row taken
};

} // namespace tabuvert
