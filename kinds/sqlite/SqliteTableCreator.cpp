/*
 * Gives the shared table creator its SQLite answers: the type names on offer, the default clause,
 * the helper and whether an index name is taken. The default clause works on the current field
 * alone, while the index check queries the database through the executor's connection.
 */
#include "kinds/sqlite/SqliteTableCreator.h"

#include "db/SqlExecutor.h"
#include "db/access/DBConnection.h"
#include "kinds/sqlite/SqliteDBHelper.h"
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
  // The tests run from special to general: null in any casing gives DEFAULT NULL, a current date
  // or time gives its bare keyword, and the rest is quoted, so abc becomes DEFAULT 'abc'.
  const std::string &value = CurrentField().DefaultValue;
  if (SameText(value, "null")) return " DEFAULT NULL ";
  // A current date or time default stays one: quoted, it would be stored as that word.
  std::string keyword = CurrentTimeKeyword(value);
  if (!keyword.empty()) return " DEFAULT " + keyword + " ";
  return " DEFAULT '" + EscapeString(value) + "' ";
}

std::unique_ptr<TDBHelper> TSqliteTableCreator::CreateDBHelper() const { return std::make_unique<TSqliteDBHelper>(); }

bool TSqliteTableCreator::IndexNameInUse(const std::string &name) const {
  auto *executor = dynamic_cast<TUniSqlExecutor *>(SqlExecutor());
  TDBConnection *connection = executor ? executor->GetConnection() : nullptr;
  // With another class of executor or no open connection there is nothing to query, and the name
  // counts as free.
  if (!connection || !connection->Connected()) return false;
  // Names of tables, views, indexes and triggers share one namespace, compared without
  // regard to ASCII case.
  std::unique_ptr<TDBQuery> query = connection->CreateQuery();
  query->SetSQL("select 1 from sqlite_master where lower(name) = lower(:name)");
  query->ParamByName("name").SetText(name);
  query->Open();
  bool found = !query->Eof();
  query->Close();
  return found;
}

void RegisterSqliteTableCreator() { TRttiUtil::RegisterClass<TSqliteTableCreator>(); }

} // namespace tabuvert
