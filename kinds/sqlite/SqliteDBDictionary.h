#pragma once
// The SQLite dictionary: tables and views from sqlite_master, columns, keys and indexes
// from the table_info and index pragmas, called as table-valued functions with the names
// bound as parameters. There are no schemas; a given schema names an attached database.
#include "db/DBDictionary.h"

namespace tabuvert {

class TSqliteDBDictionary : public TUniDBDictionary {
public:
  // Indexes other than the one behind the primary key; indexes on expressions are left out.
  void GetIndexes(const std::string &schema, const std::string &table, TTableInfo &info) override;
  // PrimaryKeys gets each key column's position in the key; the key column of a table
  // declared AUTOINCREMENT, or having a sqlite_sequence row, gets its AutoIncrements flag.
  void GetConstraints(const std::string &schema, const std::string &table, TTableInfo &info) override;
  std::vector<std::string> GetTables(const std::string &schema) override; // without sqlite_sequence
  // The primary-key columns in table order.
  std::vector<std::string> GetUniqueIndexFields(const std::string &schema, const std::string &table) override;
  bool IsServerDatabase() const override { return false; } // a file
};

// Whether a CREATE TABLE text holds the keyword AUTOINCREMENT outside quotes and comments.
bool DeclaresAutoIncrement(const std::string &createSql);

} // namespace tabuvert
