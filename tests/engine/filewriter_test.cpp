// The text and SQL file writers, checked byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/FileWriter.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/WritableFile.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::TempDir;

namespace {

using Record = std::vector<TFieldValue>;

// Takes a writer through the full call order: BeforeWork once, then BeginRecord, SetValue by
// column position and Write for each record, then AfterWork. AfterWork belongs to the result,
// since the tests read the file only after it. An exception from a step passes straight to the
// caller, and AfterWork is then not called.
void WriteRecords(TDataWriter &w, const std::vector<Record> &records) {
  w.BeforeWork();
  for (const Record &r : records) {
    w.BeginRecord();
    for (size_t k = 0; k < r.size(); ++k)
      w.SetValue(int(k), r[k]);
    w.Write();
  }
  w.AfterWork();
}

// Builds the text from numbers because a plain string literal would be cut at its first zero byte,
// and UTF-16 has one in every ASCII character. A value above 127, such as 0xFF, becomes the single
// byte FF.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes)
    s += char(b);
  return s;
}

// The targets in these tests name their database only by the text in DBType, so both kinds are
// registered once, before the first test of the suite. The folder is new for each test, because
// gtest builds a new fixture object every time.
class SqlWriterTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RegisterSqliteClasses();
    RegisterMysqlClasses();
  }
  TempDir dir;
};

} // namespace

// The pair for U+1F600 comes from 0x1F600 - 0x10000 = 0xF600: the upper ten bits, 0x3D, give D83D
// and the lower ten, 0x200, give DE00. Little endian stores that as 3D D8 00 DE, big endian as D8
// 3D DE 00. "ANSI" is expected to give the same bytes as UTF-8 without a mark.
TEST(TxtWriter, EncodingsAndMarks) {
  // "é" is C3 A9 in UTF-8, U+00E9 in UTF-16; the emoji U+1F600 takes a surrogate pair.
  struct Case {
    std::string encoding, bytes;
  } cases[] = {
      {"ANSI", "\"\xC3\xA9\",\"\xF0\x9F\x98\x80\"\r\n"},
      {"UTF-8", "\"\xC3\xA9\",\"\xF0\x9F\x98\x80\"\r\n"},
      {"UTF-8 + BOM", "\xEF\xBB\xBF\"\xC3\xA9\",\"\xF0\x9F\x98\x80\"\r\n"},
      {"Unicode",
       Bytes({0xFF, 0xFE, '"', 0, 0xE9, 0, '"', 0, ',', 0, '"', 0, 0x3D, 0xD8, 0x00, 0xDE, '"', 0, '\r', 0, '\n', 0})},
      {"Unicode Big Endian",
       Bytes({0xFE, 0xFF, 0, '"', 0, 0xE9, 0, '"', 0, ',', 0, '"', 0xD8, 0x3D, 0xDE, 0x00, 0, '"', 0, '\r', 0, '\n'})},
  };
  for (const Case &c : cases) {
    TempDir dir;
    TTxtWriter w;
    w.SetFileName(dir.File("out.csv"));
    w.SetEncoding(c.encoding);
    w.SetFieldNames({"a", "b"});
    WriteRecords(w, {{"\xC3\xA9", "\xF0\x9F\x98\x80"}});
    EXPECT_EQ(ReadFileBytes(dir.File("out.csv")), c.bytes) << c.encoding;
  }
}

TEST(TxtWriter, QuotingSeparatorsAndHeader) {
  TempDir dir;
  TTxtWriter w;
  w.SetFileName(dir.File("bad.csv"));
  w.SetFieldNames({"id", "na\"me", "note"});
  // Field names alone put no header in the file; the tests that leave this unset expect data rows
  // only.
  w.SetHeader(true);
  // A quote is doubled and a line break leaves the record on one line; null and empty
  // text both read as an empty quoted value.
  WriteRecords(w, {{"1", "say \"hi\"\r\nthere", TFieldValue::Null()}, {"2", "", "a\nb"}});
  // The CR LF pair turns into one space, while the lone LF in "a\nb" disappears and gives "ab".
  // The quote in a column name is doubled just as in a value.
  EXPECT_EQ(ReadFileBytes(dir.File("bad.csv")), "\"id\",\"na\"\"me\",\"note\"\r\n"
                                                "\"1\",\"say \"\"hi\"\" there\",\"\"\r\n"
                                                "\"2\",\"\",\"ab\"\r\n");
}

TEST(TxtWriter, BareNumbersTrailingSeparatorAndOtherQuoteCharacter) {
  TempDir dir;
  TTxtWriter w;
  w.SetFileName(dir.File("t.txt"));
  w.SetFieldNames({"n", "s", "f"});
  TTableStruct source;
  source.TableName = "src";
  source.FieldNames = {"n", "s", "f"};
  // The kind is listed under "N" although the field is "n"; the value is still expected without
  // quotes.
  source.FieldKinds = {{"N", TFieldType::ftLargeint}, {"s", TFieldType::ftString}, {"f", TFieldType::ftFloat}};
  w.InitBySourceTableStruct(source);
  w.SetQuoteAll(false);
  w.SetSeparator(";");
  w.SetTrailingSeparator(true);
  // The quote character also decides what is doubled inside a value: O'Neil becomes 'O''Neil'.
  w.SetQuoteChar("'");
  // With cleaning off, the line feed stays inside the quoted value, so this one record covers two
  // lines of the file.
  w.SetCleanLineBreaks(false);
  WriteRecords(w, {{"-9223372036854775808", "O'Neil\nx", "1.5"}});
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")), "-9223372036854775808;'O''Neil\nx';1.5;\r\n");
}

// Three runs write the same name. The second moves "first" to .bak, and the third moves "second"
// there in its place, so only one older copy is kept. The folders sub/deeper do not exist before
// the first run; the writer has to create them.
TEST(TxtWriter, ExistingFileMovesToBakAndDateMacrosExpand) {
  TempDir dir;
  char year[16];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 2024 arrives here as 124.
  std::snprintf(year, sizeof year, "%.4d", tm.tm_year + 1900);
  std::string expanded = dir.Path() + "/sub/deeper/out_" + year + ".csv";
  for (const char *value : {"first", "second", "third"}) {
    TTxtWriter w;
    w.SetFileName(dir.Path() + "/sub/deeper/out_#yyyy#.csv");
    w.SetFieldNames({"v"});
    EXPECT_EQ(w.FileNameToWrite(), expanded);
    EXPECT_EQ(w.GetDescription(), "To File: " + expanded);
    WriteRecords(w, {{value}});
  }
  EXPECT_EQ(ReadFileBytes(expanded), "\"third\"\r\n");
  EXPECT_EQ(ReadFileBytes(expanded + ".bak"), "\"second\"\r\n");
}

TEST(TxtWriter, FileHeldByAnotherWriterIsLeftAlone) {
  TempDir dir;
  TTxtWriter first, second;
  for (TTxtWriter *w : {&first, &second}) {
    w->SetFileName(dir.File("held.csv"));
    w->SetFieldNames({"v"});
  }
  // The first writer stays between BeforeWork and AfterWork while the second one tries to open the
  // same file.
  first.BeforeWork();
  first.BeginRecord();
  first.SetValue(0, "kept");
  first.Write();
  try {
    second.BeforeWork();
    FAIL() << "the second writer opened a held file";
  } catch (const Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::IO);
    EXPECT_NE(std::string(e.what()).find("held.csv"), std::string::npos);
  }
  first.AfterWork();
  EXPECT_EQ(ReadFileBytes(dir.File("held.csv")), "\"kept\"\r\n");
  // No .bak means the second writer was refused before it moved the existing file away.
  EXPECT_FALSE(FileExists(dir.File("held.csv.bak")));
}

TEST(TxtWriter, FolderThatCannotBeCreatedRaisesFileError) {
  TempDir dir;
  // A regular file stands where the path needs a folder, so creating "plain/sub" must fail.
  WriteFileText(dir.File("plain"), "x");
  TTxtWriter w;
  w.SetFileName(dir.File("plain/sub/out.csv"));
  try {
    w.BeforeWork();
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::IO);
  }
}

// One record is 1000 characters, two quotes and CR LF. 65 records make 65,260 bytes, still below
// 65,536; the 66th brings 66,264 and causes the first flush. With room for 70,000 bytes that flush
// fits, and the remaining 34,136 bytes fail in AfterWork.
TEST(TxtWriter, FullDiskRaisesNamingTheFileAndClosesIt) {
  // Records of 1,004 bytes each; the writer hands its buffer to the file every 64 KiB (at
  // record 66) and at AfterWork. Where the first failure shows, and what reached the disk.
  struct Case {
    int records;
    int64_t bytesThatFit;
    int firstFailingRecord; // 0: only AfterWork fails
  } cases[] = {
      {10, 0, 0},      // all of it is still buffered when the file is closed
      {100, 1000, 66}, // the first flush meets the full disk
      {100, 70000, 0}, // the first flush fits, the last one does not
  };
  const std::string value(1000, 'x');
  const std::string line = "\"" + value + "\"\r\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.records);
    TempDir dir;
    // The name has to contain the fault's "_bad.csv", or the write limit would not apply to this
    // file.
    const std::string path = dir.File("items_bad.csv");
    TScopedWriteFault full({.pathContains = "_bad.csv", .bytesThatFit = c.bytesThatFit});
    TTxtWriter w;
    w.SetFileName(path);
    w.SetFieldNames({"v"});
    w.BeforeWork();
    int firstFailing = 0;
    std::string message;
    for (int r = 1; r <= c.records; ++r) {
      w.BeginRecord();
      w.SetValue(0, value);
      try {
        w.Write();
      } catch (const Error &e) {
        // Keeps the first failure only. The loop goes on writing after it, and later errors must
        // not replace its record number or message.
        if (!firstFailing) firstFailing = r, message = e.what();
      }
    }
    EXPECT_EQ(firstFailing, c.firstFailingRecord);
    // AfterWork has to raise even when a Write has already failed, yet the file must be closed
    // afterwards. Its message counts only if no Write failed before it.
    try {
      w.AfterWork();
      ADD_FAILURE() << "closing a file on a full disk raised nothing";
    } catch (const Error &e) {
      EXPECT_EQ(e.kind(), ErrorKind::IO);
      if (!firstFailing) message = e.what();
    }
    EXPECT_EQ(message, "Cannot write file \"" + path + "\". " + std::strerror(ENOSPC));
    EXPECT_FALSE(w.IsFileOpen());
    std::string all;
    for (int r = 0; r < c.records; ++r)
      all += line;
    // The file holds exactly the bytes that fitted, even if that cuts a record: with 1000 bytes it
    // ends inside the first one.
    EXPECT_EQ(ReadFileBytes(path), all.substr(0, size_t(c.bytesThatFit)));
  }
}

// Source and target columns pair up by position, as x and y go into "a b" and "a_b". Values that
// look like parameter names must come out unchanged.
TEST_F(SqlWriterTest, ReplaceStartsWithDeleteAndValuesBecomeLiterals) {
  TTableStruct target;
  target.DBType = "Sqlite";
  target.TableName = "people";
  target.WriteMode = "Replace";
  target.FieldNames = {"id", "name", "a b", "a_b", "data", "note"};
  target.FieldKinds = {{"id", TFieldType::ftLargeint}, {"name", TFieldType::ftString}, {"a b", TFieldType::ftFloat},
                       {"a_b", TFieldType::ftString},  {"data", TFieldType::ftBlob},   {"note", TFieldType::ftMemo}};
  // "NONE" in the first record matches this null text despite its case and becomes NULL, while the
  // text "null" in the second stays a quoted string.
  target.NullValues.SetValue("note", "none");
  TTableStruct source;
  source.FieldNames = {"id", "name", "x", "y", "data", "note"};
  source.FieldKinds = {{"data", TFieldType::ftVarBytes}};
  TSqlWriter w;
  w.SetFileName(dir.File("out.sql"));
  w.SetTableStruct(&target);
  w.InitBySourceTableStruct(source);
  EXPECT_TRUE(w.NeedReadSourceSample());
  WriteRecords(w, {
                      {"18446744073709551615", "O'Neil", "-1.5e-7", ":p_a_b_0_001 ':p_id_0", "0AFF", "NONE"},
                      {TFieldValue::Null(), "", " ", TFieldValue::Null(), TFieldValue::Null(), "null"},
                  });
  // The delete appears once, before the first insert. An empty text stays '' in a string column,
  // but a blank in the float column becomes NULL. The source kind ftVarBytes brings its bytes as
  // hex digits, so 0AFF goes into the literal as it is.
  EXPECT_EQ(ReadFileBytes(dir.File("out.sql")),
            "delete from [people];\r\n"
            "insert into [people] ([id],[name],[a b],[a_b],[data],[note]) \r\n"
            "  values (18446744073709551615,'O''Neil',-1.5e-7,':p_a_b_0_001 '':p_id_0',X'0AFF',NULL) ;\r\n"
            "insert into [people] ([id],[name],[a b],[a_b],[data],[note]) \r\n"
            "  values (NULL,'',NULL,NULL,NULL,'null') ;\r\n");
}

TEST_F(SqlWriterTest, AppendUpdateAndMysqlEscaping) {
  TTableStruct target;
  target.DBType = "Mysql";
  target.Schema = "db";
  target.TableName = "t";
  target.WriteMode = "Append";
  target.KeyField = "ID";
  target.FieldNames = {"name", "id", "raw"};
  target.FieldKinds = {{"id", TFieldType::ftInteger}, {"raw", TFieldType::ftBlob}};
  TTableStruct source;
  source.FieldNames = {"name", "id", "raw"};
  source.FieldKinds = {{"raw", TFieldType::ftBlob}};
  TSqlWriter w;
  w.SetFileName(dir.File("append.sql"));
  w.SetTableStruct(&target);
  w.InitBySourceTableStruct(source);
  // The length is given explicitly because the bytes start with a zero, which would otherwise end
  // the text at once. Here the ftBlob source delivers raw bytes, and the writer turns them into
  // hex.
  Record rec = {"O'Neil \\", "7", std::string_view("\0\xFF", 2)};
  WriteRecords(w, {rec});
  EXPECT_EQ(ReadFileBytes(dir.File("append.sql")), "insert into `db`.`t` (`name`,`id`,`raw`) \r\n"
                                                   "  values ('O\\'Neil \\\\',7,X'00FF') ;\r\n");

  // The writer keeps the pointer to target, so this change reaches it without another
  // SetTableStruct; target must therefore outlive the writer's use of it. KeyField "ID" finds the
  // column "id" regardless of case, and that column moves from the set list to the where clause.
  target.WriteMode = "update";
  w.SetFileName(dir.File("update.sql"));
  WriteRecords(w, {rec});
  EXPECT_EQ(ReadFileBytes(dir.File("update.sql")),
            "update `db`.`t` set `name`='O\\'Neil \\\\',`raw`=X'00FF'\r\nwhere `id`=7 ;\r\n");

  // An update without its key column would change every row: refused.
  target.KeyField = "missing";
  w.SetFileName(dir.File("nokey.sql"));
  EXPECT_THROW(w.BeforeWork(), Error);
  // AfterWork must also be callable after a failed BeforeWork; an exception here would fail the
  // test.
  w.AfterWork();
}

TEST_F(SqlWriterTest, NumberTextThatIsNoNumberIsQuoted) {
  TTableStruct target;
  target.DBType = "Sqlite";
  target.TableName = "n";
  target.FieldNames = {"v"};
  target.FieldKinds = {{"v", TFieldType::ftInteger}};
  TSqlWriter w;
  w.SetFileName(dir.File("n.sql"));
  w.SetTableStruct(&target);
  // In an integer column only text that reads as a number is written bare. Other text becomes one
  // quoted literal, and empty text becomes NULL. With no WriteMode set, plain inserts are
  // expected, without a delete.
  WriteRecords(w, {{"12"}, {"1); drop table n; --"}, {""}});
  EXPECT_EQ(ReadFileBytes(dir.File("n.sql")), "insert into [n] ([v]) \r\n  values (12) ;\r\n"
                                              "insert into [n] ([v]) \r\n  values ('1); drop table n; --') ;\r\n"
                                              "insert into [n] ([v]) \r\n  values (NULL) ;\r\n");
}
