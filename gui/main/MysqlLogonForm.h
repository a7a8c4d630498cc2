#pragma once
// Logon panel of a MySQL/MariaDB server, with an SSH tunnel page.
#include <memory>

#include "gui/main/LogonPanel.h"

namespace Ui {
class TMysqlLogonForm;
}

namespace tabuvert {

class TMysqlLogonForm : public TLogonPanel {
  Q_OBJECT
public:
  TMysqlLogonForm();
  ~TMysqlLogonForm() override;

  Ui::TMysqlLogonForm &UI() { return *ui_; }
  // Fills the "Database" drop-down from the server (a short connection of its own on the
  // panel's connection); false when that failed (the error was shown).
  bool FillDatabases();

  // The database a logon without one ends on: the first that is not a system database,
  // else the first listed; empty for an empty list.
  static std::string ChooseDefaultDatabase(const std::vector<std::string> &databases);

protected:
  bool CheckInput() override;
  void ConnectDatabase() override;
  void AfterConnected() override;
  void ShowOption(const TDBLogonOption &option) override;
  void StoreOption(TDBLogonOption &option) override;
  void ShowDefaults() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void UpdateSSHFields();

  std::unique_ptr<Ui::TMysqlLogonForm> ui_;
  std::string chosenDatabase_; // set by ConnectDatabase when it picked one
  QString lastFilledText_;
  bool filledOnce_ = false;
};

void RegisterMysqlLogonForm();

} // namespace tabuvert
