#pragma once
// Row sources of a conversion. A reader is opened on its source, tells how many rows and
// columns there are, walks the rows forward one at a time and hands out each column value
// as text (or null). Columns are 0-based; the row index is 1-based and is 1 right after
// Open. Filter readers wrap another reader (not owned) to show only some of its columns
// or a window of its rows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "db/access/FieldValue.h"

namespace tabuvert {

class TDataReader : public TObject {
public:
  virtual int64_t GetIndex() const { return index_; }
  // " Row " + index, for messages.
  virtual std::string GetPositionText() const;
  virtual bool GetFlag() const { return flag_; }
  // "DataReader class " + class name + CR LF + " Desc: " + GetSourceText().
  virtual std::string GetDescription();

  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void OpenAgain() { Open(); }
  // Opens for a preview of the first rowCount rows; readers that can, read no more than that.
  virtual void OpenFirst(int rowCount);
  // Moves forward until the index reaches the one asked for; never moves backwards.
  virtual void GotoIndex(int64_t index) = 0;
  // True while there is a current row.
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual std::string GetColumnName(int column) = 0;
  // The value of a column in the current row, valid until the reader moves on.
  virtual TFieldValue GetValue(int column) = 0;
  // The value as it is written (the same text unless a reader says otherwise).
  virtual TFieldValue FilteredValue(int column) { return GetValue(column); }
  // The number of rows; -1 when it could not be established.
  virtual int64_t GetRecordCount() = 0;
  virtual int GetColumnCount() = 0;
  // True: the record loop must not rely on GetRecordCount.
  virtual bool IgnoreTotalRows() { return false; }
  // Lets the next Open count the rows on a connection of its own while the rows are read,
  // where the reader can; GetRecordCount then waits for that count. Others count as before.
  virtual void AllowLateRecordCount() {}
  // The next Open need not count the rows: nothing shows the total while the rows are read,
  // and the record loop learns it at the end. A reader that needs its count (a row window)
  // counts as before.
  virtual void SkipRecordCount() {}
  // False while a count that Open started still runs.
  virtual bool RecordCountReady() { return true; }
  // Whether the record loop may read the rows ahead on a thread of its own: HasNext, Next,
  // GetIndex, GetPositionText, GetValue and FilteredValue then run on that thread, never
  // beside another call, and FilteredValue gives what GetValue gives.
  virtual bool CanReadAhead() { return false; }
  // Called from another thread: a read waiting on its source gives up and raises. Harmless
  // when nothing waits.
  virtual void InterruptRead() {}
  virtual std::string GetSourceText() = 0;
  // Path of the file that keeps the rows that failed.
  virtual std::string GetBadFileName() = 0;

protected:
  bool flag_ = false;
  int64_t index_ = 0;
};

// Passes every operation to the inner reader, except GetDescription, OpenAgain, OpenFirst
// and IgnoreTotalRows, which keep the base behaviour.
class TFilterDataReader : public TDataReader {
public:
  explicit TFilterDataReader(TDataReader *inner = nullptr) : inner_(inner) {}
  void SetInner(TDataReader *inner) { inner_ = inner; }
  TDataReader *Inner() const { return inner_; }

  int64_t GetIndex() const override { return inner_->GetIndex(); }
  std::string GetPositionText() const override { return inner_->GetPositionText(); }
  bool GetFlag() const override { return inner_->GetFlag(); }
  // "FilterDataReader class " + class name + CR LF + " " + the inner reader's description.
  std::string GetDescription() override;
  void Open() override { inner_->Open(); }
  void Close() override { inner_->Close(); }
  void GotoIndex(int64_t index) override { inner_->GotoIndex(index); }
  bool HasNext() override { return inner_->HasNext(); }
  void Next() override { inner_->Next(); }
  std::string GetColumnName(int column) override { return inner_->GetColumnName(column); }
  TFieldValue GetValue(int column) override { return inner_->GetValue(column); }
  TFieldValue FilteredValue(int column) override { return inner_->FilteredValue(column); }
  int64_t GetRecordCount() override { return inner_->GetRecordCount(); }
  int GetColumnCount() override { return inner_->GetColumnCount(); }
  std::string GetSourceText() override { return inner_->GetSourceText(); }
  std::string GetBadFileName() override { return inner_->GetBadFileName(); }
  void AllowLateRecordCount() override { inner_->AllowLateRecordCount(); }
  void SkipRecordCount() override { inner_->SkipRecordCount(); }
  bool RecordCountReady() override { return inner_->RecordCountReady(); }
  bool CanReadAhead() override { return inner_->CanReadAhead(); }
  void InterruptRead() override { inner_->InterruptRead(); }

protected:
  TDataReader *inner_;
};

// Shows a subset of the inner reader's columns: output column k is the inner column in
// entry k of the column map; an entry of -1 is a column without a source, whose name and
// value are empty texts.
class TPartColumnDataReader : public TFilterDataReader {
public:
  TPartColumnDataReader() = default;
  TPartColumnDataReader(TDataReader *inner, std::vector<int> columnMap)
      : TFilterDataReader(inner), columnMap_(std::move(columnMap)) {}

  void SetColumnMap(std::vector<int> columnMap) { columnMap_ = std::move(columnMap); }
  const std::vector<int> &ColumnMap() const { return columnMap_; }

  int GetColumnCount() override { return int(columnMap_.size()); }
  std::string GetColumnName(int column) override;
  TFieldValue GetValue(int column) override;
  TFieldValue FilteredValue(int column) override;

private:
  int InnerColumn(int column) const;
  std::vector<int> columnMap_;
};

// Holds at most one column wrapper: each Wrap frees the previous one, so re-preparing a
// selection never leaks a wrapper.
class TPartColumnDataReaderAdapter {
public:
  TPartColumnDataReader *Wrap(TDataReader *inner, std::vector<int> columnMap);
  TPartColumnDataReader *Current() const { return reader_.get(); }

private:
  std::unique_ptr<TPartColumnDataReader> reader_;
};

// Shows a window of the inner reader's rows: from inner row startIndex on, at most rowLimit
// rows. The window holds whether or not the caller positions the reader with GotoIndex(1)
// first, and also when the inner reader's row count is unknown.
class TPartRowDataReader : public TFilterDataReader {
public:
  TPartRowDataReader(TDataReader *inner, int64_t startIndex, int64_t rowLimit)
      : TFilterDataReader(inner), startIndex_(startIndex < 1 ? 1 : startIndex), rowLimit_(rowLimit) {}

  int64_t StartIndex() const { return startIndex_; }
  int64_t RowLimit() const { return rowLimit_; }

  // Inner index - start + 1.
  int64_t GetIndex() const override;
  // Inner GotoIndex(index + start - 1).
  void GotoIndex(int64_t index) override;
  // The inner count from the start on, at most the row limit, at least 0; -1 when the
  // inner count is unknown.
  int64_t GetRecordCount() override;
  // The window is checked against the count when the reader opens: it counts first.
  void AllowLateRecordCount() override {}
  void SkipRecordCount() override {}
  bool HasNext() override;

private:
  void SkipToStart();
  int64_t startIndex_;
  int64_t rowLimit_;
};

} // namespace tabuvert
