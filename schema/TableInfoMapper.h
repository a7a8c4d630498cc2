#pragma once
// Maps the structure of a source table for a target of another kind: default values are
// rewritten for the source and target kinds, column types converted, and keys and indexes
// adjusted to what the target accepts.
#include <functional>
#include <memory>
#include <string>

#include "db/TableInfo.h"

namespace tabuvert {

// Reads the structure of a table of the source side (the source dictionary's GetTableInfo).
using TTableInfoReader =
    std::function<std::unique_ptr<TTableInfo>(const std::string &schema, const std::string &table)>;

class TTableInfoMapper {
public:
  explicit TTableInfoMapper(TTableInfoReader sourceReader) : reader_(std::move(sourceReader)) {}

  // The mapped structure of the source table, with Schema and TableName set to the target's.
  // Kinds may be kind or provider names.
  std::unique_ptr<TTableInfo> Map(const std::string &sourceKind, const std::string &sourceSchema,
                                  const std::string &targetTable, const std::string &targetSchema,
                                  const std::string &targetKind, const std::string &sourceTable) const;

  // The mapping of a structure already read (defaults, types, indexes, keys).
  static void MapStructure(TTableInfo &info, const std::string &sourceKind, const std::string &targetKind);
  // A default as the database reports it, reduced to its value: enclosing parentheses,
  // casts and national-text marks go, a quoted text loses its quotes.
  static std::string SimplifyDefaultValue(const std::string &value);

private:
  static void ConvertDefaultValuesBySourceDBType(TTableInfo &info, const std::string &sourceWord,
                                                 const std::string &targetWord);
  static void ConvertDefaultValuesByDestDBType(TTableInfo &info, const std::string &targetWord);
  static void AdjustIndexes(TTableInfo &info, const std::string &targetWord);

  TTableInfoReader reader_;
};

} // namespace tabuvert
