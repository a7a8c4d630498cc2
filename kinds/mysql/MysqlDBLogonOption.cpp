/*
 * Carries MySQL logon settings between parameter lists, ini sections, the settings store and a
 * connection. Port stays text in the object and becomes a number where the connection or the
 * settings store needs one, with 3306 as the fallback. The overrides that load or save call the
 * base class first and then handle their own fields. AfterConnect works on a connection that is
 * already open and replaces its session.
 */
#include "kinds/mysql/MysqlDBLogonOption.h"

#include "base/Log.h"
#include "db/SSHConnection.h"
#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/NameValueList.h"
#include "platform/SettingsStore.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// Reports only the first missing field, in the order tested. Database may stay empty, and Port is
// tested for presence, not for being a number.
bool TMysqlDBLogonOption::Validate() {
  ErrorMessage.clear();
  if (Username.empty())
    ErrorMessage = "Please enter Username.";
  else if (Password.empty())
    ErrorMessage = "Please enter Password.";
  else if (Server.empty())
    ErrorMessage = "Please enter Server (hostname or ip).";
  else if (Port.empty())
    ErrorMessage = "Please enter Port.";
  return ErrorMessage.empty();
}

void TMysqlDBLogonOption::LoadFromParams(const NameValueList &params) {
  Username = ParamValue(params, "mysql_username", "username");
  Password = ParamValue(params, "mysql_password", "password");
  Server = ParamValue(params, "mysql_server", "server");
  Database = ParamValue(params, "mysql_database", "database");
  Port = ParamValue(params, "mysql_port", "port");
  UseUnicode = LowerCase(ParamValue(params, "mysql_unicode", "unicode"));
}

// Writes the prefixed names, which LoadFromParams looks up first.
std::string TMysqlDBLogonOption::GetBatchParams() const {
  return BatchItem("mysql_username", Username) + BatchItem("mysql_password", ShownPassword(Password)) +
         BatchItem("mysql_server", Server) + BatchItem("mysql_database", Database) + BatchItem("mysql_port", Port) +
         BatchItem("mysql_unicode", UseUnicode);
}

std::string TMysqlDBLogonOption::GetConnectionDescription() const {
  if (UseSSH) return "SSH " + Username + "@" + SSHOption.SSHHost + ":" + Port + ":" + Database;
  std::string r;
  if (!Username.empty()) r += Username + "@";
  if (!Server.empty()) r += Server + ":";
  // A port that is zero, negative or not a number is left out.
  if (int port = StrToIntDef(Port, 0); port > 0) r += IntToStr(port) + ":";
  if (!Database.empty()) r += Database;
  // Without a database the text ends in a separator: "user@host:3306:" becomes "user@host:3306".
  if (!r.empty() && r.back() == ':') r.pop_back();
  return r;
}

void TMysqlDBLogonOption::ReadConnection(const TDBConnection &connection) {
  TDBLogonOption::ReadConnection(connection);
  Server = connection.Server();
  Port = IntToStr(connection.Port());
  Username = connection.Username();
  Password = connection.Password();
  Database = connection.Database();
}

void TMysqlDBLogonOption::WriteConnection(TDBConnection &connection) const {
  TDBLogonOption::WriteConnection(connection);
  connection.SetServer(Server);
  connection.SetPort(StrToIntDef(Port, 3306));
  connection.SetUsername(Username);
  connection.SetPassword(Password);
  connection.SetDatabase(Database);
}

void TMysqlDBLogonOption::ReadConnectionAndTunnel(const TDBConnection &connection, const TSSHConnection &tunnel) {
  TDBLogonOption::ReadConnectionAndTunnel(connection, tunnel);
  // Set after the base call, so that nothing read there can replace the destination port. Without
  // an open tunnel, Port stays as the base call left it.
  if (tunnel.IsOpen()) Port = IntToStr(tunnel.DestPort());
}

void TMysqlDBLogonOption::AfterConnect(TDBConnection &connection) {
  if (!connection.Connected()) return;
  // Zero stands for "unknown" and counts as too low, so a failed or empty lookup still leads to
  // the attempt to raise the limit.
  int64_t value = 0;
  try {
    std::unique_ptr<TDBQuery> q = connection.CreateQuery();
    q->SetSQL("SHOW VARIABLES LIKE '%max_allowed_packet%'");
    q->Open();
    // SHOW VARIABLES returns the name in field 0 and the value in field 1; only the first row is
    // read.
    if (!q->Eof() && q->FieldCount() > 1) value = TryStrToInt64(q->Fields(1).AsStringView()).value_or(0);
    q->Close();
  } catch (const Error &) {
    value = 0;
  }
  if (value < MaxAllowedPacket) {
    try {
      // SET GLOBAL needs an administrative privilege, which ordinary accounts often lack. A
      // refusal is therefore logged together with the value found, and the logon goes on.
      connection.ExecSQL("set global max_allowed_packet = " + IntToStr(MaxAllowedPacket));
      GlobalLog().Debug("set max_allowed_packet to " + IntToStr(MaxAllowedPacket));
    } catch (const Error &e) {
      GlobalLog().Debug("max_allowed_packet system value: " + IntToStr(value));
      GlobalLog().Debug("max_allowed_packet set exception: " + e.message());
    }
  }
  // The reconnect happens even when the limit was high enough or could not be raised. Session
  // settings made before this call are lost, and an error from Connect reaches the caller because
  // it is outside the try blocks.
  connection.Disconnect();
  connection.Connect();
}

void TMysqlDBLogonOption::ReadIni(const IniFile &ini, const std::string &section) {
  TDBLogonOption::ReadIni(ini, section);
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "3306");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
}

void TMysqlDBLogonOption::WriteIni(IniFile &ini, const std::string &section) const {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Server", Server);
  // The ini file keeps the port text as it stands, whereas WriteRegistry stores a checked number.
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
}

void TMysqlDBLogonOption::ReadRegistry(const SettingsStore &store, const std::string &key) {
  TDBLogonOption::ReadRegistry(store, key);
  Server = store.ReadString(key, "Server");
  // The round trip through a number turns a missing or non-numeric port into "3306".
  Port = IntToStr(StrToIntDef(store.ReadString(key, "Port"), 3306));
  Username = store.ReadString(key, "Username");
  Database = store.ReadString(key, "Database");
}

void TMysqlDBLogonOption::WriteRegistry(SettingsStore &store, const std::string &key) const {
  TDBLogonOption::WriteRegistry(store, key);
  store.WriteString(key, "Server", Server);
  store.WriteString(key, "Port", IntToStr(StrToIntDef(Port, 3306))); // an integer value
  store.WriteString(key, "Username", Username);
  store.WriteString(key, "Database", Database);
}

void RegisterMysqlDBLogonOption() { TRttiUtil::RegisterClass<TMysqlDBLogonOption>(); }

} // namespace tabuvert
