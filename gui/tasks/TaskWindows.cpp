/*
 * Gives the rest of the program its way into the task dialogs, each built on the stack, run
 * modally and gone when the call returns.
 */
#include "gui/tasks/TaskWindows.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

#include "app/BatchFileCreator.h"
#include "app/ConvertApp.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "gui/Ask.h"
#include "gui/tasks/BatchFileCreateDlg.h"
#include "gui/tasks/TaskListForm.h"

namespace tabuvert {

namespace {
// Null without a logon; otherwise the option is borrowed from the factory's logon, not owned by
// the caller.
TDBLogonOption *LogonOptionOf(TDBObjectFactory &f) { return f.GetLogon() ? &f.GetLogon()->GetLogonOption() : nullptr; }
} // namespace

void InstallTaskWindows() {
  // The hook's result tells the creator whether a script was made. The dialog only refers to
  // options, which is enough because it ends before the hook returns.
  TLogonBatchFileCreator::SetDialogHook([](TLogonBatchOptions &options) {
    TLogonBatchFileCreateDlg dialog(options, QApplication::activeWindow());
    return dialog.Execute();
  });
}

void RemoveTaskWindows() { TLogonBatchFileCreator::SetDialogHook(nullptr); }

void ShowCreateBatchFile(QWidget *parent, TDBObjectFactory &source, TDBObjectFactory &target) {
  // The application's own creator comes first, and source and target are then not used. Only
  // without one are options built from the two factories.
  auto *app = dynamic_cast<TConvertApp *>(TApp::Instance());
  if (app && app->BatchFileCreator()) {
    app->BatchFileCreator()->ShowDialog();
    return;
  }
  TLogonBatchOptions options;
  options.SourceLogonOption = LogonOptionOf(source);
  options.TargetLogonOption = LogonOptionOf(target);
  TLogonBatchFileCreateDlg dialog(options, parent);
  dialog.Execute();
}

void ShowTaskScheduler(QWidget *parent) {
  TTaskListForm list(nullptr, parent);
  ExecDialog(list);
}

void BrowseTaskApplication(QWidget *parent, QLineEdit *edit) {
  TFileRequest r;
  r.title = "Application";
  r.filter = QtFilter("Programs and scripts (*.sh)|*.sh|All Files (*)|*");
  // Browsing starts in the folder of the present entry; a relative one is resolved against the
  // current directory.
  r.directory = QFileInfo(edit->text()).absolutePath().toStdString();
  r.parent = parent;
  // An empty name means nothing was chosen, and the edit keeps its text.
  const std::string file = AskFileName(r);
  if (!file.empty()) edit->setText(QString::fromStdString(file));
}

} // namespace tabuvert
