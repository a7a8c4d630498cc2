/*
 * The factories build class names from a database kind and a role and create the registered class
 * of that name, such as TMysqlTableCreator. Both kinds must be registered first; a name without a
 * registered class ends in an error that quotes it.
 */
#include <gtest/gtest.h>

#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/access/DBConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DBWriter.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "parsing/DateFormatParser.h"
#include "platform/Error.h"
#include "schema/TableCreator.h"

using namespace tabuvert;

// Every role of both kinds is registered and created through the factories by its composed name.
TEST(KindObjects, EachRoleOfBothKindsIsCreatedByName) {
  RegisterMysqlClasses();
  RegisterSqliteClasses();
  for (std::string kind : {"Mysql", "Sqlite"}) {
    EXPECT_EQ(TDBObjectFactory::CreateDBLogonOption(kind)->ClassName(), "T" + kind + "DBLogonOption");
    EXPECT_EQ(TTableCreator::Create(kind)->ClassName(), "T" + kind + "TableCreator");
    EXPECT_EQ(TDBObjectFactory::CreateDBHelper(kind)->ClassName(), "T" + kind + "DBHelper");
    EXPECT_EQ(TDBConvertObjectFactory::CreateDateFormatParser(kind)->ClassName(), "T" + kind + "DateFormatParser");
  }
  // This factory owns the connection that convert is given by address, so it is declared first and
  // outlives it.
  TDBObjectFactory sqlite("Sqlite");
  TDBConvertObjectFactory convert;
  // No kind is passed to convert: the class of the writer follows from the connection, here
  // SQLite.
  convert.SetConnection(&sqlite.GetConnection());
  EXPECT_EQ(convert.CreateWriter()->ClassName(), "TSqliteWriter");
  try {
    TTableCreator::Create("Postgres");
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UPostgresTableCreator.TPostgresTableCreator");
  }
}
