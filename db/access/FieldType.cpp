/*
 * Converts field kinds to their names and back through one table, indexed directly one way and
 * scanned the other.
 */
#include "db/access/FieldType.h"

#include "platform/StrUtil.h"

namespace tabuvert {

// Entries stand in enum order, since the position is the kind's value: ftBoolean is 5, so its name
// is at index 5.
static const char *const kNames[] = {
    "ftUnknown",    "ftString",          "ftSmallint",      "ftInteger",     "ftWord",         "ftBoolean",
    "ftFloat",      "ftCurrency",        "ftBCD",           "ftDate",        "ftTime",         "ftDateTime",
    "ftBytes",      "ftVarBytes",        "ftAutoInc",       "ftBlob",        "ftMemo",         "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle",      "ftDBaseOle",      "ftTypedBinary", "ftCursor",       "ftFixedChar",
    "ftWideString", "ftLargeint",        "ftADT",           "ftArray",       "ftReference",    "ftDataSet",
    "ftOraBlob",    "ftOraClob",         "ftVariant",       "ftInterface",   "ftIDispatch",    "ftGuid",
    "ftTimeStamp",  "ftFMTBcd",          "ftFixedWideChar", "ftWideMemo",    "ftOraTimeStamp", "ftOraInterval",
    "ftLongWord",   "ftShortint",        "ftByte",          "ftExtended",    "ftConnection",   "ftParams",
    "ftStream",     "ftTimeStampOffset", "ftObject",        "ftSingle"};

// Catches a missing or extra name (ftSingle is 51, so 52 entries), but not two names swapped.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(TFieldType::ftSingle) + 1);

std::string FieldTypeName(TFieldType t) {
  // A negative value turns into a huge size_t, so the single upper-bound test below rejects it
  // too.
  size_t i = size_t(t);
  return i < sizeof(kNames) / sizeof(kNames[0]) ? kNames[i] : "ftUnknown";
}

TFieldType FieldTypeFromName(std::string_view name) {
  for (size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
    if (SameText(kNames[i], name)) return TFieldType(i);
  // The text "ftUnknown" gives this same result, from index 0, so callers can't tell it from an
  // unmatched name.
  return TFieldType::ftUnknown;
}

} // namespace tabuvert
