#pragma once
// Wizard pages: every page is a window of its own with the step list on the left, the
// page's work area on the right and the button row below. Back/Next raise events the
// wizard handles; closing a page in any way raises OnPageClose, which ends the wizard.
#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QPushButton;
class QHBoxLayout;

namespace tabuvert {

class TConvertSession;

using TWizardStep = std::pair<std::string, std::string>; // name, description

class TWizardDlg : public QDialog {
  Q_OBJECT
public:
  explicit TWizardDlg(QWidget *parent = nullptr);
  ~TWizardDlg() override;

  std::function<void()> OnBack;
  std::function<void()> OnNext;
  std::function<void()> OnPageClose;

  void SetSteps(const std::vector<TWizardStep> &steps, int index);
  void HideBack();
  QWidget *WorkArea() const { return work_; }
  QListWidget *StepList() const { return steps_; }
  QPushButton *BackButton() const { return back_; }
  QPushButton *NextButton() const { return next_; }
  QPushButton *CancelButton() const { return cancel_; }
  // Shows the page centred on the screen (or over its parent) and brings it to the front.
  void ShowPage();

  void reject() override; // Escape and Cancel close the page

protected:
  void closeEvent(QCloseEvent *event) override;
  // False keeps the page open when the user closes it.
  virtual bool AllowClose() { return true; }
  QHBoxLayout *ButtonRow() const { return buttons_; }
  // Loads a Designer form into the work area.
  template <class Form> void SetupForm(Form &form) { form.setupUi(work_); }

private:
  QListWidget *steps_;
  QWidget *work_;
  QHBoxLayout *buttons_;
  QPushButton *back_;
  QPushButton *next_;
  QPushButton *cancel_;
  bool centred_ = false;
};

// Summary pages show the session's summary text.
class TSummaryDlg : public TWizardDlg {
  Q_OBJECT
public:
  using TWizardDlg::TWizardDlg;
  virtual void ShowSummary(const TConvertSession &session) = 0;
};

// Run pages: "Back", "Stop", "Close", "Save Session", "View".
class TConvertDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TConvertDlg(QWidget *parent = nullptr);

  std::function<void()> OnStop;
  std::function<void()> OnSaveSession;
  std::function<bool()> OnCanClose;
  std::function<void()> OnView;

  virtual void BeginRun();
  virtual void EndRun();
  bool Running() const { return running_; }
  QPushButton *StopButton() const { return stop_; }
  QPushButton *CloseButton() const { return close_; }
  QPushButton *SaveButton() const { return save_; }
  QPushButton *ViewButton() const { return view_; }
  // The output text the run writes into (appends one line).
  virtual void AppendOutput(const std::string &line) = 0;

protected:
  bool AllowClose() override;

private:
  QPushButton *stop_;
  QPushButton *close_;
  QPushButton *save_;
  QPushButton *view_;
  bool running_ = false;
  bool closing_ = false;
  bool closeAfterRun_ = false; // Close pressed after Stop: closes when the run has ended
};

} // namespace tabuvert
