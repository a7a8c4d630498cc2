/*
 * Joins the window to the program's core. InstallGuiModule registers the logon panels and wizard
 * classes and stores RunMainWindow as the entry to call later. RunMainWindow then builds the
 * QApplication, installs the hooks, shows the main window and runs the event loop until it ends.
 * The order at the end matters: first the window goes, then the logon panels, then the hooks, and
 * the application object last, since Qt widgets must not outlive it.
 */
#include "gui/GuiModule.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <memory>

#include "app/App.h"
#include "app/AppPlugins.h"
#include "app/DBConvertApp.h"
#include "app/SessionManager.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/SSHConnection.h"
#include "gui/Ask.h"
#include "gui/Background.h"
#include "gui/main/ExceptionReportDlg.h"
#include "gui/main/MainForm.h"
#include "gui/main/MysqlLogonForm.h"
#include "gui/main/SqliteLogonForm.h"
#include "gui/tasks/TaskWindows.h"
#include "gui/wizards/PartControllers.h"
#include "gui/wizards/SessionSaveDlg.h"
#include "options/SessionObjectFactory.h"
#include "platform/Error.h"

namespace tabuvert {

namespace {

// Exceptions that escape an event handler are reported, and the event loop goes on.
class TTabuvertApplication : public QApplication {
public:
  using QApplication::QApplication;
  // An AbortError ends the event without a report; other exceptions are passed to
  // TApp::HandleException. After either, the result is false, as for an event that nobody handled.
  bool notify(QObject *receiver, QEvent *event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const AbortError &) {
      return false;
    } catch (const std::exception &e) {
      TApp::HandleException(e.what());
    } catch (...) {
      TApp::HandleException("Unknown error");
    }
    return false;
  }
};

void RunMainWindow() {
  // Without a display Qt would abort the process; say what to do instead.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    throw Error("no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set). Start it on a "
                "desktop or under xvfb-run, or give key=value parameters for an unattended run (see --help).");
  // QApplication refers to argc and argv for its whole life, so they and the name behind argv are
  // static.
  static std::string programName = TApp::ProgramPath().empty() ? "tabuvert" : TApp::ProgramPath();
  static int argc = 1;
  static char *argv[] = {programName.data(), nullptr};
  TTabuvertApplication app(argc, argv);
  QApplication::setApplicationName("Tabuvert");
  QApplication::setApplicationDisplayName("Tabuvert");
  QApplication::setApplicationVersion(TABUVERT_VERSION);
  QApplication::setDesktopFileName("tabuvert");
  QApplication::setWindowIcon(QIcon::fromTheme("tabuvert", app.style()->standardIcon(QStyle::SP_DriveNetIcon)));

  TDBConvertApp &convert = TDBConvertApp::GetDBConvertApp();
  // Both kinds must be present, as the window is built from references to them.
  if (!convert.SourceDBFactory() || !convert.TargetDBFactory())
    throw Error("The window face needs a source and a target database kind");
  InstallGuiHooks();
  {
    // The block ends the window's life right after the event loop, while the application and the
    // logons still exist.
    auto window = std::make_unique<TMainForm>(*convert.SourceDBFactory(), *convert.TargetDBFactory());
    if (TSessionManager *manager = convert.SessionManager()) TSessionSaveDlg::InstallDialogs(*manager);
    window->SetSessionServices(convert.SessionObjectFactory(), convert.SessionManager());
    window->show();
    QApplication::exec();
  }
  // The logon panels are widgets owned by the logons: free them while the toolkit still runs.
  for (TDBObjectFactory *f : {convert.SourceDBFactory(), convert.TargetDBFactory()})
    if (f && f->GetLogon()) f->GetLogon()->FreeLogonForm();
  RemoveGuiHooks();
}

} // namespace

void InstallGuiHooks() {
  TExceptionStat::SetReportHook([](const std::string &message) { TExceptionReportDlg::ShowErrorReport(message); });
  // The inner lambda captures message by reference, which holds because CallOnGuiThread waits
  // until the box is closed.
  TDBLogon::SetErrorHook(
      [](const std::string &message) { CallOnGuiThread([&] { ShowError(QApplication::activeWindow(), message); }); });
  // Asked from the logon's worker thread; the question is shown on the window's thread.
  TSSHConnection::SetDefaultHostKeyConfirm([](const std::string &question) {
    bool accepted = false;
    CallOnGuiThread([&] {
      TAskRequest request;
      request.icon = TAskIcon::Question;
      request.title = "SSH Host Key";
      request.text = QString::fromStdString(question).replace("\r\n", "\n").toStdString();
      request.buttons = AskOk | AskCancel;
      // Pressing Enter alone refuses the key, and so does closing the box: both give AskCancel,
      // and only AskOk accepts.
      request.defaultButton = AskCancel;
      request.parent = QApplication::activeWindow();
      accepted = Ask(request) == AskOk;
    });
    return accepted;
  });
}

void RemoveGuiHooks() {
  TExceptionStat::SetReportHook(nullptr);
  TDBLogon::SetErrorHook(nullptr);
  TSSHConnection::SetDefaultHostKeyConfirm(nullptr);
}

void InstallGuiModule() {
  RegisterMysqlLogonForm();
  RegisterSqliteLogonForm();
  RegisterWizardClasses();
  InstallTaskWindows();
  AppPlugins().runMainWindow = &RunMainWindow;
}

} // namespace tabuvert
