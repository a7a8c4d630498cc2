#pragma once
// The statement builder in the SQL-script writer's place: the script's statements and
// literals come from a TSqlCreator over the writer's own copy of the target structure
// (taken when the structure is set; sample rows refine that copy).
#include <memory>

#include "db/SqlCreator.h"
#include "engine/FileWriter.h"

namespace tabuvert {

class TSqlCreatorStatements : public TSqlFileStatements {
public:
  void SetTableStruct(const TTableStruct *target) override;
  void SetNumberFields(const TFieldKindMap &sourceKinds) override { creator_.SetNumberFields(sourceKinds); }
  void ApplySourceSample(const TSampleRows &rows) override { creator_.ApplySourceSample(rows); }
  std::string GetWriteMode() override { return creator_.GetWriteMode(); }
  std::string GetDeleteStatement() override { return creator_.GetDeleteStatement(); }
  std::string GetWriteStatement() override { return creator_.GetWriteStatement(); }
  std::string GetParamName(size_t column) override { return creator_.GetParamName(column); }
  // Values of binary source columns are hexadecimal texts of their bytes.
  void AppendLiteral(std::string &out, size_t column, TFieldValue value, TFieldType sourceKind) override;
  TSqlCreator &Creator() { return creator_; }

private:
  TTableStruct struct_;
  TSqlCreator creator_;
};

} // namespace tabuvert
