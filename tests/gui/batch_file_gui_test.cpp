// "Create Batch File": names preset from a session file, the logon labels without the
// password, validation messages, OK writing the script and opening it, and "Create && Schedule
// Task" going through the new-task wizard into the task list.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "../tasks/TaskTestUtil.h"
#include "GuiTestSupport.h"
#include "app/BatchFileCreator.h"
#include "gui/tasks/BatchFileCreateDlg.h"
#include "gui/tasks/NewTaskWizard.h"
#include "gui/tasks/TaskListForm.h"
#include "gui/tasks/TaskWindows.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "platform/FileUtil.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Drives the batch file dialog through its own buttons and edits and compares what it shows, asks
// and writes with files in a temporary folder. SetUp prepares a filled-in MySQL source, an SQLite
// target and a short session file, and the tests hand these, or emptier options, to the dialog. An
// AskRecorder in each test answers message boxes, further dialogs and file requests, so the test
// thread does not wait for a user. The task windows are installed before a test and removed after
// it.
class BatchFileDialogTest : public GuiTest {
protected:
  void SetUp() override {
    source.Server = "db.example.com";
    source.Port = "3306";
    source.Username = "anna";
    // The word "secret" is what the first test searches for in the source label and in the script,
    // where it must not turn up.
    source.Password = "top secret";
    source.Database = "shop";
    target.Database = TempFile("shop.sqlite");
    WriteText(target.Database, "");
    session = TempFile("copy.uld");
    // The file starts without a [SourceDB] section, so finding one later proves that the dialog
    // stored the logon there.
    WriteText(session, "[Load]\nConvertType=TableToTable\n");
    InstallTaskWindows();
  }
  void TearDown() override { RemoveTaskWindows(); }

  static void Click(QDialog &d, const char *button) {
    QTest::mouseClick(Child<QPushButton>(d, button), Qt::LeftButton);
  }
  static QString Text(QDialog &d, const char *name) { return Child<QLabel>(d, name)->text(); }

  TMysqlDBLogonOption source;
  TSqliteDBLogonOption target;
  std::string session;
};

TEST_F(BatchFileDialogTest, OkWritesTheScriptAndOpensIt) {
  TLogonBatchFileCreator creator(&source, &target);
  AskRecorder ask;
  // The handler runs while ShowDialogForSession is still waiting for its answer. Clicking OK in it
  // sets the dialog's result, which is then passed on as that answer.
  ask.onDialog = [&](QDialog &d) {
    EXPECT_EQ(d.windowTitle(), "Create Batch File");
    // Both names are the session's with another extension: copy.uld gives copy.log and copy.sh in
    // the same folder.
    EXPECT_EQ(Child<QLineEdit>(d, "edtLogFile")->text().toStdString(), TempFile("copy.log"));
    EXPECT_EQ(Child<QLineEdit>(d, "edtBatchFile")->text().toStdString(), TempFile("copy.sh"));
    EXPECT_EQ(Text(d, "lblSourceType"), "Mysql (Source DB)");
    EXPECT_EQ(Text(d, "lblTargetType"), "Sqlite (Target DB)");
    EXPECT_FALSE(Text(d, "lblSourceParams").contains("secret"));
    // The asterisks are checked as well, because an empty label would also contain no "secret".
    EXPECT_TRUE(Text(d, "lblSourceParams").contains("******")) << Text(d, "lblSourceParams").toStdString();
    EXPECT_TRUE(Text(d, "lblTargetParams").contains(QString::fromStdString(target.Database)));
    Screenshot(d, "batch_file_dialog");
    Click(d, "btnOK");
    return d.result();
  };
  EXPECT_TRUE(creator.ShowDialogForSession(session));
  EXPECT_EQ(ask.LastText(), "File " + TempFile("copy.sh") + " Created.");
  EXPECT_EQ(ask.opened, std::vector<std::string>{"file://" + TempFile("copy.sh")});
  const std::string script = ReadTextFile(TempFile("copy.sh"));
  EXPECT_TRUE(script.starts_with("#!/bin/sh\nexec ")) << script;
  // The leading blank and the closing line end pin these two as the last arguments of the command
  // line.
  EXPECT_NE(script.find(" session=" + session + " logfile=" + TempFile("copy.log") + "\n"), std::string::npos)
      << script;
  EXPECT_EQ(script.find("secret"), std::string::npos);
  // The logon travels in the session file, which is why the script can do without the password.
  EXPECT_NE(ReadTextFile(session).find("[SourceDB]"), std::string::npos);
}

TEST_F(BatchFileDialogTest, MessagesKeepTheDialogOpenAndWriteNothing) {
  TMysqlDBLogonOption incomplete; // no server
  TLogonBatchOptions options;
  options.SourceLogonOption = &incomplete;
  options.TargetLogonOption = &target;
  options.PresetSessionFile(session);
  TLogonBatchFileCreateDlg dialog(options);
  dialog.show();
  AskRecorder ask;
  Click(dialog, "btnOK");
  // The expected text comes from validating a second empty logon, so the wording is not repeated
  // here.
  TMysqlDBLogonOption probe;
  probe.Validate();
  EXPECT_EQ(ask.LastText(), probe.ErrorMessage);
  EXPECT_TRUE(dialog.isVisible());

  // The dialog was built from this same options object and has to see the swap: the cases below
  // expect messages about file names from a logon that now passes.
  options.SourceLogonOption = &source;
  struct Case {
    const char *edit, *message;
  } cases[] = {{"edtSessionFile", "Please enter sessoin file name."},
               {"edtLogFile", "Please enter log file name."},
               {"edtBatchFile", "Please enter batch file name."}};
  for (const auto &c : cases) {
    Child<QLineEdit>(dialog, c.edit)->clear();
    // The earlier rounds left "x" in these two fields. Real names go back in, and setting them
    // must not refill the batch file name just cleared.
    if (std::string(c.edit) == "edtBatchFile") {
      Child<QLineEdit>(dialog, "edtSessionFile")->setText(QString::fromStdString(session));
      Child<QLineEdit>(dialog, "edtLogFile")->setText(QString::fromStdString(TempFile("copy.log")));
    }
    Click(dialog, "btnSchedule");
    EXPECT_EQ(ask.LastText(), c.message);
    EXPECT_TRUE(dialog.isVisible());
    // Filling the field again leaves the next case with a single empty field, so its message can
    // only be about that one.
    Child<QLineEdit>(dialog, c.edit)->setText("x");
  }
  ScreenshotAsk(ask.asked.back(), "batch_file_message");
  EXPECT_FALSE(FileExists(TempFile("copy.sh")));
  EXPECT_FALSE(dialog.BatchFileMade());
  EXPECT_EQ(ReadTextFile(session).find("[SourceDB]"), std::string::npos);
}

TEST_F(BatchFileDialogTest, BrowsingForTheSessionNamesTheOtherFiles) {
  TLogonBatchOptions options;
  TLogonBatchFileCreateDlg dialog(options);
  AskRecorder ask;
  // The recorder gives the same file for each request until this is changed, so it is set before
  // each click.
  ask.fileAnswer = TempFile("x.ulq");
  QTest::mouseClick(Child<QToolButton>(dialog, "btnSessionFile"), Qt::LeftButton);
  EXPECT_EQ(Child<QLineEdit>(dialog, "edtLogFile")->text().toStdString(), TempFile("x.log"));
  EXPECT_EQ(Child<QLineEdit>(dialog, "edtBatchFile")->text().toStdString(), TempFile("x.sh"));
  ask.fileAnswer = TempFile("other.sh");
  QTest::mouseClick(Child<QToolButton>(dialog, "btnBatchFile"), Qt::LeftButton);
  EXPECT_EQ(Child<QLineEdit>(dialog, "edtBatchFile")->text().toStdString(), TempFile("other.sh"));
  ASSERT_EQ(ask.files.size(), 2u);
  EXPECT_TRUE(ask.files[1].save);
  EXPECT_EQ(ask.files[1].defaultExtension, "sh");
}

TEST_F(BatchFileDialogTest, CreateAndScheduleTaskRunsTheWizardForTheScript) {
  PrivateCrontab cron;
  TCrontabTasks tasks = cron.Tasks();
  TLogonBatchOptions options;
  options.SourceLogonOption = &source;
  options.TargetLogonOption = &target;
  options.PresetSessionFile(session);
  TLogonBatchFileCreateDlg dialog(options, nullptr, &tasks);
  dialog.show();
  AskRecorder ask;
  std::vector<std::vector<std::string>> listed;
  // Both windows come through this one handler: the wizard is recognised by its cast and filled
  // in, and the other is the task list.
  ask.onDialog = [&](QDialog &d) {
    if (auto *wizard = qobject_cast<TNewTaskWizard *>(&d)) {
      EXPECT_EQ(Child<QLineEdit>(d, "edtApplication")->text().toStdString(), TempFile("copy.sh"));
      Child<QLineEdit>(d, "edtParameters")->setText("--quiet");
      Click(d, "btnNext");
      Child<QLineEdit>(d, "edtTaskName")->setText("copy nightly");
      Child<QListWidget>(d, "lbKinds")->setCurrentRow(1); // Daily
      // Clicking on until the last page keeps the test free of the number of pages in between.
      while (wizard->CurrentPage() != TNewTaskWizard::pgFinish)
        Click(d, "btnNext");
      Click(d, "btnNext"); // Finish
      return d.result();
    }
    // The rows are copied here because the form is at hand only during this call.
    if (auto *list = qobject_cast<TTaskListForm *>(&d)) listed = list->Rows();
    return int(QDialog::Accepted);
  };
  Click(dialog, "btnSchedule");
  EXPECT_TRUE(dialog.BatchFileMade());
  EXPECT_EQ(ask.dialogs, (std::vector<std::string>{"TNewTaskWizard", "TTaskListForm"}));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0][TTaskListForm::colName], "copy nightly");
  // The lookup uses the same task object that was given to the dialog, so it finds what the wizard
  // stored.
  auto saved = tasks.Find("copy nightly");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->ApplicationName, TempFile("copy.sh"));
  EXPECT_EQ(saved->Parameters, std::vector<std::string>{"--quiet"}); // left as typed
  EXPECT_EQ(saved->Trigger.Kind, TTriggerKind::Daily);
}

} // namespace
