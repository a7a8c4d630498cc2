#pragma once
// The SQLite writer: every row through one prepared parameterised statement.
#include "engine/DBWriter.h"

namespace tabuvert {

class TSqliteWriter : public TUniDBWriter {
public:
  void ChooseStrategy() override { strategyName_ = "one_by_one"; }
};

} // namespace tabuvert
