/*
 * Maps each column's field kind to a column type of the target kind and logs the list before and
 * after.
 */
#include "schema/TableCreateHelper.h"

#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"

namespace tabuvert {

void TTableCreateHelper::MapFieldKinds(const NameValueList &fieldKinds, const std::string &targetKind) {
  map_.SetDBType(targetKind);
  GlobalLog().Debug("Source DB Type: Query");
  GlobalLog().Debug(fieldKinds.Text());
  ColumnTypes.Clear();
  for (size_t i = 0; i < fieldKinds.Count(); ++i)
    ColumnTypes.Add(fieldKinds.Name(i) + "=" + map_.GetColumnType(fieldKinds.ValueFromIndex(i)));
  // Needs the filled list, so it comes after the loop.
  TDBObjectFactory::CreateDBHelper(targetKind)->AdjustColumnTypes(ColumnTypes);
  GlobalLog().Debug("Dest DB Type: " + targetKind);
  GlobalLog().Debug(ColumnTypes.Text());
}

} // namespace tabuvert
