#pragma once
// Field kinds of the data-access layer: every result column reports one, and the
// writers, the statement builder and the type maps work with them. The order and
// the names are fixed: they are written in texts (logs, type-name lists).
#include <string>
#include <string_view>

namespace tabuvert {

enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle
};

// "ftString" etc.; "ftUnknown" for values out of range.
std::string FieldTypeName(TFieldType t);
// The kind named by its text ("ftString", any case); ftUnknown when no kind has that name.
TFieldType FieldTypeFromName(std::string_view name);

} // namespace tabuvert
