/*
 * Checks that date texts are recognised as the right format, and that the patterns behind this are
 * built and matched correctly. One table, kRows, feeds two tests: its rows must stand in detection
 * order, because they are compared with the detector's names by index, and its matching texts are
 * also the seeds that get randomly edited. The edited texts go through both the hand-written
 * matcher and the regex, which have to give the same verdict and the same captured parts.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "parsing/DateFormatDetector.h"
#include "parsing/DatePattern.h"
#include "platform/StrUtil.h"

using namespace tabuvert;

namespace {

// A miss need not be undetectable, it only must not be taken for this format: 13/02/2020 misses
// mm/dd/yyyy but is the match of dd/mm/yyyy.
struct DetectorRow {
  const char *format;
  const char *match; // detected as format (it is the first row that matches)
  const char *miss;  // close to format, but its pattern rejects it
};

// One row per detector format, in detection order.
const DetectorRow kRows[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", "02/Jan/2020:10:11:12 +0800", "02/Jan/2020 10:11:12 +0800"},
    {"mon dd yyyy hh:miAM", "Jan 02 2020 10:11AM", "Jan 02 2020 10-11AM"},
    {"mm/dd/yyyy", "01/02/2020", "13/02/2020"},
    {"yyyy.mm.dd", "2020.01.02", "2020.13.02"},
    {"dd/mm/yyyy", "13/02/2020", "32/02/2020"},
    {"dd.mm.yyyy", "13.02.2020", "13.02.20201"},
    {"dd-mm-yyyy", "13-02-2020", "13-02-20"},
    {"dd mon yyyy", "02 Jan 2020", "02 Jan 20"},
    {"mon dd, yyyy", "Jan 02, 2020", "Jan 02 2020"},
    {"hh24:mi:ss", "10:11:12", "10:61:12"},
    {"mon dd yyyy hh:mi:ss:fffAM", "Jan 02 2020 10:11:12:123PM", "Jan 02 2020 10:11:12:12PM"},
    {"mm-dd-yyyy", "01-13-2020", "13-13-2020"},
    {"yyyy/mm/dd", "2020/01/02", "2020/01/32"},
    {"yyyymmdd", "20200102", "21200102"},
    {"yyyymmddhh24miss", "20200102101112", "20201302101112"},
    {"dd mon yyyy hh24:mi:ss:fff", "02 Jan 2020 10:11:12:123", "02 Jan 2020 10:11:12.123"},
    {"hh24:mi:ss:fff", "10:11:12:123", "10:11:12:1234"},
    {"hh24:mi:ss AM", "10:11:12 PM", "10:11 PM"},
    {"yyyy-mm-dd hh24:mi:ss", "2020-01-02 10:11:12", "2020-01-02 25:11:12"},
    {"yyyy-mm-dd hh24:mi", "2020-01-02 10:11", "2020-01-02 10:60"},
    {"yyyymmdd hh24:mi:ss", "20200102 10:11:12", "20200132 10:11:12"},
    {"yyyy-mm-dd hh24:mi:ss.f", "2020-01-02 10:11:12.3", "2020-01-02 10:11:12."},
    {"yyyy-mm-dd hh24:mi:ss.ff", "2020-01-02 10:11:12.34", "2020-01-02 10:11:12.3"},
    {"yyyy-mm-dd hh24:mi:ss.fff", "2020-01-02 10:11:12.345", "2020-01-02 10:11:12.3456"},
    {"yyyy-mm-ddThh24:mi:ss.fff", "2020-01-02T10:11:12.345", "2020-01-02 T10:11:12.345"},
    {"yyyy.mm.dd hh24:mi:ss.fff", "2020.01.02 10:11:12.345", "2020.01.02 10:11:12,345"},
    {"yyyy mm dd hh24:mi:ss", "2020 01 02 10:11:12", "2020 01 02 10:11"},
    {"mm/dd/yy", "01/02/20", "01/02/2020"},
    {"yy.mm.dd", "20.01.02", "20.1.2."},
    {"dd/mm/yy", "13/02/20", "13/13/20"},
    {"dd.mm.yy", "31.01.45", "32.01.45"},
    {"dd-mm-yy", "13-02-20", "13-02-2"},
    {"dd mon yy", "02 Jan 20", "02 Jan 200"},
    {"mon dd, yy", "Jan 02, 20", "Jan 02,20"},
    {"mm-dd-yy", "01-13-20", "13-13-20"},
    {"yy/mm/dd", "99/01/02", "99/01/32"},
    {"yymmdd", "200102", "201302"},
    {"yyyymm", "202001", "202013"},
    {"yyyy-mm", "2020-01", "2020-1"},
    {"mm/dd/yy hh:mi:ss AM", "01/02/20 10:11:12 PM", "01/02/20 10:11:12PM"},
    {"yyyy-mm-dd", "2020-01-02", "2020-01-02x"},
    {"dd/mm/yyyy hh24:mi:ss", "13/02/2020 10:11:12", "13/02/2020 10:11:12.5"},
    {"mm.dd.yyyy hh24.mi.ss", "01.02.2020 10.11.12", "01.02.2020 10:11:12"},
    {"yyyy/mm/dd hh24:mi", "2020/01/02 10:11", "2020/01/02 10"},
    {"dd/mm/yyyy hh24:mi", "13/02/2020 10:11", "13/02/2020 1011"},
    {"dd-mon-yy", "02-Jan-20", "02-Jan-2020"},
    {"yyyy/mm/dd AM hh:mi:ss", "2020/01/02 PM 10:11:12", "2020/01/02 PM 10:11"},
    {"yyyy-mm-dd AM hh:mi:ss", "2020-01-02 PM 10:11:12", "2020-01-02PM 10:11:12"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-02-10.11.12.123456", "2020-01-02-10.11.12.12345"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", "2020-01-02 10:11:12.123456", "2020-01-02 10:11:12.12345"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-02 10:11:12.1234567", "2020-01-02 10:11:12.12345678"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-02 10:11:12.123456789", "2020-01-02 10:11:12.12345678"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2020-01-02 10:11:12.1234567 +08:00", "2020-01-02 10:11:12.123456 +08:00"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2020-01-02 10:11:12.123456+08:00", "2020-01-02 10:11:12.123456 +08:00"},
    {"dy, dd mon yyyy", "Wed, 02 Jan 2020", "Wed 02 Jan 2020"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", "Wed, 02 Jan 2020 10:11:12 +0800", "Wed, 02 Jan 2020 10:11:12"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Wed Jan 02 2020 10:11:12 GMT+0800", "Wed Jan 02 2020 10:11:12 UTC+0800"},
    {"dy mon dd hh24:mi:ss TZR yyyy", "Wed Jan 02 10:11:12 +0800 2020", "Wed Jan 02 10:11:12 2020"},
    {"ISODate", "ISODate(\"2020-01-02T10:11:12.000Z\")", "ISO(\"2020-01-02\")"},
    {"yyyy-mm-dd hh24:mi:ssTZR", "2020-01-02 10:11:12+08:00", "2020-01-02 10:11:12 +08:00"},
    {"yyyy-mm-dd hh24:mi:ssZ", "2020-01-02 10:11:12Z", "2020-01-02 10:11:12 Z"},
    {"yyyy-mm-ddThh24:mi:ssZ", "2020-01-02T10:11:12Z", "2020-01-02T10:11Z"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", "2020-01-02T10:11:12.123Z", "2020-01-02T10:11:12.12Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", "2020-01-02T10:11:12.123456Z", "2020-01-02T10:11:12.1234567Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", "2020-01-02T10:11:12.123456", "2020-01-02T10:11:12.1234567"},
    {"yyyy-mm-ddThh24:mi:ss", "2020-01-02T10:11:12", "2020-01-02T10:11"},
    {"yyyy-mm-ddThh24:mi:ssTZR", "2020-01-02T10:11:12+08:00", "2020-01-02T10:11:12+08:00:00"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", "2020-01-02T10:11:12.123+08:00", "2020-01-02T10:11:12.123+08:00:00"},
    {"dd.mm.yyyy.", "13.02.2020.", "13.02.2020"},
    {"dd.mm.yyyy. hh24:mi:ss", "13.02.2020. 10:11:12", "13.02.2020.10:11:12"},
    {"dd.mm.yyyy hh24:mi:ss", "13.02.2020 10:11:12", "13.02.2020 10:11"},
    {"yyyy/mm/dd hh24:mi:ss", "2020/01/02 10:11:12", "2020/01/02 10:11:12 PM"},
    {"mm/dd/yy hh24:mi:ss", "01/02/20 10:11:12", "01/02/20 10:11"},
    {"dd-mm-yy hh24:mi", "15-03-12 10:30", "15-03-12 10:30:00"},
    {"mm/dd/yyyy hh:mi:ss AM", "01/02/2020 10:11:12 PM", "01/02/2020 10:11 PM"},
    {"dd/mm/yyyy hh:mi:ss AM", "13/02/2020 10:11:12 PM", "13/13/2020 10:11:12 PM"},
    {"mm/dd/yy hh:mi AM", "01/02/20 10:11 PM", "01/02/20 10:11:12 PM"},
    {"dd/mm/yyyy hh24.mi", "13/02/2020 10.11", "13/02/2020 10.11.12"},
    {"yyyy_mm_dd_hh24:mi:ss", "2020_01_02_10:11:12", "2020_01_02 10:11:12"},
    {"yyyy_mm_dd hh24:mi:ss", "2020_01_02 10:11:12", "2020_01_02 10_11_12"},
    {"yyyy_mm_dd hh24_mi_ss", "2020_01_02 10_11_12", "2020_01_02 10_11"},
    {"yyyy:mm:dd", "2020:01:02", "2020:01:02:"},
    {"yyyy:mm:dd hh24:mi:ss", "2020:01:02 10:11:12", "2020:01:02 10:11"},
    {"yyyy:mm:dd hh24:mi:ssTZR", "2020:01:02 10:11:12+08:00", "2020:01:02 10:11:12 +08:00"},
    {"yyyy-mm-dd hh24:mi:ss UTC", "2020-01-02 10:11:12 UTC", "2020-01-02 10:11:12UTC"},
};

} // namespace

// The first pattern that fits wins, so order settles ambiguous texts: 01/02/2020 fits both
// mm/dd/yyyy and dd/mm/yyyy and is reported as the former. For that reason the dd/mm/yyyy row
// needs a day above 12.
TEST(DateFormatDetector, EveryFormatIsRecognisedInOrderAndRejectsItsNearMiss) {
  // Stops the test on a difference in length, since the loop indexes the table and the detector's
  // names with the same i.
  ASSERT_EQ(std::size(kRows), kDetectorFormatCount);
  TDateFormatDetector detector;
  for (size_t i = 0; i < kDetectorFormatCount; ++i) {
    const DetectorRow &row = kRows[i];
    SCOPED_TRACE(row.format);
    EXPECT_STREQ(DetectorFormatNames()[i], row.format);
    EXPECT_EQ(detector.Detect(row.match), row.format);
    TDateFields fields;
    // Match is called directly here, without the detector's case folding, and the patterns hold
    // upper-case letters such as ISODATE, so the text is raised first.
    EXPECT_FALSE(FindDatePattern(row.format)->Match(UpperCase(row.miss), fields)) << row.miss;
    EXPECT_NE(detector.Detect(row.miss), row.format);
  }
}

TEST(DateFormatDetector, SpecialTexts) {
  // Quotes and outer blanks are removed before the patterns are tried, but after the test for
  // serial numbers, so the blank in front of 12345 costs it that reading. 123456 is no serial
  // number either, and as yymmdd or yyyymm its month would be 34 or 56. A fraction gives Excel
  // DateTime even below one day, as with 0.5.
  const std::pair<const char *, const char *> cases[] = {
      {" 12345", "Cannot Detect"}, // serial numbers are tested untrimmed
      {"12345", "Excel Date"},
      {"0.5", "Excel DateTime"},
      {"12345.5", "Excel DateTime"},
      {"123456", "Cannot Detect"},
      {"'2020-01-02'", "yyyy-mm-dd"},
      {"\"2020-01-02\"", "yyyy-mm-dd"},
      {"  2020-01-02\t", "yyyy-mm-dd"},
      {"2020-01-02t10:11:12", "yyyy-mm-ddThh24:mi:ss"}, // detection ignores letter case
      {"15-03-12 10:30", "dd-mm-yy hh24:mi"},
      {"abc", "Cannot Detect"},
      {"", "Cannot Detect"},
  };
  TDateFormatDetector detector;
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(detector.Detect(text), expected) << '"' << text << '"';
}

TEST(DatePattern, BuiltPatternsAndBuildingBlocks) {
  // A blank in the format becomes \s+, so several blanks or a tab also match. The pattern only
  // limits digits: month 0 and hour 24 pass it and have to be refused later, when the parts are
  // decoded.
  EXPECT_EQ(
      BuildDatePatternText("yyyy-mm-dd hh24:mi:ss"),
      R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)");
  // The weekday is three word characters and is not captured. The month is a run without digits,
  // blanks, hyphens or backslashes, so Foo matches too and the name must be looked up afterwards.
  EXPECT_EQ(BuildDatePatternText("dy, dd mon yyyy"),
            R"(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)");
  // Without separators each part needs its full width, so the leading zero is no longer optional.
  // The century is a capture of its own and must be 19 or 20, which is why 21200102 is rejected.
  EXPECT_EQ(BuildDatePatternText("yyyymmdd"), R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)");
  // Sign, colon and minutes of the offset are optional, so +08:00, +0800 and +08 all fit.
  EXPECT_EQ(
      BuildDatePatternText("yyyy-mm-ddThh24:mi:ssTZR"),
      R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
  // The month needs two digits here, unlike in yyyy-mm-dd: 2020-1 fails, while 2020-1-2 fits the
  // longer format.
  EXPECT_EQ(BuildDatePatternText("yyyy-mm"), R"(^(\d{4})-(1[0-2]|0[0-9])$)");
  // Anchored at the start only, so whatever follows the word is left for later steps to judge.
  EXPECT_EQ(BuildDatePatternText("ISODate"), "^ISODATE");
  EXPECT_EQ(DateBuildingBlocks().size(), 14u);
  // The set drops repeats, so a size of 14 shows that no two building blocks share a name.
  std::set<std::string> names;
  for (const auto &b : DateBuildingBlocks())
    names.insert(b.second);
  EXPECT_EQ(names.size(), 14u);
}

// The hand-written matcher must agree with PCRE2 on every text, captures included.
TEST(DatePattern, FastMatcherAgreesWithRegex) {
  // A fixed seed yields the same texts on each run and platform, so a reported difference can be
  // reproduced.
  std::mt19937 rng(12345);
  // Digits fill 40 of the 51 places, so about four edits in five put in a digit and many texts
  // still match. The others sit on the edges of the patterns: the bar is a member of the class
  // [1|2], a tab and a newline count as \s, and by default $ also matches before a final newline.
  const std::string alphabet = "0123456789012345678901234567890123456789-/:._ T|\n\tZ";
  // Both counters guard against an empty success: if no pattern had a fast matcher, the loop would
  // skip everything and still pass.
  size_t fastPatterns = 0, agreedMatches = 0;
  for (const DetectorRow &row : kRows) {
    const TDatePattern *p = FindDatePattern(row.format);
    if (!p->HasFastMatcher()) continue;
    ++fastPatterns;
    for (int n = 0; n < 3000; ++n) {
      std::string text = row.match;
      int edits = 1 + static_cast<int>(rng() % 3);
      for (int e = 0; e < edits; ++e) {
        // The position may lie one past the end, which is right for an insertion; replacing and
        // erasing check for it and then do nothing.
        size_t pos = text.empty() ? 0 : rng() % (text.size() + 1);
        char c = alphabet[rng() % alphabet.size()];
        switch (rng() % 3) {
        case 0:
          if (pos < text.size()) text[pos] = c;
          break;
        case 1: text.insert(text.begin() + static_cast<long>(pos), c); break;
        case 2:
          if (pos < text.size()) text.erase(pos, 1);
          break;
        }
      }
      TDateFields a, b;
      bool fast = p->Match(text, a), regex = p->MatchWithRegex(text, b);
      ASSERT_EQ(fast, regex) << row.format << " on \"" << text << '"';
      // Captures are compared only for texts that both matchers accepted.
      if (!fast) continue;
      ++agreedMatches;
      for (TDatePart part : {TDatePart::Century, TDatePart::Year, TDatePart::Year2, TDatePart::Month, TDatePart::Day,
                             TDatePart::Hour, TDatePart::Minute, TDatePart::Second, TDatePart::Fraction}) {
        ASSERT_EQ(a.Slot(part)->found, b.Slot(part)->found) << row.format << " on \"" << text << '"';
        ASSERT_EQ(a.Slot(part)->text, b.Slot(part)->text) << row.format << " on \"" << text << '"';
      }
    }
  }
  EXPECT_GT(fastPatterns, 40u);    // the plain numeric layouts take the fast path
  EXPECT_GT(agreedMatches, 1000u); // and the mutations exercised matching texts too
}
