#pragma once
// The logon of one database kind: owns the kind's provider component, its connection
// (which exists, closed, for the whole life of the logon), the SSH tunnel, the logon
// settings and, in the window face, the kind's logon dialog. Logs on from a section of an
// INI file (a session file) or from command-line parameters; the dialog logs on
// interactively through the same connection and tunnel.
#include <memory>
#include <string>

#include "base/RttiUtil.h"

namespace tabuvert {

class NameValueList;
class TDBConnection;
class TDBLogonOption;
class TSSHConnection;
class TUniProvider;

// The logon dialog of one kind, built by the window face and registered under the kind's
// "LogonForm" class name. The logon hands it its connection, tunnel and settings.
class TDBLogonForm : public TObject {
public:
  void SetSSHConnection(TSSHConnection *tunnel) { tunnel_ = tunnel; } // not owned
  void SetLogonOption(TDBLogonOption *option) { option_ = option; }   // not owned
  // Binds the dialog to a connection (not owned), then InitForConnection.
  void SetConnection(TDBConnection *connection);

  TDBConnection *GetConnection() const { return connection_; }
  TSSHConnection *GetSSHConnection() const { return tunnel_; }
  TDBLogonOption *GetLogonOption() const { return option_; }

protected:
  // Called each time the dialog is bound to a connection.
  virtual void InitForConnection() {}
  // Opens the connection from the settings already written to the connection and the
  // tunnel: through the tunnel when the settings ask for it (ConnectThroughTunnel).
  virtual void ConnectDatabase();

private:
  TDBConnection *connection_ = nullptr;
  TSSHConnection *tunnel_ = nullptr;
  TDBLogonOption *option_ = nullptr;
};

// With useSSH: leads the tunnel to the connection's port, opens it and points the
// connection at 127.0.0.1 and the tunnel's local port. Then connects. Raises the tunnel's or
// the connection's error.
void ConnectThroughTunnel(TDBConnection &connection, TSSHConnection &tunnel, bool useSSH);

class TDBLogon : public TObject {
public:
  // Creates the provider component, the connection, the tunnel and the kind's settings
  // (raises the registry's error for a kind without them), then lets the settings
  // initialise the connection. The dialog is created on first use (GetLogonForm).
  explicit TDBLogon(std::string kind);
  ~TDBLogon() override;

  const std::string &GetDBType() const { return kind_; }
  TDBConnection &GetConnection() const { return *connection_; }
  TUniProvider &GetProvider() const { return *provider_; }
  TSSHConnection &GetSSHConnection() const { return *tunnel_; }
  TDBLogonOption &GetLogonOption() const { return *option_; }
  // The kind's logon dialog bound to the connection; null when no dialog class is
  // registered for the kind (the unattended face registers none).
  TDBLogonForm *GetLogonForm();
  // Frees the dialog (the window face does so before its toolkit shuts down).
  void FreeLogonForm() { form_.reset(); }

  // Loads the settings from the section, opens the tunnel when they ask for it and
  // connects. Returns whether the connection is open. Raises
  // "Can not via ini login database <db>. [At SSH connect: ]<reason>".
  virtual bool LogonFromIni(const std::string &fileName, const std::string &section);
  // Loads the settings from the parameters and connects (never through a tunnel).
  // Returns whether the connection is open. Raises "Can not via cmd login database <db>. <reason>".
  virtual bool LogonFromParams(const NameValueList &params);

  virtual bool IsConnected() const;
  // Closes the connection, then the tunnel.
  virtual void Disconnect();
  // Runs the kind's test statement (or, without one, asks the connection whether it is
  // open); when the connection is not alive, connects again. A failure is reported
  // through the error hook. Returns whether it is open.
  virtual bool EnsureConnected();
  // The display name of the logon (also its saved-logon name); never holds a password.
  std::string GetConnectionDescription() const;

  // Shows a connection error to the user. The window face installs a message box; without
  // one the text goes to the log at error level.
  using TErrorHook = void (*)(const std::string &message);
  static void SetErrorHook(TErrorHook hook);

protected:
  // The database name the logon messages give: the settings' database (or file).
  std::string DatabaseName() const;
  // Connects with the settings already written; on failure closes connection and tunnel and
  // raises the error with errorPrefix before the database's text.
  bool ConnectOrClose(const std::string &errorPrefix);

  std::string kind_;
  std::unique_ptr<TUniProvider> provider_;
  std::unique_ptr<TDBConnection> connection_;
  std::unique_ptr<TSSHConnection> tunnel_;
  std::unique_ptr<TDBLogonForm> form_;
  std::unique_ptr<TDBLogonOption> option_;
};

} // namespace tabuvert
