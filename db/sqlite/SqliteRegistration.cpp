#include "db/sqlite/SqliteRegistration.h"

#include "db/DBDictionary.h"
#include "db/access/UniProvider.h"
#include "db/sqlite/SqliteDBHelper.h"

namespace tabuvert {

void RegisterSqliteClasses() {
  TRttiUtil::RegisterComponent(ProviderClassName("SQLite"),
                               [](void *) { return std::unique_ptr<TObject>(new TSQLiteUniProvider()); });
  TRttiUtil::RegisterClass<TSqliteDBHelper>();
  // The generic metadata dictionary serves the kind until its own dictionary class exists.
  if (!TRttiUtil::IsRegistered("USqliteDBDictionary.TSqliteDBDictionary"))
    TRttiUtil::RegisterClass("USqliteDBDictionary.TSqliteDBDictionary",
                             [] { return std::unique_ptr<TObject>(new TUniDBDictionary()); });
}

} // namespace tabuvert
