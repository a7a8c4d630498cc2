/*
 * Converts column types by two table lookups, source word to generic word and generic word to
 * target word, then carries the size over and adapts it to the destination. Kind names are first
 * reduced to a lower-case word, which selects the tables and the special rules. Lists between
 * different kinds take this route and then pass through an installable adjuster, while lists
 * within one kind get only small text fixes. The adjuster and the server version source are
 * process-wide hooks that share one mutex; the kinds themselves belong to each map object and must
 * be set before converting.
 */
#include "schema/DBFieldTypeMap.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

using TypeTable = std::vector<std::pair<std::string_view, std::string_view>>;

// Source type word -> generic word.
const TypeTable kMysqlSource = {
    {"bigint", "bigint"},    {"binary", "raw"},       {"bit", "bit"},
    {"blob", "blob"},        {"bool", "bit"},         {"boolean", "bit"},
    {"char", "nchar"},       {"date", "date"},        {"datetime", "datetime"},
    {"decimal", "decimal"},  {"double", "double"},    {"enum", "nvarchar"},
    {"float", "float"},      {"int", "int"},          {"longblob", "blob"},
    {"varchar", "nvarchar"}, {"longtext", "nclob"},   {"mediumblob", "blob"},
    {"mediumint", "int"},    {"mediumtext", "nclob"}, {"numeric", "numeric"},
    {"real", "real"},        {"set", "nvarchar"},     {"smallint", "int"},
    {"text", "nclob"},       {"time", "time"},        {"timestamp", "timestamp"},
    {"tinyblob", "blob"},    {"tinyint", "int"},      {"tinytext", "nclob"},
    {"varbinary", "raw"},    {"year", "int"},
};

// Both integer words become bigint here, so an sqlite int column turns into bigint on mysql.
const TypeTable kSqliteSource = {
    {"integer", "bigint"},    {"int", "bigint"},      {"tinyint", "int"},     {"numeric", "numeric"},
    {"real", "real"},         {"float", "float"},     {"decimal", "decimal"}, {"nvarchar", "nvarchar"},
    {"nchar", "nchar"},       {"varchar", "varchar"}, {"char", "char"},       {"date", "date"},
    {"datetime", "datetime"}, {"text", "clob"},       {"ntext", "nclob"},     {"clob", "clob"},
    {"blob", "blob"},         {"boolean", "bit"},     {"bit", "bit"},
};

// Generic word -> target type word.
const TypeTable kMysqlDest = {
    {"char", "char"},       {"nchar", "char"},    {"varchar", "varchar"},   {"nvarchar", "nvarchar"},
    {"blob", "longblob"},   {"clob", "longtext"}, {"nclob", "longtext"},    {"raw", "binary"},
    {"bigint", "bigint"},   {"int", "int"},       {"bit", "boolean"},       {"xml", "longtext"},
    {"date", "date"},       {"time", "time"},     {"datetime", "datetime"}, {"timestamp", "timestamp"},
    {"real", "real"},       {"double", "double"}, {"decimal", "decimal"},   {"float", "float"},
    {"numeric", "numeric"}, {"money", "decimal"}, {"other", "varchar"},
};

// Each destination table needs its "other" row: ConvertType falls back to it for types it cannot
// place.
const TypeTable kSqliteDest = {
    {"char", "char"},       {"nchar", "nchar"},   {"varchar", "varchar"},   {"nvarchar", "nvarchar"},
    {"blob", "blob"},       {"clob", "clob"},     {"nclob", "ntext"},       {"raw", "bit varying"},
    {"bigint", "integer"},  {"int", "integer"},   {"bit", "boolean"},       {"xml", "xml"},
    {"date", "date"},       {"time", "datetime"}, {"datetime", "datetime"}, {"timestamp", "datetime"},
    {"real", "real"},       {"double", "real"},   {"decimal", "numeric"},   {"float", "real"},
    {"numeric", "numeric"}, {"money", "numeric"}, {"other", "varchar"},
};

// Kinds whose rows are not filled in yet have no entry here.
const TypeTable *SourceTable(const std::string &word) {
  // The comparison is exact, so callers must pass a word made by DBTypeWord and not a kind name as
  // the user sees it.
  if (word == "mysql") return &kMysqlSource;
  if (word == "sqlite" || word == "dbf") return &kSqliteSource;
  return nullptr;
}

// There is no dbf row here: dbf can be read from but not converted to.
const TypeTable *DestTable(const std::string &word) {
  if (word == "mysql") return &kMysqlDest;
  if (word == "sqlite") return &kSqliteDest;
  return nullptr;
}

std::optional<std::string> Lookup(const TypeTable &table, std::string_view key) {
  // A linear search that ignores case; the first matching row wins.
  for (const auto &[k, v] : table)
    if (SameText(k, key)) return std::string(v);
  return std::nullopt;
}

bool IsDigits(std::string_view s) {
  // Empty text does not count as a number, and neither does a sign or a comma, so "10,2" is
  // refused as well.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The number between the first "(" and the following ")"; nullopt when there is none.
std::optional<int64_t> SizeNumber(std::string_view text) {
  size_t open = text.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  size_t close = text.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  std::string inner = Trim(text.substr(open + 1, close - open - 1));
  if (!IsDigits(inner)) return std::nullopt;
  return TryStrToInt64(inner);
}

// Guards both hooks below, which may be replaced while another thread converts.
std::mutex gHookMutex;
TColumnTypeAdjuster gAdjuster;
std::function<std::string()> gServerVersionSource;

} // namespace

std::string DBTypeWord(std::string_view kindOrProvider) {
  // The names are matched as substrings, so longer provider names work too: "Microsoft SQL Server"
  // gives "mssql". A text that is already a word, such as "mssql", matches no test and comes back
  // as it is.
  std::string l = LowerCase(kindOrProvider);
  if (l.find("postgres") != std::string::npos) return "postgres";
  if (l.find("sql server") != std::string::npos) return "mssql";
  if (l.find("mysql") != std::string::npos) return "mysql";
  if (l.find("sqlite") != std::string::npos) return "sqlite";
  if (l.find("dbf") != std::string::npos) return "dbf";
  return l;
}

void SetColumnTypeAdjuster(TColumnTypeAdjuster adjuster) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gAdjuster = std::move(adjuster);
}

void AdjustColumnTypes(const std::string &kind, NameValueList &types) {
  // The hook is copied under the lock and called outside it. Called inside, an adjuster that sets
  // a hook itself would deadlock, and a slow one would hold up other threads.
  TColumnTypeAdjuster adjuster;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    adjuster = gAdjuster;
  }
  if (adjuster) adjuster(kind, types);
}

void SetTargetServerVersionSource(std::function<std::string()> source) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gServerVersionSource = std::move(source);
}

int SqlServerMajorVersion(std::string_view versionText) {
  std::string_view marker = "Microsoft SQL Server";
  size_t p = versionText.find(marker);
  // Text without the marker is read from its start, so "8.00.194" gives 8. When there is no dot,
  // the whole rest is tried as a number.
  std::string rest = Trim(p == std::string_view::npos ? versionText : versionText.substr(p + marker.size()));
  size_t dot = rest.find('.');
  return StrToIntDef(Trim(rest.substr(0, dot)), 12);
}

bool TDBFieldTypeMap::HasSource(const std::string &word) { return SourceTable(word) != nullptr; }
bool TDBFieldTypeMap::HasDest(const std::string &word) { return DestTable(word) != nullptr; }

void TDBFieldTypeMap::SetSourceDBType(const std::string &kind) {
  // The name is kept as given for log lines, while the word drives the lookups.
  sourceKind_ = kind;
  sourceWord_ = DBTypeWord(kind);
}

void TDBFieldTypeMap::SetDestDBType(const std::string &kind) {
  destKind_ = kind;
  destWord_ = DBTypeWord(kind);
}

int TDBFieldTypeMap::GetSqlServerVersion() const {
  std::function<std::string()> source;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    source = gServerVersionSource;
  }
  // The source runs after the lock is released, as the adjuster does. The default of 12 is above
  // 8, so without a source the MAX types are kept.
  return source ? SqlServerMajorVersion(source()) : 12;
}

std::string TDBFieldTypeMap::LegacySqlServerType(const std::string &type) const {
  if (destWord_ != "mssql") return type;
  std::string upper = UpperCase(type);
  const char *legacy = nullptr;
  if (upper == "VARCHAR(MAX)")
    legacy = "TEXT";
  else if (upper == "NVARCHAR(MAX)")
    legacy = "NTEXT";
  else if (upper == "VARBINARY(MAX)")
    legacy = "IMAGE";
  if (!legacy) return type;
  // The version is asked for only once a MAX type has been found, which spares the call for other
  // types. On version 8 "varchar(max)" becomes TEXT; on version 9 it stays as written.
  int version = GetSqlServerVersion();
  if (version > 8) return type;
  GlobalLog().Info("For SQL Server version : " + IntToStr(version) + " => " + legacy);
  return legacy;
}

std::string TDBFieldTypeMap::ConvertType(const std::string &typeText) const {
  const TypeTable *source = SourceTable(sourceWord_);
  const TypeTable *dest = DestTable(destWord_);
  // Both tables are needed. An empty result tells the caller that the pair of kinds cannot be
  // converted, unlike an unknown type, which still gets the "other" word.
  if (!source || !dest) return "";

  const std::string whole = LowerCase(Trim(typeText));
  std::string base = whole;
  // The size is cut off for the lookup, so "decimal(10,2)" is looked up as "decimal". A "(max)"
  // stays part of the key and is not treated as a size.
  if (base.find("(max)") == std::string::npos) base = Trim(base.substr(0, base.find('(')));

  // The size as written after the type word; a type word in capitals is not found and carries no size.
  std::string size;
  // Everything after the word is carried, not just the brackets: "int(10) unsigned" from mysql to
  // sqlite gives "integer(10) unsigned". The test for an empty base matters because an empty
  // search text is found at position 0.
  if (size_t p = typeText.find(base); !base.empty() && p != std::string::npos) size = typeText.substr(p + base.size());

  std::string generic;
  if (std::optional<std::string> word = Lookup(*source, base); !word) {
    generic = "other";
  } else if (sourceWord_ == "postgres" && whole == "numeric(,)") {
    generic = "numeric";
    size.clear();
  } else if (sourceWord_ == "mssql" && whole == "decimal(18,0)") {
    generic = "bigint";
    size.clear();
  } else if (sourceWord_ == "sqlite" && base.find("varchar") != std::string::npos) {
    // From 256 up the column becomes a clob without a size, so varchar(300) ends as longtext on
    // mysql. Below that, or with no readable size, generic stays empty and the "other" row
    // supplies varchar: varchar(100) stays varchar(100).
    std::optional<int64_t> n = SizeNumber(size);
    if (n && *n >= 256) {
      generic = "clob";
      size.clear();
    }
  } else if (sourceWord_ == "oracle" && base == "number" && (size.find(",0") != std::string::npos || size == "(,)")) {
    generic = "bigint";
    size.clear();
  } else if (sourceWord_ == "oracle" && base == "timestamp") {
    generic = *word;
    size.clear();
  } else {
    generic = *word;
  }

  // An empty or unlisted generic word takes the "other" row of the destination.
  std::string target = Lookup(*dest, generic).value_or(Lookup(*dest, "other").value_or(""));
  // "(,)" is a size with both numbers left out, so it is dropped. A zero length is replaced by
  // 255.
  if (size == "(,)")
    size.clear();
  else if (size == "(0)")
    size = "(255)";
  std::string result = Trim(target + size);

  // Size rules of the destination.
  for (const char *plain : {"varchar", "varchar2", "nvarchar", "nvarchar2", "char", "nchar"})
    if (SameText(result, plain)) {
      result += "(255)";
      break;
    }
  bool varcharWithSize = ContainsText(result, "varchar") && result.find('(') != std::string::npos &&
                         result.find(')', result.find('(')) != std::string::npos;
  if (varcharWithSize) {
    size_t open = result.find('('), close = result.find(')', open);
    std::string inner = Trim(result.substr(open + 1, close - open - 1));
    // The brackets may hold something other than a length. A mysql "enum('a','b')" arrives here as
    // "nvarchar('a','b')" and leaves as "nvarchar(255)".
    if (!IsDigits(inner) && !SameText(inner, "MAX"))
      result = result.substr(0, open) + "(255)" + result.substr(close + 1);
  }
  // Zero stands for no usable number, so the length limits below do not apply to it.
  int64_t n = varcharWithSize ? SizeNumber(result).value_or(0) : 0;
  bool isVarchar = ContainsText(result, "varchar");
  if (destWord_ == "access") {
    if (ContainsText(result, "numeric"))
      result = "numeric";
    else if (isVarchar && n >= 256)
      result = "longchar";
  } else if (destWord_ == "db2") {
    if (isVarchar && n > 4000) result = "clob";
  } else if (destWord_ == "mssql") {
    if (isVarchar && n > 4000) result = Trim(result.substr(0, result.find('('))) + "(MAX)";
  } else if (destWord_ == "mysql") {
    // The limit itself still fits: a dbf nvarchar(21845) keeps its type, and nvarchar(21846)
    // becomes text.
    if (isVarchar && n > 21845) result = "text";
  } else if (destWord_ == "oracle") {
    if (isVarchar && n > 2000) result = ContainsText(result, "nvarchar2") ? "nclob" : "clob";
  } else if (destWord_ == "postgres") {
    if (ContainsText(result, "bytea")) result = "bytea";
  }

  GlobalLog().Info("TDBFieldTypeMap.ConvertType: " + sourceKind_ + " " + typeText + " => " + destKind_ + " " + result);
  return LegacySqlServerType(result);
}

std::string TDBFieldTypeMap::FixSameKindType(const std::string &type) const {
  if (destWord_ == "mysql") return ReplaceAllText(type, "enum", "varchar");
  if (destWord_ == "mssql") return LegacySqlServerType(type);
  // The whole text is compared, so only a number with empty precision and scale is shortened;
  // "number(10,2)" stays as it is.
  if (destWord_ == "oracle" && SameText(type, "number(,)")) return "number";
  if (destWord_ == "postgres") {
    if (SameText(type, "numeric(,)")) return "numeric";
    if (SameText(type, "character varying()")) return "character varying(255)";
    if (SameText(type, "character")) return "character(255)";
  }
  // No table is consulted within one kind, so a kind without rows keeps its types here, where
  // ConvertType would return empty text.
  return type;
}

NameValueList TDBFieldTypeMap::ConvertTypes(const NameValueList &types) const {
  NameValueList result;
  // Kinds are compared by their words, so that a provider name and a kind name of the
  // same database ("MySQL", "Mysql") count as one kind.
  bool sameKind = sourceWord_ == destWord_;
  for (size_t i = 0; i < types.Count(); ++i) {
    std::string name = types.Name(i), type = types.ValueFromIndex(i);
    // Each input line gives one output line in the same order. When a kind has no table the type
    // is empty, so "age=int" becomes "age=".
    result.Add(name + "=" + (sameKind ? FixSameKindType(type) : ConvertType(type)));
  }
  // Runs once the list is complete, so the adjuster sees all columns together. It receives the
  // kind name as it was set, not the lower-case word.
  if (!sameKind) AdjustColumnTypes(destKind_, result);
  return result;
}

} // namespace tabuvert
