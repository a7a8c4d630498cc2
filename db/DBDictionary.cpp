#include "db/DBDictionary.h"

#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TDBConnection *connection) {
  connection_ = connection;
  helper_ = connection ? TDBObjectFactory::CreateDBHelper(connection->ProviderName()) : nullptr;
}

const TDBHelper &TDBDictionary::Helper() const {
  if (!helper_) throw Error("The dictionary has no connection");
  return *helper_;
}

std::string TDBDictionary::GetDropTableStatement(const std::string &schema, const std::string &table) const {
  return "drop table " + QualifiedName(schema, table);
}

std::string TDBDictionary::QualifiedName(const std::string &schema, const std::string &table) const {
  return Helper().QualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectStatement(const std::string &schema, const std::string &table) const {
  return "select * from " + QualifiedName(schema, table);
}

std::string TDBDictionary::GetCountStatement(const std::string &schema, const std::string &table) const {
  return "select count(1) from " + QualifiedName(schema, table);
}

std::string TDBDictionary::GetProviderName() const { return connection_ ? connection_->ProviderName() : ""; }

bool TDBDictionary::IsServerDatabase() const {
  std::string p = LowerCase(GetProviderName());
  return !(p == "access" || p == "sqlite" || p == "dbf");
}

std::string TDBDictionary::GetDatabaseName() const { return connection_ ? connection_->Database() : ""; }

bool TDBDictionary::CanCountFromResult(const std::string &statement) const {
  return Helper().CanCountFromResult(connection_, statement);
}

} // namespace tabuvert
