/*
 * Checks how date texts are rewritten for SQLite and MySQL, decoded into TDateTime parts, and how
 * formats are detected from samples or proposed for columns. The larger tests run a table of
 * value, format and expected result through one parser, so each row also shows that earlier rows
 * left nothing behind. The user locale is process-wide state and has to be set before a parser or
 * translator is built. The last test watches the count of compiled patterns, which must not move
 * after a first conversion.
 */
#include <gtest/gtest.h>

#include "base/RttiUtil.h"
#include "kinds/mysql/MysqlDateFormatParser.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "parsing/DateFormatMatcher.h"
#include "parsing/DatePattern.h"
#include "platform/Error.h"
#include "platform/Locale.h"

using namespace tabuvert;

namespace {

// Runs a test body with a fixed locale; parsers read it when they are created.
class LocaleScope {
public:
  // Hands over the address of the member copy, not of the argument, so a temporary may be passed
  // and the locale stays readable while the scope lives.
  explicit LocaleScope(const LocaleInfo &info) : info_(info) { SetUserLocaleForTesting(&info_); }
  // Withdraws the pointer before info_ is destroyed, or it would dangle. An earlier locale is not
  // restored, so scopes must not be nested.
  ~LocaleScope() { SetUserLocaleForTesting(nullptr); }

private:
  LocaleInfo info_;
};

struct ConvertCase {
  const char *value;
  const char *format;
  const char *expected;
};

} // namespace

// The parts in the format decide the shape of the result: a date alone, a time alone, or both, and
// no seconds if the format has none, as in 2020-01-02 21:05. An offset is dropped without shifting
// the clock, so 10:11:12+08:00 stays 10:11:12.
TEST(SqliteDateFormatParser, CanonicalTexts) {
  LocaleScope c(CLocaleInfo());
  // PM adds 12 except to hour 12, and AM turns hour 12 into 0: 9:05PM gives 21:05, 12:30:00 AM
  // gives 00:30:00. The fraction of a serial number is part of a day: 0.75 of 24 hours is
  // 18:00:00. A non-number under Excel Date gives 00:00:00, whereas a text that misses an ordinary
  // format comes back as it was.
  const ConvertCase cases[] = {
      // Month, day and time parts get two digits; fractions keep their digits.
      {"3/7/2020", "mm/dd/yyyy", "2020-03-07"},
      {"07/03/2020 10:11:12", "dd/mm/yyyy hh24:mi:ss", "2020-03-07 10:11:12"},
      {"2020-1-2 3:4:5", "yyyy-mm-dd hh24:mi:ss", "2020-01-02 03:04:05"},
      {"2020-01-02 10:11:12.07", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-02 10:11:12.07"},
      {"2020-01-02 1:02:03.000100", "yyyy-mm-dd hh24:mi:ss.ffffff", "2020-01-02 01:02:03.000100"},
      {"2020-01-02T10:11:12+08:00", "yyyy-mm-ddThh24:mi:ssTZR", "2020-01-02 10:11:12"},
      {"20200102", "yyyymmdd", "2020-01-02"},
      {"200102", "yymmdd", "2020-01-02"},
      {"2020-01", "yyyy-mm", "2020-01"},
      {"10:11:12", "hh24:mi:ss", "10:11:12"},
      {"9:5:1", "hh24:mi:ss", "09:05:01"},
      {"Wed, 2 Jan 2020", "dy, dd mon yyyy", "2020-01-02"},
      {"02 February 2020", "dd mon yyyy", "2020-02-02"},
      {"ISODate(\"2020-01-02T10:11:12.000Z\")", "ISODate", "2020-01-02 10:11:12.000"},
      // Twelve-hour clock.
      {"01/02/20 1:05:09 PM", "mm/dd/yy hh:mi:ss AM", "2020-01-02 13:05:09"},
      {"12:30:00 AM", "hh24:mi:ss AM", "00:30:00"},
      {"12:30:00 PM", "hh24:mi:ss AM", "12:30:00"},
      {"Jan 2 2020 9:05PM", "mon dd yyyy hh:miAM", "2020-01-02 21:05"},
      {"2020/01/02 PM 10:11:12", "yyyy/mm/dd AM hh:mi:ss", "2020-01-02 22:11:12"},
      // Serial day numbers.
      {"12345", "Excel Date", "1933-10-18"},
      {"12345.5", "Excel DateTime", "1933-10-18 12:00:00"},
      {"0.75", "Excel Time", "18:00:00"},
      {"abc", "Excel Date", "00:00:00"},
      // Left as they came: no match, letter case differs, not prepared, unknown month.
      {"not a date", "yyyy-mm-dd", "not a date"},
      {"2020-13-01", "yyyy-mm-dd", "2020-13-01"},
      {"2020-01-02t10:11:12", "yyyy-mm-ddThh24:mi:ss", "2020-01-02t10:11:12"},
      {"202001", "yyyymm", "202001"},
      {"02 Foo 2020", "dd mon yyyy", "02 Foo 2020"},
      {"ISODate(2020)", "ISODate", "ISODate(2020)"},
      {" 2020-01-02 ", "yyyy-mm-dd", "2020-01-02"}, // no match, but the final trim applies
      {"2020-04-31", "yyyy-mm-dd", "2020-04-31"},   // copied as matched, never moved to May
      {"", "yyyy-mm-dd", ""},
      // Per-record detection.
      {"1/2/2020 3:04:05 PM", "detect per record", "2020-01-02 15:04:05"},
      {"2020-01-02", "DETECT PER RECORD", "2020-01-02"},
      {"12345", "detect per record", "1933-10-18"},
  };
  TSqliteDateFormatParser parser;
  for (const ConvertCase &c : cases)
    EXPECT_EQ(parser.ConvertValue(c.value, c.format), c.expected) << c.value << " / " << c.format;
}

// The value and the SQL format are checked together because MySQL reads the one by the other. A
// weekday or offset is cut from both, and a mark in the middle moves to the end of both:
// 2020/01/02 PM 10:11:12 becomes 2020/01/02 10:11:12 PM, with %p last.
TEST(MysqlDateFormatParser, ValuesAndSqlFormats) {
  LocaleScope c(CLocaleInfo());
  struct Case {
    const char *value, *format, *expectedValue, *expectedSqlFormat;
  };
  // Ordinary values keep their own layout here, month names included, while serial numbers and
  // ISODate come out in a fixed one. Fractions are cut, not rounded, to the six digits %f can
  // hold: .1234567 ends as .123456.
  const Case cases[] = {
      {"Wed, 02 Jan 2020", "dy, dd mon yyyy", "02 Jan 2020", "%d %M %Y"},
      {"2020-01-02 10:11:12", "%Y-%m-%d %H:%i:%s", "2020-01-02 10:11:12", "%Y-%m-%d %H:%i:%s"},
      {"2020-01-02 10:11:12.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-02 10:11:12.123456",
       "%Y-%m-%d %H:%i:%s.%f"},
      // The offset is removed once; the fraction keeps all six remaining digits.
      {"2020-01-02 10:11:12.1234567 +08:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2020-01-02 10:11:12.123456",
       "%Y-%m-%d %H:%i:%s.%f"},
      {"2020-01-02 10:11:12+08:00", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-02 10:11:12", "%Y-%m-%d %H:%i:%s"},
      {"2020/01/02 PM 10:11:12", "yyyy/mm/dd AM hh:mi:ss", "2020/01/02 10:11:12 PM", "%Y/%m/%d %h:%i:%s %p"},
      {"Wed Jan 02 10:11:12 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "Jan 02 10:11:12 2020", "%M %d %H:%i:%s %Y"},
      {"Wed Jan 02 2020 10:11:12 GMT+0800", "dy mon dd yyyy hh24:mi:ss GMTTZR", "Jan 02 2020 10:11:12",
       "%M %d %Y %H:%i:%s GMT"},
      {"Wed, 02 Jan 2020 10:11:12 +0800", "dy, dd mon yyyy hh24:mi:ss TZR", "02 Jan 2020 10:11:12",
       "%d %M %Y %H:%i:%s"},
      {"02/Jan/2020:10:11:12 +0800", "dd/mon/yyyy:hh24:mi:ss TZR", "02/Jan/2020:10:11:12", "%d/%M/%Y:%H:%i:%s"},
      {"2020-01-02 10:11:12 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-02 10:11:12 UTC", "%Y-%m-%d %H:%i:%s UTC"},
      {"ISODate(\"2020-01-02T10:11:12.000Z\")", "ISODate", "2020-01-02T10:11:12.000Z", "%Y-%m-%dT%H:%i:%s.%f"},
      {"12345", "Excel Date", "1933-10-18", "%Y-%m-%d"},
      {"12345.25", "Excel DateTime", "1933-10-18 06:00:00", "%Y-%m-%d %H:%i:%s"},
      {"0.5", "Excel Time", "12:00:00", "%H:%i:%s"},
  };
  TMysqlDateFormatParser parser;
  for (const Case &c : cases) {
    EXPECT_EQ(parser.ConvertValue(c.value, c.format), c.expectedValue) << c.value << " / " << c.format;
    EXPECT_EQ(parser.ToSqlFormat(c.format, TFieldType::ftDateTime), c.expectedSqlFormat) << c.format;
  }
}

TEST(MysqlDateFormatParser, KindFormatsAndChoices) {
  TMysqlDateFormatParser parser;
  // A run of f turns into the single %f, which is why several format names share one kind format.
  EXPECT_EQ(parser.ToKindFormat("yyyy-mm-dd hh24:mi:ss.fff"), "%Y-%m-%d %H:%i:%s.%f");
  EXPECT_EQ(parser.ToKindFormat("mon dd yyyy hh:miAM"), "%M %d %Y %h:%i%p");
  EXPECT_EQ(parser.ToKindFormat("yyyymmddhh24miss"), "%Y%m%d%H%i%s");
  EXPECT_EQ(parser.ToKindFormat("%Y-%m-%d %H:%i:%s.%f"), "%Y-%m-%d %H:%i:%s.%f");
  EXPECT_EQ(parser.DefaultFormat(), "%Y-%m-%d %H:%i:%s");
  // A kind format shared by several names keeps the first place and maps to the last name.
  EXPECT_EQ(parser.FormatNameOf("%Y-%m-%d %H:%i:%s.%f"), "yyyy-mm-dd hh24:mi:ss.fffffffff");
  const auto &choices = parser.FormatChoices();
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices[0], "Auto Detect");
  // TZR stays in the kind format, whereas ToSqlFormat drops it for this same format in the table
  // above.
  EXPECT_EQ(choices[1], "%d/%M/%Y:%H:%i:%s TZR");
  EXPECT_EQ(choices.size(), parser.KindFormats().size() + 1);
  // Prepared formats are those whose values get rewritten. For MySQL an offset or weekday has to
  // go, while yyyy-mm-dd passes as it is; for SQLite yyyy-mm-dd is prepared and yyyymm is not, so
  // 202001 stays 202001.
  EXPECT_TRUE(parser.IsPreparedFormat("dd/mon/yyyy:hh24:mi:ss TZR"));
  EXPECT_TRUE(parser.IsPreparedFormat("dy, dd mon yyyy"));
  EXPECT_FALSE(parser.IsPreparedFormat("yyyy-mm-dd"));

  TSqliteDateFormatParser sqlite;
  // The number is 85 detector formats plus the leading Auto Detect entry, so adding a detector
  // format changes it.
  EXPECT_EQ(sqlite.FormatChoices().size(), 86u); // every detector format, by its own name
  EXPECT_FALSE(sqlite.IsPreparedFormat("yyyymm"));
  EXPECT_TRUE(sqlite.IsPreparedFormat("yyyy-mm-dd"));
}

// Parts the format lacks take defaults: 1 January 1900 for the date, zero for the time. The last
// number in the braces is milliseconds, scaled from the digits present: .34 gives 340, and
// .123456789 is cut to 123.
TEST(DateFormatParser, DecodeDateTime) {
  LocaleScope c(CLocaleInfo());
  struct Case {
    const char *value, *format;
    TDateTime expected;
  };
  const Case cases[] = {
      {"15-03-12 10:30", "dd-mm-yy hh24:mi", {2012, 3, 15, 10, 30, 0, 0}},
      {"19991231", "yyyymmdd", {1999, 12, 31, 0, 0, 0, 0}},
      {"2020-01-02 10:11:12.34", "yyyy-mm-dd hh24:mi:ss.ff", {2020, 1, 2, 10, 11, 12, 340}},
      {"2020-01-02 10:11:12.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff", {2020, 1, 2, 10, 11, 12, 123}},
      {"12:30:00 PM", "hh24:mi:ss AM", {1900, 1, 1, 12, 30, 0, 0}},
      {"12:30:00 AM", "hh24:mi:ss AM", {1900, 1, 1, 0, 30, 0, 0}},
      {"01:30:00 PM", "hh24:mi:ss AM", {1900, 1, 1, 13, 30, 0, 0}},
      {"2020-02-29", "yyyy-mm-dd", {2020, 2, 29, 0, 0, 0, 0}},
      {"02 FEB 2020", "dd mon yyyy", {2020, 2, 2, 0, 0, 0, 0}},
      {"Wed Jan 02 2020 10:11:12 GMT+0800", "dy mon dd yyyy hh24:mi:ss GMTTZR", {2020, 1, 2, 10, 11, 12, 0}},
      {"2020-01-02 10:11:12", "%Y-%m-%d %H:%i:%s", {1900, 1, 1, 0, 0, 0, 0}}, // the base parser has no such format
      {"ISODate(\"2020-01-02T10:11:12.500Z\")", "ISODate", {2020, 1, 2, 10, 11, 12, 500}},
      {"36526.5", "Excel DateTime", {2000, 1, 1, 12, 0, 0, 0}},
      // Not of the format's layout: 1 January 1900.
      {"2020-01-02t10:11:12", "yyyy-mm-ddThh24:mi:ss", {1900, 1, 1, 0, 0, 0, 0}},
      {"abc", "yyyy-mm-dd", {1900, 1, 1, 0, 0, 0, 0}},
  };
  TDateFormatParser parser;
  for (const Case &c : cases)
    EXPECT_EQ(parser.DecodeDateTime(c.value, c.format), c.expected) << c.value << " / " << c.format;
  TMysqlDateFormatParser mysql;
  EXPECT_EQ(mysql.DecodeDateTime("2020-01-02 10:11:12", "%Y-%m-%d %H:%i:%s"), (TDateTime{2020, 1, 2, 10, 11, 12, 0}));
}

// Two failures are kept apart: a text of another layout, such as abc, quietly decodes to 1 January
// 1900, but one of the right shape with impossible parts throws. That holds even for month 13,
// which the format's pattern itself refuses.
TEST(DateFormatParser, PartsThatFormNoDateRaiseTheConversionError) {
  LocaleScope c(CLocaleInfo());
  const std::pair<const char *, const char *> cases[] = {
      {"2020-04-31", "yyyy-mm-dd"},
      {"2019-02-29", "yyyy-mm-dd"},
      {"2020-13-01", "yyyy-mm-dd"},
      {"13/13/2020", "dd/mm/yyyy"},
      {"2020-01-32 10:00:00", "yyyy-mm-dd hh24:mi:ss"},
      {"24:00:00", "hh24:mi:ss"},
      {"10:61:00", "hh24:mi:ss"},
      {"02 Foo 2020", "dd mon yyyy"},
      {"20200230", "yyyymmdd"},
      {"2020-00-10", "yyyy-mm-dd"},
  };
  TDateFormatParser parser;
  for (const auto &[value, format] : cases) {
    // EXPECT_THROW would not look at the message, hence the explicit try. ADD_FAILURE does not end
    // the test, so the remaining rows still run.
    try {
      TDateTime t = parser.DecodeDateTime(value, format);
      ADD_FAILURE() << value << " decoded as " << t.ToString();
    } catch (const Error &e) {
      EXPECT_NE(std::string(e.what()).find("Invalid argument to"), std::string::npos) << e.what();
    }
  }
}

TEST(DateFormatParser, LocaleMonthNamesAndDesignators) {
  LocaleInfo fr = CLocaleInfo();
  fr.shortMonthNames = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                        "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
  fr.longMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                       "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  fr.amDesignator = "vorm.";
  fr.pmDesignator = "nachm.";
  // Comes after the last change to fr, because the scope holds its own copy and would miss later
  // edits.
  LocaleScope scope(fr);
  TDateLocaleTranslator t;
  EXPECT_TRUE(t.HasLocaleMonth("02 mars 2020"));
  EXPECT_FALSE(t.HasLocaleMonth("02 MARS 2020")); // case-sensitive
  EXPECT_EQ(t.TranslateMonths("02 févr. 2020"), "02 feb 2020");
  // The whole text must be a month name, so the dot in août. makes it unknown. Long names count
  // too, and the English Sep is accepted although the French short name is sept.
  EXPECT_EQ(t.MonthNumber("août"), 8);
  EXPECT_EQ(t.MonthNumber("août."), std::nullopt);
  EXPECT_EQ(t.MonthNumber("septembre"), 9);
  EXPECT_EQ(t.MonthNumber("Sep"), 9);
  EXPECT_EQ(t.MonthNumber("xyz"), std::nullopt);
  EXPECT_TRUE(t.HasLocaleAmPm("10:11:12 nachm."));
  EXPECT_EQ(t.TranslateAmPm("10:11:12 nachm."), "10:11:12 PM");

  TSqliteDateFormatParser sqlite;
  // SQLite gets the month as a number, so mars ends as 03; MySQL below keeps the layout and only
  // swaps in the English short name.
  EXPECT_EQ(sqlite.ConvertValue("02 mars 2020", "dd mon yyyy"), "2020-03-02");
  EXPECT_EQ(sqlite.ConvertValue("10:11:12 nachm.", "hh24:mi:ss AM"), "22:11:12");
  EXPECT_EQ(sqlite.ConvertValue("12:11:12 vorm.", "hh24:mi:ss AM"), "00:11:12");
  TMysqlDateFormatParser mysql;
  EXPECT_EQ(mysql.ConvertValue("02 févr. 2020", "dd mon yyyy"), "02 feb 2020");
  TDateFormatParser base;
  EXPECT_EQ(base.DecodeDateTime("02 mars 2020 10:11:12:000", "dd mon yyyy hh24:mi:ss:fff"),
            (TDateTime{2020, 3, 2, 10, 11, 12, 0}));
  EXPECT_EQ(base.DecodeDateTime("10:11:12 nachm.", "hh24:mi:ss AM"), (TDateTime{1900, 1, 1, 22, 11, 12, 0}));
}

TEST(DateFormatParser, SerialNumbersUseTheLocaleDecimalSeparator) {
  LocaleInfo de = CLocaleInfo();
  // A point must still work beside the locale's comma: both texts below mean day 12345 plus half a
  // day, hence 12:00:00.
  de.decimalSeparator = ',';
  LocaleScope scope(de);
  TSqliteDateFormatParser parser;
  EXPECT_EQ(parser.ConvertValue("12345,5", "Excel DateTime"), "1933-10-18 12:00:00");
  EXPECT_EQ(parser.ConvertValue("12345.5", "Excel DateTime"), "1933-10-18 12:00:00");
}

TEST(DateFormatParser, ColumnDetectionFromSamples) {
  TSqliteDateFormatParser sqlite;
  TMysqlDateFormatParser mysql;
  // In column 1 the deciding text is abc, so detection fails and the default is returned, although
  // 2020-01-02 stands one row higher.
  const TSampleRows rows = {{"1", ""}, {"2", "N/A"}, {"3", "2020-01-02"}, {"4", "abc"}};
  // The last text that is neither empty nor N/A decides.
  EXPECT_EQ(sqlite.DetectColumnFormat(rows, 1), "yyyy-mm-dd hh24:mi:ss");
  const TSampleRows dates = {{"2020-01-02"}, {""}, {"N/A"}};
  EXPECT_EQ(sqlite.DetectColumnFormat(dates, 0), "yyyy-mm-dd");
  EXPECT_EQ(mysql.DetectColumnFormat(dates, 0), "%Y-%m-%d");
  // A column beyond the row, like an empty sample set, ends in the default and raises nothing.
  EXPECT_EQ(mysql.DetectColumnFormat(dates, 5), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(mysql.DetectColumnFormat({}, 0), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(mysql.DetectKindFormat("13/02/2020"), "%d/%m/%Y");
  EXPECT_EQ(mysql.DetectKindFormat("junk"), "%Y-%m-%d %H:%i:%s");
  // The raw form has no N/A rule and no default.
  EXPECT_EQ(sqlite.DetectRawColumnFormat(dates, 0), "Cannot Detect");
  EXPECT_EQ(sqlite.DetectRawColumnFormat(rows, 0), "Excel Date");
  // A column past the end gives the upper-case spelling, not the Cannot Detect of an unrecognised
  // text, so a comparison of raw results has to allow for both.
  EXPECT_EQ(sqlite.DetectRawColumnFormat(rows, 9), "CANNOT DETECT");
}

// Three policies over one row: the plain matcher proposes nothing, the table matcher goes by the
// field's type, and the file matcher has no types and judges the values alone.
TEST(DateFormatMatcher, ProposalsPerMatcherKind) {
  TSqliteDateFormatParser parser;
  const TSampleRows rows = {{"2020-01-02 10:11:12", "12345", "202001", "x"}};

  TDateFormatMatcher plain(&parser);
  EXPECT_EQ(plain.MatchFormat("d", 0, rows), "");

  TTableDateFormatMatcher table(
      [&] { return &parser; },
      [](const std::string &name) { return name == "created" ? TFieldType::ftDateTime : TFieldType::ftString; });
  EXPECT_EQ(table.MatchFormat("created", 0, rows), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(table.MatchFormat("name", 0, rows), "");
  EXPECT_EQ(table.FormatChoices().front(), "Auto Detect");
  // The type is ftDate here, so the empty proposal is due to the null parser and not to the type.
  TTableDateFormatMatcher noParser([] { return nullptr; }, [](const std::string &) { return TFieldType::ftDate; });
  EXPECT_EQ(noParser.MatchFormat("created", 0, rows), "");
  EXPECT_TRUE(noParser.FormatChoices().empty());

  TMysqlDateFormatParser mysql;
  // The index picks the value. 12345 and 202001 are held back although the detector has formats
  // for them, as they could equally be plain integers.
  TFileDateFormatMatcher file(&mysql);
  EXPECT_EQ(file.MatchFormat("a", 0, rows), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(file.MatchFormat("b", 1, rows), ""); // serial numbers
  EXPECT_EQ(file.MatchFormat("c", 2, rows), ""); // yyyymm
  EXPECT_EQ(file.MatchFormat("d", 3, rows), ""); // cannot detect
}

TEST(DateFormatParser, KindParsersAreCreatedByName) {
  // Registered first so that the lookups by name below find the classes; a name joins unit and
  // class with a dot.
  RegisterMysqlDateFormatParser();
  RegisterSqliteDateFormatParser();
  auto m = TRttiUtil::CreateObjectAs<TDateFormatParser>("UMysqlDateFormatParser.TMysqlDateFormatParser");
  auto s = TRttiUtil::CreateObjectAs<TDateFormatParser>("USqliteDateFormatParser.TSqliteDateFormatParser");
  EXPECT_EQ(m->ClassName(), "TMysqlDateFormatParser");
  EXPECT_EQ(s->ClassName(), "TSqliteDateFormatParser");
  EXPECT_EQ(m->DefaultFormat(), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(s->ConvertValue("3/7/2020", "mm/dd/yyyy"), "2020-03-07");
}

// Patterns are compiled once per process; parsers, detection and conversion reuse them.
TEST(DateFormatParser, ConversionsCompileNoRegex) {
  LocaleScope c(CLocaleInfo());
  // One conversion ahead of the count, so that the one-time compilation is already done.
  TMysqlDateFormatParser warm;
  warm.ConvertValue("2020-01-02 10:11:12+08:00", "yyyy-mm-dd hh24:mi:ssTZR");
  const size_t before = DateRegexCompileCount();
  // Each round builds new parsers and uses formats other than the warm-up's, so a pattern compiled
  // per object or on first use of its format would raise the count.
  for (int i = 0; i < 3; ++i) {
    TSqliteDateFormatParser sqlite;
    TMysqlDateFormatParser mysql;
    sqlite.ConvertValue("Jan 2 2020 9:05PM", "mon dd yyyy hh:miAM");
    sqlite.ConvertValue("2020-01-02 10:11:12", "detect per record");
    EXPECT_THROW(sqlite.DecodeDateTime("2020-13", "yyyy-mm"), Error); // out of range, by the shape check
    mysql.ConvertValue("Wed Jan 02 10:11:12 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy");
    mysql.DetectColumnFormat({{"02 Jan 2020"}}, 0);
  }
  EXPECT_EQ(DateRegexCompileCount(), before);
}
