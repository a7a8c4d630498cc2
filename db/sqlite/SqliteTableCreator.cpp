#include "db/sqlite/SqliteTableCreator.h"

#include "platform/StrUtil.h"

namespace tabuvert {

TSqliteTableCreator::TSqliteTableCreator() { Initialize("NVARCHAR(255)"); }

void TSqliteTableCreator::FillTypeNames(std::vector<std::string> &names) const {
  names = {"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE",  "DATETIME", "NUMERIC",
           "INTEGER",       "BOOLEAN",      "REAL",       "TEXT",      "NTEXT", "BLOB",     "CLOB"};
}

void TSqliteTableCreator::FillLobTypeNames(std::vector<std::string> &names) const {
  names = {"BLOB", "CLOB", "TEXT", "NTEXT"};
}

std::string TSqliteTableCreator::GetDefaultClause() const {
  const std::string &value = CurrentField().DefaultValue;
  if (SameText(value, "null")) return " DEFAULT NULL ";
  // A current date or time default stays one: quoted, it would be stored as that word.
  std::string keyword = CurrentTimeKeyword(value);
  if (!keyword.empty()) return " DEFAULT " + keyword + " ";
  return " DEFAULT '" + EscapeString(value) + "' ";
}

std::string TSqliteTableCreator::QuoteName(const std::string &name) const {
  // Square brackets cannot hold "]"; such a name takes double quotes, which can.
  if (name.find(']') != std::string::npos) return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
  return "[" + name + "]";
}

void RegisterSqliteTableCreator() { TRttiUtil::RegisterClass<TSqliteTableCreator>(); }

} // namespace tabuvert
