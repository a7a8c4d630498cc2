#include "engine/RowPipe.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/DataReader.h"
#include "platform/Error.h"

namespace tabuvert {

namespace {

// A block is handed over once its values reach this size, whatever its row count.
constexpr size_t kBlockBytes = size_t(1) << 20;
// A loop that finds no full block waits this long before it takes a block being filled: long
// enough that a reading thread that is merely behind fills its block (the rows of a part of a
// block go to the writer one by one instead of in groups), short beside a source that stalls.
constexpr auto kPatience = std::chrono::milliseconds(20);
// How long Stop lets a read run before it interrupts it.
constexpr auto kStopGrace = std::chrono::milliseconds(500);

} // namespace

void TRowPipe::TBlock::Clear() {
  rows.clear();
  cells.clear();
  bytes.clear();
  tail = TTail::None;
  endIndex = 0;
  failure = nullptr;
}

TRowPipe::TRowPipe(TDataReader &reader, int columnCount, int blocks, int rowsPerBlock)
    : reader_(reader), columns_(columnCount), rowsPerBlock_(size_t(std::max(1, rowsPerBlock))) {
  for (int i = 0; i < std::max(2, blocks); ++i) {
    blocks_.push_back(std::make_unique<TBlock>());
    blocks_.back()->rows.reserve(rowsPerBlock_);
    blocks_.back()->cells.reserve(rowsPerBlock_ * size_t(std::max(0, columns_)));
    free_.push_back(blocks_.back().get());
  }
  full_.reserve(blocks_.size());
  resumeAt_ = std::max<size_t>(1, blocks_.size() / 2);
  nextIndex_ = reader.GetIndex();
}

TRowPipe::~TRowPipe() { Stop(); }

void TRowPipe::Start() {
  assert(!thread_.joinable());
  thread_ = std::thread([this] { Read(); });
}

void TRowPipe::Stop() {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> guard(lock_);
  stop_ = true;
  freeCv_.notify_all();
  const bool ended = doneCv_.wait_for(guard, kStopGrace, [this] { return done_; });
  guard.unlock();
  if (!ended) {
    try {
      reader_.InterruptRead();
    } catch (const std::exception &) { // the read is then waited for
    }
  }
  thread_.join();
}

TRowPipe::TBlock *TRowPipe::Filling(std::unique_lock<std::mutex> &guard) {
  if (!filling_) {
    readerWaits_ = free_.empty();
    // Once every block is full, reading goes on when half of them are free again: the
    // reading thread then runs in long turns instead of waking for each block.
    if (free_.empty()) freeCv_.wait(guard, [this] { return stop_ || free_.size() >= resumeAt_; });
    readerWaits_ = false;
    if (stop_) return nullptr;
    filling_ = free_.back();
    free_.pop_back();
  }
  return filling_;
}

void TRowPipe::Publish() {
  full_.push_back(std::exchange(filling_, nullptr));
  fullCv_.notify_one();
}

void TRowPipe::Recycle(TBlock *block) {
  block->Clear();
  std::unique_lock<std::mutex> guard = Locked();
  free_.push_back(block);
  if (free_.size() == resumeAt_) freeCv_.notify_one();
}

// The lock is held only for moments: a thread that finds it taken tries again for a while
// before it sleeps, which would cost both threads a trip through the kernel.
std::unique_lock<std::mutex> TRowPipe::Locked() {
  std::unique_lock<std::mutex> guard(lock_, std::defer_lock);
  for (int i = 0; i < 200; ++i) {
    if (guard.try_lock()) return guard;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  guard.lock();
  return guard;
}

namespace {

bool Within(std::string_view part, std::string_view whole) {
  const auto p = reinterpret_cast<uintptr_t>(part.data()), w = reinterpret_cast<uintptr_t>(whole.data());
  return !part.empty() && p >= w && p + part.size() <= w + whole.size();
}

// Appends text to a block's bytes; its offset there.
uint32_t Add(std::string &bytes, std::string_view text) {
  if (bytes.size() + text.size() > UINT32_MAX) throw Error("A row of more than 4 GiB cannot be read ahead");
  const uint32_t at = uint32_t(bytes.size());
  bytes.append(text);
  return at;
}

} // namespace

bool TRowPipe::TakeOffered() {
  if (!filling_) return false;
  uint8_t offered = kOffered;
  if (!fillingState_.compare_exchange_strong(offered, kTaken, std::memory_order_acq_rel)) return false;
  // The reading thread offers a block only after a whole row went into it; it finds the block
  // taken and takes another one.
  Publish();
  return true;
}

// The reading thread writes each row straight into the block being filled, which it owns but
// while it calls the reader's Next and HasNext (which may wait on the source): then the loop
// may take the rows read so far. The reader's values are views into its row, valid until Next.
void TRowPipe::Read() {
  TTail tail = TTail::None;
  std::exception_ptr failure;
  int64_t endIndex = 0;
  TPreparedValue prepared;
  // From here to the next Reclaim, the block being filled is offered.
  Offer();
  try {
    while (!stop_.load(std::memory_order_relaxed)) {
      bool more = false;
      try {
        more = reader_.HasNext();
      } catch (...) {
        tail = TTail::FailedHasNext;
        failure = std::current_exception();
        break;
      }
      if (!more) {
        tail = TTail::End;
        endIndex = reader_.GetIndex();
        break;
      }
      // A block the loop took is out of reach: another one is taken under the lock.
      TBlock *block = Reclaim() ? nullptr : filling_;
      if (!block) {
        std::unique_lock<std::mutex> guard = Locked();
        block = Filling(guard);
      }
      if (!block) break;
      std::string &bytes = block->bytes;
      const size_t rowsBefore = block->rows.size(), cellsBefore = block->cells.size(), bytesBefore = bytes.size();
      try {
        TRow row;
        row.index = reader_.GetIndex();
        row.firstCell = uint32_t(cellsBefore);
        const std::string position = reader_.GetPositionText();
        row.positionSize = uint32_t(position.size());
        row.position = Add(bytes, position);
        for (int c = 0; c < columns_; ++c) {
          TFieldValue value;
          try {
            value = reader_.FilteredValue(c);
          } catch (const std::exception &e) {
            const std::string_view message = e.what();
            row.failedColumn = c;
            row.failureSize = uint32_t(message.size());
            row.failure = Add(bytes, message);
            break;
          }
          TCell &cell = block->cells.emplace_back();
          const std::string_view text = value.Text();
          cell.null = value.IsNull();
          cell.hex = value.IsHexBytes();
          cell.size = uint32_t(text.size());
          cell.offset = Add(bytes, text);
          if (preparer_) {
            cell.prepared = true;
            std::string_view converted;
            try {
              preparer_->Prepare(c, value, prepared);
              cell.kind = prepared.kind;
              switch (prepared.kind) {
              case TParamValueKind::Int64: std::memcpy(&cell.number, &prepared.i, sizeof cell.number); break;
              case TParamValueKind::UInt64: std::memcpy(&cell.number, &prepared.u, sizeof cell.number); break;
              case TParamValueKind::Double: std::memcpy(&cell.number, &prepared.d, sizeof cell.number); break;
              default: break;
              }
              converted = prepared.bytes;
            } catch (const std::exception &e) {
              cell.failed = true;
              converted = e.what();
              prepared.scratch = true;
              cell.pSize = uint32_t(converted.size());
              cell.pOffset = Add(bytes, converted);
            }
            cell.dated = prepared.dated;
            if (!cell.failed) {
              cell.pSize = uint32_t(converted.size());
              // Bytes within the value's own text are not copied again.
              if (!prepared.scratch && Within(converted, text))
                cell.pOffset = cell.offset + uint32_t(converted.data() - text.data());
              else
                cell.pOffset = Add(bytes, converted);
            }
          }
        }
        block->rows.push_back(row);
      } catch (...) {
        // The row stays out of the block: the rows before it go, then the failure.
        block->rows.resize(rowsBefore);
        block->cells.resize(cellsBefore);
        bytes.resize(bytesBefore);
        throw;
      }
      if (block->rows.size() >= rowsPerBlock_ || bytes.size() >= kBlockBytes) {
        std::unique_lock<std::mutex> guard = Locked();
        Publish();
      }
      Offer();
      try {
        reader_.Next();
      } catch (...) {
        tail = TTail::FailedNext;
        failure = std::current_exception();
        break;
      }
    }
  } catch (...) {
    tail = TTail::FailedHasNext;
    failure = std::current_exception();
  }
  Reclaim();
  std::unique_lock<std::mutex> guard(lock_);
  if (tail != TTail::None && !stop_) {
    if (TBlock *block = Filling(guard)) {
      block->tail = tail;
      block->endIndex = endIndex;
      block->failure = failure;
      Publish();
    }
  }
  done_ = true;
  doneCv_.notify_all();
  fullCv_.notify_all();
}

TRowPipe::TAt TRowPipe::Wait(std::chrono::milliseconds timeout) {
  for (;;) {
    if (current_) {
      if (row_ < current_->rows.size()) return TAt::Row;
      switch (current_->tail) {
      case TTail::End: return TAt::End;
      case TTail::FailedHasNext:
      case TTail::FailedNext: return TAt::Failed;
      case TTail::None: break;
      }
      Recycle(std::exchange(current_, nullptr));
      row_ = 0;
    }
    std::unique_lock<std::mutex> guard = Locked();
    auto ready = [this] { return fullFront_ < full_.size() || done_; };
    if (!ready() && !fullCv_.wait_for(guard, std::min(timeout, std::chrono::milliseconds(kPatience)), ready)) {
      // Nothing full: the rows read so far, once the reading thread waits on the source; then
      // whatever comes first.
      const auto deadline = std::chrono::steady_clock::now() + timeout;
      while (!ready() && !TakeOffered()) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return TAt::Waiting;
        fullCv_.wait_for(guard, std::min<std::chrono::steady_clock::duration>(left, kPatience), ready);
      }
    }
    if (fullFront_ == full_.size()) return TAt::Waiting; // ended without a block: stopped
    current_ = full_[fullFront_++];
    if (fullFront_ == full_.size()) full_.clear(), fullFront_ = 0;
    row_ = 0;
  }
}

void TRowPipe::Advance() {
  assert(current_ && row_ < current_->rows.size());
  nextIndex_ = current_->rows[row_].index + 1;
  ++row_;
  if (row_ == current_->rows.size() && current_->tail == TTail::FailedNext) std::rethrow_exception(current_->failure);
}

void TRowPipe::Rethrow() const {
  assert(current_ && current_->failure);
  std::rethrow_exception(current_->failure);
}

TFieldValue TRowPipe::Value(int column) const {
  const TCell &cell = current_->cells[CurrentRow().firstCell + uint32_t(column)];
  if (cell.null) return TFieldValue::Null();
  std::string_view text(current_->bytes.data() + cell.offset, cell.size);
  return cell.hex ? TFieldValue::HexBytes(text) : TFieldValue(text);
}

bool TRowPipe::Prepared(int column, TPreparedValue &out) const {
  const TCell &cell = current_->cells[CurrentRow().firstCell + uint32_t(column)];
  if (!cell.prepared) return false;
  PreparedCell(cell, out);
  return true;
}

bool TRowPipe::PreparedWhole(size_t ahead) const {
  const TRow &row = current_->rows[row_ + ahead];
  if (row.failedColumn >= 0) return false;
  const TCell *cell = current_->cells.data() + row.firstCell;
  for (int c = 0; c < columns_; ++c, ++cell)
    if (!cell->prepared || cell->failed) return false;
  return true;
}

void TRowPipe::PreparedAhead(size_t ahead, int column, TPreparedValue &out) const {
  PreparedCell(current_->cells[current_->rows[row_ + ahead].firstCell + uint32_t(column)], out);
}

void TRowPipe::PreparedCell(const TCell &cell, TPreparedValue &out) const {
  out = TPreparedValue();
  out.kind = cell.kind;
  out.dated = cell.dated;
  out.failed = cell.failed;
  switch (cell.kind) {
  case TParamValueKind::Int64: std::memcpy(&out.i, &cell.number, sizeof out.i); break;
  case TParamValueKind::UInt64: std::memcpy(&out.u, &cell.number, sizeof out.u); break;
  case TParamValueKind::Double: std::memcpy(&out.d, &cell.number, sizeof out.d); break;
  default: break;
  }
  out.bytes = std::string_view(current_->bytes.data() + cell.pOffset, cell.pSize);
}

int TRowPipe::FailedColumn() const { return CurrentRow().failedColumn; }

std::string_view TRowPipe::FailureText() const {
  const TRow &row = CurrentRow();
  return std::string_view(current_->bytes.data() + row.failure, row.failureSize);
}

std::string_view TRowPipe::PositionText() const {
  const TRow &row = CurrentRow();
  return std::string_view(current_->bytes.data() + row.position, row.positionSize);
}

int64_t TRowPipe::Index() const {
  if (current_ && row_ < current_->rows.size()) return current_->rows[row_].index;
  if (current_ && current_->tail == TTail::End) return current_->endIndex;
  return nextIndex_;
}

} // namespace tabuvert
