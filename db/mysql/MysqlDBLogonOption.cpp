/*
 * Holds the MySQL side of a logon: checks the entered fields, fills them from batch parameters and
 * turns them back into such parameters, builds a one-line description, and loads and saves them in
 * an ini file or the settings store. Load and save run the base class's part first, then handle
 * server, port, user name and database here. The port is kept as text, so the code that needs a
 * number converts it on the spot.
 */
#include "db/mysql/MysqlDBLogonOption.h"

#include "platform/IniFile.h"
#include "platform/NameValueList.h"
#include "platform/SettingsStore.h"
#include "platform/StrUtil.h"

namespace tabuvert {

bool TMysqlDBLogonOption::Validate() {
  ErrorMessage.clear();
  // The checks stop at the first empty field, so one message is shown at a time. An empty Database
  // passes.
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
  // Lower-cased here, so "TRUE" and "true" are stored alike.
  UseUnicode = LowerCase(ParamValue(params, "mysql_unicode", "unicode"));
}

std::string TMysqlDBLogonOption::GetBatchParams() const {
  return BatchItem("mysql_username", Username) + BatchItem("mysql_password", ShownPassword(Password)) +
         BatchItem("mysql_server", Server) + BatchItem("mysql_database", Database) + BatchItem("mysql_port", Port) +
         BatchItem("mysql_unicode", UseUnicode);
}

std::string TMysqlDBLogonOption::GetConnectionDescription() const {
  // The SSH form names the SSH host in place of Server and keeps its colons even when Port or
  // Database is empty.
  if (UseSSH) return "SSH " + Username + "@" + SSHOption.SSHHost + ":" + Port + ":" + Database;
  std::string r;
  if (!Username.empty()) r += Username + "@";
  if (!Server.empty()) r += Server + ":";
  // Text that is not a number, or a port of 0 or less, is left out.
  if (int port = StrToIntDef(Port, 0); port > 0) r += IntToStr(port) + ":";
  if (!Database.empty()) r += Database;
  // Without a database, "root@db:3306:" loses its last colon.
  if (!r.empty() && r.back() == ':') r.pop_back();
  return r;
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
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
}

void TMysqlDBLogonOption::ReadRegistry(const SettingsStore &store, const std::string &key) {
  TDBLogonOption::ReadRegistry(store, key);
  Server = store.ReadString(key, "Server");
  // Missing or non-numeric text becomes 3306, so Port holds a number after this load; ReadIni
  // takes the text as it stands.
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
