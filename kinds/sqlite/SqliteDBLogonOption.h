#pragma once
// Logon settings of an SQLite database file.
#include "db/LogonOption.h"

namespace tabuvert {

class TSqliteDBLogonOption : public TDBLogonOption {
public:
  std::string Database; // full path of the database file

  std::string GetDBType() const override { return "Sqlite"; }
  bool Validate() override;
  // "sqlite_" names first; the database and password fall back to the plain names,
  // the character handling does not and is "False" when missing.
  void LoadFromParams(const NameValueList &params) override;
  std::string GetBatchParams() const override;
  std::string GetConnectionDescription() const override { return Database; }

  void ReadConnection(const TDBConnection &connection) override;
  void WriteConnection(TDBConnection &connection) const override;
  // Provider options "Direct" = "True" and "NativeDate" = "False".
  void InitConnection(TDBConnection &connection) override;
  // A logon opens an existing file only: raises "File <path> not exists." otherwise,
  // so that a mistyped path is reported instead of creating an empty database.
  void CheckConnectable() const override;

protected:
  void ReadIni(const IniFile &ini, const std::string &section) override;
  void WriteIni(IniFile &ini, const std::string &section) const override;
  void ReadRegistry(const SettingsStore &store, const std::string &key) override;
  void WriteRegistry(SettingsStore &store, const std::string &key) const override;
};

// Makes "USqliteDBLogonOption.TSqliteDBLogonOption" creatable by name.
void RegisterSqliteDBLogonOption();

} // namespace tabuvert
