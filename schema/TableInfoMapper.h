#pragma once
// Maps the structure of a source table for a target of another kind: default values are
// rewritten for the source and target kinds, column types converted, and keys and indexes
// adjusted to what the target accepts.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "db/TableInfo.h"

namespace tabuvert {

class TDBDictionary;

// Reads the structure of a table of the source side (the source dictionary's GetTableInfo).
using TTableInfoReader =
    std::function<std::unique_ptr<TTableInfo>(const std::string &schema, const std::string &table)>;
// Reads the full column type texts of a source table ("bigint(20) unsigned", "bit(8)"),
// name=type (the source dictionary's GetDBFieldTypes).
using TColumnTypesReader = std::function<NameValueList(const std::string &schema, const std::string &table)>;

// Fills the foreign keys of a source table (the source dictionary's GetForeignKeys).
using TForeignKeysReader = std::function<void(const std::string &schema, const std::string &table, TTableInfo &info)>;

// The largest value (absolute: the largest absolute value) of a column of a source table, as
// the database prints it; nullopt when the column holds no value (the source dictionary's
// GetColumnMaximum).
using TColumnMaximumReader = std::function<std::optional<std::string>(
    const std::string &schema, const std::string &table, const std::string &column, bool absolute)>;
// The same for the table being mapped.
using TColumnMaximum = std::function<std::optional<std::string>(const std::string &column, bool absolute)>;

class TTableInfoMapper {
public:
  explicit TTableInfoMapper(TTableInfoReader sourceReader, TColumnTypesReader typesReader = nullptr,
                            TColumnMaximumReader maximumReader = nullptr)
      : reader_(std::move(sourceReader)), typesReader_(std::move(typesReader)),
        maximumReader_(std::move(maximumReader)) {}
  // Reads with the source side's dictionary (not owned).
  explicit TTableInfoMapper(TDBDictionary *sourceDictionary);

  // The mapped structure of the source table, with Schema and TableName set to the target's.
  // Kinds may be kind or provider names. keepSourceConstraints: the structure keeps the
  // source's constraints (see MapStructure) and its foreign keys to tables of its own
  // schema; one to another schema cannot be declared in the target and is logged.
  std::unique_ptr<TTableInfo> Map(const std::string &sourceKind, const std::string &sourceSchema,
                                  const std::string &targetTable, const std::string &targetSchema,
                                  const std::string &targetKind, const std::string &sourceTable,
                                  bool keepSourceConstraints = false) const;

  // The mapping of a structure already read (defaults, types, indexes, keys). The full
  // source column types, when given, tell unsigned and bit-width columns apart; the column
  // maximum, when given, lets a wide number column keep a numeric type when its values allow.
  // keepSourceConstraints: defaults become the SQL expressions that declare them (NULL,
  // numbers, quoted texts, '' included, date and time keywords) with no NULL-to-0 rewrite,
  // and the structure is marked to be created with every constraint it carries.
  static void MapStructure(TTableInfo &info, const std::string &sourceKind, const std::string &targetKind,
                           const NameValueList *sourceColumnTypes = nullptr, const TColumnMaximum &maximum = {},
                           bool keepSourceConstraints = false);
  // A default as the database reports it, reduced to its value: enclosing parentheses,
  // casts and national-text marks go, a quoted text loses its quotes.
  static std::string SimplifyDefaultValue(const std::string &value);

private:
  static void ConvertDefaultValuesBySourceDBType(TTableInfo &info, const std::string &sourceWord,
                                                 const std::string &targetWord, bool asExpressions);
  static void ConvertDefaultValuesByDestDBType(TTableInfo &info, const std::string &targetWord, bool keepNulls);
  static void AdjustIndexes(TTableInfo &info, const std::string &targetWord);
  // SQLite target: columns whose values the mapped type's affinity would change get a type
  // that keeps them.
  static void KeepExactValues(TTableInfo &info, const NameValueList &sourceTypes, const NameValueList &sourceDefaults,
                              const TColumnMaximum &maximum);

  TTableInfoReader reader_;
  TColumnTypesReader typesReader_;
  TColumnMaximumReader maximumReader_;
  TForeignKeysReader foreignKeysReader_;
};

} // namespace tabuvert
