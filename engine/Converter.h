#pragma once
// The record loop. TIterativeConverter runs one item: Init, StartConvert, the records,
// EndConvert, and Finalize whatever happened. TGridDataConverter fills it for a conversion
// item: it reads each record from the item's reader, hands every value to the item's
// writer, counts and describes failing records and keeps them in the bad-record file.
//
// Between records the loop calls the pending-messages callback (the window face lets its
// events run there, so a stop request can arrive); the stop flag is read before the next
// record. Stop may also be called from another thread.
//
// A reader that allows it is read ahead on a thread of its own (TRowPipe) while the loop
// writes on the caller's thread; everything else (the writer, the status and its events, the
// log, the bad-record file, the callback) stays on the caller's thread. The record-done event
// and the callback still come after every record (the outputs thin them out themselves), and
// also every 50 ms while the loop waits for rows.
//
// A writer may take rows read ahead several at once (TDataWriter::GroupRows), when each of
// their values was converted without failing: the loop hands it the group at its first row
// and goes through the others as written, with their events and counts in turn; a stop
// request takes effect after the group. A group the writer refuses goes row by row, so that
// a failing row fails alone, as it would have.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/ConvertStatus.h"
#include "engine/PreparedValue.h"

namespace tabuvert {

class TBadFileCreator;
class TConvertItem;
class TDataReader;
class TDataWriter;
class TRowPipe;

class TIterativeConverter {
public:
  TIterativeConverter();
  virtual ~TIterativeConverter();

  // Runs one item. Finalize always runs; an error of Init, StartConvert or Finalize is
  // raised to the caller after it, and so is a failure that no later record can escape (a
  // broken read, a target database that refuses writing): the status then counts the rows
  // the target kept. Other record failures never end the item.
  void Execute();
  // The current item got as far as its records (its status counts belong to it).
  bool Started() const { return started_; }
  // Ends the item before its next record.
  void Stop() { stopped_ = true; }
  // Reading ahead: blocks of rows between the reading thread and the loop, rows per block;
  // 0 blocks: the rows are read on the loop's thread.
  void SetReadAhead(int blocks, int rowsPerBlock) { readAheadBlocks_ = blocks, readAheadRows_ = rowsPerBlock; }
  bool IsStopped() const { return stopped_; }
  // Whether an output shows the total of records (default on); off: the reader need not
  // count its rows.
  void SetTotalShown(bool on) { totalShown_ = on; }

  // Called after every record; empty: nothing.
  void SetProcessMessages(std::function<void()> processMessages) { processMessages_ = std::move(processMessages); }

  TConvertStatus &Status() { return *status_; }
  int ErrorsToAllow() const { return errorsToAllow_; }
  // Records handled in this item.
  int64_t LoopCounter() const { return loopCounter_; }
  // "HasNext", "ConvertOneRecord", "DoAfterConvertOneRecord" or "Next" while the records
  // run; empty before the first record.
  const std::string &StageName() const { return stageName_; }

protected:
  virtual void Init() {}
  virtual void StartConvert();
  virtual void EndConvert();
  virtual void Finalize() {}
  // An error ends the item before EndConvert (or in it): the writer gives up what it had not
  // committed. Never raises.
  virtual void EndedByError() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IgnoreTotalRows() { return status_->Total == -1; }
  virtual void CalcTotalRows() = 0;
  virtual int64_t GetIndex() = 0;
  // Around the records: after StartConvert, and before EndConvert or EndedByError.
  virtual void BeginRecords() {}
  virtual void EndRecords() {}
  // A total that was not known when the records began: takes it once it is there, or, with
  // wait, waits for it.
  virtual void UpdateTotal(bool wait) { (void)wait; }

  // Before each record: the stop flag, then the error limit.
  bool ShouldStop();
  // The record was written already, together with an earlier one (a group of rows written
  // at once): the loop goes through it without stopping there.
  virtual bool WrittenBefore() const { return false; }
  // The pending-messages callback.
  void ProcessMessages() {
    if (processMessages_) processMessages_();
  }

  std::atomic<bool> stopped_{false};
  bool totalPending_ = false; // UpdateTotal has a total to take
  bool totalShown_ = true;
  int readAheadBlocks_ = 8;
  int readAheadRows_ = 250;
  bool started_ = false;
  int errorsToAllow_ = 0;
  std::unique_ptr<TConvertStatus> status_;
  int loggedErrors_ = 0;
  int64_t loopCounter_ = 0;
  std::string stageName_;

private:
  void RunRecords();

  std::function<void()> processMessages_;
  bool dataEnded_ = false; // the last item ended because the reader had no more rows
};

class TGridDataConverter : public TIterativeConverter {
public:
  TGridDataConverter();
  ~TGridDataConverter() override;

  // The item whose parts the loop runs (not owned); set before Execute.
  void SetConvertItem(TConvertItem *item) { item_ = item; }
  TConvertItem *ConvertItem() const { return item_; }

protected:
  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void Finalize() override;
  void EndedByError() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool IgnoreTotalRows() override;
  void CalcTotalRows() override;
  int64_t GetIndex() override;
  void BeginRecords() override;
  void EndRecords() override;
  void UpdateTotal(bool wait) override;

private:
  // Starts reading ahead when the reader allows it.
  void StartReadingAhead();
  template <class ValueOf> void ConvertRecordWith(ValueOf valueOf);
  std::string PositionText() const;
  // A failure of a whole step: "On record index " + index + ", " + message.
  void RecordStepError(const std::string &message);
  // A failing record: error text, OnConvertError and the first five in the log.
  void RecordError(const std::string &text, const std::string &message);
  void ReadFailed(int column, const std::string &message);
  void SetValueFailed(int column, const std::string &value, const std::exception &e);
  void WriteFailed(const std::exception &e);
  // Converted := the rows the writer committed in this item, when it keeps count.
  void CountCommitted();
  // Keeps the current record in the bad-record file.
  void AddBadRecord();
  // Rows read ahead, each with every value prepared, from the current one on: the writer takes
  // as many as it can at once. False when it does not (the current row then goes alone).
  bool WriteGroup();
  bool WrittenBefore() const override { return groupLeft_ > 0; }

  TConvertItem *item_ = nullptr;
  int columnCount_ = 0;
  TDataReader *reader_ = nullptr;
  TDataWriter *writer_ = nullptr;
  TBadFileCreator *badFile_ = nullptr;
  bool writing_ = false;                     // between the writer's BeforeWork and its AfterWork (or commit)
  int64_t committedBefore_ = -1;             // the writer's committed rows when the item's records began
  std::unique_ptr<TValuePreparer> preparer_; // the writer's, used by the reading thread (outlives pipe_)
  std::unique_ptr<TRowPipe> pipe_;           // while the rows are read ahead
  int64_t endIndex_ = -1;                    // the index the read-ahead records ended at
  bool groups_ = false;                      // the writer may take rows read ahead in groups
  int groupLeft_ = 0;                        // rows after the current one written with it
};

} // namespace tabuvert
