/*
 * Decides whether an edited session needs saving and carries the save through, with all contact
 * with the user going through hooks that may be unset. AskSaveIfChanged only asks and reports the
 * answer; writing the file, and the batch file that may follow, is left to SaveWithDialog.
 */
#include "app/SessionManager.h"

#include <filesystem>

#include "app/BatchFileCreator.h"
#include "options/ConvertSession.h"
#include "options/SessionFileNameCheck.h"
#include "platform/Error.h"

namespace tabuvert {

TSessionManager::TSessionManager(TLogonBatchFileCreator *batchFileCreator) : batchFileCreator_(batchFileCreator) {}

TSessionManager::~TSessionManager() = default;

bool TSessionManager::IsChanged(const TTaskSession &session) {
  if (session.FileName().empty()) return true;
  // The clone supplies an object of the same kind to load into, so the session under edit stays
  // untouched.
  std::unique_ptr<TTaskSession> saved = session.Clone();
  saved->LoadFromFile(session.FileName());
  return !saved->IsSame(session);
}

std::string TSessionManager::SummaryOf(const TTaskSession &session) {
  return session.FileName().empty() ? session.GetSummary() : session.FileName();
}

bool TSessionManager::AskSaveIfChanged(TTaskSession &session) {
  // A new session has no file and so counts as changed; the test for empty keeps the user from
  // being asked about a blank one.
  if (session.IsEmpty() || !IsChanged(session)) return false;
  if (!dialogs_.confirm) return false;
  return dialogs_.confirm(TSessionFileNameCheck::SaveChangedQuestion(SummaryOf(session)));
}

bool TSessionManager::SaveWithDialog(TTaskSession &session) {
  if (!dialogs_.saveDialog) throw Error("There is no dialog to save the session with");
  TSessionSaveRequest request;
  request.caption = TSessionFileNameCheck::SaveDialogCaption(SummaryOf(session));
  request.fileName = session.FileName();
  request.filter = session.FileFilter();
  request.defaultExt = session.DefaultExt();
  const TSessionSaveAnswer answer = dialogs_.saveDialog(request);
  if (answer.saved) session.SaveToFile(answer.fileName);
  std::error_code ec;
  // Tested after a cancelled dialog too: a session whose earlier file is still there gives true, a
  // new one false. Passing the error code keeps a file system error from throwing.
  const bool exists = !session.FileName().empty() && std::filesystem::is_regular_file(session.FileName(), ec);
  if (exists && answer.saved && answer.batch) {
    if (dialogs_.makeBatchFile)
      dialogs_.makeBatchFile(session.FileName());
    else if (batchFileCreator_)
      batchFileCreator_->ShowDialogForSession(session.FileName());
    else if (dialogs_.inform)
      dialogs_.inform("The session was saved; there is no batch-file maker in this build.");
  }
  return exists;
}

} // namespace tabuvert
