#pragma once
// Shared by the window tests: one QApplication for the test program (offscreen), the ask,
// dialog and file hooks answered by the test, and screenshots under build/screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui/Ask.h"
#include "gui/GuiModule.h"
#include "gui/main/HelpPages.h"
#include "gui/main/MysqlLogonForm.h"
#include "gui/main/SqliteLogonForm.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "support/ScopedEnv.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"

namespace tabuvert::test {

inline QApplication &GuiApp() {
  static int argc = 1;
  static char name[] = "tabuvert-gui-test";
  static char *argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication *app = new QApplication(argc, argv); // lives until the program ends
  return *app;
}

// Saves a picture of the widget as <TABUVERT_SCREENSHOT_DIR>/<name>.png (build/screenshots).
inline void Screenshot(QWidget &w, const std::string &name) {
  const char *dir = std::getenv("TABUVERT_SCREENSHOT_DIR");
  // Without the variable (a test program started by hand): the build tree, never the sources.
  std::string folder = dir && *dir ? dir : std::string(TABUVERT_SOURCE_DIR) + "/build/screenshots";
  std::filesystem::create_directories(folder);
  if (!w.isVisible()) w.show();
  QApplication::processEvents();
  const std::string file = folder + "/" + name + ".png";
  EXPECT_TRUE(w.grab().save(QString::fromStdString(file))) << file;
}

// A control of a window by its name; a missing one fails the test (and gives nullptr).
template <class W> W *Child(QWidget &parent, const char *name) {
  W *w = parent.findChild<W *>(name);
  if (!w) ADD_FAILURE() << "no control " << name;
  return w;
}

// Fills the MySQL logon panel for a server as a user would, "Save Password" ticked.
inline void FillMysqlPanel(QWidget &panel, const MysqlServer &server, int port = 0) {
  Child<QLineEdit>(panel, "edtServer")->setText(QString::fromStdString(server.host));
  Child<QSpinBox>(panel, "edtPort")->setValue(port ? port : int(server.port));
  Child<QLineEdit>(panel, "edtUsername")->setText(QString::fromStdString(server.user));
  Child<QLineEdit>(panel, "edtPassword")->setText(QString::fromStdString(server.password));
  Child<QCheckBox>(panel, "chkSavePassword")->setChecked(true);
  Child<QComboBox>(panel, "cbbDatabase")->setEditText(QString::fromStdString(server.database));
}

// A message box as the user would see it (for its picture only).
inline void ScreenshotAsk(const TAskRequest &request, const std::string &name) {
  QMessageBox box(request.icon == TAskIcon::Question ? QMessageBox::Question : QMessageBox::Information,
                  QString::fromStdString(request.title), QString::fromStdString(request.text),
                  QMessageBox::Ok | QMessageBox::Cancel);
  box.show();
  Screenshot(box, name);
}

// Answers every box, dialog and file request for the life of the object and records them.
class AskRecorder {
public:
  AskRecorder() {
    SetAskHook([this](const TAskRequest &r) {
      asked.push_back(r);
      return answer ? answer(r) : (r.buttons & AskOk ? int(AskOk) : int(AskYes));
    });
    SetDialogHook([this](QDialog &d) {
      dialogs.push_back(d.objectName().toStdString());
      return onDialog ? onDialog(d) : int(QDialog::Rejected);
    });
    SetFileHook([this](const TFileRequest &r) {
      files.push_back(r);
      return fileAnswer;
    });
    SetTextHook([this](const std::string &title, const std::string &prompt) -> std::optional<std::string> {
      texts.push_back(title + ": " + prompt);
      return textAnswer;
    });
    SetOpenUrlHook([this](const std::string &url) {
      opened.push_back(url);
      return true;
    });
  }
  ~AskRecorder() {
    SetAskHook(nullptr);
    SetDialogHook(nullptr);
    SetFileHook(nullptr);
    SetTextHook(nullptr);
    SetOpenUrlHook(nullptr);
  }
  AskRecorder(const AskRecorder &) = delete;
  AskRecorder &operator=(const AskRecorder &) = delete;

  std::string LastText() const { return asked.empty() ? std::string() : asked.back().text; }

  std::function<int(const TAskRequest &)> answer;
  std::function<int(QDialog &)> onDialog;
  std::string fileAnswer;
  std::optional<std::string> textAnswer;
  std::vector<std::string> texts;
  std::vector<TAskRequest> asked;
  std::vector<std::string> dialogs;
  std::vector<TFileRequest> files;
  std::vector<std::string> opened;
};

// Fixture: the application, the kinds and logon panels registered, the application-data
// folder in a temporary folder.
class GuiTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    GuiApp();
    RegisterMysqlClasses();
    RegisterSqliteClasses();
    RegisterMysqlLogonForm();
    RegisterSqliteLogonForm();
  }
  std::string AppData() const { return home_.Dir().Path() + "/Tabuvert"; }
  std::string TempFile(const std::string &name) const { return home_.Dir().File(name); }
  void WriteConfig(const std::string &text) {
    std::filesystem::create_directories(AppData());
    WriteText(AppData() + "/config.ini", text);
  }
  static void WriteText(const std::string &file, const std::string &text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }

  TempConfigHome home_;
};

} // namespace tabuvert::test
