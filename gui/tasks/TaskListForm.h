#pragma once
// "Task Scheduler": the tasks of the user's crontab with their schedule, next and last run,
// status and creator; new, run now, delete, properties and refresh from the toolbar or the
// list's context menu.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "app/CrontabTasks.h"

class QAction;
class QMenu;
class QToolBar;

namespace Ui {
class TTaskListForm;
}

namespace tabuvert {

class TTaskListForm : public QDialog {
  Q_OBJECT
public:
  enum Column { colName, colSchedule, colNextRun, colLastRun, colStatus, colCreator };

  // tasks: borrowed; null: the user's crontab from the settings.
  explicit TTaskListForm(TCrontabTasks *tasks = nullptr, QWidget *parent = nullptr);
  ~TTaskListForm() override;
  Ui::TTaskListForm &UI() { return *ui_; }
  QToolBar &ToolBar() { return *toolBar_; }
  QAction &Action(const char *name) const;
  TCrontabTasks &Tasks() { return *tasks_; }

  // Runs the new-task wizard with the program preset; refreshes when it saved a task.
  void NewTaskFor(const std::string &path);

  void Refresh();
  void NewTask();
  void RunSelected();
  void DeleteSelected();
  void ShowProperties();
  void UpdateActions();

  std::vector<std::string> SelectedNames() const;
  // The list's context menu: with a selection "Run", "Delete", "Properties"; without one
  // "New Task", "Refresh".
  std::unique_ptr<QMenu> ContextMenu();
  // The row texts of each task, for tests and the status bar.
  std::vector<std::vector<std::string>> Rows() const;

  // The list's date-time text: local, short; "Never" without a time.
  static QString RunTimeText(const std::optional<std::time_t> &when);

protected:
  bool event(QEvent *event) override;

private:
  QAction *MakeAction(const char *name, const QString &caption, const QString &hint, QIcon icon);
  void FillRow(int row, const TScheduledTask &task);
  void ShowContextMenu(const QPoint &pos);

  std::unique_ptr<Ui::TTaskListForm> ui_;
  std::unique_ptr<TCrontabTasks> ownTasks_;
  TCrontabTasks *tasks_;
  QToolBar *toolBar_ = nullptr;
  std::vector<TScheduledTask> shown_; // the tasks of the rows, in order
};

} // namespace tabuvert
