/*
 * Rewrites names, text, queries and type lists into forms that suit MySQL, working on strings
 * alone without contacting a server. Names go through QuoteName, while the values of an upsert are
 * inserted verbatim and must already be finished SQL expressions.
 */
#include "kinds/mysql/MysqlDBHelper.h"

#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
// "`...`" with every inner backquote doubled: a complete quoted name.
bool IsQuotedName(const std::string &name) {
  if (name.size() < 2 || name.front() != '`' || name.back() != '`') return false;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    if (name[i] != '`') continue;
    // The bound keeps the closing backquote from counting as the second half of a pair: in the
    // four characters `a`` the inner backquote has no partner, so the name is not a quoted one.
    if (i + 2 < name.size() && name[i + 1] == '`')
      ++i;
    else
      return false;
  }
  return true;
}
} // namespace

// A name that is already quoted passes through unchanged, so quoting twice does no harm: a`b
// becomes `a``b` and then stays that way.
std::string TMysqlDBHelper::QuoteName(const std::string &name) const {
  if (IsQuotedName(name)) return name;
  return "`" + ReplaceAll(name, "`", "``") + "`";
}

std::string TMysqlDBHelper::EscapeString(const std::string &text) const {
  // Backslashes are doubled first; in the other order the ones added before quotes would be
  // doubled too.
  return ReplaceAll(ReplaceAll(text, "\\", "\\\\"), "'", "\\'");
}

std::string TMysqlDBHelper::BuildUpsertStatement(const std::string &schema, const std::string &table,
                                                 const TValueSource &values, const std::vector<std::string> &fieldNames,
                                                 const std::string &keyFieldName) const {
  std::string cols, vals, updates;
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    std::string q = QuoteName(fieldNames[i]), v = values(i);
    if (i) cols += ",", vals += ",";
    cols += q;
    vals += v;
    // The key column is inserted but never updated. The names are compared exactly, including
    // case.
    if (fieldNames[i] != keyFieldName) {
      if (!updates.empty()) updates += ",";
      updates += q + "=" + v;
    }
  }
  return "INSERT INTO " + QualifiedName(schema, table) + " (" + cols + ")\r\nVALUES (" + vals +
         ")\r\nON DUPLICATE KEY UPDATE " + updates;
}

std::string TMysqlDBHelper::AddLimit(const std::string &query, int n) const {
  return query + " limit " + std::to_string(n);
}

bool TMysqlDBHelper::CanCountFromResult(TDBConnection *, const std::string &query) const {
  std::string low = LowerCase(query);
  int count = 0;
  for (size_t p = low.find("select"); p != std::string::npos; p = low.find("select", p + 1))
    ++count;
  return count < 2;
}

void TMysqlDBHelper::AdjustColumnTypes(NameValueList &types) const {
  // Gives no value for types other than varchar, and raises when a varchar has no readable length.
  auto lengthOf = [](const std::string &type) -> std::optional<int64_t> {
    std::string low = LowerCase(type);
    if (low.find("varchar") == std::string::npos) return std::nullopt;
    size_t p = low.find("varchar(");
    size_t e = p == std::string::npos ? p : low.find(')', p);
    std::string num = p == std::string::npos || e == std::string::npos ? std::string() : low.substr(p + 8, e - p - 8);
    auto v = TryStrToInt64(num);
    if (!v) throw Error("'" + num + "' is not a valid integer value");
    return v;
  };
  int64_t sum = 0;
  for (size_t i = 0; i < types.Count(); ++i)
    if (auto n = lengthOf(types.ValueFromIndex(i))) sum += *n;
  // With varchar(20000) and varchar(10) the sum is 20010, so the first becomes text and the second
  // stays. A sum of exactly 20000 changes nothing.
  if (sum <= 20000) return;
  for (size_t i = 0; i < types.Count(); ++i) {
    auto n = lengthOf(types.ValueFromIndex(i));
    if (n && *n > 250) types[i] = types.Name(i) + "=text";
  }
}

} // namespace tabuvert
