/*
 * Answers questions about schemas, tables, columns, indexes and foreign keys by querying
 * INFORMATION_SCHEMA and folding the rows into name lists or a TTableInfo. Nothing is cached here,
 * so each call queries again. A table's structure is built in two passes, columns first and index
 * statistics second. Foreign keys are a separate step that fills a TTableInfo supplied by the
 * caller.
 */
#include "kinds/mysql/MysqlDBDictionary.h"

#include <algorithm>

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// EXTRA can hold several words, so each one is compared by itself. "DEFAULT_GENERATED on update
// CURRENT_TIMESTAMP" gives false.
bool IsAutoIncrementExtra(const std::string &extra) {
  for (const std::string &word : Split(extra, ' '))
    if (SameText(word, "auto_increment")) return true;
  return false;
}

} // namespace

// Trimming serves only the test for a blank name; any other name is returned just as NormalizeName
// left it.
std::string TMysqlDBDictionary::SchemaOrDefault(const std::string &schema) {
  std::string s = NormalizeName(schema);
  return Trim(s).empty() ? GetDefaultSchema() : s;
}

std::vector<std::string> TMysqlDBDictionary::GetSchemas() {
  TDBMetaData md = QueryRows("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA order by SCHEMA_NAME", {});
  std::vector<std::string> names;
  for (size_t i = 0; i < md.RowCount(); ++i)
    names.push_back(md.Value(i, "SCHEMA_NAME"));
  return names;
}

std::string TMysqlDBDictionary::GetDefaultSchema() { return GetDatabaseName(); }

std::vector<std::string> TMysqlDBDictionary::GetTables(const std::string &schema) {
  // The type filter keeps views out of the list.
  TDBMetaData md = QueryRows("select TABLE_NAME from INFORMATION_SCHEMA.TABLES where TABLE_SCHEMA = :schema "
                             "and TABLE_TYPE in ('BASE TABLE', 'SYSTEM VERSIONED') order by TABLE_NAME",
                             {{"schema", SchemaOrDefault(schema)}});
  std::vector<std::string> names;
  for (size_t i = 0; i < md.RowCount(); ++i)
    names.push_back(md.Value(i, "TABLE_NAME"));
  return names;
}

NameValueList TMysqlDBDictionary::GetDBFieldTypes(const std::string &schema, const std::string &table) {
  GlobalLog().Info("TMysqlDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  // COLUMN_TYPE is the whole declaration, such as "int(10) unsigned", whereas GetTableInfo reads
  // the bare DATA_TYPE and the sizes separately.
  TDBMetaData md = QueryRows("select COLUMN_NAME, COLUMN_TYPE from INFORMATION_SCHEMA.COLUMNS "
                             "where TABLE_SCHEMA = :schema and TABLE_NAME = :table order by ORDINAL_POSITION",
                             {{"schema", SchemaOrDefault(schema)}, {"table", NormalizeName(table)}});
  NameValueList types;
  for (size_t i = 0; i < md.RowCount(); ++i)
    types.SetValue(md.Value(i, "COLUMN_NAME"), LowerCase(md.Value(i, "COLUMN_TYPE")));
  return types;
}

// The caller owns the result. A table the queries find no rows for yields an object without fields
// or indexes, not an error. Foreign keys are not loaded here; GetForeignKeys adds them.
std::unique_ptr<TTableInfo> TMysqlDBDictionary::GetTableInfo(const std::string &schema, const std::string &table) {
  GlobalLog().Info("TMysqlDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  // Both names are stored as the caller gave them and only the query parameters are normalized, so
  // a blank schema stays blank in the result.
  info->Schema = schema;
  info->TableName = table;
  const std::vector<std::pair<std::string, std::string>> names = {{"schema", SchemaOrDefault(schema)},
                                                                  {"table", NormalizeName(table)}};

  TDBMetaData cols = QueryRows("select COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
                               "NUMERIC_PRECISION, NUMERIC_SCALE, EXTRA from INFORMATION_SCHEMA.COLUMNS "
                               "where TABLE_SCHEMA = :schema and TABLE_NAME = :table order by ORDINAL_POSITION",
                               names);
  for (size_t i = 0; i < cols.RowCount(); ++i) {
    std::string name = cols.Value(i, "COLUMN_NAME");
    // Any IS_NULLABLE text other than "NO" makes the field nullable.
    info->AddField(name,
                   MysqlColumnType(cols.Value(i, "DATA_TYPE"), cols.Value(i, "CHARACTER_MAXIMUM_LENGTH"),
                                   cols.Value(i, "NUMERIC_PRECISION"), cols.Value(i, "NUMERIC_SCALE")),
                   cols.Value(i, "IS_NULLABLE") != "NO", cols.Value(i, "COLUMN_DEFAULT"));
    TTableInfo::SetFlag(info->AutoIncrements, name, IsAutoIncrementExtra(cols.Value(i, "EXTRA")));
  }

  // Key parts arrive index by index; each index's columns are put in key order.
  struct Index {
    std::string name;
    bool unique = false;
    bool expression = false; // a key part on an expression has no column name
    // Position in the key (SEQ_IN_INDEX) and column name.
    std::vector<std::pair<int64_t, std::string>> parts;
  };
  // A vector searched by name keeps the indexes in the order in which the rows first mention them.
  std::vector<Index> indexes;
  TDBMetaData stats =
      QueryRows("select INDEX_NAME, COLUMN_NAME, NON_UNIQUE, SEQ_IN_INDEX "
                "from INFORMATION_SCHEMA.STATISTICS where TABLE_SCHEMA = :schema and TABLE_NAME = :table",
                names);
  for (size_t i = 0; i < stats.RowCount(); ++i) {
    std::string indexName = stats.Value(i, "INDEX_NAME");
    auto it = std::find_if(indexes.begin(), indexes.end(), [&](const Index &x) { return x.name == indexName; });
    // The insertion may move the vector's storage, so the iterator has to be taken from insert
    // before it is used below.
    if (it == indexes.end()) it = indexes.insert(indexes.end(), Index{indexName, false, false, {}});
    // NON_UNIQUE belongs to the index, not to the key part, so every row of one index repeats the
    // same value.
    it->unique = stats.Value(i, "NON_UNIQUE") == "0";
    if (stats.IsNull(i, "COLUMN_NAME")) it->expression = true;
    // The position is stored as a number so that part 10 sorts after part 2; as text it would come
    // first.
    it->parts.emplace_back(StrToInt64Def(stats.Value(i, "SEQ_IN_INDEX"), 0), stats.Value(i, "COLUMN_NAME"));
  }
  for (Index &x : indexes) {
    std::stable_sort(x.parts.begin(), x.parts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // MySQL reserves the name PRIMARY for the primary key. Its columns become key flags and it is
    // left out of the index list.
    if (x.name == "PRIMARY") {
      for (const auto &part : x.parts)
        TTableInfo::SetFlag(info->PrimaryKeys, part.second, true);
      continue;
    }
    // One expression part drops the whole index: listing only the named columns would turn an
    // index on (a, lower(b)) into a different one on (a).
    if (x.expression) continue; // not describable by column names
    for (const auto &part : x.parts)
      info->AddIndexColumn(x.name, part.second);
    info->SetIndexUnique(x.name, x.unique);
  }
  return info;
}

// Replaces whatever foreign keys info already holds, so calling it again does not duplicate them;
// its other members are not touched.
void TMysqlDBDictionary::GetForeignKeys(const std::string &schema, const std::string &table, TTableInfo &info) {
  GlobalLog().Info("TMysqlDBDictionary.GetForeignKeys: " + schema + "." + table);
  // KEY_COLUMN_USAGE also lists primary and unique keys, which have no referenced table and are
  // filtered out by the null test. The ordering puts the rows of one constraint next to each
  // other, in key order, as the loop below requires.
  TDBMetaData keys = QueryRows(
      "select k.CONSTRAINT_NAME, k.COLUMN_NAME, k.TABLE_SCHEMA, k.REFERENCED_TABLE_SCHEMA, k.REFERENCED_TABLE_NAME, "
      "k.REFERENCED_COLUMN_NAME, r.UPDATE_RULE, r.DELETE_RULE "
      "from INFORMATION_SCHEMA.KEY_COLUMN_USAGE k join INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS r "
      "on r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA and r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
      "and r.TABLE_NAME = k.TABLE_NAME "
      "where k.TABLE_SCHEMA = :schema and k.TABLE_NAME = :table and k.REFERENCED_TABLE_NAME is not null "
      "order by k.CONSTRAINT_NAME, k.ORDINAL_POSITION",
      {{"schema", SchemaOrDefault(schema)}, {"table", NormalizeName(table)}});
  info.ForeignKeys.clear();
  for (size_t i = 0; i < keys.RowCount(); ++i) {
    const std::string name = keys.Value(i, "CONSTRAINT_NAME");
    // A new key starts when the constraint name differs from the last one. For a two-column key
    // the first row creates the entry and appends its column pair, and the second row only
    // appends.
    if (info.ForeignKeys.empty() || info.ForeignKeys.back().Name != name) {
      TForeignKeyInfo key;
      key.Name = name;
      // Empty for the table's own schema: the reference needs no schema there.
      if (keys.Value(i, "REFERENCED_TABLE_SCHEMA") != keys.Value(i, "TABLE_SCHEMA"))
        key.RefSchema = keys.Value(i, "REFERENCED_TABLE_SCHEMA");
      key.RefTable = keys.Value(i, "REFERENCED_TABLE_NAME");
      key.OnDelete = UpperCase(keys.Value(i, "DELETE_RULE"));
      key.OnUpdate = UpperCase(keys.Value(i, "UPDATE_RULE"));
      info.ForeignKeys.push_back(std::move(key));
    }
    // Both lists grow together, so Columns[i] always refers to RefColumns[i].
    info.ForeignKeys.back().Columns.push_back(keys.Value(i, "COLUMN_NAME"));
    info.ForeignKeys.back().RefColumns.push_back(keys.Value(i, "REFERENCED_COLUMN_NAME"));
  }
}

} // namespace tabuvert
