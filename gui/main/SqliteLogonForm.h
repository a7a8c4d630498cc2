#pragma once
// Logon panel of an SQLite database file. On the target side a missing file is created.
#include <memory>

#include "gui/main/LogonPanel.h"

namespace Ui {
class TSqliteLogonForm;
}

namespace tabuvert {

class TSqliteLogonForm : public TLogonPanel {
  Q_OBJECT
public:
  TSqliteLogonForm();
  ~TSqliteLogonForm() override;

  Ui::TSqliteLogonForm &UI() { return *ui_; }
  // Creates an empty database file (its folder must exist); raises with a message naming
  // the folder or the file.
  void CreateDatabaseFile(const std::string &path);
  // The "New " button: asks for a file name, creates the file and shows it.
  void NewClicked();

  static constexpr const char *FileFilter = "SQLite DB Files (*.db,*.db3,*.sqlite)|*.db;*.db3;*.sqlite";

protected:
  void InitForConnection() override;
  bool CheckInput() override;
  void BeforeConnect() override;
  void ConnectDatabase() override;
  std::string ErrorDetail() const override;
  void ShowOption(const TDBLogonOption &option) override;
  void StoreOption(TDBLogonOption &option) override;

private:
  void BrowseClicked();

  std::unique_ptr<Ui::TSqliteLogonForm> ui_;
};

void RegisterSqliteLogonForm();

} // namespace tabuvert
