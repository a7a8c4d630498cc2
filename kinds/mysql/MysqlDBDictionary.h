#pragma once
// The MySQL dictionary: schemas, columns and table structures from INFORMATION_SCHEMA,
// with the schema and table names bound as parameters. An empty schema means the
// connection's database.
#include "db/DBDictionary.h"

namespace tabuvert {

class TMysqlDBDictionary : public TUniDBDictionary {
public:
  std::vector<std::string> GetSchemas() override;
  std::string GetDefaultSchema() override;
  // Base tables, system-versioned ones included.
  std::vector<std::string> GetTables(const std::string &schema) override;
  // The server's full column types (display widths, unsigned, enum values), lower-cased.
  NameValueList GetDBFieldTypes(const std::string &schema, const std::string &table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string &schema, const std::string &table) override;
  // From KEY_COLUMN_USAGE and REFERENTIAL_CONSTRAINTS; RefSchema only for a referenced
  // table of another schema.
  void GetForeignKeys(const std::string &schema, const std::string &table, TTableInfo &info) override;

private:
  std::string SchemaOrDefault(const std::string &schema);
};

} // namespace tabuvert
