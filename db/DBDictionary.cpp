/*
 * Answers questions about a database's objects by turning each one into a restricted metadata read
 * or a small query on the connection it was given. Metadata answers pass through ReadMetaData,
 * which applies the virtual NormalizeName, and the rows are then copied into name lists or a
 * TTableInfo. Statement texts get their names through the dialect helper's quoting. SetConnection
 * has to come first: it sets the connection and the helper together, and most operations raise an
 * error without them, while the description, provider and database names are just empty.
 */
#include "db/DBDictionary.h"

#include <exception>

#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

TDBDictionary::TDBDictionary() = default;
// Constructor and destructor are defined here because the header only declares TDBHelper, and
// destroying the unique_ptr needs the complete type.
TDBDictionary::~TDBDictionary() = default;

// The helper is chosen from the provider name at this moment and replaces the former one, so
// references obtained from Helper() end here. A null connection clears both. The connection is not
// owned and must stay alive as long as it is set.
void TDBDictionary::SetConnection(TDBConnection *connection) {
  connection_ = connection;
  helper_ = connection ? TDBObjectFactory::CreateDBHelper(connection->ProviderName()) : nullptr;
}

const TDBHelper &TDBDictionary::Helper() const {
  if (!helper_) throw Error("The dictionary has no connection");
  return *helper_;
}

TDBConnection &TDBDictionary::Connection() const {
  if (!connection_) throw Error("The dictionary has no connection");
  return *connection_;
}

// The further restrictions are set after the two names and are passed on as given, without
// normalisation. An empty table name stands for no restriction by table, which ReadTableNames
// relies on.
TDBMetaData TDBDictionary::ReadMetaData(const std::string &kind, const std::string &schema, const std::string &table,
                                        const std::vector<std::pair<std::string, std::string>> &more) {
  NameValueList r;
  r.SetValue("TABLE_SCHEMA", NormalizeName(schema));
  r.SetValue("TABLE_NAME", NormalizeName(table));
  for (const auto &[name, value] : more)
    r.SetValue(name, value);
  return Connection().GetMetaData(kind, r);
}

std::vector<std::string> TDBDictionary::ReadTableNames(const std::string &schema, const std::string &tableType) {
  TDBMetaData md =
      ReadMetaData("Tables", schema, "", {{"TABLE_CATALOG", GetDatabaseName()}, {"TABLE_TYPE", tableType}});
  std::vector<std::string> names;
  for (size_t i = 0; i < md.RowCount(); ++i)
    names.push_back(md.Value(i, "TABLE_NAME"));
  return names;
}

// Two reads are joined by INDEX_NAME: the first gives each index its unique flag, the second adds
// its columns in the order the metadata returns them. A UNIQUE value that is not readable as a
// boolean counts as not unique.
void TDBDictionary::GetIndexes(const std::string &schema, const std::string &table, TTableInfo &info) {
  if (Trim(table).empty()) return; // an empty restriction would read every table's indexes
  TDBMetaData idx = ReadMetaData("Indexes", schema, table);
  for (size_t i = 0; i < idx.RowCount(); ++i)
    info.SetIndexUnique(idx.Value(i, "INDEX_NAME"), StrToBoolDef(idx.Value(i, "UNIQUE"), false));
  TDBMetaData cols = ReadMetaData("IndexColumns", schema, table);
  for (size_t i = 0; i < cols.RowCount(); ++i)
    info.AddIndexColumn(cols.Value(i, "INDEX_NAME"), cols.Value(i, "COLUMN_NAME"));
}

// Empty rather than pure virtual, so that GetTableInfo can call it for every kind, including one
// that adds nothing.
void TDBDictionary::GetConstraints(const std::string &, const std::string &, TTableInfo &) {}

// GetTableInfo does not call this one; whoever needs the foreign keys has to ask for them
// separately.
void TDBDictionary::GetForeignKeys(const std::string &, const std::string &, TTableInfo &) {}

// User "app", server "db1", port 3306 and database "shop" give "app@db1:3306:shop". Without the
// database the last colon is removed, giving "app@db1:3306".
std::string TDBDictionary::GetConnectionDescription() const {
  if (!connection_) return "";
  std::string r;
  if (!connection_->Username().empty()) r += connection_->Username() + "@";
  if (!connection_->Server().empty()) r += connection_->Server() + ":";
  if (connection_->Port() > 0) r += IntToStr(connection_->Port()) + ":";
  r += connection_->Database();
  if (!r.empty() && r.back() == ':') r.pop_back();
  return r;
}

std::vector<std::string> TDBDictionary::GetSchemas() { return {}; }

std::string TDBDictionary::GetDefaultSchema() { return ""; }

std::vector<std::string> TDBDictionary::GetTables(const std::string &schema) { return ReadTableNames(schema, "TABLE"); }

std::vector<std::string> TDBDictionary::GetViews(const std::string &schema) { return ReadTableNames(schema, "VIEW"); }

// A blank table name returns an empty list before any read, since an empty restriction would bring
// the columns of every table.
NameValueList TDBDictionary::GetDBFieldTypes(const std::string &schema, const std::string &table) {
  GlobalLog().Info("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  NameValueList types;
  if (Trim(table).empty()) return types;
  TDBMetaData md = ReadMetaData("Columns", schema, table);
  for (size_t i = 0; i < md.RowCount(); ++i)
    types.SetValue(md.Value(i, "COLUMN_NAME"),
                   MetadataColumnType(md.Value(i, "DATA_TYPE"), md.Value(i, "DATA_LENGTH"),
                                      md.Value(i, "DATA_PRECISION"), md.Value(i, "DATA_SCALE"), false));
  return types;
}

// The result is never null. A blank table name gives a record with only the schema and table name
// set. Constraints are read last, when the fields and indexes they may refer to are already in the
// record.
std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string &schema, const std::string &table) {
  GlobalLog().Info("TDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  if (Trim(table).empty()) return info;
  TDBMetaData md = ReadMetaData("Columns", schema, table);
  // Only the text "0" marks a column as not nullable; any other value, an empty one included,
  // counts as nullable.
  for (size_t i = 0; i < md.RowCount(); ++i)
    info->AddField(md.Value(i, "COLUMN_NAME"),
                   MetadataColumnType(md.Value(i, "DATA_TYPE"), md.Value(i, "DATA_LENGTH"),
                                      md.Value(i, "DATA_PRECISION"), md.Value(i, "DATA_SCALE"), true),
                   md.Value(i, "NULLABLE") != "0", md.Value(i, "DEFAULT_VALUE"));
  GetIndexes(schema, table, *info);
  GetConstraints(schema, table, *info);
  return info;
}

// Fills the indexes of a temporary record only, which saves the column read of GetTableInfo. A
// blank table name leaves the record without indexes.
std::vector<std::string> TDBDictionary::GetUniqueIndexFields(const std::string &schema, const std::string &table) {
  TTableInfo info;
  GetIndexes(schema, table, info);
  return info.UniqueIndexFields();
}

// Only builds the text; running it is up to the caller.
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

// For a column holding -9 and 4 the plain maximum is "4" and the absolute one "9".
std::optional<std::string> TDBDictionary::GetColumnMaximum(const std::string &schema, const std::string &table,
                                                           const std::string &column, bool absolute) {
  const std::string quoted = Helper().QuoteName(column);
  auto q = Connection().CreateQuery();
  q->SetParamCheck(false); // a quoted name may hold a colon
  q->SetSQL("select max(" + (absolute ? "abs(" + quoted + ")" : quoted) + ") from " + QualifiedName(schema, table));
  TDBMetaData rows = FetchAll(*q);
  if (rows.Rows.empty() || rows.Rows[0].empty()) return std::nullopt;
  return rows.Rows[0][0];
}

// The condition 1=0 matches no row, but the opened result still describes its columns, so the
// names come without reading data. An error is logged and gives an empty list, so a caller cannot
// tell a failed read by the result alone.
std::vector<std::string> TDBDictionary::GetFieldNames(const std::string &schema, const std::string &table) {
  std::vector<std::string> names;
  // Declared outside the try block so that the statement can be logged after a failure too; it is
  // still empty if building it failed.
  std::string sql;
  try {
    sql = GetSelectStatement(schema, table) + " where 1=0";
    auto q = Connection().CreateQuery();
    q->SetUniDirectional(true);
    q->SetFetchRows(1);
    q->SetQueryRecCount(false);
    q->SetParamCheck(false); // a quoted name may hold a colon
    q->SetSQL(sql);
    q->Open();
    names = q->FieldNames();
    q->Close();
  } catch (const std::exception &e) {
    // Closing the query may fail after the names were read; clearing them keeps the rule that any
    // error gives an empty list.
    names.clear();
    GlobalLog().Info("TDBDictionary.GetFieldNames: " + std::string(e.what()));
  }
  GlobalLog().Info("TDBDictionary.GetFieldNames: " + sql);
  return names;
}

std::string TDBDictionary::GetProviderName() const { return connection_ ? connection_->ProviderName() : ""; }

std::string TDBDictionary::GetDatabaseName() const { return connection_ ? connection_->Database() : ""; }

// Helper() raises when no connection is set, so the pointer passed on is not null.
bool TDBDictionary::CanCountFromResult(const std::string &statement) const {
  return Helper().CanCountFromResult(connection_, statement);
}

// Parameter checking is not switched off here, unlike in the queries above, because the ":name"
// parts must be recognised. The SQL is set before the values, since the parameters come from its
// text.
TDBMetaData TUniDBDictionary::QueryRows(const std::string &sql,
                                        const std::vector<std::pair<std::string, std::string>> &params) {
  auto q = Connection().CreateQuery();
  q->SetSQL(sql);
  for (const auto &[name, value] : params)
    q->ParamByName(name).SetText(value);
  return FetchAll(*q);
}

} // namespace tabuvert
