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
#include "gui/main/MainForm.h"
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

  std::string mainTitle, dialogName;
  bool guiFlag = false;
  SetDialogHook([&](QDialog &d) {
    dialogName = d.objectName().toStdString();
    guiFlag = TApp::IsGUI();
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *main = qobject_cast<TMainForm *>(w); main && main->isVisible())
        mainTitle = main->windowTitle().toStdString();
    // Cancel the logon, then close the main window: the run ends.
    QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
    return int(QDialog::Rejected);
  });
  app.Run();
  SetDialogHook(nullptr);
  TApp::FreeInstance();

  EXPECT_EQ(dialogName, "TDBToDBLogonForm");
  EXPECT_EQ(mainTitle, "Tabuvert");
  EXPECT_TRUE(guiFlag);
  EXPECT_EQ(TApp::Instance(), nullptr);
}
