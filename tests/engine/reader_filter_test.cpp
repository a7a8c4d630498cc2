// The column and row wrappers over a small in-memory reader.
#include <gtest/gtest.h>

#include <optional>

#include "engine/DataReader.h"
#include "platform/Error.h"
#include "support/MemoryReader.h"

using namespace tabuvert;
using tabuvert::test::NumberedRows;
using tabuvert::test::TMemoryReader;

namespace {

// Reads what a record loop would: GotoIndex(1) when asked, then HasNext/value/Next.
std::vector<std::string> ReadAll(TDataReader &r, bool gotoFirst) {
  // Each entry pairs the index the reader reports with the text of column 0, so "1:6" checks both
  // the numbering and the row that was reached.
  std::vector<std::string> out;
  r.Open();
  if (gotoFirst) r.GotoIndex(1);
  // HasNext comes before the first read and Next after it, so Open alone must leave the reader on
  // its first row, and a reader without rows gives an empty list.
  while (r.HasNext()) {
    out.push_back(std::to_string(r.GetIndex()) + ":" + r.FilteredValue(0).ToString());
    r.Next();
  }
  r.Close();
  return out;
}

} // namespace

TEST(PartColumnReader, MapsColumnsAndGivesEmptyTextForUnmappedOnes) {
  TMemoryReader inner({"a", "b", "c"}, {{"1", std::nullopt, ""}, {"2", "x", "y"}}, 2);
  // Position k of the wrapper shows inner column map[k], and -1 maps to none: position 0 reads
  // "c", position 3 reads "a".
  TPartColumnDataReader r(&inner, {2, -1, 1, 0});
  r.Open();
  EXPECT_EQ(r.GetColumnCount(), 4);
  EXPECT_EQ(r.GetRecordCount(), 2);
  std::vector<std::string> names;
  for (int k = 0; k < 4; ++k)
    names.push_back(r.GetColumnName(k));
  EXPECT_EQ(names, (std::vector<std::string>{"c", "", "b", "a"}));
  // Empty text and null stay apart; the unmapped column is an empty text.
  EXPECT_EQ(r.GetValue(0), TFieldValue(""));
  EXPECT_EQ(r.GetValue(1), TFieldValue(""));
  EXPECT_TRUE(r.GetValue(2).IsNull());
  EXPECT_EQ(r.FilteredValue(3), TFieldValue("1"));
  r.Next();
  EXPECT_EQ(r.GetValue(2), TFieldValue("x"));
  EXPECT_EQ(r.GetIndex(), 2);
  // The map has four entries, so 4 is one past its end and throws, unlike the -1 entry, which is a
  // valid column.
  EXPECT_THROW(r.GetValue(4), Error);
}

TEST(PartColumnReader, AdapterReplacesItsWrapper) {
  TMemoryReader inner({"a", "b"}, {{"1", "2"}}, 1);
  TPartColumnDataReaderAdapter adapter;
  // This pointer is used only before the second Wrap, which makes another wrapper the current one.
  TPartColumnDataReader *first = adapter.Wrap(&inner, {1});
  EXPECT_EQ(first->Inner(), &inner);
  TPartColumnDataReader *second = adapter.Wrap(&inner, {0, 1});
  EXPECT_EQ(adapter.Current(), second);
  EXPECT_EQ(second->GetColumnCount(), 2);
}

// Starts count from 1, so the rows left are innerCount - start + 1, capped by the limit and never
// below 0: 12 - 6 + 1 = 7 for the first case.
TEST(PartRowReader, TotalIsTheWindowOfTheInnerCount) {
  struct Case {
    int64_t start, limit, innerCount, total;
  } cases[] = {
      {6, 10, 12, 7},                   // fewer rows left than the limit
      {13, 10, 12, 0},                  // start beyond the end
      {1, 5, 12, 5},                    // the limit caps
      {12, 5, 12, 1},  {6, 10, -1, -1}, // unknown stays unknown, so the rows are still read
  };
  for (const Case &c : cases) {
    // Twelve rows exist in every case; only the reported count varies, with -1 for unknown.
    TMemoryReader inner({"n"}, NumberedRows(12), c.innerCount);
    TPartRowDataReader r(&inner, c.start, c.limit);
    r.Open(); // the inner reader counts while open
    EXPECT_EQ(r.GetRecordCount(), c.total) << "start " << c.start << " limit " << c.limit;
  }
}

TEST(PartRowReader, ShowsOnlyTheWindowWithOrWithoutGotoIndex) {
  // The window renumbers its rows from 1, so inner row 6 has index 1.
  std::vector<std::string> want = {"1:6", "2:7", "3:8"};
  for (bool gotoFirst : {true, false}) {
    // With -1 the window must end after three rows without help from a count.
    for (int64_t count : {int64_t(12), int64_t(-1)}) {
      TMemoryReader inner({"n"}, NumberedRows(12), count);
      TPartRowDataReader r(&inner, 6, 3);
      EXPECT_EQ(ReadAll(r, gotoFirst), want) << "goto " << gotoFirst << " count " << count;
    }
  }
  TMemoryReader inner({"n"}, NumberedRows(12), 12);
  // A limit of 10 from row 11 would reach row 20, but the inner rows stop at 12.
  TPartRowDataReader tail(&inner, 11, 10);
  EXPECT_EQ(ReadAll(tail, true), (std::vector<std::string>{"1:11", "2:12"}));
  TPartRowDataReader beyond(&inner, 13, 10);
  EXPECT_TRUE(ReadAll(beyond, false).empty());
}

TEST(DataReaderTexts, DescriptionsAndPosition) {
  TMemoryReader inner({"n"}, NumberedRows(3), 3);
  inner.Open();
  EXPECT_EQ(inner.GetPositionText(), " Row 1");
  EXPECT_EQ(inner.GetDescription(), "DataReader class TMemoryReader\r\n Desc: memory");
  // The wrapper itself is never opened here, so its texts must be available without that.
  TPartColumnDataReader cols(&inner, {0});
  EXPECT_EQ(cols.GetDescription(),
            "FilterDataReader class TPartColumnDataReader\r\n DataReader class TMemoryReader\r\n Desc: memory");
  EXPECT_EQ(cols.GetSourceText(), "memory");
  EXPECT_EQ(cols.GetBadFileName(), "memory_bad.csv");
}
