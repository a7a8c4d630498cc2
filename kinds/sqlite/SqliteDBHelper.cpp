#include "kinds/sqlite/SqliteDBHelper.h"

#include "platform/StrUtil.h"

namespace tabuvert {

std::string TSqliteDBHelper::QuoteName(const std::string &name) const {
  // "[...]" is a complete quoted name when no "]" is inside; a name holding "]" is quoted
  // with double quotes, which can escape it.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']' && name.find(']') == name.size() - 1) return name;
  if (name.find(']') != std::string::npos) return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
  return "[" + name + "]";
}

std::string TSqliteDBHelper::BuildUpsertStatement(const std::string &schema, const std::string &table,
                                                  const TValueSource &values,
                                                  const std::vector<std::string> &fieldNames,
                                                  const std::string &) const {
  std::string cols, vals;
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    if (i) cols += ",", vals += ",";
    cols += QuoteName(fieldNames[i]);
    vals += values(i);
  }
  return "INSERT OR REPLACE INTO " + QualifiedName(schema, table) + " (" + cols + ")\r\nVALUES (" + vals + ")";
}

std::string TSqliteDBHelper::AddLimit(const std::string &query, int n) const {
  return query + " limit " + std::to_string(n);
}

} // namespace tabuvert
