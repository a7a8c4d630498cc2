/*
 * Shows which account tasks run as and, on OK, passes it back through the arguments of Execute,
 * where an empty user name stands for the system account.
 */
#include "gui/tasks/TaskAccountDlg.h"

#include <QCheckBox>

#include <unistd.h>

#include "app/CrontabTasks.h"
#include "gui/Ask.h"
#include "ui_TaskAccountDlg.h"

namespace tabuvert {

TfrmTaskAccount::TfrmTaskAccount(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmTaskAccount>()) {
  ui_->setupUi(this);
  const QString user = QString::fromStdString(CurrentUserName());
  ui_->edtUserName->setText(user);
  ui_->lblExplain->setText(
      QString("Scheduled tasks are kept in your crontab and run as you (%1): with your rights, in your home "
              "folder, with no password stored. To run a task as another user, schedule it while logged on as "
              "that user.")
          .arg(user));
  ui_->lblExplain->setMinimumWidth(fontMetrics().horizontalAdvance(QString(52, 'x')));
  // The effective user id counts, so a program started through sudo is treated as root.
  const bool root = geteuid() == 0;
  // Connected before setChecked, because toggled fires only on a change: for root, ticking the box
  // below also greys out the user name.
  connect(ui_->chkSystemAccount, &QCheckBox::toggled, ui_->edtUserName, &QWidget::setDisabled);
  ui_->chkSystemAccount->setEnabled(root);
  ui_->chkSystemAccount->setChecked(root);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmTaskAccount::~TfrmTaskAccount() = default;

// Cancel returns before either argument is written, so the caller keeps its values. On OK the
// password is emptied, as none is asked for.
bool TfrmTaskAccount::Execute(QWidget *parent, std::string &user, std::string &password) {
  TfrmTaskAccount dlg(parent);
  if (ExecDialog(dlg) != QDialog::Accepted) return false;
  user = dlg.ui_->chkSystemAccount->isChecked() ? std::string() : dlg.ui_->edtUserName->text().toStdString();
  password.clear();
  return true;
}

} // namespace tabuvert
