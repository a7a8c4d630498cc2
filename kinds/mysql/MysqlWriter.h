#pragma once
// The MySQL writer: multi-row insert statements when appending or replacing, one prepared
// statement per row for binary large objects, updates and upserts.
#include "engine/DBWriter.h"

namespace tabuvert {

class TMysqlWriter : public TUniDBWriter {
public:
  void ChooseStrategy() override;
};

} // namespace tabuvert
