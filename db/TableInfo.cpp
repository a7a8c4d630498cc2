/*
 * Keeps one table's structure in parallel lists keyed by column or index name, and builds column
 * type texts. FieldNames sets the column order, while the name=value lists answer lookups, so a
 * column missing from FieldNames stays out of ordered results even if other lists mention it.
 * Indexes are kept in two lists, one for columns and one for uniqueness, which have to be changed
 * together.
 */
#include "db/TableInfo.h"

#include <initializer_list>

#include "platform/StrUtil.h"

namespace tabuvert {

void TTableInfo::Clear() { *this = TTableInfo(); }

bool TTableInfo::HasField(std::string_view name) const {
  for (const auto &f : FieldNames)
    if (SameText(f, name)) return true;
  return false;
}

void TTableInfo::AddField(const std::string &name, const std::string &type, bool nullable,
                          const std::string &defaultValue) {
  FieldNames.push_back(name);
  FieldTypes.SetValue(name, type);
  NullFlags.SetBoolValue(name, nullable);
  DefaultValues.SetValue(name, defaultValue);
}

std::vector<std::string> TTableInfo::PrimaryKeyFields() const {
  std::vector<std::string> r;
  // Walking FieldNames gives table order, whatever key positions PrimaryKeys may hold.
  for (const auto &f : FieldNames)
    if (IsPrimaryKey(f)) r.push_back(f);
  return r;
}

void TTableInfo::AddIndexColumn(const std::string &indexName, const std::string &column) {
  int i = Indexes.IndexOfName(indexName);
  // The first column a of index ix makes the line "ix=a"; adding b then extends it to "ix=a,b".
  if (i < 0)
    Indexes.Add(indexName + "=" + column);
  else
    Indexes[size_t(i)] += "," + column;
}

void TTableInfo::SetIndexUnique(const std::string &indexName, bool unique) {
  IndexTypes.SetValue(indexName, unique ? kUnique : kNonUnique);
}

bool TTableInfo::IsUniqueIndex(std::string_view indexName) const { return IndexTypes.Value(indexName) == kUnique; }

std::vector<std::string> TTableInfo::IndexNames() const {
  std::vector<std::string> r;
  for (size_t i = 0; i < Indexes.Count(); ++i)
    r.push_back(Indexes.Name(i));
  return r;
}

std::vector<std::string> TTableInfo::IndexColumns(std::string_view indexName) const {
  int i = Indexes.IndexOfName(indexName);
  if (i < 0) return {};
  return Split(Indexes.ValueFromIndex(size_t(i)), ',');
}

std::vector<std::string> TTableInfo::UniqueIndexFields() const {
  std::vector<std::string> r;
  for (size_t i = 0; i < Indexes.Count(); ++i) {
    std::string cols = Indexes.ValueFromIndex(i);
    // A value such as "a,b" has a comma and is skipped: neither column is unique by itself.
    if (IsUniqueIndex(Indexes.Name(i)) && !cols.empty() && cols.find(',') == std::string::npos) r.push_back(cols);
  }
  return r;
}

void TTableInfo::RemoveIndex(std::string_view indexName) {
  int i = Indexes.IndexOfName(indexName);
  if (i >= 0) Indexes.Delete(size_t(i));
  // The empty value drops the type entry, so a later index of the same name does not start out as
  // unique.
  IndexTypes.SetValue(indexName, "");
}

namespace {

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (word == w) return true;
  return false;
}

} // namespace

std::string MysqlColumnType(std::string_view dataType, std::string_view charLength, std::string_view precision,
                            std::string_view scale) {
  std::string type = LowerCase(dataType);
  if (type.find("decimal") != std::string::npos || type.find("numeric") != std::string::npos)
    return type + "(" + std::string(precision) + "," + std::string(scale) + ")";
  if (IsOneOf(type, {"char", "varchar", "enum", "varbinary"})) return type + "(" + std::string(charLength) + ")";
  return type;
}

std::string MetadataColumnType(std::string_view dataType, std::string_view length, std::string_view precision,
                               std::string_view scale, bool forTableInfo) {
  std::string type = LowerCase(dataType);
  if (type == "decimal" || type == "numeric")
    return type + "(" + std::string(precision) + "," + std::string(scale) + ")";
  if (IsOneOf(type, {"varchar", "nvarchar", "vargraphic", "varbinary", "char", "nchar"}) ||
      (forTableInfo && IsOneOf(type, {"varchar2", "nvarchar2"}))) {
    // A length of -1 turns nvarchar into nvarchar(MAX) for a table structure but stays
    // nvarchar(-1) for a name=type list. The fixed-size char and nchar keep the length text as
    // given in both cases.
    bool sized = !IsOneOf(type, {"char", "nchar"});
    return type + "(" + (forTableInfo && sized && Trim(length) == "-1" ? std::string("MAX") : std::string(length)) +
           ")";
  }
  return type;
}

} // namespace tabuvert
