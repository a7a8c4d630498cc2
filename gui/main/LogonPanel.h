#pragma once
// The logon panel of one database kind: a widget that is also the kind's logon dialog
// (TDBLogonForm), created by name through the class registry and owned by the kind's logon.
// Every concrete panel holds the controls lblConnect, btnConnect, btnHelp and
// cbbRecentDatabases; the base binds them by name and runs the connection attempt.
#include <QWidget>

#include <string>

#include "db/DBLogon.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tabuvert {

class TLogonPanel : public QWidget, public TDBLogonForm {
  Q_OBJECT
public:
  ~TLogonPanel() override;

  // "Source" or "Dest", set by the two-page logon dialog from the factory the connection
  // belongs to; empty for a panel used alone.
  void SetRole(const std::string &role) { role_ = role; }
  const std::string &Role() const { return role_; }
  bool IsTarget() const { return role_ == "Dest"; }

  // The Connect button's action: validates, connects (off the window's thread), saves the
  // logon on success. True when the connection is open afterwards.
  bool ConnectClicked();
  // "Connected." (green) when the connection is open, else "Not Connected.".
  void RefreshStatus();
  // The last failure's text (empty after a success), for tests and the caller.
  const std::string &LastError() const { return lastError_; }

  // Help topic: "/logon/<provider>_logon.html" of the help pages.
  static std::string HelpTopic(const std::string &providerName);

protected:
  TLogonPanel();
  // Binds the four common controls; raises "Can not find '<name>' in '<panel>'".
  void BindCommonControls();

  void InitForConnection() override;
  virtual bool CheckInput() { return true; }
  virtual void BeforeConnect() {}
  virtual std::string ErrorDetail() const { return {}; }
  virtual void ShowOption(const TDBLogonOption &option) = 0;
  virtual void StoreOption(TDBLogonOption &option) = 0;
  // Fills the controls for a first run (no saved logon).
  virtual void ShowDefaults() {}
  // On the window's thread after the connection opened (ConnectDatabase runs on a worker).
  virtual void AfterConnected() {}

  // Sets the status text in a colour (empty: the normal text colour).
  void SetStatus(const QString &text, const QColor &colour);
  void ReportError(const std::string &message);
  void FillRecentDatabases();

  QLabel *lblConnect = nullptr;
  QPushButton *btnConnect = nullptr;
  QPushButton *btnHelp = nullptr;
  QComboBox *cbbRecentDatabases = nullptr;

private:
  void RecentChosen(int index);

  std::string role_;
  std::string lastError_;
};

} // namespace tabuvert
