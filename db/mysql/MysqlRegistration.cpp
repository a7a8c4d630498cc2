/*
 * Makes the MySQL classes known to the RTTI registry in one call, so that they can be created from
 * there.
 */
#include "db/mysql/MysqlRegistration.h"

#include "db/access/UniProvider.h"
#include "db/mysql/MysqlDBDictionary.h"
#include "db/mysql/MysqlDBHelper.h"
#include "db/mysql/MysqlDBLogonOption.h"
#include "db/mysql/MysqlDateFormatParser.h"
#include "db/mysql/MysqlTableCreator.h"
#include "db/mysql/MysqlWriter.h"

namespace tabuvert {

void RegisterMysqlClasses() {
  // Registered under the composed name "MySQLUniProvider.TMySQLUniProvider" with its own factory,
  // which returns a new object at each call.
  TRttiUtil::RegisterComponent(ProviderClassName("MySQL"),
                               [](void *) { return std::unique_ptr<TObject>(new TMySQLUniProvider()); });
  TRttiUtil::RegisterClass<TMysqlDBHelper>();
  TRttiUtil::RegisterClass<TMysqlDBDictionary>();
  TRttiUtil::RegisterClass<TMysqlWriter>();
  RegisterMysqlDateFormatParser();
  RegisterMysqlTableCreator();
  RegisterMysqlDBLogonOption();
}

} // namespace tabuvert
