#pragma once
// Saving sessions the user edits: whether a changed session should be saved, and the save
// dialog with its optional batch file. The questions and the dialog are hooks that the
// window face fills; the rules (change check, file-name completion, saving) live here.
#include <functional>
#include <string>

namespace tabuvert {

class TLogonBatchFileCreator;
class TTaskSession;

// What the save dialog is shown with and what it answers.
struct TSessionSaveRequest {
  std::string caption;    // "Save Session (" + summary + ")"
  std::string fileName;   // the session's file, empty for a new session
  std::string filter;     // "Import From Table Session(*.uld)|*.uld"
  std::string defaultExt; // without the dot
};
struct TSessionSaveAnswer {
  bool saved = false;   // OK or "Save && Make Batch File"
  bool batch = false;   // "Save && Make Batch File"
  std::string fileName; // the checked, completed name (TSessionFileNameCheck)
};

struct TSessionDialogs {
  // Yes/No question; true on Yes.
  std::function<bool(const std::string &question)> confirm;
  std::function<TSessionSaveAnswer(const TSessionSaveRequest &)> saveDialog;
  // The batch-file dialog for a saved session file; true when a batch file was made. Empty:
  // the batch-file creator's dialog.
  std::function<bool(const std::string &sessionFile)> makeBatchFile;
  // A plain message (used when no batch-file maker exists).
  std::function<void(const std::string &message)> inform;
};

class TSessionManager {
public:
  explicit TSessionManager(TLogonBatchFileCreator *batchFileCreator = nullptr);
  ~TSessionManager();

  void SetDialogs(TSessionDialogs dialogs) { dialogs_ = std::move(dialogs); }
  const TSessionDialogs &Dialogs() const { return dialogs_; }
  TLogonBatchFileCreator *BatchFileCreator() const { return batchFileCreator_; }

  // A session without a file is changed; otherwise a fresh session of its kind loaded from
  // its file is compared with it.
  static bool IsChanged(const TTaskSession &session);
  // The session's file name, else its summary text.
  static std::string SummaryOf(const TTaskSession &session);

  // True when the user wants to save: asked only for a session that is not empty and changed.
  bool AskSaveIfChanged(TTaskSession &session);
  // Runs the save dialog and saves; true when the session's file exists afterwards. With
  // "Save && Make Batch File" the batch-file dialog follows for the saved file.
  bool SaveWithDialog(TTaskSession &session);

private:
  TLogonBatchFileCreator *batchFileCreator_;
  TSessionDialogs dialogs_;
};

} // namespace tabuvert
