// The program's start without parameters, in this process: the application object runs the
// window face, the main window opens and asks for a logon; closing it ends the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/App.h"
#include "app/TabuvertApp.h"
#include "gui/Ask.h"
#include "gui/GuiModule.h"
#include "app/ConvertApp.h"
#include "app/SessionManager.h"
#include "gui/main/MainForm.h"
#include "gui/wizards/WizardDlg.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "support/ScopedEnv.h"

using namespace tabuvert;

TEST(WindowFaceStart, NoParametersOpensTheMainWindowAndTheLogon) {
  test::TempConfigHome home;
  test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  TApp::SetCommandLine("/usr/bin/tabuvert", {});
  InstallGuiModule();
  InstallModules();
  TTabuvertApp &app = TTabuvertApp::GetInstance();
  ASSERT_FALSE(app.IsCommandLine());

  std::string mainTitle, errorLogDir;
  std::vector<std::string> dialogs;
  bool guiFlag = false;
  SetDialogHook([&](QDialog &d) {
    dialogs.push_back(d.objectName().toStdString());
    if (dialogs.size() == 1) {
      guiFlag = TApp::IsGUI();
      errorLogDir = TApp::GetInstance().GuiErrorLogDir();
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<TMainForm *>(w); main && main->isVisible())
          mainTitle = main->windowTitle().toStdString();
      // Cancel the logon; then an event handler fails: the error report shows it and the
      // event loop goes on.
      QTimer::singleShot(0, [] { throw Error("a handler failed: test message"); });
    } else {
      // Then close the main window: the run ends.
      QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
    }
    return int(QDialog::Rejected);
  });
  app.Run();
  SetDialogHook(nullptr);
  TApp::FreeInstance();

  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0], "TDBToDBLogonForm");
  EXPECT_EQ(dialogs[1], "TExceptionReportDlg");
  EXPECT_EQ(mainTitle, "Tabuvert");
  EXPECT_TRUE(guiFlag);
  EXPECT_EQ(TApp::Instance(), nullptr);
  // The failure went to the window's error log.
  EXPECT_NE(ReadTextFile(errorLogDir + "/exception.log").find("a handler failed: test message"), std::string::npos);
}

TEST(WindowFaceStart, TheMainWindowRunsTheWizardsWithTheApplicationsSessionManager) {
  test::TempConfigHome home;
  test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  TApp::SetCommandLine("/usr/bin/tabuvert", {});
  InstallGuiModule();
  InstallModules();
  TTabuvertApp &app = TTabuvertApp::GetInstance();
  std::string page;
  bool saveDialog = false;
  SetDialogHook([&](QDialog &) {
    // The logon is cancelled; the wizard opens all the same (its pages need no logon).
    QTimer::singleShot(0, [&] {
      TMainForm *main = nullptr;
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<TMainForm *>(w)) main = m;
      ASSERT_NE(main, nullptr);
      QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
          if (auto *p = qobject_cast<TWizardDlg *>(w); p && p->isVisible()) {
            page = p->objectName().toStdString() + ": " + p->windowTitle().toStdString();
            p->close();
          }
      });
      main->RunWizard(TTaskKind::QueryToTable);
      TSessionManager *manager = TConvertApp::GetConvertApp().SessionManager();
      saveDialog = manager && bool(manager->Dialogs().saveDialog);
      QApplication::closeAllWindows();
    });
    return int(QDialog::Rejected);
  });
  app.Run();
  SetDialogHook(nullptr);
  TApp::FreeInstance();
  EXPECT_EQ(page, "TOpenQueryDlg: Source");
  EXPECT_TRUE(saveDialog);
}
