#pragma once
// The window face's entries for batch files and scheduled tasks.
class QLineEdit;
class QWidget;

namespace tabuvert {

class TDBObjectFactory;

// Installs the batch-file dialog as the dialog of TLogonBatchFileCreator.
void InstallTaskWindows();
void RemoveTaskWindows();

// "Create Batch File": the application's batch-file creator, or one for the two sides when
// there is no application object.
void ShowCreateBatchFile(QWidget *parent, TDBObjectFactory &source, TDBObjectFactory &target);
// "Scheduled Tasks": the task list of the user's crontab, modally.
void ShowTaskScheduler(QWidget *parent);
// The browse button of a task's program: asks for a script or program, starting in the
// folder of the one in edit, and puts the chosen file into edit.
void BrowseTaskApplication(QWidget *parent, QLineEdit *edit);

} // namespace tabuvert
