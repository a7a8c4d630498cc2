#include "db/TableInfo.h"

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
  for (const auto &f : FieldNames)
    if (IsPrimaryKey(f)) r.push_back(f);
  return r;
}

void TTableInfo::AddIndexColumn(const std::string &indexName, const std::string &column) {
  int i = Indexes.IndexOfName(indexName);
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
    if (IsUniqueIndex(Indexes.Name(i)) && !cols.empty() && cols.find(',') == std::string::npos) r.push_back(cols);
  }
  return r;
}

void TTableInfo::RemoveIndex(std::string_view indexName) {
  int i = Indexes.IndexOfName(indexName);
  if (i >= 0) Indexes.Delete(size_t(i));
  IndexTypes.SetValue(indexName, "");
}

} // namespace tabuvert
