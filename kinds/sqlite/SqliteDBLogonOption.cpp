/*
 * Holds the path and password of an SQLite file and carries them between parameters, connections,
 * ini files and the settings store. Each read or write of a connection or store calls the base
 * class first and then adds the fields kept here. Validate and CheckConnectable treat a missing
 * file differently: the first reports it, the second creates it if the folder exists.
 */
#include "kinds/sqlite/SqliteDBLogonOption.h"

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/NameValueList.h"
#include "platform/SettingsStore.h"
#include "platform/StrUtil.h"

namespace tabuvert {

bool TSqliteDBLogonOption::Validate() {
  // Clears the message of an earlier call, because the result is true exactly when the message is
  // still empty at the end.
  ErrorMessage.clear();
  if (Database.empty())
    ErrorMessage = "Please choose Sqlite file.";
  else if (!FileExists(Database))
    ErrorMessage = "File " + Database + " not exists.";
  return ErrorMessage.empty();
}

void TSqliteDBLogonOption::LoadFromParams(const NameValueList &params) {
  Database = ParamValue(params, "sqlite_database", "database");
  Password = ParamValue(params, "sqlite_password", "password");
  // A given value is stored in lower case, so "True" becomes "true", while the default set below
  // is "False"; a comparison with this field has to ignore case.
  UseUnicode = LowerCase(ParamValue(params, "sqlite_unicode", ""));
  if (UseUnicode.empty()) UseUnicode = "False";
}

// Uses the same "sqlite_" names that LoadFromParams looks for. The password goes through
// ShownPassword first, so the text need not hold it as it is stored.
std::string TSqliteDBLogonOption::GetBatchParams() const {
  return BatchItem("sqlite_database", Database) + BatchItem("sqlite_password", ShownPassword(Password)) +
         BatchItem("sqlite_unicode", UseUnicode);
}

void TSqliteDBLogonOption::ReadConnection(const TDBConnection &connection) {
  TDBLogonOption::ReadConnection(connection);
  // Only the path and password are copied here; UseUnicode is neither read from the connection nor
  // written to it by this class.
  Database = connection.Database();
  Password = connection.Password();
}

void TSqliteDBLogonOption::WriteConnection(TDBConnection &connection) const {
  TDBLogonOption::WriteConnection(connection);
  connection.SetDatabase(Database);
  connection.SetPassword(Password);
}

void TSqliteDBLogonOption::InitConnection(TDBConnection &connection) {
  connection.SpecificOptions().SetValue("Direct", "True");
  connection.SpecificOptions().SetValue("NativeDate", "False");
}

// Although const, this can change the disk: a missing file is created empty. It returns normally
// if the file exists or was created, and otherwise raises an error of the kind Connect.
void TSqliteDBLogonOption::CheckConnectable() const {
  if (Database.empty()) throw Error("Please choose Sqlite file.", ErrorKind::Connect);
  if (FileExists(Database)) return;
  // A target file that does not exist yet is made (an empty file is an empty database);
  // its folder must exist, so that a mistyped path is not made silently.
  std::string folder = ExtractFileDir(Database);
  // A bare file name such as "data.db" has no folder part and refers to the current directory.
  if (folder.empty()) folder = ".";
  if (!DirectoryExists(folder))
    throw Error("The folder " + folder + " of the SQLite file " + Database + " does not exist.", ErrorKind::Connect);
  try {
    WriteFileText(Database, "");
  } catch (const std::exception &e) {
    // Wraps the file error so that callers see a Connect error naming the database, with the
    // original reason at the end.
    throw Error("Can not create the SQLite file " + Database + ": " + e.what(), ErrorKind::Connect);
  }
  TLog::GetLogger("cmdline").Info("Created SQLite file " + Database);
}

void TSqliteDBLogonOption::ReadIni(const IniFile &ini, const std::string &section) {
  TDBLogonOption::ReadIni(ini, section);
  // A missing entry leaves Database empty, which Validate then reports as no file chosen. The
  // password is not handled at this level.
  Database = ini.ReadString(section, "Database", "");
}

void TSqliteDBLogonOption::WriteIni(IniFile &ini, const std::string &section) const {
  TDBLogonOption::WriteIni(ini, section);
  ini.WriteString(section, "Database", Database);
}

void TSqliteDBLogonOption::ReadRegistry(const SettingsStore &store, const std::string &key) {
  TDBLogonOption::ReadRegistry(store, key);
  // Uses the same entry name as WriteRegistry; the two must change together or a saved path is no
  // longer found.
  Database = store.ReadString(key, "Database");
}

void TSqliteDBLogonOption::WriteRegistry(SettingsStore &store, const std::string &key) const {
  TDBLogonOption::WriteRegistry(store, key);
  store.WriteString(key, "Database", Database);
}

void RegisterSqliteDBLogonOption() { TRttiUtil::RegisterClass<TSqliteDBLogonOption>(); }

} // namespace tabuvert
