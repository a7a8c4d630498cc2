/*
 * Collects an error message, the system description, the debug log and a window picture into one
 * dialog, from which the user can copy, save or post them. ShowErrorReport drives the whole path:
 * it takes the picture, runs the dialog and afterwards shows the server's answer. The fixed part
 * of the text is built once in the constructor, while the log is added at the time of use,
 * depending on its check box. An empty screenshot_ means there is no picture, and the click
 * handler and Send both rely on that.
 */
#include "gui/main/ExceptionReportDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QStyle>
#include <QThread>

#include <sys/utsname.h>

#include "app/App.h"
#include "base/Log.h"
#include "gui/Ask.h"
#include "gui/GuiConfig.h"
#include "gui/main/HelpPages.h"
#include "gui/main/HttpClient.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"
#include "ui_ExceptionReportDlg.h"

namespace tabuvert {

namespace {
std::string SystemInfo() {
  // Without an application object the description is empty, so a report can still be built.
  TApp *app = TApp::Instance();
  return app ? app->GetSystemInfo() : std::string();
}

std::string Machine() {
  struct utsname u {};
  return uname(&u) == 0 ? std::string(u.machine) : std::string("unknown");
}

std::string MimeOf(const std::string &file) {
  std::string ext = LowerCase(ExtractFileExt(file));
  if (ext == ".gif") return "mime/gif";
  if (ext == ".png") return "mime/png";
  return "mime/jpeg";
}
} // namespace

std::string TExceptionReportDlg::ShortMessage(const std::string &message) {
  // rfind with position 0 tests the prefix only. "Access violation at 10" becomes "Memory Error",
  // while a message with those words further in stays as it is. The full text remains in the
  // tooltip and the details.
  if (message.rfind("Assertion failure", 0) == 0) return "Assertion failure";
  if (message.rfind("Access violation", 0) == 0) return "Memory Error";
  return message;
}

TExceptionReportDlg::TExceptionReportDlg(const std::string &message, const std::string &screenshotFile, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TExceptionReportDlg>()), message_(message),
      screenshot_(screenshotFile) {
  ui_->setupUi(this);
  ui_->imgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  ui_->lblMessage->setText(QString::fromStdString(ShortMessage(message)));
  ui_->lblMessage->setToolTip(QString::fromStdString(message));
  // Copy, Save and the "info" field of Send all use this one text, so a change here reaches all
  // three.
  details_ = "Exception: " + message + "\r\n\r\nSystem Info: " + SystemInfo() + "\r\nVersion: " TABUVERT_VERSION;
  ui_->mmoDetails->setPlainText(QString::fromStdString(details_));
  ui_->mmoLog->setPlainText(QString::fromStdString(TDebugHelper::GetLog()));
  ui_->mmoLog->moveCursor(QTextCursor::End);
  QPixmap picture;
  if (!screenshot_.empty() && picture.load(QString::fromStdString(screenshot_))) {
    ui_->imgScreenshot->setPixmap(picture.scaled(480, 270, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui_->chkIncludeScreenshot->setChecked(true);
  } else {
    // A picture that can't be loaded counts as none. Clearing the path also turns off opening it
    // by click and sending it.
    screenshot_.clear();
    ui_->imgScreenshot->setText("No picture was taken.");
    ui_->chkIncludeScreenshot->setChecked(false);
    ui_->chkIncludeScreenshot->setEnabled(false);
  }
  ui_->imgScreenshot->installEventFilter(this);
  connect(ui_->btnCopy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(QString::fromStdString(ReportText())); });
  connect(ui_->btnSave, &QPushButton::clicked, this, &TExceptionReportDlg::SaveAs);
  connect(ui_->btnSend, &QPushButton::clicked, this, [this] { Send(); });
  // The link closes the dialog after a successful send, whereas the Send button leaves it open.
  // After a failure both leave it open, so the report can still be copied or saved.
  connect(ui_->lblReportLink, &QLabel::linkActivated, this, [this] {
    if (Send()) accept();
  });
  if (TGuiConfig::Current().ReportUrl.empty()) {
    ui_->btnSend->setEnabled(false);
    // Plain text: a disabled label would still draw its link in the link colour.
    ui_->lblReportLink->setText("Report error and search the solution");
    ui_->lblReportLink->setEnabled(false);
    ui_->lblSendHint->setText("Sending is off: set ReportUrl in the [App] section of config.ini (" +
                              QString::fromStdString(ConfigIniPath()) +
                              ") to send reports. Copy or save the report to pass it on.");
  } else {
    ui_->lblSendHint->hide();
  }
}

TExceptionReportDlg::~TExceptionReportDlg() = default;

std::string TExceptionReportDlg::ReportText() const {
  std::string text = details_;
  if (ui_->chkIncludeLog->isChecked()) text += "\r\n\r\nLog:\r\n" + ui_->mmoLog->toPlainText().toStdString();
  return text;
}

void TExceptionReportDlg::SaveAs() {
  TFileRequest request;
  request.save = true;
  request.title = "Save Error Report";
  request.filter = "Text Files (*.txt)";
  request.defaultExtension = "txt";
  request.parent = this;
  const std::string file = AskFileName(request);
  if (file.empty()) return;
  try {
    WriteFileText(file, ReportText(), true);
  } catch (const std::exception &e) {
    ShowError(this, e.what());
  }
}

bool TExceptionReportDlg::Send() {
  const std::string url = TGuiConfig::Current().ReportUrl;
  if (url.empty()) return false;
  // Only the first line of the description goes into "os_version": "A\r\nB" gives "A". Without a
  // line break find returns npos and substr keeps the whole text.
  const std::string system = SystemInfo();
  std::vector<THttpField> fields = {
      THttpField::Text("app_name", "Tabuvert"),
      THttpField::Text("os_version", system.substr(0, system.find("\r\n"))),
      THttpField::Text("app_version", std::string(TABUVERT_VERSION) + " (" + Machine() + ")"),
      THttpField::Text("access_version", ""),
      THttpField::Text("excel_version", ""),
      THttpField::Text("info", details_),
      THttpField::Text("msg", message_),
  };
  if (ui_->chkIncludeLog->isChecked())
    fields.push_back(THttpField::Text("log", ui_->mmoLog->toPlainText().toStdString()));
  if (ui_->chkIncludeScreenshot->isChecked() && !screenshot_.empty())
    fields.push_back(THttpField::File("screenshot", screenshot_, MimeOf(screenshot_)));
  try {
    reply_ = HttpPostForm(url, fields, 10);
  } catch (const std::exception &e) {
    ShowError(this, e.what());
    return false;
  }
  // The log is emptied only after a successful post that contained it, so the next report does not
  // repeat it and an unsent log is not lost.
  if (ui_->chkIncludeLog->isChecked()) TDebugHelper::ClearLog();
  ShowInfo(this, "The report was sent. Thank you.");
  return true;
}

bool TExceptionReportDlg::eventFilter(QObject *watched, QEvent *event) {
  // The event is only observed: it goes on to the base class, so the label still gets its click.
  if (watched == ui_->imgScreenshot && event->type() == QEvent::MouseButtonRelease && !screenshot_.empty())
    OpenWithDesktop(this, screenshot_);
  return QDialog::eventFilter(watched, event);
}

std::string TExceptionReportDlg::CaptureActiveWindow() {
  QWidget *active = QApplication::activeWindow();
  if (!active) return {};
  try {
    // The file name is fixed, so each capture replaces the previous one. A failure of any kind
    // here gives an empty path, and the report then opens without a picture.
    const std::string file = CombinePath(AppDataDir(), "screenshot.jpg");
    if (!active->grab().save(QString::fromStdString(file), "JPG", 70)) return {};
    return file;
  } catch (const std::exception &) {
    return {};
  }
}

void TExceptionReportDlg::ShowErrorReport(const std::string &message) {
  // Widgets may only be used on the application's own thread. A message from another thread, or
  // one that arrives while no application object exists, is dropped here without a dialog.
  if (!qApp || QThread::currentThread() != qApp->thread()) return;
  // Taken before the dialog exists; later the dialog itself would be the active window.
  const std::string picture = CaptureActiveWindow();
  TExceptionReportDlg dialog(message, picture, QApplication::activeWindow());
  ExecDialog(dialog);
  // Still empty when nothing was sent. An answer of blanks only is not shown either.
  const std::string reply = dialog.Reply();
  if (!Trim(reply).empty()) ShowInfo(QApplication::activeWindow(), reply, "Error Report");
}

} // namespace tabuvert
