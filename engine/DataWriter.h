#pragma once
// Row sinks of a conversion. The record loop hands a writer one record at a time:
// BeginRecord, SetValue for each write column in order (0-based write positions), Write.
// BeforeWork and AfterWork bracket the records of one conversion item.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "db/TableStruct.h"
#include "db/access/FieldValue.h"
#include "engine/PreparedValue.h"

namespace tabuvert {

class TDataWriter : public TObject {
public:
  // The names of the columns written, in write order.
  virtual const std::vector<std::string> &FieldNames() = 0;
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void BeginRecord() {}
  virtual void SetValue(int column, TFieldValue value) {
    (void)column;
    (void)value;
  }
  virtual void Write() {}
  // A converter of this item's values for SetPreparedValue, used on another thread (the one
  // reading the rows ahead) from its creation until the item's last row is written; nullptr:
  // the writer takes only SetValue. Asked after BeforeWork.
  virtual std::unique_ptr<TValuePreparer> CreateValuePreparer() { return nullptr; }
  // SetValue, with the value as that converter gave it.
  virtual void SetPreparedValue(int column, TFieldValue value, const TPreparedValue &prepared) {
    (void)prepared;
    SetValue(column, value);
  }
  // Rows the next WriteRows takes; 0: rows go one by one (BeginRecord, SetValue, Write).
  virtual int GroupRows() { return 0; }
  // Writes the next GroupRows() rows, each of whose values was prepared without failing, as
  // one by one writes of them would when none failed: true then. False when the target
  // refused them together: nothing of them was written, and they go one by one. Raises
  // ErrorKind::Target as Write.
  virtual bool WriteRows(const TPreparedRows &rows) {
    (void)rows;
    return false;
  }
  // What is written, for the log.
  virtual std::string GetDescription() { return std::string(); }
  virtual bool NeedInitBySourceTableStruct() { return true; }
  virtual void InitBySourceTableStruct(const TTableStruct &source) { (void)source; }
  virtual bool NeedReadSourceSample() { return false; }
  virtual void ReadSourceSample(const TSampleRows &rows) { (void)rows; }

  // "DataWriter class " + class name + CR LF + " Desc: " + GetDescription().
  std::string GetLogDescription() { return "DataWriter class " + ClassName() + "\r\n" + " Desc: " + GetDescription(); }
  int GetWriteColumnCount() { return int(FieldNames().size()); }

  // An item that is not the last of several written into one target ended: its rows are
  // committed now, and the writer stays open for the next item. Raises what the commit raises.
  virtual void CommitWork() {}
  // The item ends by an error between BeforeWork and AfterWork: what was not committed yet is
  // discarded, so the target holds what the last commit left. With finish the writer then ends
  // as AfterWork would; without it, it stays open for the next item of several written into
  // one target. Never raises.
  virtual void AbortWork(bool finish) { (void)finish; }
  // Rows committed to the target since BeforeWork (the rows it holds for good); -1 when the
  // writer cannot tell, and the record loop counts the rows handed to it instead.
  virtual int64_t CommittedRows() const { return -1; }

  // Receives what the writer tells the run's log about the target (a table emptied, the rows
  // it holds after a failure); the record loop sets it.
  void SetNoticeSink(std::function<void(const std::string &)> sink) { notice_ = std::move(sink); }

protected:
  void Notice(const std::string &text) {
    if (notice_) notice_(text);
  }

private:
  std::function<void(const std::string &)> notice_;
};

} // namespace tabuvert
