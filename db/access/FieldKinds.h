#pragma once
// The field kind each provider reports for a result column. Each provider keeps its
// mapping in one table in its source file.
//
// MySQL (by the column's protocol type, its unsigned and binary flags and its decimals):
//   TINYINT -> ftShortint (unsigned: ftByte), also TINYINT(1)/BOOL, whose values need not be 0/1
//   SMALLINT -> ftSmallint (unsigned: ftWord), YEAR -> ftSmallint
//   MEDIUMINT, INT -> ftInteger (INT unsigned: ftLongWord)
//   BIGINT (signed and unsigned) -> ftLargeint; values are their exact decimal text
//   DECIMAL -> ftFMTBcd (the server's exact decimal text, never a binary floating-point value)
//   FLOAT, DOUBLE -> ftFloat (the shortest text that reads back as the same value)
//   BIT -> ftLargeint (the bits as an unsigned decimal number)
//   DATE -> ftDate, TIME -> ftTime, DATETIME and TIMESTAMP -> ftDateTime (ftTimeStamp with fractions)
//   CHAR -> ftFixedChar, VARCHAR, ENUM, SET -> ftString, TEXT family and JSON -> ftMemo (UTF-8)
//   BINARY -> ftBytes, VARBINARY -> ftVarBytes, BLOB family and geometry -> ftBlob (the bytes)
// SQLite (by the declared type, see SqliteFieldKind).
#include <string_view>

#include "db/access/FieldType.h"

namespace tabuvert {

// The field kind of an SQLite declared column type: BOOLEAN/BOOL/BIT -> ftBoolean, DATE ->
// ftDate, DATETIME/TIMESTAMP -> ftDateTime, TIME -> ftTime, "bit varying"/VARBINARY ->
// ftVarBytes, BINARY -> ftBytes; otherwise by affinity: INT -> ftLargeint, CHAR -> ftString,
// CLOB/TEXT -> ftMemo, BLOB -> ftBlob, REAL/FLOA/DOUB -> ftFloat, anything else ftFMTBcd.
// An empty declared type gives ftUnknown (the provider then goes by the stored value).
TFieldType SqliteFieldKind(std::string_view declaredType);

} // namespace tabuvert
