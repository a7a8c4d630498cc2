/*
 * Checks the text and file helpers: INI lookup and editing, a settings store kept in an INI file,
 * name=value lists, path and string functions, and file errors. Most tests write a small file in a
 * temporary folder, call a helper and compare the values or exact bytes that result, so line ends
 * and the byte order mark count too. Edits are read back through a new object or from the raw
 * file, which shows that they reached the disk. The last test makes reads and writes fail and
 * compares error text, error kind and the number of open descriptors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/NameValueList.h"
#include "platform/SettingsStore.h"
#include "platform/StrUtil.h"
#include "support/TestSupport.h"

using namespace tabuvert;

TEST(IniFile, CaseInsensitiveLookupDefaultsAndTrim) {
  test::TempDir d;
  // The text starts with a UTF-8 byte order mark, ends its lines with CRLF and has blanks around a
  // key and its value. All of these must be stripped for " Table = orders " to be found as "table"
  // with the value "orders".
  WriteFileText(d.File("a.ini"),
                "\xEF\xBB\xBF; comment\r\n[Source]\r\n Table = orders \r\nFlag=-1\r\n\r\n[Other]\r\nx=1\r\n");
  IniFile ini(d.File("a.ini"));
  EXPECT_EQ(ini.ReadString("SOURCE", "table"), "orders");
  EXPECT_EQ(ini.ReadString("source", "missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("nosuch", "table", "d2"), "d2");
  EXPECT_TRUE(ini.ReadBool("source", "flag", false));
  EXPECT_EQ(ini.ReadInteger("other", "X", 0), 1);
  // Lookups ignore case, but the listings return names as written and in file order.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Source", "Other"}));
  EXPECT_EQ(ini.ReadSection("source"), (std::vector<std::string>{"Table", "Flag"}));
}

TEST(IniFile, WriteKeepsEveryOtherLineAndBom) {
  test::TempDir d;
  std::string f = d.File("b.ini");
  WriteFileText(f, "\xEF\xBB\xBF; keep me\r\n[S]\r\na=1\r\n; inner\r\nb=2\r\n\r\n[T]\r\nc=3\r\n");
  {
    // The block ends the object's life before the bytes are read, so the comparison holds whether
    // an edit is written at once or on destruction.
    IniFile ini(f);
    ini.WriteString("s", "A", "10");  // replaces in place, keeps the key's written case
    ini.WriteString("S", "new", "x"); // appended at the end of its section
    ini.WriteString("U", "k", "v");   // new section at the end
    // Removes the only key of [T]. The header stays, as the expected bytes show: an emptied
    // section is not a deleted one.
    ini.DeleteKey("t", "c");
  }
  // Compares raw bytes, since a parsed comparison would miss a lost comment, blank line or mark.
  // Note that new=x lands before the blank line that separates [S] from [T], not after it.
  EXPECT_EQ(ReadFileBytes(f),
            "\xEF\xBB\xBF; keep me\r\n[S]\r\nA=10\r\n; inner\r\nb=2\r\nnew=x\r\n\r\n[T]\r\n\r\n[U]\r\nk=v\r\n");
  IniFile again(f);
  EXPECT_EQ(again.ReadString("u", "K"), "v");
  again.EraseSection("S");
  // A second object reads the file while "again" is still alive, so the erasure must already be on
  // disk.
  EXPECT_FALSE(IniFile(f).SectionExists("s"));
}

TEST(IniFile, PrivateFilesAreOwnerOnly) {
  test::TempDir d;
  SettingsStore store(d.File("registry.ini"));
  // The value is empty on purpose: ValueExists below must still report it, so an empty value is
  // not the same as a missing one.
  store.WriteString("Software\\Quenlor\\Tabuvert", "NotShowLaunch", "");
  struct stat st;
  ASSERT_EQ(stat(d.File("registry.ini").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(store.ValueExists("software\\quenlor\\tabuvert", "notshowlaunch"));
  // Neither key gets a value and their parent is never created by itself, yet SubKeys must list
  // both.
  store.CreateKey("Software\\Quenlor\\MysqlList\\a");
  store.CreateKey("Software\\Quenlor\\MysqlList\\b");
  EXPECT_EQ(store.SubKeys("Software\\Quenlor\\MysqlList"), (std::vector<std::string>{"a", "b"}));
}

TEST(NameValueList, ConventionsOfTheLists) {
  NameValueList l;
  // The value contains "=" itself. Only a split at the first "=" gives the name "Name", which the
  // next call needs to replace this line instead of adding one.
  l.SetValue("Name", "a=b");
  l.SetValue("NAME", "c"); // same line, any case
  l.SetBoolValue("On", true);
  EXPECT_EQ(l.Text(), "NAME=c\r\nOn=-1\r\n");
  l.SetValue("name", ""); // empty removes
  EXPECT_EQ(l.Count(), 1u);
  struct Case {
    const char *text;
    // For -1, 0, True, false and 7 the default is the opposite of the wanted result, so the answer
    // must come from the text. The empty text returns the default.
    bool def, want;
  } cases[] = {{"-1", false, true}, {"0", true, false}, {"True", false, true}, {"false", true, false},
               {"7", false, true},  {"", true, true},   {"yes", false, false}};
  for (const auto &c : cases) {
    NameValueList m;
    m.Add(std::string("b=") + c.text);
    EXPECT_EQ(m.BoolValue("B", c.def), c.want) << c.text;
  }
}

TEST(FileUtil, BackupAndPaths) {
  test::TempDir d;
  std::string f = d.File("s.uld");
  BackupFile(f); // nothing to back up
  EXPECT_FALSE(FileExists(f + ".bak"));
  WriteFileText(f, "old");
  BackupFile(f);
  EXPECT_EQ(ReadFileBytes(f + ".bak"), "old");
  // The dot belongs to the folder "a.b", so the search for an extension must stop at the last
  // slash.
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("/a/c.uld"), ".uld");
  EXPECT_EQ(ChangeFileExt("/a/c.uld", ".sh"), "/a/c.sh");
  EXPECT_EQ(ExtractFileName("/a/c.uld"), "c.uld");
  // CRLF, a lone LF and a lone CR each end a line, and the final one adds no empty item.
  EXPECT_EQ(SplitLines("a\r\nb\nc\r"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ReplaceAllText("a.B.b", "b", "x"), "a.x.x");
}

// A read or write that fails half-way closes its file and names the cause of the failure.
TEST(FileUtil, FailuresCloseTheFileAndNameTheirCause) {
  test::TempDir d;
  struct Case {
    const char *what;
    std::function<void()> run;
    std::string message; // the start of the error text
  };
  const std::string dir = d.Path();
  // The link has an ordinary file name but leads to an endless device, so the file type must be
  // judged on the link's target.
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.sql").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // One byte more than 1 MiB, 1048577 in all: the smallest size that the 1 MiB limit must refuse.
  WriteFileText(dir + "/big.txt", std::string((1 << 20) + 1, 'x'));
  const Case cases[] = {
      {"read a folder", [&] { ReadFileBytes(dir); }, "Cannot open file \"" + dir + "\". Is a directory"},
      {"read a device", [] { ReadFileBytes("/dev/zero"); },
       "Cannot open file \"/dev/zero\". It is not a regular file."},
      {"read a link to a device", [&] { ReadTextFile(dir + "/zero.sql"); },
       "Cannot open file \"" + dir + "/zero.sql\". It is not a regular file."},
      {"read a FIFO (no writer: it would block)", [&] { ReadTextFile(dir + "/fifo"); },
       "Cannot open file \"" + dir + "/fifo\". It is not a regular file."},
      {"an INI file that is a device", [] { IniFile ini("/dev/zero", false); },
       "Cannot open file \"/dev/zero\". It is not a regular file."},
      {"a text beyond the limit", [&] { ReadTextFile(dir + "/big.txt", 1 << 20); },
       "Cannot open file \"" + dir + "/big.txt\". It is larger than 1 MiB."},
      {"bytes beyond the limit", [&] { ReadFileBytes(dir + "/big.txt", 1000); },
       "Cannot open file \"" + dir + "/big.txt\". It is larger than 1000 bytes."},
      {"write a full device", [] { WriteFileText("/dev/full", "x"); },
       "Cannot write file \"/dev/full\". No space left on device"},
      {"append to a full device", [] { AppendFileText("/dev/full", "x"); },
       "Cannot write file \"/dev/full\". No space left on device"},
      {"create in a missing folder", [&] { WriteFileText(dir + "/no/f.txt", "x"); },
       "Cannot create file \"" + dir + "/no/f.txt\". No such file or directory"},
  };
  for (const Case &c : cases) {
    // Counted anew for each case, so a descriptor left open is blamed on the call that leaked it.
    const int before = test::OpenDescriptorCount();
    try {
      c.run();
      // Records the failure and carries on, where FAIL would return and skip both the descriptor
      // check and the remaining cases.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
      EXPECT_EQ(e.kind(), ErrorKind::IO) << c.what;
    }
    EXPECT_EQ(test::OpenDescriptorCount(), before) << c.what;
  }
}
