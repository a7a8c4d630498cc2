#pragma once
// A reader over rows held in memory, for the tests of what sits on top of a reader: the
// filter readers and the record loop. The count it reports may differ from the rows it holds
// (a stale or unknown count), it reports no count while closed, chosen cells fail when read,
// it counts its opens and closes, and it lets the record loop read it ahead when asked.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/DataReader.h"
#include "platform/Error.h"

namespace tabuvert::test {

using Row = std::vector<std::optional<std::string>>; // a null cell is nullopt

// n rows of one column holding the row number, "1" to n.
inline std::vector<Row> NumberedRows(int n) {
  std::vector<Row> rows;
  for (int i = 1; i <= n; ++i)
    rows.push_back({std::to_string(i)});
  return rows;
}

class TMemoryReader : public TDataReader {
public:
  TMemoryReader(std::vector<std::string> names, std::vector<Row> rows, int64_t reportedCount,
                std::string badFile = "memory_bad.csv")
      : names_(std::move(names)), rows_(std::move(rows)), count_(reportedCount), badFile_(std::move(badFile)) {}

  std::string sourceText = "memory";
  std::set<std::pair<int64_t, int>> failingReads; // (row, column): FilteredValue throws a read error
  std::vector<int> lastColumnRead;                // per row: highest column read, -1 when none
  int opens = 0, closes = 0;
  bool readAhead = false; // the record loop reads the rows on a thread of its own

  void Open() override {
    index_ = 1, opened_ = true, ++opens;
    lastColumnRead.assign(rows_.size(), -1);
  }
  void Close() override { opened_ = false, ++closes; }
  void GotoIndex(int64_t index) override {
    while (index_ < index)
      Next();
  }
  bool HasNext() override { return opened_ && index_ <= int64_t(rows_.size()); }
  void Next() override { ++index_; }
  std::string GetColumnName(int column) override { return names_.at(size_t(column)); }
  TFieldValue GetValue(int column) override {
    const auto &v = rows_.at(size_t(index_ - 1)).at(size_t(column));
    return v ? TFieldValue(*v) : TFieldValue::Null();
  }
  TFieldValue FilteredValue(int column) override {
    int &last = lastColumnRead.at(size_t(index_ - 1));
    last = std::max(last, column);
    if (failingReads.count({index_, column})) throw Error("cannot read the cell", ErrorKind::Read);
    return GetValue(column);
  }
  int64_t GetRecordCount() override { return opened_ ? count_ : 0; }
  int GetColumnCount() override { return int(names_.size()); }
  std::string GetSourceText() override { return sourceText; }
  std::string GetBadFileName() override { return badFile_; }
  bool CanReadAhead() override { return readAhead; }

private:
  std::vector<std::string> names_;
  std::vector<Row> rows_;
  int64_t count_;
  std::string badFile_;
  bool opened_ = false;
};

} // namespace tabuvert::test
