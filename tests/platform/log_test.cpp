#include <gtest/gtest.h>

#include <regex>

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
  cmd.Log(uint8_t(9), "odd level");
  TLog::RemoveAppender(&file);
  cmd.Info("after removal");
  std::string text = ReadFileBytes(d.File("t.log"));
  std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tworkspace file: /no/such.txt not exists.\r\n)"
                  R"(\[[^\]]+\] \[info\]\tok\r\n)"
                  R"(\[[^\]]+\] \[debug\]\todd level\r\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_EQ(&TLog::GetLogger("global"), &GlobalLog());
}

TEST(Log, UnwritableFileRaisesNamingIt) {
  TFileLogAppender file("/no/such/dir/x.log");
  try {
    file.Append("x");
    FAIL();
  } catch (const Error &e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/dir/x.log"), std::string::npos);
  }
}

TEST(Log, MemoryAppenderTrimsToCapEveryThousandLines) {
  TMemoryLogAppender m(1024);
  for (int i = 0; i < 1001; ++i)
    m.Append("line " + std::to_string(i));
  EXPECT_EQ(m.Text().size(), 1024u);
  EXPECT_EQ(m.Text().substr(0, 6), "......");
  TMemoryLogAppender never(0);
  for (int i = 0; i < 1001; ++i)
    never.Append("line");
  EXPECT_EQ(never.LineCount(), 1001u);
}

namespace tabuvert {
class TRttiProbe : public TObject {};
class TOtherProbe : public TObject {};
} // namespace tabuvert

TEST(RttiUtil, RegistryNamesAndErrors) {
  TRttiUtil::RegisterClass<TRttiProbe>();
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
