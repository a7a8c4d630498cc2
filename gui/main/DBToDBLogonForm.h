#pragma once
// The logon dialog of the window face: one page per side, each holding the logon panel of
// its side's kind. Created once with the main window and reused; the panels belong to their
// logons and are handed back to them when the dialog goes.
#include <QDialog>

#include <memory>

namespace Ui {
class TDBToDBLogonForm;
}

namespace tabuvert {

class TDBObjectFactory;
class TLogonPanel;

class TDBToDBLogonForm : public QDialog {
  Q_OBJECT
public:
  TDBToDBLogonForm(TDBObjectFactory &source, TDBObjectFactory &target, QWidget *parent = nullptr);
  ~TDBToDBLogonForm() override;

  Ui::TDBToDBLogonForm &UI() { return *ui_; }
  TLogonPanel *SourcePanel() const { return source_; }
  TLogonPanel *TargetPanel() const { return target_; }
  // Rebinds the panels and refreshes their status, then runs the dialog (through the dialog
  // hook). True when both connections are open afterwards.
  bool Execute();
  // "Ok": closes the dialog when both sides are connected, else names the side to log on.
  void OkClicked();

protected:
  void showEvent(QShowEvent *event) override;

private:
  TLogonPanel *Embed(TDBObjectFactory &factory, QWidget *page, const char *role);

  std::unique_ptr<Ui::TDBToDBLogonForm> ui_;
  TDBObjectFactory &sourceFactory_;
  TDBObjectFactory &targetFactory_;
  TLogonPanel *source_ = nullptr;
  TLogonPanel *target_ = nullptr;
};

} // namespace tabuvert
