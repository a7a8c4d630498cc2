#pragma once
// Every message box, modal dialog and file dialog of the window face goes through the hooks
// here, so tests answer them and no modal window ever blocks a test run. Without a hook the
// real Qt box or dialog is shown.
#include <functional>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace tabuvert {

enum class TAskIcon { Information, Warning, Critical, Question };

// Buttons of a box; Ask returns the one pressed (Cancel / No when the box is closed).
enum TAskButton : int { AskOk = 1, AskCancel = 2, AskYes = 4, AskNo = 8 };

struct TAskRequest {
  TAskIcon icon = TAskIcon::Information;
  std::string title;
  std::string text;
  int buttons = AskOk;
  int defaultButton = AskOk;
  QWidget *parent = nullptr;
};

struct TFileRequest {
  bool save = false;
  std::string title;
  std::string filter;           // Qt form: "Sql File (*.sql)"
  std::string defaultExtension; // without the point; added to a name typed without one
  std::string directory;
  QWidget *parent = nullptr;
};

using TAskHook = std::function<int(const TAskRequest &)>;
using TDialogHook = std::function<int(QDialog &)>;                  // returns QDialog::DialogCode
using TFileHook = std::function<std::string(const TFileRequest &)>; // empty: cancelled
// (title, prompt) -> the text entered, nothing when cancelled.
using TTextHook = std::function<std::optional<std::string>(const std::string &, const std::string &)>;

void SetAskHook(TAskHook hook);
void SetDialogHook(TDialogHook hook);
void SetFileHook(TFileHook hook);
void SetTextHook(TTextHook hook);

int Ask(const TAskRequest &request);
// Runs a dialog modally (exec) or hands it to the dialog hook.
int ExecDialog(QDialog &dialog);
// A file name chosen by the user (the default extension added when the name has none), or empty.
std::string AskFileName(const TFileRequest &request);

// An input box; nothing when cancelled.
std::optional<std::string> AskText(QWidget *parent, const std::string &title, const std::string &prompt);

// Shorthands.
void ShowInfo(QWidget *parent, const std::string &text, const std::string &title = "Tabuvert");
void ShowWarning(QWidget *parent, const std::string &text, const std::string &title = "Tabuvert");
void ShowError(QWidget *parent, const std::string &text, const std::string &title = "Error");
// OK/Cancel question; true for OK.
bool Confirm(QWidget *parent, const std::string &text, const std::string &title = "Confirm");

// "Sql File (*.sql)|*.sql" (the form the window texts use) -> "Sql File (*.sql)".
std::string QtFilter(const std::string &pipeFilter);

} // namespace tabuvert
