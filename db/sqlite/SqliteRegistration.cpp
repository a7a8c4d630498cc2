/*
 * Enters the SQLite provider, helper, dictionary and writer in the run-time class registry, then
 * calls the remaining SQLite parts' own registration functions.
 */
#include "db/sqlite/SqliteRegistration.h"

#include "db/access/UniProvider.h"
#include "db/sqlite/SqliteDBDictionary.h"
#include "db/sqlite/SqliteDBHelper.h"
#include "db/sqlite/SqliteDBLogonOption.h"
#include "db/sqlite/SqliteDateFormatParser.h"
#include "db/sqlite/SqliteTableCreator.h"
#include "db/sqlite/SqliteWriter.h"

namespace tabuvert {

void RegisterSqliteClasses() {
  // Registered by name with a factory, which ignores its argument and gives the caller ownership
  // of a new provider.
  TRttiUtil::RegisterComponent(ProviderClassName("SQLite"),
                               [](void *) { return std::unique_ptr<TObject>(new TSQLiteUniProvider()); });
  TRttiUtil::RegisterClass<TSqliteDBHelper>();
  TRttiUtil::RegisterClass<TSqliteDBDictionary>();
  TRttiUtil::RegisterClass<TSqliteWriter>();
  RegisterSqliteDateFormatParser();
  RegisterSqliteTableCreator();
  RegisterSqliteDBLogonOption();
}

} // namespace tabuvert
