/*
 * Asks where to save a session and gives the session manager its confirm, save and information
 * dialogs. The request fills the widgets, both saving buttons go through Accept, and the answer is
 * filled only after the file name passes the check. The installed callbacks look up the active
 * window at each call, so they hold no window pointer.
 */
#include "gui/wizards/SessionSaveDlg.h"

#include <QApplication>

#include <filesystem>

#include "gui/Ask.h"
#include "options/SessionFileNameCheck.h"
#include "ui_SessionSaveDlg.h"

namespace tabuvert {

TSessionSaveDlg::TSessionSaveDlg(const TSessionSaveRequest &request, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TSessionSaveDlg>()), request_(request) {
  ui_->setupUi(this);
  ui_->lblSessionDesc->setText(QString::fromStdString(request.caption));
  ui_->edtSessionFile->setText(QString::fromStdString(request.fileName));
  connect(ui_->btnSave, &QPushButton::clicked, this, [this] { Accept(false); });
  connect(ui_->btnBatch, &QPushButton::clicked, this, [this] { Accept(true); });
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->btnBrowse, &QToolButton::clicked, this, [this] { Browse(); });
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the full type
// to delete it.
TSessionSaveDlg::~TSessionSaveDlg() = default;

QLineEdit *TSessionSaveDlg::FileEdit() const { return ui_->edtSessionFile; }

void TSessionSaveDlg::Browse() {
  TFileRequest r;
  r.save = true;
  r.title = "Save Session";
  r.filter = QtFilter(request_.filter);
  r.defaultExtension = request_.defaultExt;
  const std::string current = ui_->edtSessionFile->text().trimmed().toStdString();
  if (!current.empty()) r.directory = current;
  r.parent = this;
  const std::string file = AskFileName(r);
  if (!file.empty()) ui_->edtSessionFile->setText(QString::fromStdString(file));
}

bool TSessionSaveDlg::Accept(bool batch) {
  const TSessionFileNameCheck check =
      TSessionFileNameCheck::Run(ui_->edtSessionFile->text().toStdString(), request_.defaultExt);
  // The completed name is shown even when the check fails, so the user corrects what was really
  // checked.
  if (!check.FileName.empty()) ui_->edtSessionFile->setText(QString::fromStdString(check.FileName));
  if (!check.Ok) {
    ShowError(this, check.Message);
    ui_->edtSessionFile->setFocus();
    return false;
  }
  answer_.saved = true;
  answer_.batch = batch;
  answer_.fileName = check.FileName;
  accept();
  return true;
}

TSessionSaveAnswer TSessionSaveDlg::Show(const TSessionSaveRequest &request, QWidget *parent) {
  TSessionSaveDlg dialog(request, parent);
  // Cancel or closing gives a default answer, not the half-filled one.
  if (ExecDialog(dialog) != QDialog::Accepted) return {};
  return dialog.Answer();
}

void TSessionSaveDlg::InstallDialogs(TSessionManager &manager) {
  // Starting from the manager's current set keeps entries that are not replaced here.
  TSessionDialogs d = manager.Dialogs();
  d.confirm = [](const std::string &question) {
    const std::string text = QString::fromStdString(question).replace("\r\n", "\n").toStdString();
    return Ask({TAskIcon::Question, "Confirm", text, AskYes | AskNo, AskYes, QApplication::activeWindow()}) == AskYes;
  };
  d.saveDialog = [](const TSessionSaveRequest &request) { return Show(request, QApplication::activeWindow()); };
  d.inform = [](const std::string &message) { ShowInfo(QApplication::activeWindow(), message); };
  manager.SetDialogs(std::move(d));
}

} // namespace tabuvert
