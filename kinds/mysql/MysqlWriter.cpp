/*
 * Names the write strategy from the prepared SQL creator and the write mode, and rewrites the
 * multi-row insert statements.
 */
#include "kinds/mysql/MysqlWriter.h"

namespace tabuvert {

void TMysqlWriter::ChooseStrategy() {
  sqlCreator_->Prepare();
  std::string mode = WriteMode();
  strategyName_ =
      sqlCreator_->HasBinaryLob() || (mode != "append" && mode != "replace") ? "one_by_one" : "values_array";
}

std::string TMysqlWriter::ValuesInsertStatement(std::string sql) {
  // Replaces just the first lower-case "insert into", which is 11 characters long; a statement
  // without it is returned unchanged.
  size_t at = sql.find("insert into");
  if (at != std::string::npos) sql.replace(at, 11, "insert ignore into");
  return sql;
}

} // namespace tabuvert
