#pragma once
// "Save Session": the session file's name with a browse button, OK, "Save && Make Batch
// File" and Cancel. Both saving buttons complete and check the name first; the dialog stays
// open while the check fails.
#include <QDialog>

#include <memory>
#include <string>

#include "app/SessionManager.h"

class QLineEdit;

namespace Ui {
class TSessionSaveDlg;
}

namespace tabuvert {

class TSessionSaveDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSessionSaveDlg(const TSessionSaveRequest &request, QWidget *parent = nullptr);
  ~TSessionSaveDlg() override;

  Ui::TSessionSaveDlg &UI() { return *ui_; }
  QLineEdit *FileEdit() const;
  const TSessionSaveAnswer &Answer() const { return answer_; }
  // Runs the check and closes when it passes (what the two saving buttons do).
  bool Accept(bool batch);

  // Shows the dialog through the dialog hook; the session manager's save dialog.
  static TSessionSaveAnswer Show(const TSessionSaveRequest &request, QWidget *parent);
  // Fills the session manager's questions and dialogs with the window's.
  static void InstallDialogs(TSessionManager &manager);

private:
  void Browse();

  std::unique_ptr<Ui::TSessionSaveDlg> ui_;
  TSessionSaveRequest request_;
  TSessionSaveAnswer answer_;
};

} // namespace tabuvert
