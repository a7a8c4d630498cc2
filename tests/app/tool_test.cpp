/*
 * The tests run the tool through RunTool with a temporary directory for its files and another for
 * its configuration, then judge it by exit code and captured output. Help and version texts are
 * compared with what HelpText and VersionText return in the test process itself. An enciphered
 * password is checked by deciphering it again.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/CommandLineHelp.h"
#include "db/PasswordCipher.h"
#include "platform/FileUtil.h"
#include "support/TestSupport.h"
#include "support/ToolRun.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// The informational options answer at once: exit code 0, no database, no log, no settings.
TEST(ToolOptions, HelpAndVersionTouchNothing) {
  TempDir d, config;
  const std::vector<std::string> logon{"logfile=" + d.File("t.log"), "mysql_server=127.0.0.1", "mysql_port=1",
                                       "sqlite_database=" + d.File("x.db"), "sql=" + d.File("s.sql")};
  for (const char *option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> args = logon;
    // Index 2 puts the option between mysql_server and mysql_port, so it has to be recognised
    // among ordinary parameters and not just as the first argument.
    args.insert(args.begin() + 2, option);
    ToolRun r = RunTool(args, d.Path(), config.Path());
    EXPECT_EQ(r.exitCode, 0);
    if (std::string(option) == "--version") {
      EXPECT_EQ(r.output, VersionText() + "\n");
    } else {
      EXPECT_EQ(r.output, HelpText("tabuvert"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(d.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(config.Path()));
  }
}

TEST(ToolOptions, HelpNamesParametersAndExitCodes) {
  std::string help = HelpText("tabuvert");
  for (const char *word :
       {"logfile=", "session=", "workspace=", "source_sql=", "dest_sql=", "sql=", "mysql_server=", "sqlite_database=",
        "--version", "--encipher-password", "Exit codes:", "  0  ", "  1  ", "  2  "})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_TRUE(VersionText().starts_with("Tabuvert "));
}

TEST(ToolOptions, EnciphersAPasswordFromStandardInput) {
  TempDir d, config;
  // The line end belongs to the input line, not to the password: the deciphered text below is
  // "S3cret; pass" without it, with the space and semicolon kept.
  ToolRun r = RunTool({"--encipher-password"}, d.Path(), config.Path(), {.stdinText = "S3cret; pass\n", .env = {}});
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_TRUE(r.output.ends_with("\n")) << r.output;
  std::string hex = r.output.substr(0, r.output.size() - 1);
  EXPECT_EQ(hex.find("S3cret"), std::string::npos);
  // Enciphered with the default pass phrase of a fresh configuration.
  EXPECT_EQ(TPasswordCipher(TPasswordCipher::DefaultPassPhrase).Decrypt(hex), "S3cret; pass");

  // With no text supplied on standard input there is no password to encipher, which counts as an
  // error with exit code 2.
  r = RunTool({"--encipher-password"}, d.Path(), config.Path());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("standard input"), std::string::npos) << r.output;
}

} // namespace
