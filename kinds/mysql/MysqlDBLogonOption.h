#pragma once
// Logon settings of a MySQL/MariaDB server.
#include "db/LogonOption.h"

namespace tabuvert {

class TMysqlDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Server;
  std::string Database;
  std::string Port = "3306"; // decimal text

  std::string GetDBType() const override { return "Mysql"; }
  bool Validate() override;
  // "mysql_" names first, the plain names when the prefixed value is empty.
  void LoadFromParams(const NameValueList &params) override;
  std::string GetBatchParams() const override;
  // user@server:port:database, each part only when set; through SSH
  // "SSH user@sshhost:port:database".
  std::string GetConnectionDescription() const override;

  void ReadConnection(const TDBConnection &connection) override;
  // The port is the Port text as a number, 3306 when it is not one.
  void WriteConnection(TDBConnection &connection) const override;
  // Through an open tunnel the connection points at its local end: Port becomes the
  // tunnel's destination port.
  void ReadConnectionAndTunnel(const TDBConnection &connection, const TSSHConnection &tunnel) override;
  // Raises the server's max_allowed_packet to MaxAllowedPacket where it is lower (errors are
  // only logged), then connects again so that the session sees the new value.
  void AfterConnect(TDBConnection &connection) override;

  static constexpr int64_t MaxAllowedPacket = 500 * 1024 * 1024;

protected:
  void ReadIni(const IniFile &ini, const std::string &section) override;
  void WriteIni(IniFile &ini, const std::string &section) const override;
  void ReadRegistry(const SettingsStore &store, const std::string &key) override;
  void WriteRegistry(SettingsStore &store, const std::string &key) const override;
};

// Makes "UMysqlDBLogonOption.TMysqlDBLogonOption" creatable by name.
void RegisterMysqlDBLogonOption();

} // namespace tabuvert
