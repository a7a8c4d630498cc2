#pragma once
// A column value converted for its statement parameter ahead of the writer: the record loop
// lets a writer's preparer convert the values on the thread that reads the rows, and hands
// the writer the result with the value (TDataWriter::SetPreparedValue).
#include <cstdint>
#include <string_view>

#include "db/access/DBConnection.h"
#include "db/access/FieldValue.h"

namespace tabuvert {

struct TPreparedValue {
  TParamValueKind kind = TParamValueKind::Null;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  // Text and Blob: the bytes. From a preparer they view either the value's own text or the
  // preparer's buffer (scratch), which the next Prepare overwrites.
  std::string_view bytes;
  bool scratch = false;
  // The value reached the date conversion: a failing row's log names it with its text.
  bool dated = false;
  // Prepare raised: bytes hold its message, and the writer raises it as SetValue would.
  bool failed = false;
};

// Converts values of one item's write columns; used by one thread at a time.
class TValuePreparer {
public:
  virtual ~TValuePreparer() = default;
  // Raises the conversion error's message, as the writer's SetValue would give it after
  // its prefix; out tells whether the value was dated even then.
  virtual void Prepare(int column, TFieldValue value, TPreparedValue &out) = 0;
};

// Rows whose every value was prepared without failing, for a writer that writes several rows
// with one statement; their bytes stay valid until the rows are written.
class TPreparedRows {
public:
  virtual ~TPreparedRows() = default;
  virtual void Get(int row, int column, TPreparedValue &out) const = 0;
};

} // namespace tabuvert
