/*
 * Turns the various spellings of a database kind into one kind name and builds the objects that
 * belong to it. Kind and provider names both pass through NormalizeDBType before they become a
 * registry class name, so either can be used for a lookup. A factory instance creates its logon
 * first and hands that logon's connection to the dictionary and the executor.
 */
#include "db/DBObjectFactory.h"

#include "db/LogonOption.h"

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/SqlExecutor.h"
#include "db/access/DBConnection.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// A substring match that ignores case, so "PostgreSQL" gives "Postgres". Applying it twice is
// harmless: "MsSql" matches no test and comes back as it is.
std::string NormalizeDBType(const std::string &text) {
  std::string low = LowerCase(text);
  if (low.find("postgres") != std::string::npos) return "Postgres";
  if (low.find("sql server") != std::string::npos) return "MsSql";
  if (low.find("mysql") != std::string::npos) return "Mysql";
  if (low.find("sqlite") != std::string::npos) return "Sqlite";
  if (low.find("dbf") != std::string::npos) return "DBF";
  return text;
}

// Compares exactly, so the kind should be normalised first; "mysql" would pass through unchanged.
std::string GetProviderName(const std::string &kind) {
  if (kind == "MsSql") return "SQL Server";
  if (kind == "Mysql") return "MySQL";
  if (kind == "Postgres") return "PostgreSQL";
  if (kind == "Sqlite") return "SQLite";
  return kind;
}

// Case matters here: "PG" is expanded, "pg" is returned as given.
std::string ExpandDBTypeAbbreviation(const std::string &text) {
  if (text == "My") return "Mysql";
  if (text == "Ora") return "Oracle";
  if (text == "PG") return "Postgres";
  if (text == "Sql") return "MsSql";
  if (text == "Mdb") return "Access";
  return text;
}

std::string GetKindClassName(const std::string &kind, const std::string &role) {
  // Lets callers pass a provider name: "SQL Server" with role "DBDictionary" gives
  // "UMsSqlDBDictionary.TMsSqlDBDictionary".
  std::string k = NormalizeDBType(kind);
  return "U" + k + role + ".T" + k + role;
}

TDBObjectFactory::TDBObjectFactory(std::string kind) : kind_(std::move(kind)) {
  logon_ = CreateLogon(kind_);
  dictionary_ = CreateDictionary(&logon_->GetConnection());
  executor_ = CreateSqlExecutor(&logon_->GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
  // The executor and the dictionary were given the logon's connection, so they are released while
  // it still exists.
  executor_.reset();
  dictionary_.reset();
  logon_.reset();
}

TDBConnection &TDBObjectFactory::GetConnection() const { return logon_->GetConnection(); }

std::unique_ptr<TDBConnection> TDBObjectFactory::CreateConnection(const std::string &kind) {
  std::unique_ptr<TDBConnection> c = TDBConnection::Create(GetProviderName(NormalizeDBType(kind)));
  c->SetLoginPrompt(false);
  return c;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string &kindOrProvider) {
  return CreateKindObject<TDBHelper>(kindOrProvider, "DBHelper");
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const std::string &kind) {
  return std::make_unique<TDBLogon>(kind);
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TDBConnection *connection) {
  // The kind comes from the connection itself, which must not be null.
  std::unique_ptr<TDBDictionary> d = CreateKindObject<TDBDictionary>(connection->ProviderName(), "DBDictionary");
  d->SetConnection(connection);
  return d;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TDBConnection *connection) {
  auto e = std::make_unique<TUniSqlExecutor>();
  e->SetConnection(connection);
  return e;
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateDBLogonOption(const std::string &kind) {
  return CreateKindObject<TDBLogonOption>(kind, "DBLogonOption");
}

} // namespace tabuvert
