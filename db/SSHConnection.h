#pragma once
// Local port forwarding through an SSH session.
//
// OpenTunnel logs on to the SSH server with a user name and password, checks the
// server's host key against the known_hosts file of the application-data folder,
// listens on 127.0.0.1:LocalPort (never on other addresses) and carries every
// connection accepted there through its own direct-tcpip channel to DestPort on
// the SSH host. While the tunnel is open a background thread alone uses the SSH
// session; the calling thread only opens and closes it.
#include <functional>
#include <memory>
#include <string>

namespace tabuvert {

// Asked when the server's host key is not in the known_hosts file. Receives the
// question to show (lines separated by CR LF); returns true to accept the key,
// which is then stored in known_hosts.
using THostKeyConfirm = std::function<bool(const std::string &question)>;

// The version of the SSH library.
std::string SSHLibraryVersion();

class TSSHConnection {
public:
  static constexpr int DefaultLocalPort = 4217;
  static constexpr int PortSearchCount = 20;           // ports tried from LocalPort on
  static constexpr int ForwardOpenTimeoutSeconds = 15; // per forwarded connection

  TSSHConnection();
  ~TSSHConnection(); // closes the tunnel
  TSSHConnection(const TSSHConnection &) = delete;
  TSSHConnection &operator=(const TSSHConnection &) = delete;

  // Copied from the logon settings before each OpenTunnel.
  const std::string &SSHHost() const { return host_; }
  void SetSSHHost(const std::string &host) { host_ = host; }
  int SSHPort() const { return port_; }
  void SetSSHPort(int port) { port_ = port; }
  const std::string &SSHUserName() const { return userName_; }
  void SetSSHUserName(const std::string &userName) { userName_ = userName; }
  const std::string &SSHPassword() const { return password_; }
  void SetSSHPassword(const std::string &password) { password_ = password; }

  // The local end; DefaultLocalPort on a new object, afterwards the port last used.
  int LocalPort() const { return localPort_; }
  void SetLocalPort(int port) { localPort_ = port; }
  // The database port on the SSH host that the tunnel leads to.
  int DestPort() const { return destPort_; }
  void SetDestPort(int port) { destPort_ = port; }

  // Confirmation for an unknown host key. When this object has none, the
  // process-wide one is asked (the window face installs it); with neither, an
  // unknown key is refused.
  void SetHostKeyConfirm(THostKeyConfirm hook) { confirm_ = std::move(hook); }
  static void SetDefaultHostKeyConfirm(THostKeyConfirm hook);

  // Closes any open tunnel, connects and authenticates, checks the host key,
  // finds a free local port from LocalPort on and starts forwarding. Raises
  // Error (kind Connect) with a text that never contains the password.
  void OpenTunnel();
  // Stops forwarding, closes every forwarded connection, then the SSH session.
  // Harmless when nothing is open.
  void CloseTunnel();
  // True while the forwarding runs; false after CloseTunnel or when the SSH
  // session broke down. IsOpen and CloseTunnel also write what the forwarding
  // thread had to report (failed forwardings, a broken session) to the log.
  bool IsOpen() const;

private:
  class TForwarder;
  void LogForwarderMessages() const;

  std::string host_;
  int port_ = 22;
  std::string userName_;
  std::string password_;
  int localPort_ = DefaultLocalPort;
  int destPort_ = 3306;
  THostKeyConfirm confirm_;
  std::unique_ptr<TForwarder> forwarder_;
};

} // namespace tabuvert
