#pragma once
// Column types for field kinds, used when a new table is planned from a query or a
// file, where only the field kinds of the columns are known.
#include <string>
#include <string_view>

#include "db/access/FieldType.h"

namespace tabuvert {

// The application setting "DefaultFieldType" (config.ini, section "DBImport"): the
// column type of string columns and of columns without a type. Read from the
// configuration file on first use; empty when the file or the key is missing.
std::string DefaultFieldType();
// Reads the setting again from the given configuration file (start-up, tests).
void LoadDefaultFieldType(const std::string &configIniPath);
// Reads the setting again from the application's config.ini.
void ReloadDefaultFieldType();

class TFieldKindTypeMap {
public:
  // Chooses the table of a kind or provider name; mysql and sqlite have rows.
  void SetDBType(const std::string &kind);
  const std::string &DBType() const { return kind_; }
  bool HasTable() const;

  // The column type of a field kind named "ftString", "ftInteger", ... (any case).
  // A kind without its own row takes the "unknown" row; empty when there is no table.
  std::string GetColumnType(std::string_view fieldKindName) const;
  std::string GetColumnType(TFieldType kind) const { return GetColumnType(FieldTypeName(kind)); }

private:
  std::string kind_, word_;
};

} // namespace tabuvert
