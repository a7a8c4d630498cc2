/*
 * Checks how the name typed for a session file becomes a full path and how a failure is reported.
 * Run trims the text, adds a missing extension and folder, and creates the file if it isn't there
 * yet.
 */
#include <gtest/gtest.h>

#include "options/SessionFileNameCheck.h"
#include "platform/FileUtil.h"
#include "support/TestSupport.h"

using namespace tabuvert;

TEST(SessionFileNameCheck, CompletesAndCreatesTheName) {
  test::TempDir d;
  // The test only names this folder; Run has to create it.
  std::string docs = d.File("Documents");
  struct Case {
    std::string entered;
    bool ok;
    std::string fileName; // "" when not checked
    std::string message;
  };
  WriteFileText(d.File("kept.uld"), "[Load]\r\nX=1\r\n");
  // This folder takes the path that "dir" is completed to, so the file can't be created.
  ForceDirectories(d.File("dir.uld"));
  // A bare name goes below docs with blanks as underscores; a name with a path keeps both folder
  // and blanks.
  const Case cases[] = {
      {"  ", false, "", "Please choose/enter Sessoin file."},
      {"my orders", true, docs + "/Tabuvert/my_orders.uld", ""},
      {" nightly.ini ", true, docs + "/Tabuvert/nightly.ini", ""},
      {d.File("kept"), true, d.File("kept.uld"), ""},
      {d.File("with space"), true, d.File("with space.uld"), ""},
      {d.File("no/such/dir/x"), false, d.File("no/such/dir/x.uld"),
       "Can not create Session file \"" + d.File("no/such/dir/x.uld") +
           "\": No such file or directory, please select another file."},
      {d.File("dir"), false, d.File("dir.uld"),
       "Can not create Session file \"" + d.File("dir.uld") + "\": Is a directory, please select another file."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entered);
    auto r = TSessionFileNameCheck::Run(c.entered, "uld", docs);
    EXPECT_EQ(r.Ok, c.ok);
    EXPECT_EQ(r.Message, c.message);
    if (!c.fileName.empty()) {
      EXPECT_EQ(r.FileName, c.fileName);
    }
    if (c.ok) {
      EXPECT_TRUE(FileExists(r.FileName));
    }
  }
  EXPECT_EQ(ReadFileBytes(d.File("kept.uld")), "[Load]\r\nX=1\r\n"); // an existing file is left alone
  EXPECT_EQ(ReadFileBytes(docs + "/Tabuvert/my_orders.uld"), "");
}

TEST(SessionFileNameCheck, QuestionAndCaption) {
  const std::string summary = "From : shop.orders\r\nTo : orders";
  EXPECT_EQ(TSessionFileNameCheck::SaveChangedQuestion(summary), "Save changed session now?\r\n" + summary);
  // The two characters of the line break become two blanks.
  EXPECT_EQ(TSessionFileNameCheck::SaveDialogCaption(summary), "Save Session (From : shop.orders  To : orders)");
}
