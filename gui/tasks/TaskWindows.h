#pragma once
// The window face's entries for batch files and scheduled tasks.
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

} // namespace tabuvert
