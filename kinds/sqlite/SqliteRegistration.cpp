/*
 * Puts the SQLite kind's classes into the class registry with one call. The provider goes in under
 * a name built from "SQLite" with its own factory function, while the other classes are registered
 * directly or through their own register functions.
 */
#include "kinds/sqlite/SqliteRegistration.h"

#include "db/access/UniProvider.h"
#include "kinds/sqlite/SqliteDBDictionary.h"
#include "kinds/sqlite/SqliteDBHelper.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "kinds/sqlite/SqliteTableCreator.h"
#include "kinds/sqlite/SqliteWriter.h"

namespace tabuvert {

void RegisterSqliteClasses() {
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
