#pragma once
// The table a writer writes (or a reader reads), as the writers and the statement builder
// see it: the target kind, schema and table, the write mode and update key, the columns
// written in the order their values are supplied, and per column its field kind, database
// type text, date format and null text.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/access/FieldType.h"
#include "platform/NameValueList.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// Orders names without regard to case.
struct TTextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

// Column name -> field kind, names compared without regard to case.
using TFieldKindMap = std::map<std::string, TFieldType, TTextLess>;

// Sample rows of a source: each row holds the column texts in source column order.
using TSampleRows = std::vector<std::vector<std::string>>;

class TTableStruct {
public:
  virtual ~TTableStruct() = default;

  std::string DBType; // kind name of the table's database ("Sqlite", "Mysql")
  std::string Schema;
  std::string TableName;
  std::string WriteMode;                    // "Replace", "Append", "Update" or "Upsert"
  std::string KeyField;                     // the update key column
  std::vector<std::string> TableFieldNames; // every column of the table
  std::vector<std::string> FieldNames;      // the columns written, in value order
  TFieldKindMap FieldKinds;
  NameValueList FieldDBTypes;            // name=database type text
  NameValueList DateFormats;             // name=date format
  NameValueList NullValues;              // name=the text that stands for null in that column
  std::vector<std::string> NumberFields; // numeric columns, used when FieldKinds is empty

  // The field kind of a column; ftUnknown when it has none.
  TFieldType FieldKind(std::string_view name) const {
    auto it = FieldKinds.find(name);
    return it == FieldKinds.end() ? TFieldType::ftUnknown : it->second;
  }
};

} // namespace tabuvert
