#include "kinds/mysql/MysqlWriter.h"

namespace tabuvert {

void TMysqlWriter::ChooseStrategy() {
  sqlCreator_->Prepare();
  std::string mode = WriteMode();
  strategyName_ =
      sqlCreator_->HasBinaryLob() || (mode != "append" && mode != "replace") ? "one_by_one" : "values_array";
}

} // namespace tabuvert
