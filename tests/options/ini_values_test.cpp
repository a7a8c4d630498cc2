/*
 * Checks how TMyIniFile turns lines of a session file into text, numbers and booleans, how it
 * writes values so that they read back the same, and what it refuses. ReadInteger answers an
 * unreadable number with the default, while ReadNumber raises an Error for it. Written values
 * reach the disk with UpdateFile, so the tests call it before they look at the file or open it
 * again. The files live in a test::TempDir.
 */
#include <gtest/gtest.h>

#include <climits>

#include "options/MyIniFile.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "support/TestSupport.h"

using namespace tabuvert;

namespace {

// One line goes through all three reads, so a row also shows where text, integer and boolean
// disagree.
struct ReadCase {
  const char *line; // as written by hand under [Load]; nullptr: key missing
  std::string text;
  int integer;  // read with default 50
  bool boolean; // read with default false
};

// Numbers may be decimal or hexadecimal with 0x or $: "$1f" is 1 * 16 + 15 = 31. Text that merely
// starts with digits is no number, so "12abc" gives the default 50 and not 12. 99999999999 doesn't
// fit an int and gives 50 too, yet it counts as true. One matching pair of outer quotes is removed
// first, so '1' reads as 1, while the unequal pair in "a' stays.
const ReadCase kReads[] = {
    {nullptr, "", 50, false},
    {"V=", "", 50, false},
    {"V=0x10", "0x10", 16, true},
    {"V=$1f", "$1f", 31, true},
    {"V=  7  ", "7", 7, true},
    {"V=-3", "-3", -3, true},
    {"V=0", "0", 0, false},
    {"V=abc", "abc", 50, false},
    {"V=2", "2", 2, true},
    {"V=yes", "yes", 50, false},
    {"V=True", "True", 50, true},
    {"V=-1", "-1", -1, true},
    {"V=99999999999", "99999999999", 50, true},
    {"V=12abc", "12abc", 50, false},
    {"V=\"quoted value\"", "quoted value", 50, false},
    {"V='1'", "1", 1, true},
    {"V=\" padded \"", " padded ", 50, false},
    {"V=\"a'", "\"a'", 50, false},
    {"V=1|2;3", "1|2;3", 50, false},
};

} // namespace

TEST(SessionIni, ReadsValuesAsTheProfileRulesSay) {
  test::TempDir d;
  for (const auto &c : kReads) {
    SCOPED_TRACE(c.line ? c.line : "(missing)");
    std::string f = d.File("r.ini");
    // The row for a missing key writes Other=1, so the section exists and just the key is absent.
    // It also keeps the null pointer away from std::string, which must not be built from one.
    WriteFileText(f, std::string("[Load]\r\n") + (c.line ? c.line : "Other=1") + "\r\n");
    TMyIniFile ini(f);
    // This read and the next spell the section or key in another case than the file does, so they
    // also prove that names match in any case.
    EXPECT_EQ(ini.ReadString("load", "v"), c.text);
    EXPECT_EQ(ini.ReadInteger("LOAD", "V", 50), c.integer);
    EXPECT_EQ(ini.ReadBool("Load", "V", false), c.boolean);
  }
}

// A number key: missing or empty gives the default; anything but a whole number in range is
// refused with the file, the key and the value.
TEST(SessionIni, NumbersAreInRangeOrRefused) {
  // The refusal repeats the limits of the call and shows control characters escaped, so the escape
  // byte in the last row appears as \x1B. Blanks around the number do no harm, but 2147483648, one
  // above INT32_MAX, is refused and not replaced by the default.
  struct Case {
    const char *line;
    int min, max;
    int number;          // when accepted
    const char *refusal; // nullptr: accepted
  } cases[] = {
      {nullptr, 0, INT32_MAX, 50, nullptr},
      {"V=", 0, INT32_MAX, 50, nullptr},
      {"V= 0x10 ", 0, INT32_MAX, 16, nullptr},
      {"V=0", 0, INT32_MAX, 0, nullptr},
      {"V=2147483647", 0, INT32_MAX, INT32_MAX, nullptr},
      {"V=-7", INT32_MIN, INT32_MAX, -7, nullptr},
      {"V=2147483648", 0, INT32_MAX, 0, "\"2147483648\" is not a whole number from 0 to 2147483647"},
      {"V=-5", 0, INT32_MAX, 0, "\"-5\" is not a whole number from 0 to 2147483647"},
      {"V=abc", INT32_MIN, INT32_MAX, 0, "\"abc\" is not a whole number from -2147483648 to 2147483647"},
      {"V=1.5", 0, 10, 0, "\"1.5\" is not a whole number from 0 to 10"},
      {"V=12abc\x1b[31m", 0, 10, 0, "\"12abc\\x1B[31m\" is not a whole number from 0 to 10"},
  };
  test::TempDir d;
  std::string f = d.File("n.ini");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(missing)");
    WriteFileText(f, std::string("[Load]\r\n") + (c.line ? c.line : "Other=1") + "\r\n");
    TMyIniFile ini(f);
    if (!c.refusal) {
      EXPECT_EQ(ini.ReadNumber("Load", "V", 50, c.min, c.max), c.number);
      continue;
    }
    try {
      ini.ReadNumber("Load", "V", 50, c.min, c.max);
      ADD_FAILURE() << "accepted";
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()), "Session file " + f + ", [Load] V: " + c.refusal);
    }
  }
  // Shown keeps 60 characters and puts the dots inside the quotes, so a long value can't flood a
  // message.
  EXPECT_EQ(TMyIniFile::Shown(std::string(70, 'x')), "\"" + std::string(60, 'x') + "...\"");
}

TEST(SessionIni, EveryValueReadsBackAsWritten) {
  // Chosen for what a reader could strip or misread: blanks and quotes at the ends, single or
  // unequal quotes, and texts that look like a header or a comment.
  const std::string values[] = {"",       "plain",          " lead",      "trail ",  "\"q\"",
                                "'s'",    "a|b;c,d",        "\"only",     "x \"y\"", "\t tab",
                                "\"",     "'x\"",           "C:\\a b\\c", "=eq=",    "\xE4\xB8\xAD文",
                                "[Load]", "; not a comment"};
  test::TempDir d;
  std::string f = d.File("w.ini");
  {
    // The writing object ends with this block, so the values below are read from the disk by a new
    // one.
    TMyIniFile ini(f);
    for (size_t i = 0; i < std::size(values); ++i)
      ini.WriteString("Load", "K" + std::to_string(i), values[i]);
    ini.UpdateFile();
  }
  TMyIniFile ini(f);
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(ini.ReadString("Load", "K" + std::to_string(i)), values[i]);
  // Values that need no guard are written as they are.
  std::string text = ReadFileBytes(f);
  EXPECT_NE(text.find("\r\nK1=plain\r\n"), std::string::npos);
  // Outer blanks are trimmed on reading, so " lead" needs quotes to survive; the blank inside "x
  // y" style text would not.
  EXPECT_NE(text.find("\r\nK2=\" lead\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nK6=a|b;c,d\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Load]\r\nK0=\r\n"), std::string::npos);
}

TEST(SessionIni, LineBreaksAreRefusedAndNothingIsWritten) {
  test::TempDir d;
  std::string f = d.File("n.ini");
  WriteFileText(f, "[Load]\r\nLogFile=a.log\r\n");
  TMyIniFile ini(f);
  // Written as it is, this value would end its line and add a [SourceDB] section with a Password
  // key to the file. WriteString raises before it changes anything, so the later UpdateFile leaves
  // the same bytes.
  EXPECT_THROW(ini.WriteString("Load", "LogFile", "x\r\n[SourceDB]\r\nPassword=p"), Error);
  EXPECT_THROW(ini.WriteString("Load", "LogFile", "x\ny"), Error);
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(f), "[Load]\r\nLogFile=a.log\r\n");
}

TEST(SessionIni, LongValuesReadWholeUpToTheLimit) {
  test::TempDir d;
  std::string f = d.File("l.ini");
  std::string sql(5000, 'x');
  // The é takes two UTF-8 bytes and is the last character that fits. The expected text is
  // therefore one byte longer than the limit, and "zz" is dropped.
  std::string huge = std::string(TMyIniFile::kMaxValueLength - 1, 'y') + "\xC3\xA9" + "zz"; // é at the limit
  {
    TMyIniFile ini(f);
    ini.WriteString("Load", "Sql", sql);
    ini.WriteString("Load", "Huge", huge);
    ini.UpdateFile();
  }
  TMyIniFile ini(f);
  EXPECT_EQ(ini.ReadString("Load", "Sql"), sql);
  std::string cut = ini.ReadString("Load", "Huge");
  EXPECT_EQ(cut, huge.substr(0, TMyIniFile::kMaxValueLength + 1)); // 307,200 characters, é whole
}

TEST(SessionIni, UnwritableFileRaises) {
  test::TempDir d;
  TMyIniFile ini(d.File("no/such/folder/s.uld"));
  // Neither opening nor writing raises for the missing folder; the error comes from UpdateFile, so
  // that is the call to guard.
  ini.WriteString("Load", "ConvertType", "TableToTable");
  EXPECT_THROW(ini.UpdateFile(), Error);
}
