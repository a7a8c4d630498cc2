// "Task Scheduler" on a private crontab: the list's rows and actions, run, delete and
// properties; the new-task wizard's pages and rules; the account dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <chrono>
#include <thread>

#include "../tasks/TaskTestUtil.h"
#include "GuiTestSupport.h"
#include "gui/tasks/NewTaskWizard.h"
#include "gui/tasks/PropsDlg.h"
#include "gui/tasks/TaskAccountDlg.h"
#include "gui/tasks/TaskListForm.h"
#include "gui/tasks/TriggerPanel.h"
#include "platform/FileUtil.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// Sends a real press and release to the button with this object name. A disabled button ignores
// them, so a test cannot get past a page whose rules are not met.
void Click(QWidget &w, const char *button) { QTest::mouseClick(Child<QPushButton>(w, button), Qt::LeftButton); }

// Collects one column over all rows, in the list's order, so that a single comparison checks
// values, order and row count.
std::vector<std::string> Column(const TTaskListForm &list, int column) {
  std::vector<std::string> out;
  for (const auto &row : list.Rows())
    out.push_back(row[size_t(column)]);
  return out;
}

// Replaces the selection instead of adding to it. Each row must exist, because topLevelItem()
// returns null for an index out of range.
void Select(TTaskListForm &list, std::initializer_list<int> rows) {
  auto *tree = Child<QTreeWidget>(list, "lvTasks");
  tree->clearSelection();
  for (int r : rows)
    tree->topLevelItem(r)->setSelected(true);
}

// Writes separators as "-", so a comparison covers the grouping of the entries as well as their
// order.
std::vector<std::string> MenuTexts(QMenu &menu) {
  std::vector<std::string> out;
  for (QAction *a : menu.actions())
    out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

// Gives each test its own crontab and a task layer working on it. The member order matters: tasks
// is built from cron, so cron must be declared first, and it is destroyed last.
class TaskSchedulerTest : public GuiTest {
protected:
  TaskSchedulerTest() : tasks(cron.Tasks()) {}

  // A daily task, a disabled weekly one, a logon task and one that ran.
  void AddTasks() {
    TScheduledTask daily = cron.DailyJob("Nightly shop copy");
    tasks.Create(daily);
    TScheduledTask weekly = cron.DailyJob("Weekly report");
    weekly.Trigger.Kind = TTriggerKind::Weekly;
    // One bit per weekday, beginning with Sunday = 1: Monday is 2 and Friday is 32. The list turns
    // this into "Mon, Fri".
    weekly.Trigger.WeekDays = 2 | 32;
    weekly.Enabled = false;
    weekly.Creator = "bob";
    tasks.Create(weekly);
    TScheduledTask logon = cron.DailyJob("Refresh at logon");
    logon.Trigger.Kind = TTriggerKind::AtLogon;
    tasks.Create(logon);
    // The state directory may not exist yet and the write below needs it. The name "x" serves only
    // to get a path whose directory can be taken.
    ForceDirectories(ExtractFileDir(TCrontabTasks::StateFile("x", "")));
    // Records a finished run: the time in seconds, here one hour ago, then the exit code 0. Only
    // this task gets such a file, so the other two count as never run.
    WriteText(TCrontabTasks::StateFile("Nightly shop copy", ".last"),
              std::to_string(std::time(nullptr) - 3600) + " 0\n");
  }

  PrivateCrontab cron;
  TCrontabTasks tasks;
};

// Checks how the list derives its texts from the task, its trigger and its record of the last run,
// and how the selection steers actions and menus.
TEST_F(TaskSchedulerTest, ListShowsTheTasksAndTheirState) {
  AddTasks();
  TTaskListForm list(&tasks);
  list.show();
  EXPECT_EQ(list.windowTitle(), "Task Scheduler");
  EXPECT_TRUE(Child<QLabel>(list, "lblTarget")->text().startsWith(" Scheduled tasks on "));
  EXPECT_EQ(Column(list, TTaskListForm::colName),
            (std::vector<std::string>{"Nightly shop copy", "Weekly report", "Refresh at logon"}));
  // The start time and date appear for the two calendar triggers. The logon task comes from the
  // same daily template, but its time means nothing for an event and is left out.
  EXPECT_EQ(Column(list, TTaskListForm::colSchedule),
            (std::vector<std::string>{"At 02:30 every day, starting 2026-12-16",
                                      "At 02:30 every Mon, Fri of every week, starting 2026-12-16", "At logon"}));
  // The weekly task has not run either, yet it shows "Disabled": being switched off takes
  // precedence over a missing run.
  EXPECT_EQ(Column(list, TTaskListForm::colStatus), (std::vector<std::string>{"Ready", "Disabled", "Has not run"}));
  EXPECT_EQ(Column(list, TTaskListForm::colCreator), (std::vector<std::string>{"tester", "bob", "tester"}));
  auto last = Column(list, TTaskListForm::colLastRun);
  // The shown time depends on the clock, so the test only checks that there is one. The exit code
  // sits in the cell's tooltip.
  EXPECT_NE(last[0], "Never");
  EXPECT_EQ(Child<QTreeWidget>(list, "lvTasks")->topLevelItem(0)->toolTip(TTaskListForm::colLastRun), "Exit code 0");
  EXPECT_EQ(last[1], "Never");
  auto next = Column(list, TTaskListForm::colNextRun);
  EXPECT_NE(next[0], "Never");
  EXPECT_EQ(next[1], "Never"); // disabled
  EXPECT_EQ(next[2], "Never"); // an event

  // Toolbar: captions in order, separators after "New Task" and "Run" and before "Refresh".
  std::vector<std::string> toolbar;
  for (QAction *a : list.ToolBar().actions())
    toolbar.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(toolbar, (std::vector<std::string>{"New Task", "-", "Run", "-", "Delete", "Properties", "-", "Refresh"}));
  EXPECT_EQ(list.Action("actDelete").statusTip(), "Deletes the seleceted task(s)");

  // Action states and the context menu follow the selection.
  EXPECT_FALSE(list.Action("actRun").isEnabled());
  EXPECT_FALSE(list.Action("actProperties").isEnabled());
  EXPECT_EQ(MenuTexts(*list.ContextMenu()), (std::vector<std::string>{"New Task", "-", "Refresh"}));
  // Run and Delete work on several tasks, Properties needs exactly one. With two rows selected its
  // entry stays in the context menu but its action is disabled.
  Select(list, {0, 1});
  EXPECT_TRUE(list.Action("actRun").isEnabled());
  EXPECT_TRUE(list.Action("actDelete").isEnabled());
  EXPECT_FALSE(list.Action("actProperties").isEnabled());
  EXPECT_EQ(MenuTexts(*list.ContextMenu()), (std::vector<std::string>{"Run", "-", "Delete", "Properties"}));
  Select(list, {0});
  EXPECT_TRUE(list.Action("actProperties").isEnabled());

  // The status bar shows the hint of what the mouse is over.
  QStatusTipEvent tip("Refreshes the task list");
  QApplication::sendEvent(&list, &tip);
  EXPECT_EQ(Child<QStatusBar>(list, "stbMain")->currentMessage(), "Refreshes the task list");
  Screenshot(list, "task_list");
}

// Works through the list's actions in an order that matters: the run needs the first task, which
// the delete then removes, and the broken crontab is built from what is left.
TEST_F(TaskSchedulerTest, RunDeleteAndAnUnreadableCrontab) {
  AddTasks();
  TTaskListForm list(&tasks);
  AskRecorder ask;
  Select(list, {0});
  list.Action("actRun").trigger();
  bool ran = false;
  // The job runs outside the call that starts it, so the test polls for its output file: at most
  // 400 times 50 ms, about 20 s, and it stops as soon as the file is there.
  for (int i = 0; i < 400 && !ran; ++i) {
    ran = FileExists(cron.dir.File("job.out"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(ran);

  // Two tasks, one confirmation; "No" keeps them.
  Select(list, {0, 2});
  ask.answer = [](const TAskRequest &) { return int(AskNo); };
  list.Action("actDelete").trigger();
  EXPECT_EQ(list.Rows().size(), 3u);
  ask.answer = nullptr;
  list.Action("actDelete").trigger();
  EXPECT_EQ(ask.LastText(), "Are you sure you want to delete the selected task(s)?");
  EXPECT_EQ(ask.asked.back().icon, TAskIcon::Warning);
  EXPECT_EQ(Column(list, TTaskListForm::colName), std::vector<std::string>{"Weekly report"});
  // Asks the task layer as well, since the list could have dropped its rows without changing the
  // crontab.
  EXPECT_EQ(tasks.List().size(), 1u);

  // A crontab the layer cannot read: the message names the line, the table stays as it is.
  const std::string broken = cron.Text() + "# >>> tabuvert task: half\n";
  cron.SetText(broken);
  list.Refresh();
  // The list comes up empty although "Weekly report" is still intact in the file: one bad block
  // makes the whole read fail, and no partial list is shown.
  EXPECT_TRUE(list.Rows().empty());
  EXPECT_NE(ask.LastText().find("line 7: the block of task \"half\" has no end"), std::string::npos) << ask.LastText();
  EXPECT_EQ(cron.Text(), broken);
}

// Opens the properties of the disabled weekly task, changes one field of each sort and checks both
// the stored task and the refreshed list.
TEST_F(TaskSchedulerTest, PropertiesEditTheTask) {
  AddTasks();
  TTaskListForm list(&tasks);
  AskRecorder ask;
  int tab = 0;
  // Plays the user while the dialog is open: checks what was loaded, visits each tab, edits and
  // presses OK.
  ask.onDialog = [&](QDialog &d) {
    EXPECT_EQ(d.windowTitle(), "Weekly report Properties");
    // The parameter that contains a blank is shown in quotes, so that splitting the text again on
    // saving gives the same two parameters.
    EXPECT_EQ(Child<QLineEdit>(d, "edtParameters")->text(), "one 'two words'");
    EXPECT_EQ(Child<QLabel>(d, "lblLastRunTime")->text(), "Never");
    EXPECT_EQ(Child<QComboBox>(d, "cbbSchedule")->currentText(),
              "At 02:30 every Mon, Fri of every week, starting 2026-12-16");
    auto *pages = Child<QTabWidget>(d, "pcProps");
    for (tab = 0; tab < pages->count(); ++tab) {
      pages->setCurrentIndex(tab);
      Screenshot(d, "task_properties_" + pages->tabText(tab).toLower().toStdString());
    }
    Child<QCheckBox>(d, "chkEnabled")->setChecked(true);
    Child<QCheckBox>(d, "chkWednesday")->setChecked(true);
    Child<QPlainTextEdit>(d, "mmoComments")->setPlainText("every week");
    QTest::mouseClick(Child<QDialogButtonBox>(d, "btnsOkCancel")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Hands back the result that the click on OK has set. Had the dialog refused to close, the
    // caller would not see it as accepted.
    return d.result();
  };
  list.show();
  Select(list, {1});
  auto *tree = Child<QTreeWidget>(list, "lvTasks");
  // Emits the view's signal directly instead of simulating two clicks at a screen position.
  emit tree->itemDoubleClicked(tree->topLevelItem(1), 0); // a double-click runs "Properties"
  EXPECT_EQ(ask.dialogs, std::vector<std::string>{"TPropsDlg"});
  auto saved = tasks.Find("Weekly report");
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->Enabled);
  // Wednesday (8) joins Monday (2) and Friday (32), giving 42. The two old days must survive the
  // edit.
  EXPECT_EQ(saved->Trigger.WeekDays, 2 | 8 | 32);
  EXPECT_EQ(saved->Comment, "every week");
  // Now that the task is enabled, the status falls back to the missing run. Nothing here calls
  // Refresh(), so closing the dialog with OK must have updated the list.
  EXPECT_EQ(list.Rows()[1][TTaskListForm::colStatus], "Has not run");
  EXPECT_EQ(list.Rows()[1][TTaskListForm::colSchedule],
            "At 02:30 every Mon, Wed, Fri of every week, starting 2026-12-16");
}

// Goes through the wizard from first page to last for a weekly task. At each page it first checks
// that Next is blocked while something is missing, then fills it in.
TEST_F(TaskSchedulerTest, WizardPagesAndRules) {
  // With no program given, the wizard suggests the application's own path, as the check on
  // edtApplication shows.
  TNewTaskWizard wizard(tasks, "", nullptr);
  wizard.show();
  AskRecorder ask;
  EXPECT_EQ(wizard.windowTitle(), "Scheduled task wizard");
  EXPECT_EQ(Child<QLineEdit>(wizard, "edtApplication")->text().toStdString(), tasks.ProgramPath());
  EXPECT_EQ(Child<QPlainTextEdit>(wizard, "mmoComments")->placeholderText(), "Type your comments here...");
  EXPECT_FALSE(Child<QPushButton>(wizard, "btnBack")->isEnabled());
  // The order counts: the tests choose a kind by its row, such as 2 for weekly, 3 for monthly and
  // 4 for the computer's start.
  std::vector<std::string> kinds;
  for (int i = 0; i < Child<QListWidget>(wizard, "lbKinds")->count(); ++i)
    kinds.push_back(Child<QListWidget>(wizard, "lbKinds")->item(i)->text().toStdString());
  EXPECT_EQ(kinds, (std::vector<std::string>{"One time only", "Daily", "Weekly", "Monthly", "Wen my computer starts",
                                             "When I log on"}));
  Child<QLineEdit>(wizard, "edtApplication")->setText(QString::fromStdString(cron.job));
  // Double quotes keep a parameter with a blank together: the saved task has two entries, "--all"
  // and "two words".
  Child<QLineEdit>(wizard, "edtParameters")->setText("--all \"two words\"");
  Screenshot(wizard, "task_wizard_custom_data");
  Click(wizard, "btnNext");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTaskName);
  EXPECT_FALSE(Child<QPushButton>(wizard, "btnNext")->isEnabled()); // no name yet
  Child<QLineEdit>(wizard, "edtTaskName")->setText("Weekly copy");
  Child<QListWidget>(wizard, "lbKinds")->setCurrentRow(2);
  EXPECT_TRUE(Child<QPushButton>(wizard, "btnNext")->isEnabled());
  Screenshot(wizard, "task_wizard_task_name");
  Click(wizard, "btnNext");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTriggerDetails);
  // Clears all seven days, so the rule is tested whichever day the page ticks at first.
  for (const char *day :
       {"chkSunday", "chkMonday", "chkTuesday", "chkWednesday", "chkThursday", "chkFriday", "chkSaturday"})
    Child<QCheckBox>(wizard, day)->setChecked(false);
  EXPECT_FALSE(Child<QPushButton>(wizard, "btnNext")->isEnabled()); // no weekday
  Child<QCheckBox>(wizard, "chkMonday")->setChecked(true);
  Child<QCheckBox>(wizard, "chkFriday")->setChecked(true);
  Child<QTimeEdit>(wizard, "dtpStartTime")->setTime(QTime(6, 15));
  Screenshot(wizard, "task_wizard_trigger_weekly");
  Click(wizard, "btnNext");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgAccountInfo);
  EXPECT_EQ(Child<QLineEdit>(wizard, "edtUserName")->text().toStdString(), CurrentUserName());
  Screenshot(wizard, "task_wizard_account_info");
  Click(wizard, "btnNext");
  EXPECT_EQ(Child<QPushButton>(wizard, "btnNext")->text(), "&Finish");
  EXPECT_EQ(Child<QLabel>(wizard, "lblFinishName")->text(), "Weekly copy");
  EXPECT_TRUE(Child<QLabel>(wizard, "lblFinishTrigger")->text().startsWith("At 06:15 every Mon, Fri of every week"));
  Screenshot(wizard, "task_wizard_finish");
  // On the last page the same button, now titled "&Finish", saves the task; until this click
  // nothing has been checked as saved.
  Click(wizard, "btnNext");
  EXPECT_TRUE(wizard.Saved());
  auto saved = tasks.Find("Weekly copy");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Trigger.WeekDays, 34);
  EXPECT_EQ(saved->Parameters, (std::vector<std::string>{"--all", "two words"}));
  // In cron's order this is minute 15, hour 6, any day of the month, any month, weekdays 1 and 5.
  // They match bits 1 and 5 of the mask 34 = 2 + 32. The line feed in front ties the match to the
  // start of a line.
  EXPECT_NE(cron.Text().find("\n15 6 * * 1,5 "), std::string::npos) << cron.Text();
}

// Covers the question about an existing name and both monthly forms: a fixed day first, then a
// weekday in a given week, which is the one saved.
TEST_F(TaskSchedulerTest, WizardMonthlyPanelsAndReplacingATask) {
  tasks.Create(cron.DailyJob("Monthly copy"));
  TNewTaskWizard wizard(tasks, cron.job, nullptr);
  wizard.show();
  AskRecorder ask;
  Click(wizard, "btnNext");
  // Differs from the existing task only in upper and lower case, and still counts as the same
  // name.
  Child<QLineEdit>(wizard, "edtTaskName")->setText("monthly COPY");
  Child<QListWidget>(wizard, "lbKinds")->setCurrentRow(3);
  // "No" must leave the wizard on the name page, so the user can choose another name.
  ask.answer = [](const TAskRequest &) { return int(AskNo); };
  Click(wizard, "btnNext");
  EXPECT_EQ(ask.LastText(), "A task with the name monthly COPY already exists.  Do you want to replace it?");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTaskName);
  ask.answer = nullptr; // Yes
  Click(wizard, "btnNext");
  ASSERT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTriggerDetails);
  Child<QRadioButton>(wizard, "rbDay")->setChecked(true);
  Child<QSpinBox>(wizard, "speDay")->setValue(15);
  // The pattern matches the month boxes by their full names. Their order does not matter, because
  // all twelve are cleared, but all twelve must exist for the index to stay in range.
  for (int m = 0; m < 12; ++m)
    wizard
        .findChildren<QCheckBox *>(QRegularExpression("^chk(January|February|March|April|May|June|July|August|"
                                                      "September|October|November|December)$"))[m]
        ->setChecked(false);
  EXPECT_FALSE(Child<QPushButton>(wizard, "btnNext")->isEnabled()); // no month
  Child<QCheckBox>(wizard, "chkJanuary")->setChecked(true);
  Child<QCheckBox>(wizard, "chkDecember")->setChecked(true);
  Child<QTimeEdit>(wizard, "dtpStartTime")->setTime(QTime(2, 0));
  Screenshot(wizard, "task_wizard_trigger_monthly");
  // Day 1 is bit 0, so day 15 is bit 14, and 1 << 14 is 16384.
  EXPECT_EQ(wizard.TriggerPanel().Trigger().MonthDays, 16384);
  // January is bit 0 and December bit 11: 1 + 2048 = 2049.
  EXPECT_EQ(wizard.TriggerPanel().Trigger().Months, 2049);
  // "The last Friday" makes the day-of-week kind.
  Child<QRadioButton>(wizard, "rbThe")->setChecked(true);
  // The list index counts from 0 and the stored week from 1, so index 4 becomes week 5, which
  // stands for the last one. In the weekday list, index 5 is Friday, saved as 1 << 5 = 32.
  Child<QComboBox>(wizard, "cbbWeek")->setCurrentIndex(4);
  Child<QComboBox>(wizard, "cbbWeekDay")->setCurrentIndex(5);
  // Three clicks: from the trigger to the account page, on to the finish page, and then Finish,
  // which saves.
  Click(wizard, "btnNext");
  Click(wizard, "btnNext");
  Click(wizard, "btnNext");
  ASSERT_TRUE(wizard.Saved());
  auto all = tasks.List();
  ASSERT_EQ(all.size(), 1u); // replaced, under the new name
  EXPECT_EQ(all[0].Name, "monthly COPY");
  EXPECT_EQ(all[0].Trigger.Kind, TTriggerKind::MonthlyDOW);
  EXPECT_EQ(all[0].Trigger.Week, 5);
  EXPECT_EQ(all[0].Trigger.WeekDays, 32);
  EXPECT_EQ(all[0].Trigger.Months, 2049);
  // A last Friday falls on the 22nd at the earliest, in a February of 28 days, and on the 31st at
  // the latest, hence 22-31. The weekday field stays "*" because cron runs a job when either day
  // field matches once both are restricted, which would add every other Friday.
  EXPECT_NE(cron.Text().find("\n0 2 22-31 1,12 * "), std::string::npos) << cron.Text();
}

// Start-up has no date or time to set, so the details page is skipped in both directions. The test
// then returns to a dated kind and ends without saving.
TEST_F(TaskSchedulerTest, WizardEventKindsSkipTheDetailsAndBackDropsTheTask) {
  // Taken before the wizard is built, so that the time it shows at first can be compared with it.
  const QTime start = QTime::currentTime();
  TNewTaskWizard wizard(tasks, "", nullptr);
  wizard.show();
  AskRecorder ask;
  Click(wizard, "btnNext");
  Child<QLineEdit>(wizard, "edtTaskName")->setText("Self");
  Child<QListWidget>(wizard, "lbKinds")->setCurrentRow(4); // at start-up
  Click(wizard, "btnNext");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgAccountInfo);
  // The program itself gets the task name as its last parameter.
  EXPECT_EQ(wizard.Task().Parameters, std::vector<std::string>{"Self"});
  // Back has to skip the details page as well, and lands on the name page.
  Click(wizard, "btnBack");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTaskName);
  Child<QListWidget>(wizard, "lbKinds")->setCurrentRow(0);
  Click(wizard, "btnNext");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTriggerDetails);
  // The time shown at first (now) survived the detour through an event kind.
  const int shown = Child<QTimeEdit>(wizard, "dtpStartTime")->time().hour();
  // The hour may turn between the two readings or through rounding up, so the next one is accepted
  // too. The remainder handles midnight: after 23 comes 0.
  EXPECT_TRUE(shown == start.hour() || shown == (start.hour() + 1) % 24) << shown;
  Screenshot(wizard, "task_wizard_trigger_once");
  Click(wizard, "btnBack");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTaskName);
  // A crontab that cannot be read keeps the wizard on the page, saying why.
  cron.SetText("# >>> tabuvert task: half\n");
  Click(wizard, "btnNext");
  EXPECT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTaskName);
  EXPECT_NE(ask.LastText().find("line 1: the block of task \"half\" has no end"), std::string::npos);
  // Made readable again, so that the final List() can show that cancelling left no task behind.
  cron.SetText("");
  Click(wizard, "btnCancel");
  EXPECT_FALSE(wizard.Saved());
  EXPECT_TRUE(tasks.List().empty());
}

// Tasks in a crontab run as its owner, so the dialog shows the current user and keeps the password
// field disabled.
TEST_F(TaskSchedulerTest, AccountDialogShowsTheUserTasksRunAs) {
  TfrmTaskAccount dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Task Account Details");
  EXPECT_EQ(Child<QLineEdit>(dialog, "edtUserName")->text().toStdString(), CurrentUserName());
  EXPECT_TRUE(Child<QLabel>(dialog, "lblExplain")->text().contains(QString::fromStdString(CurrentUserName())));
  EXPECT_FALSE(Child<QLineEdit>(dialog, "edtPassword")->isEnabled());
  Screenshot(dialog, "task_account");
  AskRecorder ask;
  ask.onDialog = [](QDialog &) { return int(QDialog::Accepted); };
  // Both strings are passed by reference and overwritten. They start with other values, so the
  // checks below prove that Execute() set them: the password is emptied, and the user becomes
  // empty for root or the current name otherwise.
  std::string user = "x", password = "y";
  EXPECT_TRUE(TfrmTaskAccount::Execute(nullptr, user, password));
  EXPECT_EQ(password, "");
  EXPECT_EQ(user, geteuid() == 0 ? "" : CurrentUserName()); // root: the system account
}

} // namespace
