/*
 * Enters the MySQL provider, helper, dictionary and writer in the class registry, then calls the
 * register functions of the date parser, table creator and logon option. The provider goes in
 * under ProviderClassName("MySQL") with its own factory, which ignores the argument it is given.
 */
#include "kinds/mysql/MysqlRegistration.h"

#include "db/access/UniProvider.h"
#include "kinds/mysql/MysqlDBDictionary.h"
#include "kinds/mysql/MysqlDBHelper.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "kinds/mysql/MysqlDateFormatParser.h"
#include "kinds/mysql/MysqlTableCreator.h"
#include "kinds/mysql/MysqlWriter.h"

namespace tabuvert {

void RegisterMysqlClasses() {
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
