#pragma once
// The new-task wizard: the program to start ("Custom Data"), the task's name and kind ("Task
// Name"), the schedule's details ("Trigger Details", skipped for event kinds), the account it
// runs as ("Account Info") and a summary ("Finish"), which saves the task into the crontab.
#include <QDialog>

#include <memory>
#include <string>

#include "app/CrontabTasks.h"

namespace Ui {
class TNewTaskWizard;
}

namespace tabuvert {

class TTriggerPanel;

class TNewTaskWizard : public QDialog {
  Q_OBJECT
public:
  enum Page { pgCustomData, pgTaskName, pgTriggerDetails, pgAccountInfo, pgFinish };

  // presetApplication: the program to start (a batch file); empty: this program.
  TNewTaskWizard(TCrontabTasks &tasks, const std::string &presetApplication = "", QWidget *parent = nullptr);
  ~TNewTaskWizard() override;
  Ui::TNewTaskWizard &UI() { return *ui_; }
  TTriggerPanel &TriggerPanel() { return *trigger_; }

  // Runs modally; true when a task was saved.
  bool Execute();
  bool Saved() const { return saved_; }
  Page CurrentPage() const;
  // The task as made so far.
  const TScheduledTask &Task() const { return task_; }

  void Next();
  void Back();
  void UpdateButtons();

  // The trigger kinds offered, in list order.
  static const char *const KindNames[6];

private:
  void GoTo(Page page);
  bool NextFromTaskName();
  void ShowAccountDetails();
  void Finish();

  std::unique_ptr<Ui::TNewTaskWizard> ui_;
  TCrontabTasks &tasks_;
  TTriggerPanel *trigger_ = nullptr;
  TScheduledTask task_;
  bool taskMade_ = false; // made in this run by "Next" on "Task Name"
  std::string replacing_; // the existing task the user chose to replace
  bool saved_ = false;
};

} // namespace tabuvert
