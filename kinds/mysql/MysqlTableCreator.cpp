/*
 * Supplies the MySQL-specific pieces of a table definition: the type lists, the default clause,
 * the table options, the adjusted names and the matching helper. The default clause is worked out
 * from CurrentField, trying null, current-time keywords and bit literals before it falls back to a
 * quoted text.
 */
#include "kinds/mysql/MysqlTableCreator.h"

#include <algorithm>

#include "kinds/mysql/MysqlDBHelper.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// A default that MySQL reads as a number or bit value without quotes: an integer,
// true, false, or b'...' with binary digits.
bool IsBitLiteral(const std::string &value) {
  std::string v = LowerCase(value);
  if (v == "true" || v == "false") return true;
  // The size test asks for at least one digit: b'101' passes, while b'' has three characters and
  // ends up as a quoted text.
  if (v.size() > 3 && v.compare(0, 2, "b'") == 0 && v.back() == '\'')
    return std::all_of(v.begin() + 2, v.end() - 1, [](char c) { return c == '0' || c == '1'; });
  // A text with a space or tab in it is refused even if the number conversion accepts it, because
  // the value is later written without quotes exactly as it came.
  return TryStrToInt64(v).has_value() && v.find_first_of(" \t") == std::string::npos;
}

} // namespace

TMysqlTableCreator::TMysqlTableCreator() { Initialize("varchar(255)"); }

void TMysqlTableCreator::FillTypeNames(std::vector<std::string> &names) const {
  names = {"bigint",       "binary(50)", "bit",       "blob",       "bool",
           "boolean",      "char(255)",  "date",      "datetime",   "decimal(18, 2)",
           "double",       "enum",       "float",     "int",        "longblob",
           "longtext",     "mediumblob", "mediumint", "mediumtext", "numeric(18, 2)",
           "real",         "set",        "smallint",  "text",       "time",
           "timestamp",    "tinyblob",   "tinyint",   "tinytext",   "varbinary(50)",
           "varchar(255)", "year"};
}

void TMysqlTableCreator::FillLobTypeNames(std::vector<std::string> &names) const {
  // Bare names without a length, unlike FillTypeNames: "binary" here stands beside "binary(50)"
  // there.
  names = {"binary", "blob",     "tinyblob",   "mediumblob", "longblob",
           "text",   "tinytext", "mediumtext", "longtext",   "varbinary"};
}

std::string TMysqlTableCreator::GetDefaultClause() const {
  const TFieldInfo &field = CurrentField();
  const std::string &value = field.DefaultValue;
  const std::string &type = field.FieldType;
  if (SameText(value, "null")) return " DEFAULT NULL ";
  // Current date and time defaults; a fixed date or time stays a quoted literal.
  std::string keyword = CurrentTimeKeyword(value);
  if (!keyword.empty()) {
    if (type == "timestamp") return " DEFAULT CURRENT_TIMESTAMP ";
    if (type == "date" || type == "datetime") return " DEFAULT NOW() ";
    return " DEFAULT " + UpperCase(Trim(value)) + " ";
  }
  // Both conditions are needed: b'1' on a bit column gives DEFAULT b'1', but on a varchar column
  // it is ordinary text and is escaped and quoted below.
  if ((type == "boolean" || type == "bit") && IsBitLiteral(value)) return " DEFAULT " + value + " ";
  return " DEFAULT '" + EscapeString(value) + "' ";
}

std::string TMysqlTableCreator::GetTableOptions() const {
  // utf8mb4 holds every Unicode character; MySQL's "utf8" stops at three bytes.
  return " default charset utf8mb4 COLLATE utf8mb4_general_ci";
}

// Names that differ only in case become the same name: "Orders" and "ORDERS" both give "orders".
std::string TMysqlTableCreator::AdjustName(const std::string &name) const { return LowerCase(name); }

std::unique_ptr<TDBHelper> TMysqlTableCreator::CreateDBHelper() const { return std::make_unique<TMysqlDBHelper>(); }

void RegisterMysqlTableCreator() { TRttiUtil::RegisterClass<TMysqlTableCreator>(); }

} // namespace tabuvert
