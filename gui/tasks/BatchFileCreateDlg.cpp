/*
 * Collects the names of a session, a log and a batch file and writes the batch file from them.
 * Both ways of finishing start with CreateBatchFile, which copies the boxes into the options,
 * validates them and writes. After that, CreateAndOpen hands the file to the desktop, while
 * CreateAndSchedule opens the task list with a new task for it.
 */
#include "gui/tasks/BatchFileCreateDlg.h"

#include <QPushButton>
#include <QToolButton>

#include "app/BatchFileCreator.h"
#include "db/LogonOption.h"
#include "gui/Ask.h"
#include "gui/main/HelpPages.h"
#include "gui/tasks/TaskListForm.h"
#include "platform/FileUtil.h"
#include "ui_BatchFileCreateDlg.h"

namespace tabuvert {

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(TLogonBatchOptions &options, QWidget *parent, TCrontabTasks *tasks)
    : QDialog(parent), ui_(std::make_unique<Ui::TLogonBatchFileCreateDlg>()), options_(options), tasks_(tasks) {
  ui_->setupUi(this);
  ui_->edtSessionFile->setText(QString::fromStdString(options.SessionFileName));
  ui_->edtLogFile->setText(QString::fromStdString(options.LogFileName));
  ui_->edtBatchFile->setText(QString::fromStdString(options.BatchFileName));
  // The boxes are at least 60 characters wide, and the parameter labels may grow to 80, so long
  // logon parameters can't stretch the window without limit.
  const int width = fontMetrics().horizontalAdvance(QString(60, 'x'));
  for (QLineEdit *e : {ui_->edtSessionFile, ui_->edtLogFile, ui_->edtBatchFile})
    e->setMinimumWidth(width);
  ui_->lblSourceParams->setMaximumWidth(width + fontMetrics().horizontalAdvance(QString(20, 'x')));
  ui_->lblTargetParams->setMaximumWidth(ui_->lblSourceParams->maximumWidth());
  connect(ui_->btnOK, &QPushButton::clicked, this, &TLogonBatchFileCreateDlg::CreateAndOpen);
  connect(ui_->btnSchedule, &QPushButton::clicked, this, &TLogonBatchFileCreateDlg::CreateAndSchedule);
  connect(ui_->btnSessionFile, &QToolButton::clicked, this, [this] { Browse(0); });
  connect(ui_->btnLogFile, &QToolButton::clicked, this, [this] { Browse(1); });
  connect(ui_->btnBatchFile, &QToolButton::clicked, this, [this] { Browse(2); });
  FillLabels();
}

TLogonBatchFileCreateDlg::~TLogonBatchFileCreateDlg() = default;

void TLogonBatchFileCreateDlg::FillLabels() {
  // A side without logon options leaves both labels empty, and an empty type drops the role text
  // as well. The parameters go through HidePassword before they reach the screen.
  auto fill = [](TDBLogonOption *side, const char *role, QLabel *type, QLabel *params) {
    const std::string kind = side ? side->GetLogonType() : std::string();
    type->setText(kind.empty() ? QString() : QString::fromStdString(kind + role));
    params->setText(side ? QString::fromStdString(HidePassword(side->GetBatchParams())).trimmed() : QString());
  };
  fill(options_.SourceLogonOption, " (Source DB)", ui_->lblSourceType, ui_->lblSourceParams);
  fill(options_.TargetLogonOption, " (Target DB)", ui_->lblTargetType, ui_->lblTargetParams);
}

// The answer tells whether a batch file was written while the dialog was open, whatever way it was
// closed. The flag is reset so that a second call does not report the file of the first.
bool TLogonBatchFileCreateDlg::Execute() {
  made_ = false;
  ExecDialog(*this);
  return made_;
}

// Made on first use and then kept, so later calls return the same form.
TTaskListForm &TLogonBatchFileCreateDlg::TaskList() {
  if (!taskList_) taskList_ = std::make_unique<TTaskListForm>(tasks_, this);
  return *taskList_;
}

// The index picks from four parallel arrays: 0 is the session file, 1 the log file, 2 the batch
// file. Their order must stay the same, and other values would read past the end.
void TLogonBatchFileCreateDlg::Browse(int which) {
  static const char *const titles[] = {"Session File", "Log File", "Batch File"};
  static const char *const filters[] = {"Session files (*.uld *.ulq *.uls *.ula)|*.uld;*.ulq;*.uls;*.ula",
                                        "Log files (*.log)|*.log", "Batch files (*.sh)|*.sh"};
  static const char *const extensions[] = {"", "log", TLogonBatchFileCreator::DefaultExtension};
  QLineEdit *edits[] = {ui_->edtSessionFile, ui_->edtLogFile, ui_->edtBatchFile};
  TFileRequest request;
  // The session file has to exist already, so it is asked for with an open dialog; the other two
  // are files to be written.
  request.save = which != 0;
  request.title = titles[which];
  request.filter = QtFilter(filters[which]);
  request.defaultExtension = extensions[which];
  request.directory = ExtractFileDir(edits[which]->text().toStdString());
  request.parent = this;
  const std::string file = AskFileName(request);
  if (file.empty()) return;
  edits[which]->setText(QString::fromStdString(file));
  // Suggests names only while both boxes are empty, so that anything the user has entered is kept.
  // A separate options object works them out, and the dialog's own options do not change until
  // CreateBatchFile.
  if (which == 0 && ui_->edtLogFile->text().isEmpty() && ui_->edtBatchFile->text().isEmpty()) {
    TLogonBatchOptions preset;
    preset.PresetSessionFile(file);
    ui_->edtLogFile->setText(QString::fromStdString(preset.LogFileName));
    ui_->edtBatchFile->setText(QString::fromStdString(preset.BatchFileName));
  }
}

bool TLogonBatchFileCreateDlg::CreateBatchFile() {
  options_.SessionFileName = ui_->edtSessionFile->text().trimmed().toStdString();
  options_.LogFileName = ui_->edtLogFile->text().trimmed().toStdString();
  options_.BatchFileName = ui_->edtBatchFile->text().trimmed().toStdString();
  // The options already hold the new names at this point, even when validation fails and the
  // dialog stays open for corrections.
  if (!options_.Validate()) {
    ShowError(this, options_.ErrorMessage);
    return false;
  }
  // A failure to write propagates to the window's error handling (logged, error report).
  options_.CreateBatchFile();
  // Not reached when writing raises, so Execute then doesn't report a file.
  made_ = true;
  return true;
}

void TLogonBatchFileCreateDlg::CreateAndOpen() {
  if (!CreateBatchFile()) return;
  ShowInfo(this, "File " + options_.BatchFileName + " Created.");
  // The desktop's handler of shell scripts: an editor.
  OpenWithDesktop(this, options_.BatchFileName);
  accept();
}

void TLogonBatchFileCreateDlg::CreateAndSchedule() {
  if (!CreateBatchFile()) return;
  TTaskListForm &list = TaskList();
  list.NewTaskFor(options_.BatchFileName);
  ExecDialog(list);
  // Closes this dialog whatever was done in the task list, since the batch file exists by now.
  accept();
}

} // namespace tabuvert
