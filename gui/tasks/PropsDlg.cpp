/*
 * Fills the controls from its own copy of a task and, on OK, builds a changed task from them and
 * stores it through TCrontabTasks::Change. task_ is updated only after that call succeeds, so
 * until then it holds the name the crontab knows and the values to fall back on. The trigger panel
 * reports each change, which switches OK on or off.
 */
#include "gui/tasks/PropsDlg.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>

#include "app/ShellWords.h"
#include "gui/Ask.h"
#include "gui/tasks/TaskWindows.h"
#include "gui/tasks/TriggerPanel.h"
#include "platform/Error.h"
#include "ui_PropsDlg.h"

namespace tabuvert {

TPropsDlg::TPropsDlg(TCrontabTasks &tasks, const TScheduledTask &task, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TPropsDlg>()), tasks_(tasks), task_(task) {
  ui_->setupUi(this);
  setWindowTitle(QString("%1 Properties").arg(QString::fromStdString(task.Name)));
  trigger_ = new TTriggerPanel(ui_->tsSchedule);
  trigger_->setObjectName("pnlTrigger");
  ui_->laySchedule->addWidget(trigger_);
  ui_->laySchedule->addStretch();

  ui_->edtTaskName->setText(QString::fromStdString(task.Name));
  ui_->edtApplication->setText(QString::fromStdString(task.ApplicationName));
  ui_->imgApplication->setPixmap(
      QFileIconProvider().icon(QFileInfo(QString::fromStdString(task.ApplicationName))).pixmap(32, 32));
  // The separate words are shown as one shell line; Save splits that line into words again.
  ui_->edtParameters->setText(QString::fromStdString(JoinShellWords(task.Parameters)));
  ui_->edtWorkDir->setText(QString::fromStdString(task.WorkingDirectory));
  ui_->edtCreator->setText(QString::fromStdString(task.Creator));
  ui_->chkEnabled->setChecked(task.Enabled);
  ui_->mmoComments->setPlainText(QString::fromStdString(task.Comment));

  const std::time_t now = std::time(nullptr);
  // Run records are looked up by task name. They and the next run are read once, when the dialog
  // is built, and do not follow later edits.
  const TTaskRunInfo info = tasks.RunInfo(task.Name);
  ui_->lblLastRunTime->setText(LongRunTime(info.LastRun));
  // The exit code the wrapper recorded (0: success).
  ui_->lblLastResult->setText(info.LastRun ? QString::number(info.LastResult) : QString());
  // A disabled task has no next run, so it reads "Never" whatever its schedule says.
  ui_->lblNextRunTime->setText(LongRunTime(task.Enabled ? task.Trigger.NextRun(now) : std::nullopt));
  // One schedule per task; the list shows it, the panel below its details.
  ui_->cbbSchedule->addItem(QString::fromStdString(task.Trigger.Description()));
  ui_->cbbSchedule->setCurrentIndex(0);
  // Loaded before Changed is connected, so filling the panel does not touch the OK button.
  trigger_->SetTrigger(task.Trigger);

  // OK leads to Save and not straight to accept, so that Save can keep the dialog open.
  connect(ui_->btnsOkCancel, &QDialogButtonBox::accepted, this, &TPropsDlg::Save);
  connect(trigger_, &TTriggerPanel::Changed, this,
          [this] { ui_->btnsOkCancel->button(QDialogButtonBox::Ok)->setEnabled(trigger_->Complete()); });
  connect(ui_->btnBrowse, &QPushButton::clicked, this, [this] { BrowseTaskApplication(this, ui_->edtApplication); });
  ui_->pcProps->setMinimumWidth(fontMetrics().horizontalAdvance(QString(60, 'x')));
  ui_->mmoComments->setMinimumHeight(fontMetrics().lineSpacing() * 6);
}

TPropsDlg::~TPropsDlg() = default;

// Only an empty optional gives "Never"; a time of 0 is a value and is formatted as a date.
QString TPropsDlg::LongRunTime(const std::optional<std::time_t> &when) {
  if (!when) return "Never";
  const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(*when));
  QLocale locale;
  return locale.toString(t.time(), QLocale::LongFormat) + ", " + locale.toString(t.date(), QLocale::LongFormat);
}

bool TPropsDlg::Execute() {
  ExecDialog(*this);
  return saved_;
}

void TPropsDlg::Save() {
  // Edits go into a copy, so an exception from the splitting or from Change leaves task_
  // untouched.
  TScheduledTask task = task_;
  try {
    task.ApplicationName = ui_->edtApplication->text().trimmed().toStdString();
    task.Parameters = SplitShellWords(ui_->edtParameters->text().toStdString());
    task.WorkingDirectory = ui_->edtWorkDir->text().trimmed().toStdString();
    task.Creator = ui_->edtCreator->text().trimmed().toStdString();
    task.Comment = ui_->mmoComments->toPlainText().toStdString();
    task.Enabled = ui_->chkEnabled->isChecked();
    // Event triggers keep the trigger they had; the panel is read for time triggers alone.
    if (task.Trigger.IsTimeTrigger()) task.Trigger = trigger_->Trigger();
    // The name edit is not read, so the old name both finds the task and stays its name.
    tasks_.Change(task_.Name, task);
  } catch (const Error &e) {
    ShowError(this, e.message());
    return;
  }
  // Callers take the new values from Task(), as the task list does to refill its row.
  task_ = task;
  saved_ = true;
  accept();
}

} // namespace tabuvert
