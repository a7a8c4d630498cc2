#pragma once
// "Task Account Details": the account a task runs as. A task in a user's crontab runs as that
// user, without a password; the dialog shows who that is and says so. The system account is
// root's crontab: offered (and chosen) only when the program runs as root.
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TfrmTaskAccount;
}

namespace tabuvert {

class TfrmTaskAccount : public QDialog {
  Q_OBJECT
public:
  explicit TfrmTaskAccount(QWidget *parent = nullptr);
  ~TfrmTaskAccount() override;
  Ui::TfrmTaskAccount &UI() { return *ui_; }

  // True on OK; user and password become the account (both empty for the system account).
  static bool Execute(QWidget *parent, std::string &user, std::string &password);

private:
  std::unique_ptr<Ui::TfrmTaskAccount> ui_;
};

} // namespace tabuvert
