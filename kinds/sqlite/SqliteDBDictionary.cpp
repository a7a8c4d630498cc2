#include "kinds/sqlite/SqliteDBDictionary.h"

#include <cctype>
#include <exception>

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// The database a pragma or sqlite_master read looks at.
std::string PragmaSchema(const std::string &schema) {
  std::string s = Trim(schema);
  return s.empty() ? std::string("main") : s;
}

// A schema name as a double-quoted identifier.
std::string QuoteSchema(const std::string &schema) { return "\"" + ReplaceAll(schema, "\"", "\"\"") + "\""; }

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

} // namespace

// Walks the text once, stepping over quoted parts and comments as units and comparing whole words
// only. "id integer primary key autoincrement" gives true; a column named my_autoincrement, a
// default 'autoincrement' or a comment holding the word does not.
bool DeclaresAutoIncrement(const std::string &sql) {
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      for (++i; i < n; ++i) {
        if (sql[i] != close) continue;
        // A doubled quote stands for one quote character and does not end the text: 'it''s' is one
        // literal. Square brackets have no such escape, so the first "]" closes them.
        if (close != ']' && i + 1 < n && sql[i + 1] == close) {
          ++i; // doubled quote inside
          continue;
        }
        break;
      }
      // Steps past the closing quote. For an unclosed quote i is already n and becomes n + 1,
      // which still ends the outer loop.
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n')
        ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t e = sql.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
    } else if (IsWordChar(c)) {
      size_t start = i;
      while (i < n && IsWordChar(sql[i]))
        ++i;
      // The loop above has taken the longest run of word characters, so the comparison can't match
      // a part of a longer name.
      if (SameText(std::string_view(sql).substr(start, i - start), "AUTOINCREMENT")) return true;
    } else {
      ++i;
    }
  }
  return false;
}

void TSqliteDBDictionary::GetIndexes(const std::string &schema, const std::string &table, TTableInfo &info) {
  std::string name = NormalizeName(table), db = PragmaSchema(NormalizeName(schema));
  TDBMetaData list = QueryRows("select name, \"unique\", origin from pragma_index_list(:t, :s) order by name",
                               {{"t", name}, {"s", db}});
  for (size_t i = 0; i < list.RowCount(); ++i) {
    // SQLite marks the index behind a primary key with origin "pk"; indexes made by a UNIQUE
    // constraint or by CREATE INDEX have other origins and are kept.
    if (list.Value(i, "origin") == "pk") continue; // the primary key is reported by GetConstraints
    std::string index = list.Value(i, "name");
    TDBMetaData cols = QueryRows("select name from pragma_index_xinfo(:i, :s) where key = 1 order by seqno",
                                 {{"i", index}, {"s", db}});
    // The query's "key = 1" drops the extra columns SQLite stores in an index to find the row. An
    // expression has a null column name, and one such column leaves out the whole index, since a
    // partial column list would describe a different index.
    bool expression = cols.RowCount() == 0;
    for (size_t k = 0; k < cols.RowCount(); ++k)
      if (cols.IsNull(k, "name")) expression = true;
    if (expression) continue; // not describable by column names
    for (size_t k = 0; k < cols.RowCount(); ++k)
      info.AddIndexColumn(index, cols.Value(k, "name"));
    info.SetIndexUnique(index, list.Value(i, "unique") != "0");
  }
}

void TSqliteDBDictionary::GetConstraints(const std::string &schema, const std::string &table, TTableInfo &info) {
  GlobalLog().Info("TSqliteDBDictionary.GetConstraints: " + schema + "." + table);
  std::string name = NormalizeName(table), db = PragmaSchema(NormalizeName(schema));
  TDBMetaData cols = QueryRows("select name, pk from pragma_table_info(:t, :s) order by cid", {{"t", name}, {"s", db}});
  std::string lastKey;
  for (size_t i = 0; i < cols.RowCount(); ++i) {
    std::string pk = cols.Value(i, "pk");
    // The pk value is 0 for a column outside the key and otherwise its position counted from 1.
    // With PRIMARY KEY (b, a) on a table (a, b), a gets 2 and b gets 1.
    if (pk == "0" || pk.empty()) continue;
    info.PrimaryKeys.SetValue(cols.Value(i, "name"), pk);
    lastKey = cols.Value(i, "name");
  }
  // Without a primary key there can be no AUTOINCREMENT column, so the declaration need not be
  // read.
  if (lastKey.empty()) return;

  // AUTOINCREMENT is only allowed on a single INTEGER PRIMARY KEY column. The declaration
  // tells it even before the first row has created the table's sqlite_sequence row.
  TDBMetaData decl = QueryRows("select sql from " + QuoteSchema(db) +
                                   ".sqlite_master where type = 'table' and name = :t collate nocase",
                               {{"t", name}});
  bool autoIncrement = decl.RowCount() > 0 && DeclaresAutoIncrement(decl.Value(0, "sql"));
  if (!autoIncrement) {
    try {
      TDBMetaData seq =
          QueryRows("select count(*) as c from " + QuoteSchema(db) + ".sqlite_sequence where name = :t collate nocase",
                    {{"t", name}});
      autoIncrement = seq.RowCount() > 0 && StrToInt64Def(seq.Value(0, "c"), 0) > 0;
    } catch (const std::exception &e) { // a database without AUTOINCREMENT tables has no sqlite_sequence
      GlobalLog().Info("TSqliteDBDictionary.GetConstraints: " + std::string(e.what()));
    }
  }
  // lastKey is the right column because AUTOINCREMENT implies a key of one column, so the last key
  // column found is also the only one.
  if (autoIncrement) TTableInfo::SetFlag(info.AutoIncrements, lastKey, true);
}

std::vector<std::string> TSqliteDBDictionary::GetTables(const std::string &schema) {
  std::vector<std::string> names;
  // SQLite creates sqlite_sequence itself to keep the AUTOINCREMENT counters, so it is not one of
  // the user's tables.
  for (std::string &t : TUniDBDictionary::GetTables(schema))
    if (!SameText(t, "sqlite_sequence")) names.push_back(std::move(t));
  return names;
}

// Looks at the primary key only, not at other unique indexes. The order is that of the table and
// not of the key: PRIMARY KEY (b, a) on a table (a, b, c) gives a, b. A table without a primary
// key gives an empty list.
std::vector<std::string> TSqliteDBDictionary::GetUniqueIndexFields(const std::string &schema,
                                                                   const std::string &table) {
  GlobalLog().Info("TSqliteDBDictionary.GetUniqueIndexFields: " + schema + "." + table);
  TDBMetaData cols = QueryRows("select name, pk from pragma_table_info(:t, :s) order by cid",
                               {{"t", NormalizeName(table)}, {"s", PragmaSchema(NormalizeName(schema))}});
  std::vector<std::string> names;
  for (size_t i = 0; i < cols.RowCount(); ++i)
    if (cols.Value(i, "pk") != "0") names.push_back(cols.Value(i, "name"));
  return names;
}

} // namespace tabuvert
