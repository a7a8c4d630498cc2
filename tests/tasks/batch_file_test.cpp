// Batch files: the names preset from a session file, validation, the script and the logon
// sections written into the session file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/BatchFileCreator.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

namespace tabuvert::test {
namespace {

TEST(BatchOptions, NamesPresetFromTheSessionFile) {
  struct Case {
    std::string session, log, script;
  } cases[] = {
      {"/home/anna/copy.uld", "/home/anna/copy.log", "/home/anna/copy.sh"},
      // Only the first occurrence of the extension is replaced, even in a folder name.
      {"/home/anna/x.uld/copy.uld", "/home/anna/x.log/copy.uld", "/home/anna/x.sh/copy.uld"},
      {"/home/anna/nightly", "/home/anna/nightly.log", "/home/anna/nightly.sh"},
  };
  // A name without the extension gets the new one appended: "/home/anna/nightly" gives
  // "nightly.log" and "nightly.sh".
  for (const auto &c : cases) {
    TLogonBatchOptions o;
    o.PresetSessionFile(c.session);
    EXPECT_EQ(o.SessionFileName, c.session);
    EXPECT_EQ(o.LogFileName, c.log);
    EXPECT_EQ(o.BatchFileName, c.script);
  }
}

TEST(BatchOptions, ValidateStopsAtTheFirstProblem) {
  TMysqlDBLogonOption source; // no server yet
  TSqliteDBLogonOption target;
  target.Database = "/tmp/x.sqlite";
  TLogonBatchOptions o;
  o.SourceLogonOption = &source;
  o.TargetLogonOption = &target;
  // The preset fills all three file names, so the missing server is the one thing left for
  // Validate to report.
  o.PresetSessionFile("/tmp/copy.uld");
  EXPECT_FALSE(o.Validate());
  EXPECT_FALSE(o.ErrorMessage.empty());
  // A second logon with the same empty fields supplies the expected text. This shows that the
  // logon's own message is passed on unchanged, without fixing its wording here.
  TMysqlDBLogonOption probe;
  probe.Validate();
  EXPECT_EQ(o.ErrorMessage, probe.ErrorMessage);

  o.SourceLogonOption = nullptr; // absent sides are not checked
  o.TargetLogonOption = nullptr;
  struct Case {
    std::string session, log, script, message;
  } cases[] = {
      {"", "", "", "Please enter sessoin file name."},
      {"a.uld", "", "", "Please enter log file name."},
      {"a.uld", "a.log", "", "Please enter batch file name."},
      {"a.uld", "a.log", "a.sh", ""},
  };
  // Each row fills one more name, so the complaint moves from session to log to script. The last
  // row also shows that a passing Validate clears the message left by the row before.
  for (const auto &c : cases) {
    o.SessionFileName = c.session;
    o.LogFileName = c.log;
    o.BatchFileName = c.script;
    EXPECT_EQ(o.Validate(), c.message.empty());
    EXPECT_EQ(o.ErrorMessage, c.message);
  }
}

TEST(BatchOptions, ScriptAndLogonSectionsWithoutThePassword) {
  TempConfigHome home;
  TempDir d;
  // The apostrophe and the blanks make both script arguments need quoting.
  const std::string folder = d.File("it's a folder");
  ForceDirectories(folder);
  WriteFileText(folder + "/copy.uld", "[Load]\nConvertType=TableToTable\n");
  TMysqlDBLogonOption source;
  source.Server = "db.example";
  source.Username = "anna";
  source.Password = "s3cret pass";
  source.Database = "shop";
  TSqliteDBLogonOption target;
  target.Database = folder + "/shop.sqlite";
  WriteFileText(target.Database, "");
  TLogonBatchOptions o;
  o.SourceLogonOption = &source;
  o.TargetLogonOption = &target;
  o.ProgramPath = "/usr/bin/tabuvert";
  o.PresetSessionFile(folder + "/copy.uld");
  ASSERT_TRUE(o.Validate()) << o.ErrorMessage;
  // An existing script must be replaced as a whole; the exact comparison below fails if any of the
  // old text stays.
  WriteFileText(o.BatchFileName, "old text");
  o.CreateBatchFile();

  std::string script = ReadTextFile(o.BatchFileName);
  const std::string inner = d.Path() + "/it'\\''s a folder/copy"; // the quote as sh writes it in quotes
  // The quotes enclose the key together with its path, so the shell hands over "session=..." and
  // "logfile=..." as one word each in spite of the blanks.
  EXPECT_EQ(script, "#!/bin/sh\nexec /usr/bin/tabuvert  'session=" + inner + ".uld' 'logfile=" + inner + ".log'\n");
  struct stat st;
  ASSERT_EQ(stat(o.BatchFileName.c_str(), &st), 0);
  // The script is started by its path, which needs the run bit.
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // The session file keeps its own keys and gets both logons, the password enciphered.
  IniFile ini(o.SessionFileName, false);
  EXPECT_EQ(ini.ReadString("Load", "ConvertType"), "TableToTable");
  EXPECT_EQ(ini.ReadString("SourceDB", "Server"), "db.example");
  EXPECT_EQ(ini.ReadString("SourceDB", "PasswordEncrypted"), "1");
  EXPECT_EQ(ini.ReadString("TargetDB", "Database"), target.Database);
  std::string session = ReadTextFile(o.SessionFileName);
  EXPECT_EQ(session.find("s3cret"), std::string::npos);
  EXPECT_EQ(script.find("s3cret"), std::string::npos);
  ASSERT_EQ(stat(o.SessionFileName.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode. The session file now holds a logon, so just its
  // owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Loading into a fresh object shows that the enciphered password can be recovered, blank
  // included.
  TMysqlDBLogonOption back;
  back.LoadFromIni(o.SessionFileName, "SourceDB");
  EXPECT_EQ(back.Password, "s3cret pass");
}

TEST(BatchOptions, ScriptThatCannotBeWrittenRaises) {
  TLogonBatchOptions o;
  // Session file and script share the missing folder, so the call has nowhere to write and must
  // throw instead of returning quietly.
  o.PresetSessionFile("/no/such/folder/copy.uld");
  EXPECT_THROW(o.CreateBatchFile(), Error);
}

TEST(BatchOptions, PasswordHiddenInTheShownParameters) {
  // The key matches in any case and with a prefix such as "mysql_". The mask is six stars whatever
  // the length, so "abc" and "a" look alike. Text with no password key, or with no closing quote,
  // comes back unchanged.
  EXPECT_EQ(HidePassword(R"( mysql_server="db" mysql_password="abc" user="x")"),
            R"( mysql_server="db" mysql_password="******" user="x")");
  EXPECT_EQ(HidePassword(R"( Password="a" password="b")"), R"( Password="******" password="b")");
  EXPECT_EQ(HidePassword(R"( sqlite_database="/x")"), R"( sqlite_database="/x")");
  EXPECT_EQ(HidePassword(R"( password="open)"), R"( password="open)");
}

TEST(BatchFileCreator, DialogThroughTheWindowFaceHook) {
  TMysqlDBLogonOption source;
  TSqliteDBLogonOption target;
  TLogonBatchFileCreator creator(&source, &target);
  // This needs a state without a hook, so a test that sets one has to clear it again.
  EXPECT_THROW(creator.ShowDialog(), Error); // no window face
  std::vector<std::string> seen;
  TLogonBatchFileCreator::SetDialogHook([&](TLogonBatchOptions &o) {
    EXPECT_EQ(o.SourceLogonOption, &source);
    EXPECT_EQ(o.TargetLogonOption, &target);
    seen.push_back(o.ParamKey + " " + o.SessionFileName + " " + o.LogFileName + " " + o.BatchFileName);
    // The hook's answer becomes the result of the dialog call: false for the first call, which has
    // no session name, and true for the second.
    return !o.SessionFileName.empty();
  });
  EXPECT_FALSE(creator.ShowDialog());
  EXPECT_TRUE(creator.ShowDialogForSession("/s/copy.ulq"));
  // The hook is static and captures locals of this test by reference, so it must be gone before
  // they are.
  TLogonBatchFileCreator::SetDialogHook(nullptr);
  // The first entry ends in three blanks because the three names after the key are empty. The
  // second shows that ".ulq" is replaced just as ".uld" is.
  EXPECT_EQ(seen, (std::vector<std::string>{"session   ", "session /s/copy.ulq /s/copy.log /s/copy.sh"}));
}

} // namespace
} // namespace tabuvert::test
