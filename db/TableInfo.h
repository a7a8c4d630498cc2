#pragma once
// The structure of one table (columns, type texts, null flags, keys, auto-increment
// flags, defaults, indexes) as the dictionaries report it and the table creators
// consume it, and the record of the column a table creator is writing.
//
// Every per-column or per-index list is a name=value line list (names without regard
// to case; a missing name reads as empty). Flags are written "-1"/"0" and read from
// any boolean text, a missing or unreadable entry reading as false.
#include <string>
#include <string_view>
#include <vector>

#include "platform/NameValueList.h"

namespace tabuvert {

// A foreign key of a table: its columns and the columns of the table they reference, in
// key order, with the referential actions as the source names them ("CASCADE", "SET NULL",
// "RESTRICT", "NO ACTION", "SET DEFAULT"; empty: the database's default).
struct TForeignKeyInfo {
  std::string Name;
  std::vector<std::string> Columns;
  std::string RefSchema; // empty: the table's own schema
  std::string RefTable;
  std::vector<std::string> RefColumns;
  std::string OnDelete;
  std::string OnUpdate;

  bool operator==(const TForeignKeyInfo &) const = default;
};

class TTableInfo {
public:
  inline static const std::string kUnique = "UNIQUE";
  inline static const std::string kNonUnique = "NON_UNIQUE";

  std::string Schema;
  std::string TableName;
  std::vector<std::string> FieldNames;      // table order
  NameValueList FieldTypes;                 // name=type, lower case with size: varchar(50), decimal(10,2), int
  NameValueList NullFlags;                  // name=flag (true: accepts nulls, as the dictionaries fill it)
  NameValueList PrimaryKeys;                // name=flag (or the position in the key: 1, 2, ...)
  NameValueList AutoIncrements;             // name=flag
  NameValueList DefaultValues;              // name=default as the database reports it
  NameValueList Indexes;                    // index name=columns joined by "," in index order (no primary key)
  NameValueList IndexTypes;                 // index name=UNIQUE | NON_UNIQUE
  std::vector<TForeignKeyInfo> ForeignKeys; // filled only by GetForeignKeys
  // Set by a mapping that keeps the source's constraints: NullFlags stay the source's,
  // DefaultValues hold SQL expressions (NULL, a number, a quoted text, a date or time
  // keyword) to write as they are, and every index and foreign key is created.
  bool KeepSourceConstraints = false;

  void Clear();

  // Per-column reads.
  bool HasField(std::string_view name) const; // in FieldNames, without regard to case
  std::string FieldType(std::string_view name) const { return FieldTypes.Value(name); }
  std::string DefaultValue(std::string_view name) const { return DefaultValues.Value(name); }
  bool IsNullable(std::string_view name) const { return NullFlags.BoolValue(name, false); }
  bool IsPrimaryKey(std::string_view name) const { return PrimaryKeys.BoolValue(name, false); }
  bool IsAutoIncrement(std::string_view name) const { return AutoIncrements.BoolValue(name, false); }

  // Appends a column: its name, type, null flag and default (an empty default adds no line).
  void AddField(const std::string &name, const std::string &type, bool nullable, const std::string &defaultValue = "");
  static void SetFlag(NameValueList &list, std::string_view name, bool value) { list.SetBoolValue(name, value); }

  // Primary-key columns in table order.
  std::vector<std::string> PrimaryKeyFields() const;

  // Indexes.
  // Appends a column to an index, joining with "," when the index has columns already.
  void AddIndexColumn(const std::string &indexName, const std::string &column);
  void SetIndexUnique(const std::string &indexName, bool unique);
  bool IsUniqueIndex(std::string_view indexName) const;
  std::vector<std::string> IndexNames() const;                             // in list order
  std::vector<std::string> IndexColumns(std::string_view indexName) const; // empty when unknown
  // The column of every unique index that has exactly one column, in index order.
  std::vector<std::string> UniqueIndexFields() const;
  // Drops an index's column and type entries.
  void RemoveIndex(std::string_view indexName);
};

// Column type texts as the dictionaries build them from catalogue columns: the data
// type lower-cased, with the size that matters for the type. Missing numbers are empty.
// From MySQL's INFORMATION_SCHEMA.COLUMNS: a type containing decimal or numeric gets
// (precision,scale); char, varchar, enum and varbinary get (character length).
std::string MysqlColumnType(std::string_view dataType, std::string_view charLength, std::string_view precision,
                            std::string_view scale);
// From the generic metadata columns. For a table structure (forTableInfo) varchar2 and
// nvarchar2 also get their length and a length of -1 reads MAX; for a name=type list
// char and nchar get their length as well, and nothing else changes.
std::string MetadataColumnType(std::string_view dataType, std::string_view length, std::string_view precision,
                               std::string_view scale, bool forTableInfo);

// The column being written by a table creator; all empty or false when created.
class TFieldInfo {
public:
  std::string Name;
  std::string FieldType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;

  void Clear() { *this = TFieldInfo(); }
};

} // namespace tabuvert
