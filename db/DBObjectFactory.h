#pragma once
// Database kinds and the objects made for them. The core names kinds ("Mysql", "Sqlite"),
// never products: each kind-specific object is created from the class registry under a
// name composed of the kind and a role word ("UMysqlDBHelper.TMysqlDBHelper").
#include <memory>
#include <string>

#include "base/RttiUtil.h"

namespace tabuvert {

class TDBConnection;
class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TUniSqlExecutor;

// Kind name of a kind or provider name: the lower-cased text is tested for "postgres",
// "sql server", "mysql", "sqlite", "dbf" in this order; otherwise the text unchanged.
std::string NormalizeDBType(const std::string &text);
// "MsSql" -> "SQL Server", "Mysql" -> "MySQL", "Postgres" -> "PostgreSQL", "Sqlite" -> "SQLite".
std::string GetProviderName(const std::string &kind);
// "My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" -> "MsSql", "Mdb" -> "Access".
std::string ExpandDBTypeAbbreviation(const std::string &text);
// "U" + kind + role + ".T" + kind + role, the kind normalised first.
std::string GetKindClassName(const std::string &kind, const std::string &role);

// One per database kind in use: owns the kind's logon (and so its connection), dictionary
// and SQL executor.
class TDBLogonOption;

class TDBObjectFactory : public TObject {
public:
  // Creates the logon, then the dictionary and the SQL executor for the logon's connection.
  explicit TDBObjectFactory(std::string kind);
  ~TDBObjectFactory() override;

  virtual std::string GetDBType() const { return kind_; }
  virtual TDBDictionary *GetDictionary() const { return dictionary_.get(); }
  virtual TDBLogon *GetLogon() const { return logon_.get(); }
  virtual TUniSqlExecutor *GetSqlExecutor() const { return executor_.get(); }
  TDBConnection &GetConnection() const;

  // New objects, owned by the caller.
  static std::unique_ptr<TDBConnection> CreateConnection(const std::string &kind);
  static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string &kindOrProvider);
  static std::unique_ptr<TDBLogon> CreateLogon(const std::string &kind);
  static std::unique_ptr<TDBDictionary> CreateDictionary(TDBConnection *connection);
  static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TDBConnection *connection);
  static std::unique_ptr<TDBLogonOption> CreateDBLogonOption(const std::string &kind);

  // The object registered under GetKindClassName(kind, role), checked to be a T. Raises
  // "Can not find class type: " + name, or the cast error naming "TObject".
  template <class T> static std::unique_ptr<T> CreateKindObject(const std::string &kind, const std::string &role) {
    return TRttiUtil::CreateObjectAs<T>(GetKindClassName(kind, role));
  }
  // The same for components (dialogs), created without an owner; the cast error names "TComponent".
  template <class T> static std::unique_ptr<T> CreateKindComponent(const std::string &kind, const std::string &role) {
    return TRttiUtil::CreateComponentAs<T>(GetKindClassName(kind, role), nullptr);
  }

private:
  std::string kind_;
  // Destroyed in reverse order: executor, dictionary, logon.
  std::unique_ptr<TDBLogon> logon_;
  std::unique_ptr<TDBDictionary> dictionary_;
  std::unique_ptr<TUniSqlExecutor> executor_;
};

} // namespace tabuvert
