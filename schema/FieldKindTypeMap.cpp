/*
 * Turns a field-kind name such as "ftString" into a column type by looking it up in one of two
 * constant tables. SetDBType picks the table and has to run first: without a matching word
 * GetColumnType returns an empty text. For string columns a configured type goes before the
 * table's own. That setting is shared by the whole process, guarded by a mutex, read once on
 * demand and replaced by an explicit load.
 */
#include "schema/FieldKindTypeMap.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"
#include "schema/DBFieldTypeMap.h"

namespace tabuvert {

namespace {

using KindTable = std::vector<std::pair<std::string_view, std::string_view>>;

// Field-kind word (the kind's name lower-cased without "ft") -> column type.
const KindTable kMysqlKinds = {
    {"integer", "bigint"},      {"largeint", "bigint"},      {"bytes", "binary"},  {"boolean", "boolean"},
    {"string", "varchar(255)"}, {"datetime", "datetime"},    {"date", "date"},     {"time", "time"},
    {"timestamp", "timestamp"}, {"float", "float"},          {"blob", "longblob"}, {"widestring", "varchar(255)"},
    {"memo", "longtext"},       {"unknown", "varchar(255)"},
};

// "widestring" is a text type here: a type name without a text affinity word would let
// SQLite turn number-like texts ("007", "1e5") into numbers.
const KindTable kSqliteKinds = {
    {"integer", "integer"},     {"largeint", "bigint"},      {"bytes", "string"}, {"boolean", "boolean"},
    {"string", "varchar(255)"}, {"datetime", "datetime"},    {"date", "date"},    {"time", "time"},
    {"timestamp", "timestamp"}, {"float", "double"},         {"blob", "blob"},    {"widestring", "nvarchar(255)"},
    {"memo", "text"},           {"unknown", "varchar(255)"},
};

const KindTable *TableOf(const std::string &word) {
  if (word == "mysql") return &kMysqlKinds;
  if (word == "sqlite") return &kSqliteKinds;
  return nullptr;
}

std::optional<std::string> Lookup(const KindTable &table, std::string_view key) {
  for (const auto &[k, v] : table)
    if (k == key) return std::string(v);
  return std::nullopt;
}

std::mutex gSettingMutex;
// No value means not read yet; an empty text means read and not set, so a missing file is not
// looked for on every call.
std::optional<std::string> gDefaultFieldType;

std::string ReadDefaultFieldType(const std::string &path) {
  if (path.empty() || !FileExists(path)) return "";
  IniFile ini(path, false);
  return ini.ReadString("DBImport", "DefaultFieldType", "");
}

} // namespace

std::string DefaultFieldType() {
  std::lock_guard<std::mutex> lock(gSettingMutex);
  if (!gDefaultFieldType) {
    std::string path;
    try {
      path = ConfigIniPath();
    } catch (const Error &) {
      // No application-data folder: no configuration file either.
    }
    gDefaultFieldType = ReadDefaultFieldType(path);
  }
  return *gDefaultFieldType;
}

// Reads the file before taking the lock, so threads asking for the setting do not wait for the
// disk and a read that throws leaves the old value in place.
void LoadDefaultFieldType(const std::string &configIniPath) {
  std::string value = ReadDefaultFieldType(configIniPath);
  std::lock_guard<std::mutex> lock(gSettingMutex);
  gDefaultFieldType = std::move(value);
}

// Unlike the first read on demand, this lets the error about a missing application-data folder
// reach the caller.
void ReloadDefaultFieldType() { LoadDefaultFieldType(ConfigIniPath()); }

void TFieldKindTypeMap::SetDBType(const std::string &kind) {
  kind_ = kind;
  word_ = DBTypeWord(kind);
}

bool TFieldKindTypeMap::HasTable() const { return TableOf(word_) != nullptr; }

std::string TFieldKindTypeMap::GetColumnType(std::string_view fieldKindName) const {
  const KindTable *table = TableOf(word_);
  if (!table) return "";
  // "ftWideString" becomes "widestring", the spelling of the table keys.
  std::string word = ReplaceAll(LowerCase(fieldKindName), "ft", "");
  if (word == "string") {
    if (std::string setting = DefaultFieldType(); !setting.empty()) return setting;
  }
  // A kind without a row, such as "ftCurrency", gets varchar(255) from the "unknown" row.
  return Lookup(*table, word).value_or(Lookup(*table, "unknown").value_or(""));
}

} // namespace tabuvert
