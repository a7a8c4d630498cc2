#pragma once
// The MySQL writer: multi-row insert statements when appending or replacing, one prepared
// statement per row for binary large objects, updates and upserts.
#include <string>

#include "engine/DBWriter.h"

namespace tabuvert {

class TMysqlWriter : public TUniDBWriter {
public:
  void ChooseStrategy() override;
  // "insert ignore into": the errors the server can ignore (a duplicate key, a value out of
  // range) become warnings, so that one row does not fail the other rows of its statement.
  std::string ValuesInsertStatement(std::string writeStatement) override;
};

} // namespace tabuvert
