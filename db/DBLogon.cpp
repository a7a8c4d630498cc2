#include "db/DBLogon.h"

#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/SSHConnection.h"
#include "db/access/DBConnection.h"
#include "db/access/UniProvider.h"
#include "platform/Error.h"
#include "platform/NameValueList.h"

namespace tabuvert {

namespace {
void LogError(const std::string &message) { GlobalLog().Error(message); }
// Shared by all logons of the process; while it is null, EnsureConnected reports through LogError.
TDBLogon::TErrorHook g_errorHook = nullptr;
} // namespace

// ---- TDBLogonForm ----------------------------------------------------------

void TDBLogonForm::SetConnection(TDBConnection *connection) {
  connection_ = connection;
  InitForConnection();
}

void TDBLogonForm::ConnectDatabase() {
  if (!connection_ || !tunnel_) throw Error("The logon dialog is not bound to a connection", ErrorKind::Connect);
  // Missing settings count as "no tunnel", whereas a missing connection or tunnel has already
  // raised above.
  ConnectThroughTunnel(*connection_, *tunnel_, option_ && option_->UseSSH);
}

void ConnectThroughTunnel(TDBConnection &connection, TSSHConnection &tunnel, bool useSSH) {
  if (useSSH) {
    // The connection must still hold the database's own port here, because the redirect below
    // overwrites it. Port 3307 leads the tunnel to 3307; port 0 leads it to 3306.
    tunnel.SetDestPort(connection.Port() > 0 ? connection.Port() : 3306);
    tunnel.OpenTunnel();
    connection.SetServer("127.0.0.1");
    // Read only after OpenTunnel, since opening can change the local port.
    connection.SetPort(tunnel.LocalPort());
  }
  connection.Connect();
}

// ---- TDBLogon --------------------------------------------------------------

TDBLogon::TDBLogon(std::string kind) : kind_(std::move(kind)) {
  std::string normalized = NormalizeDBType(kind_);
  provider_ = TRttiUtil::CreateComponentAs<TUniProvider>(ProviderClassName(GetProviderName(normalized)), nullptr);
  connection_ = TDBObjectFactory::CreateConnection(normalized);
  tunnel_ = std::make_unique<TSSHConnection>();
  option_ = TDBObjectFactory::CreateKindObject<TDBLogonOption>(normalized, "DBLogonOption");
  option_->InitConnection(*connection_);
}

TDBLogon::~TDBLogon() {
  // The dialog holds plain pointers to the connection, the tunnel and the settings, so it has to
  // go before them.
  form_.reset();
  option_.reset();
  if (connection_) connection_->Disconnect();
  if (tunnel_) tunnel_->CloseTunnel();
}

TDBLogonForm *TDBLogon::GetLogonForm() {
  if (!form_) {
    // Created on first use: a dialog needs the window face, which the unattended face never starts.
    std::string name = GetKindClassName(kind_, "LogonForm");
    if (!TRttiUtil::IsRegistered(name)) return nullptr;
    form_ = TRttiUtil::CreateComponentAs<TDBLogonForm>(name, nullptr);
    form_->SetSSHConnection(tunnel_.get());
    form_->SetLogonOption(option_.get());
  }
  // Runs on each call, so InitForConnection is repeated for an existing dialog. The tunnel and the
  // settings are handed over earlier so that it can already use them.
  form_->SetConnection(connection_.get());
  return form_.get();
}

std::string TDBLogon::DatabaseName() const { return connection_->Database(); }

bool TDBLogon::LogonFromIni(const std::string &fileName, const std::string &section) {
  // Loading comes before the disconnect: a section that raises leaves the current connection open.
  option_->LoadFromIni(fileName, section);
  connection_->Disconnect();
  tunnel_->CloseTunnel();
  option_->WriteConnectionAndTunnel(*connection_, *tunnel_);
  // Built after the settings are written, so the message names the database now being logged on to
  // and not the previous one.
  const std::string prefix = "Can not via ini login database " + DatabaseName() + ". ";
  if (option_->UseSSH) {
    try {
      tunnel_->SetDestPort(connection_->Port() > 0 ? connection_->Port() : 3306);
      tunnel_->OpenTunnel();
      connection_->SetServer("127.0.0.1");
      connection_->SetPort(tunnel_->LocalPort());
    } catch (const Error &e) {
      throw Error(prefix + "At SSH connect: " + e.message(), ErrorKind::Connect);
    }
  }
  return ConnectOrClose(prefix);
}

bool TDBLogon::LogonFromParams(const NameValueList &params) {
  option_->LoadFromParams(params);
  connection_->Disconnect();
  tunnel_->CloseTunnel();
  option_->WriteConnectionAndTunnel(*connection_, *tunnel_);
  return ConnectOrClose("Can not via cmd login database " + DatabaseName() + ". ");
}

bool TDBLogon::ConnectOrClose(const std::string &errorPrefix) {
  try {
    option_->CheckConnectable();
    connection_->Connect();
    bool connected = connection_->Connected();
    // An Error raised here also counts as a failed logon and closes both the connection and the
    // tunnel.
    option_->AfterConnect(*connection_);
    return connected;
  } catch (const Error &e) {
    connection_->Disconnect();
    tunnel_->CloseTunnel();
    throw Error(errorPrefix + e.message(), ErrorKind::Connect);
  }
}

bool TDBLogon::IsConnected() const { return connection_->Connected(); }

void TDBLogon::Disconnect() {
  connection_->Disconnect();
  tunnel_->CloseTunnel();
}

bool TDBLogon::EnsureConnected() {
  bool alive = false;
  std::unique_ptr<TDBHelper> helper = TDBObjectFactory::CreateDBHelper(kind_);
  std::string test = helper->GetTestStatement();
  if (test.empty()) {
    alive = connection_->Connected();
  } else if (connection_->Connected()) {
    try {
      std::unique_ptr<TDBQuery> q = connection_->CreateQuery();
      // Only whether the statement opens matters, not what it returns. A closed connection skips
      // the test and goes straight to reconnecting.
      q->SetSQL(test);
      q->Open();
      alive = true;
    } catch (const Error &) {
      alive = false;
    }
  }
  if (alive) return true;
  try {
    connection_->Disconnect();
    // A connection that went through a tunnel which has since broken needs the tunnel back
    // first; the tunnel keeps its destination and tries its last local port again.
    if (option_->UseSSH && connection_->Server() == "127.0.0.1" && connection_->Port() == tunnel_->LocalPort() &&
        !tunnel_->IsOpen()) {
      tunnel_->OpenTunnel();
      // The reopened tunnel may have had to take another local port, so the connection is pointed
      // at it again.
      connection_->SetPort(tunnel_->LocalPort());
    }
    connection_->Connect();
  } catch (const Error &e) {
    (g_errorHook ? g_errorHook : LogError)(e.message());
  }
  return connection_->Connected();
}

std::string TDBLogon::GetConnectionDescription() const {
  // A separate settings object is filled from the connection and the tunnel, so option_ stays
  // untouched and the name reflects what they hold now.
  std::unique_ptr<TDBLogonOption> o = TDBObjectFactory::CreateKindObject<TDBLogonOption>(kind_, "DBLogonOption");
  o->ReadConnectionAndTunnel(*connection_, *tunnel_);
  return o->GetConnectionDescription();
}

void TDBLogon::SetErrorHook(TErrorHook hook) { g_errorHook = hook; }

} // namespace tabuvert
