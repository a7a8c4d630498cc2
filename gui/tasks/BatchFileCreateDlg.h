#pragma once
// "Create Batch File": the session, log and script names for the application's two logons;
// OK writes the script and opens it in the desktop's editor, "Create && Schedule Task" writes
// it and schedules it in the task list window.
#include <QDialog>

#include <memory>

namespace Ui {
class TLogonBatchFileCreateDlg;
}

namespace tabuvert {

class TLogonBatchOptions;
class TCrontabTasks;
class TTaskListForm;

class TLogonBatchFileCreateDlg : public QDialog {
  Q_OBJECT
public:
  // options: borrowed, filled from the edits when a button writes the script. tasks: the
  // crontab the schedule button uses (the user's when null).
  explicit TLogonBatchFileCreateDlg(TLogonBatchOptions &options, QWidget *parent = nullptr,
                                    TCrontabTasks *tasks = nullptr);
  ~TLogonBatchFileCreateDlg() override;
  Ui::TLogonBatchFileCreateDlg &UI() { return *ui_; }

  // Shows the dialog modally; true when a script was made.
  bool Execute();
  bool BatchFileMade() const { return made_; }
  TTaskListForm &TaskList();

  // "OK" and "Create && Schedule Task".
  void CreateAndOpen();
  void CreateAndSchedule();

private:
  void FillLabels();
  // The names from the edits; Validate, then CreateBatchFile. False (nothing written) when the
  // validation failed and its message was shown.
  bool CreateBatchFile();
  void Browse(int which);

  std::unique_ptr<Ui::TLogonBatchFileCreateDlg> ui_;
  TLogonBatchOptions &options_;
  TCrontabTasks *tasks_;
  std::unique_ptr<TTaskListForm> taskList_;
  bool made_ = false;
};

} // namespace tabuvert
