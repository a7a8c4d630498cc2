/*
 * Supplies the readers' shared message texts and two wrappers around another reader: one maps
 * output columns to inner ones, the other shows a window of rows by shifting the row index.
 * Neither copies rows, so moving a wrapper moves the inner reader. HasNext of the window also
 * skips the rows before it, so it has to run before the first row is read unless GotoIndex was
 * used.
 */
#include "engine/DataReader.h"

#include <algorithm>
#include <charconv>

#include "platform/Error.h"

namespace tabuvert {

std::string TDataReader::GetPositionText() const {
  char text[32] = " Row ";
  // After the 5 characters of " Row " 27 remain, enough for the 20 of the longest 64-bit index.
  const auto end = std::to_chars(text + 5, text + sizeof text, GetIndex()).ptr;
  return std::string(text, end);
}

std::string TDataReader::GetDescription() {
  return "DataReader class " + ClassName() + "\r\n" + " Desc: " + GetSourceText();
}

void TDataReader::OpenFirst(int) { Open(); }

std::string TFilterDataReader::GetDescription() {
  return "FilterDataReader class " + ClassName() + "\r\n" + " " + inner_->GetDescription();
}

// ---- TPartColumnDataReader ----

int TPartColumnDataReader::InnerColumn(int column) const {
  if (column < 0 || size_t(column) >= columnMap_.size())
    throw Error("Column index " + std::to_string(column) + " out of range (" + std::to_string(columnMap_.size()) +
                    " columns)",
                ErrorKind::Read);
  return columnMap_[size_t(column)];
}

std::string TPartColumnDataReader::GetColumnName(int column) {
  int c = InnerColumn(column);
  return c < 0 ? std::string() : inner_->GetColumnName(c);
}

TFieldValue TPartColumnDataReader::GetValue(int column) {
  int c = InnerColumn(column);
  return c < 0 ? TFieldValue(std::string_view()) : inner_->GetValue(c);
}

TFieldValue TPartColumnDataReader::FilteredValue(int column) {
  int c = InnerColumn(column);
  return c < 0 ? TFieldValue(std::string_view()) : inner_->FilteredValue(c);
}

TPartColumnDataReader *TPartColumnDataReaderAdapter::Wrap(TDataReader *inner, std::vector<int> columnMap) {
  reader_.reset();
  reader_ = std::make_unique<TPartColumnDataReader>(inner, std::move(columnMap));
  return reader_.get();
}

// ---- TPartRowDataReader ----

int64_t TPartRowDataReader::GetIndex() const { return inner_->GetIndex() - startIndex_ + 1; }

void TPartRowDataReader::GotoIndex(int64_t index) { inner_->GotoIndex(index + startIndex_ - 1); }

int64_t TPartRowDataReader::GetRecordCount() {
  int64_t total = inner_->GetRecordCount();
  if (total < 0) return -1;
  // With 25 inner rows, start 11 and limit 10, the 15 rows left are cut to 10; with start 30, -4
  // becomes 0.
  return std::max<int64_t>(0, std::min(total + 1 - startIndex_, rowLimit_));
}

void TPartRowDataReader::SkipToStart() {
  while (inner_->GetIndex() < startIndex_ && inner_->HasNext())
    inner_->Next();
}

bool TPartRowDataReader::HasNext() {
  SkipToStart();
  return inner_->HasNext() && GetIndex() <= rowLimit_;
}

} // namespace tabuvert
