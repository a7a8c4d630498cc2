#include "db/mysql/MysqlRegistration.h"

#include "db/DBDictionary.h"
#include "db/access/UniProvider.h"
#include "db/mysql/MysqlDBHelper.h"

namespace tabuvert {

void RegisterMysqlClasses() {
  TRttiUtil::RegisterComponent(ProviderClassName("MySQL"),
                               [](void *) { return std::unique_ptr<TObject>(new TMySQLUniProvider()); });
  TRttiUtil::RegisterClass<TMysqlDBHelper>();
  // The generic metadata dictionary serves the kind until its own dictionary class exists.
  if (!TRttiUtil::IsRegistered("UMysqlDBDictionary.TMysqlDBDictionary"))
    TRttiUtil::RegisterClass("UMysqlDBDictionary.TMysqlDBDictionary",
                             [] { return std::unique_ptr<TObject>(new TUniDBDictionary()); });
}

} // namespace tabuvert
