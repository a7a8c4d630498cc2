#pragma once
// The error report: the message (shortened for a few kinds), the details with the system
// description, the debug log and a picture of the window that was active. The report can be
// copied, saved to a file, or sent to ReportUrl of config.ini (disabled while it is empty).
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TExceptionReportDlg;
}

namespace tabuvert {

class TExceptionReportDlg : public QDialog {
  Q_OBJECT
public:
  // screenshotFile: a picture taken before the dialog opened; empty when none.
  TExceptionReportDlg(const std::string &message, const std::string &screenshotFile, QWidget *parent = nullptr);
  ~TExceptionReportDlg() override;
  Ui::TExceptionReportDlg &UI() { return *ui_; }

  // The label text for a message: "Assertion failure" / "Memory Error" for those kinds,
  // else the message itself.
  static std::string ShortMessage(const std::string &message);
  // Everything the report holds, as text (what Copy and Save give).
  std::string ReportText() const;
  // Posts the report; false (and a message) when it could not be sent.
  bool Send();
  // The server's answer to the last Send.
  const std::string &Reply() const { return reply_; }

  // Captures the active window as "screenshot.jpg" in the application-data folder;
  // returns its path, or empty when there is no active window.
  static std::string CaptureActiveWindow();
  // Shows the report for a message (the hook the log's error memory calls).
  static void ShowErrorReport(const std::string &message);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void SaveAs();

  std::unique_ptr<Ui::TExceptionReportDlg> ui_;
  std::string message_;
  std::string screenshot_;
  std::string details_;
  std::string reply_;
};

} // namespace tabuvert
