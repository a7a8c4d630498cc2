#pragma once
// The start dialog: the four wizards, the saved-session files by kind (the most recent
// first in each button's drop-down) and "Do not show on start".
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TStartTaskDlg;
}

namespace tabuvert {

// The session kinds, in the order the window lists them.
enum class TTaskKind { TableToTable, QueryToTable, TablesToTables, TablesToTable };

struct TStartTaskActions {
  std::function<void(TTaskKind)> runWizard;                            // a new, empty wizard
  std::function<void(TTaskKind)> openSessionAsked;                     // the file dialog, then the wizard
  std::function<void(TTaskKind, const std::string &file)> openSession; // a recent file in its wizard
};

class TStartTaskDlg : public QDialog {
  Q_OBJECT
public:
  TStartTaskDlg(TStartTaskActions actions, QWidget *parent = nullptr);
  ~TStartTaskDlg() override;
  Ui::TStartTaskDlg &UI() { return *ui_; }

  // The settings-store key word of a kind's recent session files ("TableSessions").
  static std::string RecentKey(TTaskKind kind);

private:
  void Start(const std::function<void()> &what);

  std::unique_ptr<Ui::TStartTaskDlg> ui_;
  TStartTaskActions actions_;
};

} // namespace tabuvert
