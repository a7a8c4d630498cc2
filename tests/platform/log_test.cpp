/*
 * Follows log lines from a named logger through its appenders into a file or memory, and checks a
 * registry that creates objects from class names. Appenders are local objects attached by address,
 * so they are removed from the log before they go out of scope. File errors are handled in two
 * ways: a file that cannot take its first line raises, while one that fails later reports once on
 * standard error and drops lines until it can be written again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <unistd.h>

#include "base/Log.h"
#include "base/RttiUtil.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "support/TestSupport.h"

using namespace tabuvert;

TEST(Log, FileLineFormatAndLevels) {
  test::TempDir d;
  TFileLogAppender file(d.File("t.log"), LogLevel::Info);
  TLogger &cmd = TLog::GetLogger("cmdline-test");
  cmd.AddAppender(&file);
  cmd.Debug("not written");
  cmd.Error("workspace file: /no/such.txt not exists.");
  cmd.Info("ok");
  // 9 is passed as a raw level number. The line is written under the label [debug], although the
  // Debug call above is held back by the Info threshold.
  cmd.Log(uint8_t(9), "odd level");
  // The logger outlives this test and was given the address of a local object, so the appender
  // must be detached before the function returns.
  TLog::RemoveAppender(&file);
  cmd.Info("after removal");
  std::string text = ReadFileBytes(d.File("t.log"));
  std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tworkspace file: /no/such.txt not exists.\r\n)"
                  R"(\[[^\]]+\] \[info\]\tok\r\n)"
                  R"(\[[^\]]+\] \[debug\]\todd level\r\n)");
  // regex_match has to cover the whole text, so "not written" or "after removal" in the file would
  // fail it.
  EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_EQ(&TLog::GetLogger("global"), &GlobalLog());
}

TEST(Log, UnwritableFileRaisesNamingIt) {
  // Construction stands outside the try block: the missing folder may only show when the first
  // line is appended.
  TFileLogAppender file("/no/such/dir/x.log");
  try {
    file.Append("x");
    FAIL();
  } catch (const Error &e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/dir/x.log"), std::string::npos);
  }
}

// A log that took lines and then stops taking them (a full disk) is told once on standard
// error; the lines after it are dropped without raising, so the run goes on.
TEST(Log, FileThatFillsUpIsToldOnceOnStandardError) {
  test::TempDir d;
  const std::string log = d.File("full.log");
  TFileLogAppender file(log);
  // One line must succeed first, because a failure on the very first line raises, as the test
  // above shows.
  file.Append("first");
  // Empties the stream's buffer before descriptor 2 is redirected; pending text would otherwise
  // end up in the capture.
  fflush(stderr);
  int saved = dup(2);
  FILE *capture = tmpfile();
  ASSERT_TRUE(capture);
  dup2(fileno(capture), 2);
  // The file gives way to a folder of its name: every later line fails to open it.
  std::string kept = ReadFileBytes(log);
  DeleteFile(log);
  ASSERT_TRUE(ForceDirectories(log));
  for (int i = 0; i < 3; ++i)
    EXPECT_NO_THROW(file.Append("lost " + std::to_string(i)));
  // The folder gives its name back to a file with the kept text, so the last append can show that
  // logging resumes.
  rmdir(log.c_str());
  WriteFileText(log, kept);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string told(4096, '\0');
  // The redirected descriptor shares its file position with the capture, so reading has to go back
  // to the start.
  rewind(capture);
  told.resize(fread(told.data(), 1, told.size(), capture));
  fclose(capture);
  EXPECT_EQ(told, "tabuvert: the log file can no longer be written, its further lines are lost: Cannot open file \"" +
                      log + "\". Is a directory\n");
  file.Append("back");
  std::string text = ReadFileBytes(log);
  EXPECT_NE(text.find("first\r\n"), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find("back\r\n"), std::string::npos);
}

TEST(Log, MemoryAppenderTrimsToCapEveryThousandLines) {
  TMemoryLogAppender m(1024);
  for (int i = 0; i < 1001; ++i)
    m.Append("line " + std::to_string(i));
  // The 1001 lines hold 7899 characters even without line ends. The result is exactly 1024, so the
  // six leading dots count towards the cap.
  EXPECT_EQ(m.Text().size(), 1024u);
  EXPECT_EQ(m.Text().substr(0, 6), "......");
  // A cap of 0 means no trimming: all 1001 lines stay.
  TMemoryLogAppender never(0);
  for (int i = 0; i < 1001; ++i)
    never.Append("line");
  EXPECT_EQ(never.LineCount(), 1001u);
}

namespace tabuvert {
class TRttiProbe : public TObject {};
// Never registered: it serves only as the wrong target type for the cast below.
class TOtherProbe : public TObject {};
} // namespace tabuvert

TEST(RttiUtil, RegistryNamesAndErrors) {
  TRttiUtil::RegisterClass<TRttiProbe>();
  // The qualified name is derived from the class name alone: the leading T becomes U for the part
  // before the dot.
  EXPECT_EQ(TRttiUtil::QualifiedName("TMysqlWriter"), "UMysqlWriter.TMysqlWriter");
  auto o = TRttiUtil::CreateObject("URttiProbe.TRttiProbe");
  EXPECT_EQ(o->ClassName(), "TRttiProbe");
  try {
    TRttiUtil::CreateObject("UNope.TNope");
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UNope.TNope");
  }
  try {
    TRttiUtil::CreateObjectAs<TOtherProbe>("URttiProbe.TRttiProbe");
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TOtherProbe, Real type: TRttiProbe");
  }
}
