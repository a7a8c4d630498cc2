/*
 * Checks the two steps that turn a number text into a usable value: its notation is detected, then
 * the text is converted by that notation. Conversion has two targets, SQL text with a decimal
 * point and DB text with the user's separator. The shared table runs twice, the second time under
 * a process locale with a decimal comma, which must make no difference.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "parsing/NumberFormatParser.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using NF = TNumberFormat;

namespace {

struct NumberCase {
  const char *text;
  char separator; // the user's decimal separator
  NF format;      // detected notation
  const char *sql;
  const char *db;
};

// The user's separator decides unclear cases: 1,234 is 1234 with a point but 1.234 with a comma.
// Even with a point, 1,5 and 0,125 are decimals, as neither fits thousands grouping. Letter case
// matters for hexadecimal: 1E5 is 256 + 224 + 5 = 485, while 1e5 stays a plain number. A trailing
// minus moves to the front, so 12,50- gives -12.50.
const NumberCase kCases[] = {
    // decimal comma
    {"1,5", '.', NF::nfNethedland, "1.5", "1.5"},
    {"12,50-", '.', NF::nfNethedland, "-12.50", "-12.50"},
    {"0,125", '.', NF::nfNethedland, "0.125", "0.125"},
    {"1.234,5", '.', NF::nfNethedland, "1234.5", "1234.5"},
    {"1,234", ',', NF::nfNethedland, "1.234", "1,234"},
    {"12,50-", ',', NF::nfNethedland, "-12.50", "-12,50"},
    {"1.234,5", ',', NF::nfNethedland, "1234.5", "1234,5"},
    // thousands commas
    {"1,234", '.', NF::nfNormal, "1234", "1234"},
    {"1,234,567", '.', NF::nfNormal, "1234567", "1234567"},
    {"1,234.50", '.', NF::nfNormal, "1234.50", "1234.50"},
    // booleans
    {"  Yes ", '.', NF::nfBoolean, "1", "1"},
    {"TRUE", '.', NF::nfBoolean, "1", "1"},
    {"n", '.', NF::nfBoolean, "0", "0"},
    {"\xE6\x98\xAF", '.', NF::nfBoolean, "1", "1"}, // 是
    {"\xE5\x90\xA6", '.', NF::nfBoolean, "0", "0"}, // 否
    // hexadecimal, every digit of the 64-bit value
    {"BEEF", '.', NF::nfHex, "48879", "48879"},
    {"1E5", '.', NF::nfHex, "485", "485"},
    {"7FFFFFFFFFFFFFFF", '.', NF::nfHex, "9223372036854775807", "9223372036854775807"},
    {"FFFFFFFFFFFFFFFF", ',', NF::nfHex, "18446744073709551615", "18446744073709551615"},
    {"00000000000000000000A", '.', NF::nfHex, "10", "10"},
    // dollar amounts
    {"US$ 12", '.', NF::nfDollar, "12", "12"},
    {" $1,234.50", '.', NF::nfDollar, "1234.50", "1234.50"},
    {"$1,234", '.', NF::nfDollar, "1234", "1234"},
    // document-database wrappers
    {"NumberLong(42)", '.', NF::nfNumberLong, "42", "42"},
    {"NumberLong(\"9007199254740993\")", '.', NF::nfNumberLong, "9007199254740993", "9007199254740993"},
    {"NumberInt(7", '.', NF::nfNumberInt, "7", "7"},
    // plain numbers
    {"123", '.', NF::nfNormal, "123", "123"},
    {"1e5", '.', NF::nfNormal, "1e5", "1e5"},
    {"-0.5", '.', NF::nfNormal, "-0.5", "-0.5"},
    {"2.5", ',', NF::nfNormal, "2.5", "2,5"},
    {"'12'", '.', NF::nfNormal, "12", "12"},
    {"\"3.5\"", '.', NF::nfNormal, "3.5", "3.5"},
    {"", '.', NF::nfNormal, "", ""},
    {"beef", '.', NF::nfNormal, "beef", "beef"},
};

} // namespace

TEST(NumberFormatParser, DetectsAndConvertsEveryNotation) {
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string("text <") + c.text + "> separator " + c.separator);
    TNumberFormatParser p(c.separator);
    NF nf = p.DetectNumberFormat(c.text);
    // Names are compared so that a failure prints a readable notation.
    EXPECT_EQ(NumberFormatName(nf), NumberFormatName(c.format));
    EXPECT_EQ(p.ConvertNumber(c.text, c.format, "SQL"), c.sql);
    EXPECT_EQ(p.ConvertNumber(c.text, c.format, "DB"), c.db);
  }
}

TEST(NumberFormatParser, LaterValuesFollowTheColumnsNotation) {
  // Here the notation is given, not detected from the value itself, so a text can read differently
  // than it would alone: 2.5 becomes 25.
  TNumberFormatParser p('.');
  // A dot in a decimal-comma column is a thousands dot.
  EXPECT_EQ(p.ConvertNumber("2.5", NF::nfNethedland, "SQL"), "25");
  EXPECT_EQ(p.ConvertNumber("maybe", NF::nfBoolean, "SQL"), "0");
  EXPECT_EQ(p.ConvertNumber("1,000", NF::nfUndefined, "SQL"), "1000");
  // A separator other than point and comma replaces the point of parameter values.
  TNumberFormatParser other('/');
  // The thousands comma is dropped before the point is replaced, giving 1234/5; SQL text keeps the
  // point whatever the separator.
  EXPECT_EQ(other.ConvertNumber("1,234.5", NF::nfNormal, "DB"), "1234/5");
  EXPECT_EQ(other.ConvertNumber("1,234.5", NF::nfNormal, "SQL"), "1234.5");
}

TEST(NumberFormatParser, HexBeyondSixtyFourBitsFailsTheValue) {
  TNumberFormatParser p('.');
  ASSERT_EQ(p.DetectNumberFormat("10000000000000000"), NF::nfNormal);
  try {
    // The value needs more than 64 bits and must raise an error, not wrap around. Length alone is
    // no obstacle: the table's 00000000000000000000A is longer and gives 10.
    p.ConvertNumber("1FFFFFFFFFFFFFFFF", NF::nfHex, "DB");
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "'1FFFFFFFFFFFFFFFF' is not a valid integer value");
  }
  EXPECT_THROW(p.ConvertNumber("12G", NF::nfHex, "SQL"), Error);
}

TEST(NumberFormatParser, DecimalSeparatorComesFromTheUserLocaleOnce) {
  LocaleInfo comma = CLocaleInfo();
  comma.decimalSeparator = ',';
  SetUserLocaleForTesting(&comma);
  // Built while the comma locale is set; the locale is withdrawn before the checks, so they show
  // that the parser kept the separator from its construction.
  TNumberFormatParser p;
  SetUserLocaleForTesting(nullptr);
  EXPECT_EQ(p.DecimalSeparator(), ',');
  EXPECT_EQ(p.DetectNumberFormat("1,234"), NF::nfNethedland);
  EXPECT_EQ(p.ConvertNumber("2.5", NF::nfNormal, "DB"), "2,5");
}

// The process locale must not change any result: build a decimal-comma locale and
// switch LC_NUMERIC to it while converting.
TEST(NumberFormatParser, ProcessLocaleChangesNothing) {
  test::TempDir dir;
  std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.File("de_DE.UTF-8") + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "cannot build a de_DE locale here";
  // LOCPATH leads setlocale to the locale just built. It is needed for that one call and is
  // removed before the result is tested, so the skip path leaves it unset too.
  setenv("LOCPATH", dir.Path().c_str(), 1);
  const char *set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  unsetenv("LOCPATH");
  if (!set) GTEST_SKIP() << "cannot switch LC_NUMERIC";
  // EXPECT checks do not leave the test, so a failed row still lets the code reach the reset of
  // LC_NUMERIC, without which later tests would run with a decimal comma.
  for (const auto &c : kCases) {
    TNumberFormatParser p(c.separator);
    EXPECT_EQ(p.DetectNumberFormat(c.text), c.format) << c.text;
    EXPECT_EQ(p.ConvertNumber(c.text, c.format, "SQL"), c.sql) << c.text;
    EXPECT_EQ(p.ConvertNumber(c.text, c.format, "DB"), c.db) << c.text;
  }
  std::setlocale(LC_NUMERIC, "C");
}

// A digit on one side of the point is enough, but an exponent needs digits of its own. The whole
// text has to be the number, so a valid start followed by anything else is refused.
TEST(NumberFormatParser, PlainNumberLiterals) {
  for (const char *ok : {"0", "-12", "+3.5", "1e5", "2.5E-3", ".5", "5."})
    EXPECT_TRUE(TNumberFormatParser::IsPlainNumber(ok)) << ok;
  for (const char *bad : {"", "-", ".", "1,5", "1e", "0x10", "1); drop table t; --", "1 2", "nan"})
    EXPECT_FALSE(TNumberFormatParser::IsPlainNumber(bad)) << bad;
}
