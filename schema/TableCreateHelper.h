#pragma once
// Turns the field kinds of a query's columns into column types of a target kind, for a
// table planned from a query or a file.
#include <string>
#include <vector>

#include "platform/NameValueList.h"
#include "schema/FieldKindTypeMap.h"

namespace tabuvert {

class TTableCreateHelper {
public:
  std::string Schema;
  std::string TableName;
  NameValueList ColumnTypes;            // name=type for the target kind
  std::vector<std::string> ColumnNames; // plain names, used when no typed list exists

  // Fills ColumnTypes from name=field-kind-name lines ("id=ftInteger") for the target
  // kind, then lets the kind's dialect adjust the types.
  void MapFieldKinds(const NameValueList &fieldKinds, const std::string &targetKind);

private:
  TFieldKindTypeMap map_;
};

} // namespace tabuvert
