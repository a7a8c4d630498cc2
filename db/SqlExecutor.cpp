/*
 * Logs the script text, then runs it through a temporary script runner on the borrowed connection;
 * without a connection it throws.
 */
#include "db/SqlExecutor.h"

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "db/access/DBScript.h"
#include "platform/Error.h"

namespace tabuvert {

bool TUniSqlExecutor::ExecuteSql(const std::string &script) {
  GlobalLog().Debug(script);
  if (!connection_) throw Error("The SQL executor has no connection");
  TDBScript runner(connection_);
  runner.SetSQL(script);
  runner.Execute();
  return true;
}

} // namespace tabuvert
