#pragma once
// "<name> Properties": edits one task: its program ("Task"), its schedule with the last and
// next run ("Schedule"), whether it is enabled ("Settings") and its comment ("Custom"). OK
// saves into the crontab, Cancel discards.
#include <QDialog>

#include <memory>

#include "app/CrontabTasks.h"

namespace Ui {
class TPropsDlg;
}

namespace tabuvert {

class TTriggerPanel;

class TPropsDlg : public QDialog {
  Q_OBJECT
public:
  TPropsDlg(TCrontabTasks &tasks, const TScheduledTask &task, QWidget *parent = nullptr);
  ~TPropsDlg() override;
  Ui::TPropsDlg &UI() { return *ui_; }
  TTriggerPanel &TriggerPanel() { return *trigger_; }

  // Runs modally; true when the task was saved.
  bool Execute();
  // OK: the task from the controls saved into the crontab; an error is shown and the dialog
  // stays open.
  void Save();
  const TScheduledTask &Task() const { return task_; }

  // The long time, ", " and the long date; "Never" without a time.
  static QString LongRunTime(const std::optional<std::time_t> &when);

private:
  std::unique_ptr<Ui::TPropsDlg> ui_;
  TCrontabTasks &tasks_;
  TScheduledTask task_;
  TTriggerPanel *trigger_ = nullptr;
  bool saved_ = false;
};

} // namespace tabuvert
