/*
 * Feeds a creator with a table structure and with values, marking text from byte-typed source
 * columns as hex bytes first.
 */
#include "engine/SqlCreatorStatements.h"

namespace tabuvert {

void TSqlCreatorStatements::SetTableStruct(const TTableStruct *target) {
  // The creator gets a pointer to this member copy, so the caller's structure need not outlive the
  // call.
  if (target) struct_ = *target;
  creator_.SetTableStruct(target ? &struct_ : nullptr);
}

void TSqlCreatorStatements::AppendLiteral(std::string &out, size_t column, TFieldValue value, TFieldType sourceKind) {
  if (!value.IsNull() && !value.IsHexBytes() &&
      (sourceKind == TFieldType::ftBytes || sourceKind == TFieldType::ftVarBytes))
    value = TFieldValue::HexBytes(value.Text());
  creator_.AppendLiteral(out, column, value);
}

} // namespace tabuvert
