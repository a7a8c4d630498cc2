/*
 * Carries one database kind's logon from the saved entries to an open connection. Choosing an
 * entry loads it into the logon option and shows it in the controls; Connect goes the other way,
 * from the controls through the option into the connection and its tunnel. Derived panels supply
 * the two conversions, ShowOption and StoreOption, plus optional hooks around the attempt.
 * BindCommonControls has to succeed before the other methods touch the controls, whose pointers
 * start out null.
 */
#include "gui/main/LogonPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "base/Log.h"
#include "db/LogonOption.h"
#include "db/SSHConnection.h"
#include "db/access/DBConnection.h"
#include "gui/Ask.h"
#include "gui/Background.h"
#include "gui/GuiConfig.h"
#include "gui/main/HelpPages.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

TLogonPanel::TLogonPanel() : QWidget(nullptr) {}

TLogonPanel::~TLogonPanel() = default;

void TLogonPanel::BindCommonControls() {
  // The widget class is deduced from the field, so a control with the right name but another class
  // also counts as not found.
  auto find = [this]<class W>(W *&field, const char *name) {
    field = findChild<W *>(QString::fromLatin1(name));
    if (!field) throw Error("Can not find '" + std::string(name) + "' in '" + objectName().toStdString() + "'");
  };
  find(lblConnect, "lblConnect");
  find(btnConnect, "btnConnect");
  find(btnHelp, "btnHelp");
  find(cbbRecentDatabases, "cbbRecentDatabases");
  connect(btnConnect, &QPushButton::clicked, this, [this] { ConnectClicked(); });
  connect(cbbRecentDatabases, QOverload<int>::of(&QComboBox::activated), this, &TLogonPanel::RecentChosen);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (GetConnection()) OpenHelpTopic(this, HelpTopic(GetConnection()->ProviderName()));
  });
}

std::string TLogonPanel::HelpTopic(const std::string &providerName) {
  std::string name = LowerCase(providerName);
  // This provider's name differs from its page name: "SQL Server" gives "/logon/mssql_logon.html".
  if (name == "sql server") name = "mssql";
  return "/logon/" + name + "_logon.html";
}

void TLogonPanel::FillRecentDatabases() {
  // Clearing and filling change the current index; the blocker keeps listeners from taking that
  // for a choice.
  QSignalBlocker block(cbbRecentDatabases);
  cbbRecentDatabases->clear();
  if (!GetLogonOption()) return;
  std::vector<std::string> names;
  GetLogonOption()->GetSavedLogonNames(names);
  for (const auto &n : names)
    cbbRecentDatabases->addItem(QString::fromStdString(n));
}

void TLogonPanel::InitForConnection() {
  FillRecentDatabases();
  TDBLogonOption *option = GetLogonOption();
  if (!option) return;
  if (cbbRecentDatabases->count() == 0) {
    ShowDefaults();
  } else {
    QString last = QString::fromStdString(option->GetLastLogonName(role_));
    int index = cbbRecentDatabases->findText(last);
    // The remembered name may be missing from the list; the first saved logon is then used.
    if (index < 0) index = 0;
    {
      QSignalBlocker block(cbbRecentDatabases);
      cbbRecentDatabases->setCurrentIndex(index);
    }
    // Setting the index from code does not emit activated, so the entry is loaded by a direct
    // call.
    RecentChosen(index);
  }
  RefreshStatus();
}

void TLogonPanel::RecentChosen(int index) {
  TDBLogonOption *option = GetLogonOption();
  if (!option || index < 0) return;
  try {
    option->LoadFromRegistry(cbbRecentDatabases->itemText(index).toStdString());
  } catch (const std::exception &e) {
    // A saved logon that can't be read (a damaged password) is shown as far as it was read.
    ReportError(e.what());
  }
  ShowOption(*option);
}

void TLogonPanel::SetStatus(const QString &text, const QColor &colour) {
  lblConnect->setText(text);
  QPalette p = lblConnect->palette();
  p.setColor(QPalette::WindowText, colour.isValid() ? colour : palette().color(QPalette::WindowText));
  lblConnect->setPalette(p);
  // Painted at once, because "Connecting ..." must be visible before the attempt starts.
  lblConnect->repaint();
}

void TLogonPanel::RefreshStatus() {
  if (GetConnection() && GetConnection()->Connected())
    SetStatus("Connected.", QColor(0, 128, 0));
  else
    SetStatus("Not Connected.", QColor());
}

void TLogonPanel::ReportError(const std::string &message) {
  lastError_ = message;
  ShowError(this, message);
}

bool TLogonPanel::ConnectClicked() {
  TDBConnection *connection = GetConnection();
  TDBLogonOption *option = GetLogonOption();
  if (!connection || !option || !GetSSHConnection()) return false;
  if (!CheckInput()) return false;
  lastError_.clear();
  SetStatus("Connecting ...", QColor());
  // An exception from any step in this block, even a failed check of the input, ends with the
  // connection and the tunnel closed, including a session that was open before the click.
  try {
    BeforeConnect();
    StoreOption(*option);
    option->CheckConnectable();
    // The old session is closed before the tunnel it may run through, and both before the new
    // settings are written.
    if (connection->Connected()) connection->Disconnect();
    GetSSHConnection()->CloseTunnel();
    option->WriteConnectionAndTunnel(*connection, *GetSSHConnection());
    connection->SpecificOptions().SetIntValue("ConnectTimeout", TGuiConfig::Current().ConnectTimeout);
    // Off the window's thread, so that a slow or unreachable server never freezes the window.
    RunInBackground(this, [this] { ConnectDatabase(); });
  } catch (const std::exception &e) {
    // A failure while cleaning up is swallowed, so that the user sees the error that stopped the
    // attempt.
    try {
      GetConnection()->Disconnect();
      GetSSHConnection()->CloseTunnel();
    } catch (...) {
    }
    SetStatus("Cannot Connect.", QColor(Qt::red));
    ReportError(e.what() + ErrorDetail());
    return false;
  }
  // An attempt can end without an exception and still leave no connection. The status then shows
  // it, but no message appears and LastError stays empty.
  if (!connection->Connected()) {
    SetStatus("Cannot Connect.", QColor(Qt::red));
    return false;
  }
  AfterConnected();
  try {
    // The description serves as the entry's name, so connecting again under the same description
    // uses the same name. It is also remembered for this role, which InitForConnection reads at
    // the next start.
    const std::string name = option->GetConnectionDescription();
    option->SaveToRegistry(name);
    option->SetLastLogonName(name, role_);
    GlobalLog().Info(option->GetDescription());
    // The list is refilled to include the new entry, which is then selected without loading it
    // again.
    FillRecentDatabases();
    QSignalBlocker block(cbbRecentDatabases);
    cbbRecentDatabases->setCurrentIndex(cbbRecentDatabases->findText(QString::fromStdString(name)));
  } catch (const std::exception &e) {
    // Connected; only the history could not be written.
    GlobalLog().Error(std::string("Can not save the logon: ") + e.what());
  }
  SetStatus("Connected.", QColor(0, 128, 0));
  return true;
}

} // namespace tabuvert
