#pragma once
// The database dictionary: answers questions about the objects of one connected database
// (schemas, tables, views, columns, whole table structures). TDBDictionary holds the
// connection (not owned) and a dialect helper for its provider, and answers from the
// connection's metadata reads; the kinds' dictionaries derive from TUniDBDictionary and
// replace single operations with their own catalogue queries.
//
// Schema and table names never become part of a statement text except through the
// helper's identifier quoting: catalogue queries take them as bound parameters.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/RttiUtil.h"
#include "db/TableInfo.h"
#include "platform/NameValueList.h"

namespace tabuvert {

class TDBConnection;
class TDBHelper;
struct TDBMetaData;

class TDBDictionary : public TObject {
public:
  TDBDictionary();
  ~TDBDictionary() override;

  // Binds the dictionary to a connection and creates the helper for its provider.
  void SetConnection(TDBConnection *connection);
  TDBConnection *GetConnection() const { return connection_; }
  const TDBHelper &Helper() const; // raises when no connection is set

  // The schema last chosen in an object tree.
  const std::string &ChosenSchema() const { return chosenSchema_; }
  void SetChosenSchema(std::string schema) { chosenSchema_ = std::move(schema); }

  // Fills Indexes and IndexTypes of the table's indexes.
  virtual void GetIndexes(const std::string &schema, const std::string &table, TTableInfo &info);
  // Fills key and auto-increment flags; nothing here.
  virtual void GetConstraints(const std::string &schema, const std::string &table, TTableInfo &info);
  // Fills ForeignKeys of the table's foreign keys, in name order; nothing here.
  virtual void GetForeignKeys(const std::string &schema, const std::string &table, TTableInfo &info);
  virtual std::string NormalizeName(const std::string &name) const { return name; }
  // user@server:port:database, each part only when set, without a trailing ":".
  virtual std::string GetConnectionDescription() const;
  // Each kind supplies these two; empty here.
  virtual std::vector<std::string> GetSchemas();
  virtual std::string GetDefaultSchema();
  virtual std::vector<std::string> GetTables(const std::string &schema);
  virtual std::vector<std::string> GetViews(const std::string &schema);
  // One name=type line per column, in table order.
  virtual NameValueList GetDBFieldTypes(const std::string &schema, const std::string &table);
  // The whole structure of the table; a table that does not exist gives a record without columns.
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string &schema, const std::string &table);
  // The columns of the table's single-column unique indexes.
  virtual std::vector<std::string> GetUniqueIndexFields(const std::string &schema, const std::string &table);
  virtual std::string GetDropTableStatement(const std::string &schema, const std::string &table) const;

  std::string QualifiedName(const std::string &schema, const std::string &table) const;
  std::string GetSelectStatement(const std::string &schema, const std::string &table) const;
  std::string GetCountStatement(const std::string &schema, const std::string &table) const;
  // The largest value of a column, or its largest absolute value, as the database prints it;
  // nullopt when the column holds no value. One aggregate query; errors propagate.
  std::optional<std::string> GetColumnMaximum(const std::string &schema, const std::string &table,
                                              const std::string &column, bool absolute);
  // The column names of the table's select statement, in order; empty on any error.
  std::vector<std::string> GetFieldNames(const std::string &schema, const std::string &table);
  std::string GetProviderName() const;
  // Whether the database is a server's rather than a file; the file kinds say false.
  virtual bool IsServerDatabase() const { return true; }
  std::string GetDatabaseName() const;
  bool CanCountFromResult(const std::string &statement) const;

protected:
  TDBConnection &Connection() const; // raises when no connection is set
  // A metadata read of one kind ("Tables", "Columns", ...) restricted by the normalised
  // schema and table names and any further restrictions.
  TDBMetaData ReadMetaData(const std::string &kind, const std::string &schema, const std::string &table,
                           const std::vector<std::pair<std::string, std::string>> &more = {});
  // TABLE_NAME of every object of the metadata table type ("TABLE", "VIEW", "BASE TABLE"...).
  std::vector<std::string> ReadTableNames(const std::string &schema, const std::string &tableType);

private:
  TDBConnection *connection_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  std::string chosenSchema_;
};

// Base of the kinds' dictionaries: adds catalogue queries with bound parameters.
class TUniDBDictionary : public TDBDictionary {
protected:
  // Runs a query whose ":name" parameters are bound as texts and returns all its rows.
  TDBMetaData QueryRows(const std::string &sql, const std::vector<std::pair<std::string, std::string>> &params);
};

} // namespace tabuvert
