/*
 * Builds the SQLite forms of quoted names, upserts and row limits as plain text. The upsert passes
 * each field name through QuoteName, so a column is spelled the same way in the column list, the
 * conflict target and the update list.
 */
#include "kinds/sqlite/SqliteDBHelper.h"

#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

std::string TSqliteDBHelper::QuoteName(const std::string &name) const {
  // "[...]" is a complete quoted name when no "]" is inside; a name holding "]" is quoted
  // with double quotes, which can escape it.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']' && name.find(']') == name.size() - 1) return name;
  // The name a]b becomes "a]b" in double quotes, and a double quote inside the name is doubled.
  if (name.find(']') != std::string::npos) return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
  return "[" + name + "]";
}

// For the fields id and name with the key id, the statement ends in ON CONFLICT ([id]) DO UPDATE
// SET [name]=excluded.[name], where "excluded" is SQLite's name for the row that could not be
// inserted. SQLite accepts the conflict target only if a primary key or unique index covers that
// column.
std::string TSqliteDBHelper::BuildUpsertStatement(const std::string &schema, const std::string &table,
                                                  const TValueSource &values,
                                                  const std::vector<std::string> &fieldNames,
                                                  const std::string &keyFieldName) const {
  std::string cols, vals, key, updates;
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    const std::string q = QuoteName(fieldNames[i]);
    if (i) cols += ",", vals += ",";
    cols += q;
    vals += values(i);
    // The key column is inserted but not updated, as its value is already equal in a conflicting
    // row. If it is the only column, updates stays empty and the statement ends in DO NOTHING.
    if (SameText(fieldNames[i], keyFieldName))
      key = q;
    else
      updates += (updates.empty() ? "" : ",") + q + "=excluded." + q;
  }
  if (key.empty())
    throw Error("The upsert statement of " + QualifiedName(schema, table) + " has no key column: \"" + keyFieldName +
                "\" is not among the written columns.");
  return "INSERT INTO " + QualifiedName(schema, table) + " (" + cols + ")\r\nVALUES (" + vals + ")\r\nON CONFLICT (" +
         key + ") DO " + (updates.empty() ? "NOTHING" : "UPDATE SET " + updates);
}

// The limit is appended as text, so the query must not end in a semicolon or have a limit of its
// own. SQLite takes a negative n as no limit.
std::string TSqliteDBHelper::AddLimit(const std::string &query, int n) const {
  return query + " limit " + std::to_string(n);
}

} // namespace tabuvert
