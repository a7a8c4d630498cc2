#include "schema/TableInfoMapper.h"

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "schema/DBFieldTypeMap.h"
#include "schema/TableCreator.h"

namespace tabuvert {

namespace {

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Sets the value of line i of a name=value list; an empty value removes the line.
void SetValueAt(NameValueList &list, size_t i, const std::string &value) {
  if (value.empty())
    list.Delete(i);
  else
    list[i] = list.Name(i) + "=" + value;
}

// The number between the first "(" and the following "," or ")" of a type text; -1 when none.
int64_t TypeSize(const std::string &type, char end) {
  size_t open = type.find('(');
  if (open == std::string::npos) return -1;
  size_t close = type.find(end, open);
  if (close == std::string::npos) return -1;
  return StrToInt64Def(Trim(type.substr(open + 1, close - open - 1)), -1);
}

bool IsSpatialType(std::string_view base) {
  for (std::string_view t : {"geometry", "point", "linestring", "polygon", "multipoint", "multilinestring",
                             "multipolygon", "geometrycollection", "geomcollection"})
    if (base == t) return true;
  return false;
}

// A column typed differently from its source to keep its values: on the run's log (the
// "cmdline" logger) and the global one.
void TellKeptAsText(const std::string &text) {
  TLog::GetLogger("cmdline").Warn(text);
  GlobalLog().Info(text);
}

// Whether every value of a wide number column keeps its value in SQLite's number storage:
// for an unsigned integer, the maximum fits the signed 64-bit range; for a decimal, the
// largest absolute value's integer digits and the scale (the most digits any value can
// have) are at most 15, so that each value round-trips through a double. Unknown (no
// maximum reader, a failed read) does not fit; a column without values fits.
bool HeldValuesFit(const std::string &table, const std::string &column, const std::string &type,
                   const TColumnMaximum &maximum, bool decimal) {
  if (!maximum) return false;
  std::optional<std::string> value;
  try {
    value = maximum(column, decimal);
  } catch (const std::exception &e) {
    TellKeptAsText("Column " + table + "." + column + " (" + type +
                   ") created as text: its largest value could not "
                   "be read: " +
                   e.what());
    return false;
  }
  if (!value) return true;
  std::string v = Trim(*value);
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) v.erase(0, 1);
  bool fits = false;
  if (decimal) {
    std::string whole = v.substr(0, v.find('.'));
    size_t lead = whole.find_first_not_of('0');
    int64_t digits = lead == std::string::npos ? 0 : int64_t(whole.size() - lead);
    int64_t scale = 0;
    size_t comma = type.find(',');
    if (comma != std::string::npos) scale = StrToInt64Def(Trim(type.substr(comma + 1, type.find(')') - comma - 1)), 0);
    fits = digits + scale <= 15;
  } else {
    fits = StrToInt64Def(v, -1) >= 0;
  }
  if (!fits)
    TellKeptAsText("Column " + table + "." + column + " (" + type + ") holds " + *value + ", " +
                   (decimal ? "more digits than a double keeps" : "beyond the signed 64-bit range") +
                   ": created as text to keep every digit");
  return fits;
}

// The text of a MySQL string literal ('...', quotes doubled or escaped by backslashes).
std::string MysqlLiteralText(std::string_view literal) {
  std::string r;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    char c = literal[i];
    if (c == '\\' && i + 2 < literal.size()) {
      char e = literal[++i];
      switch (e) {
      case '0': r += '\0'; break;
      case 'n': r += '\n'; break;
      case 'r': r += '\r'; break;
      case 't': r += '\t'; break;
      case 'b': r += '\b'; break;
      case 'Z': r += '\x1A'; break;
      default: r += e; // \\ \' \" and any other character stand for themselves
      }
    } else if (c == '\'' && i + 2 < literal.size() && literal[i + 1] == '\'') {
      r += '\'';
      ++i;
    } else {
      r += c;
    }
  }
  return r;
}

std::string QuotedText(const std::string &text) { return "'" + ReplaceAll(text, "'", "''") + "'"; }

// The SQL expression that declares a source default (stored: as the source reports it;
// value: reduced as a default value): NULL stays NULL, a quoted text stays that text ('' is
// the empty text, not "no default"), a number a number, a current date or time default
// its keyword; any other value becomes a quoted text. Empty: no default.
std::string DefaultExpression(const std::string &stored, const std::string &value) {
  const std::string s = Trim(stored);
  if (SameText(s, "null")) return "NULL";
  if (std::string keyword = CurrentTimeKeyword(s); !keyword.empty()) return keyword;
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') return QuotedText(MysqlLiteralText(s));
  if (value.empty()) return "";
  if (IsNumberText(value) || !CurrentTimeKeyword(value).empty()) return value;
  return QuotedText(value);
}

} // namespace

TTableInfoMapper::TTableInfoMapper(TDBDictionary *sourceDictionary) {
  if (!sourceDictionary) return;
  reader_ = [sourceDictionary](const std::string &schema, const std::string &table) {
    return sourceDictionary->GetTableInfo(schema, table);
  };
  typesReader_ = [sourceDictionary](const std::string &schema, const std::string &table) {
    return sourceDictionary->GetDBFieldTypes(schema, table);
  };
  maximumReader_ = [sourceDictionary](const std::string &schema, const std::string &table, const std::string &column,
                                      bool absolute) {
    return sourceDictionary->GetColumnMaximum(schema, table, column, absolute);
  };
  foreignKeysReader_ = [sourceDictionary](const std::string &schema, const std::string &table, TTableInfo &info) {
    sourceDictionary->GetForeignKeys(schema, table, info);
  };
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const std::string &sourceKind, const std::string &sourceSchema,
                                                  const std::string &targetTable, const std::string &targetSchema,
                                                  const std::string &targetKind, const std::string &sourceTable,
                                                  bool keepSourceConstraints) const {
  GlobalLog().Debug("TTableInfoMapper.Map: " + DBTypeWord(sourceKind) + " " + sourceSchema + "." + sourceTable +
                    " to " + DBTypeWord(targetKind) + " " + targetSchema + "." + targetTable);
  if (!reader_) throw Error("No source dictionary to read the table " + sourceTable);
  std::unique_ptr<TTableInfo> info = reader_(sourceSchema, sourceTable);
  if (!info) throw Error("The structure of the table " + sourceTable + " could not be read", ErrorKind::NotFound);
  NameValueList columnTypes;
  if (typesReader_) columnTypes = typesReader_(sourceSchema, sourceTable);
  info->ForeignKeys.clear();
  if (keepSourceConstraints && foreignKeysReader_) {
    foreignKeysReader_(sourceSchema, sourceTable, *info);
    std::erase_if(info->ForeignKeys, [&](const TForeignKeyInfo &key) {
      if (key.RefSchema.empty()) return false;
      const std::string text = "Foreign key " + key.Name + " of " + sourceTable + " references " + key.RefSchema + "." +
                               key.RefTable + ", a table of another schema: it is not created";
      TLog::GetLogger("cmdline").Warn(text);
      GlobalLog().Info(text);
      return true;
    });
  }
  info->Schema = targetSchema;
  info->TableName = targetTable;
  TColumnMaximum maximum;
  if (maximumReader_)
    maximum = [&](const std::string &column, bool absolute) {
      return maximumReader_(sourceSchema, sourceTable, column, absolute);
    };
  MapStructure(*info, sourceKind, targetKind, typesReader_ ? &columnTypes : nullptr, maximum, keepSourceConstraints);
  return info;
}

void TTableInfoMapper::MapStructure(TTableInfo &info, const std::string &sourceKind, const std::string &targetKind,
                                    const NameValueList *sourceColumnTypes, const TColumnMaximum &maximum,
                                    bool keepSourceConstraints) {
  const std::string sourceWord = DBTypeWord(sourceKind);
  const std::string targetWord = DBTypeWord(targetKind);
  const bool differ = sourceWord != targetWord;
  const NameValueList sourceTypes = sourceColumnTypes ? *sourceColumnTypes : info.FieldTypes;
  const NameValueList sourceDefaults = info.DefaultValues;

  info.KeepSourceConstraints = keepSourceConstraints;
  ConvertDefaultValuesBySourceDBType(info, sourceWord, targetWord, keepSourceConstraints);

  TDBFieldTypeMap typeMap;
  typeMap.SetSourceDBType(sourceKind);
  typeMap.SetDestDBType(targetKind);
  info.FieldTypes = typeMap.ConvertTypes(info.FieldTypes);

  if (differ) {
    for (size_t i = 0; i < info.FieldTypes.Count(); ++i) {
      std::string name = info.FieldTypes.Name(i);
      std::string type = info.FieldTypes.ValueFromIndex(i);
      if (targetWord == "db2" && Contains(type, "decimal(") && TypeSize(type, ',') >= 32)
        SetValueAt(info.FieldTypes, i, "double");
      else if (info.IsAutoIncrement(name) && type == "numeric(18,0)")
        SetValueAt(info.FieldTypes, i, "bigint");
    }
    ConvertDefaultValuesByDestDBType(info, targetWord, keepSourceConstraints);
    if (targetWord == "sqlite") KeepExactValues(info, sourceTypes, sourceDefaults, maximum);
  }

  AdjustIndexes(info, targetWord);

  for (size_t i = 0; i < info.AutoIncrements.Count(); ++i)
    if (info.IsAutoIncrement(info.AutoIncrements.Name(i)))
      info.PrimaryKeys.SetBoolValue(info.AutoIncrements.Name(i), true);
}

void TTableInfoMapper::ConvertDefaultValuesBySourceDBType(TTableInfo &info, const std::string &sourceWord,
                                                          const std::string &targetWord, bool asExpressions) {
  NameValueList &defaults = info.DefaultValues;
  for (size_t n = defaults.Count(); n-- > 0;) {
    const std::string name = defaults.Name(n);
    const std::string stored = defaults.ValueFromIndex(n);
    // A current date or time default keeps its meaning; reduced like a value it would
    // become a stray word or parenthesis.
    std::string keyword = CurrentTimeKeyword(stored);
    std::string value = keyword.empty() ? SimplifyDefaultValue(stored) : keyword;
    if (sourceWord != targetWord) {
      const std::string type = info.FieldType(name);
      if (sourceWord == "mysql") {
        if (type == "bit") {
          value = Contains(stored, "1") ? "1" : "0";
        } else if (Contains(type, "int")) {
          if (!value.empty() && value.front() == '"') value.erase(0, 1);
          if (!value.empty() && value.back() == '"') value.pop_back();
        }
      } else if (sourceWord == "postgres") {
        if (Contains(type, "int") && Contains(stored, "seq")) value.clear();
      } else if (sourceWord == "sqlite") {
        if (type == "boolean") value = Contains(LowerCase(stored), "t") ? "1" : "0";
      }
      if (value != stored)
        GlobalLog().Debug("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: " + stored + " => " + value);
    }
    SetValueAt(defaults, n, asExpressions ? DefaultExpression(stored, value) : value);
  }
}

void TTableInfoMapper::ConvertDefaultValuesByDestDBType(TTableInfo &info, const std::string &targetWord,
                                                        bool keepNulls) {
  NameValueList &defaults = info.DefaultValues;
  for (size_t n = defaults.Count(); n-- > 0;) {
    const std::string name = defaults.Name(n);
    const std::string old = defaults.ValueFromIndex(n);
    const std::string type = info.FieldType(name);
    std::string value = old;
    if (targetWord == "mysql" && (Contains(type, "text") || type == "datetime")) value.clear();
    if (targetWord == "mssql" && LowerCase(info.PrimaryKeys.Value(name)) == "true") value.clear();
    if (!keepNulls && LowerCase(value) == "null") value = Contains(type, "int") ? "0" : "";
    if (value != old) GlobalLog().Debug("TTableInfoMapper.ConvertDefaultValuesByDestDBType: " + old + " => " + value);
    SetValueAt(defaults, n, value);
  }
  if (targetWord == "mysql") {
    int timestamps = 0;
    for (size_t i = 0; i < info.FieldTypes.Count(); ++i)
      if (info.FieldTypes.ValueFromIndex(i) == "timestamp") ++timestamps;
    if (timestamps > 1)
      for (size_t i = 0; i < info.FieldTypes.Count(); ++i)
        if (info.FieldTypes.ValueFromIndex(i) == "timestamp") defaults.SetValue(info.FieldTypes.Name(i), "");
  }
}

void TTableInfoMapper::KeepExactValues(TTableInfo &info, const NameValueList &sourceTypes,
                                       const NameValueList &sourceDefaults, const TColumnMaximum &maximum) {
  // Declared types with INTEGER, REAL or NUMERIC affinity turn a number text into a 64-bit
  // integer or a double. Numbers that fit neither go into a column of TEXT affinity, which
  // keeps every digit. Single-bit columns stay booleans; wider ones hold integers. A wide
  // number column is typed by what it holds when its maximum can be read: a number type
  // while every value fits, text (logged) only when one does not.
  for (const std::string &name : info.FieldNames) {
    const std::string type = LowerCase(Trim(sourceTypes.Value(name)));
    if (type.empty()) continue;
    const std::string base = Trim(type.substr(0, type.find_first_of("( ")));
    std::string exact;
    if (IsSpatialType(base)) {
      // The server sends a spatial value as bytes (SRID and WKB); only a BLOB keeps them.
      exact = "blob";
    } else if (base == "decimal" || base == "numeric") {
      if (TypeSize(type, ',') > 15 || TypeSize(type, ')') > 15)
        exact = HeldValuesFit(info.TableName, name, type, maximum, true) ? "" : "text";
    } else if (base == "bigint") {
      // An auto-increment key stays an integer key (SQLite's own key cannot go beyond the
      // signed range either); other unsigned values may.
      if (Contains(type, "unsigned") && !info.IsAutoIncrement(name))
        exact = HeldValuesFit(info.TableName, name, type, maximum, false) ? "" : "text";
    } else if (base == "bit") {
      int64_t width = TypeSize(type, ')');
      if (width > 1) {
        exact = width < 64 ? "integer" : "text";
        // The default as a number: b'101' is 5.
        std::string d = Trim(sourceDefaults.Value(name));
        if (d.size() > 3 && (d[0] == 'b' || d[0] == 'B') && d[1] == '\'' && d.back() == '\'') {
          uint64_t v = 0;
          for (char c : d.substr(2, d.size() - 3))
            v = v * 2 + uint64_t(c == '1');
          info.DefaultValues.SetValue(name, std::to_string(v));
        }
      }
    }
    if (exact.empty() || info.FieldType(name) == exact) continue;
    GlobalLog().Debug("TTableInfoMapper.KeepExactValues: " + name + " " + type + " => " + exact);
    info.FieldTypes.SetValue(name, exact);
  }
}

void TTableInfoMapper::AdjustIndexes(TTableInfo &info, const std::string &targetWord) {
  for (size_t n = info.IndexTypes.Count(); n-- > 0;) {
    const std::string index = info.IndexTypes.Name(n);
    const std::string columns = info.Indexes.Value(index);
    const std::string type = LowerCase(info.FieldType(columns));
    bool remove = false;
    if (targetWord == "db2") {
      remove = (Contains(type, "varchar") && TypeSize(type, ')') >= 1023) || type == "blob" || type == "clob" ||
               type == "dbclob" || type == "long varchar" || type == "long vargraphic";
    } else if (targetWord == "oracle") {
      remove = type == "blob" || type == "clob" || type == "nclob";
    } else if (targetWord == "mssql") {
      remove = Contains(type, "(max)");
    } else if (targetWord == "mysql") {
      remove = Contains(type, "blob") || Contains(type, "text");
    }
    if (remove) {
      info.RemoveIndex(index);
      info.PrimaryKeys.SetBoolValue(columns, false);
    }
  }
}

std::string TTableInfoMapper::SimplifyDefaultValue(const std::string &value) {
  std::string r = value;
  if (!Contains(r, "()")) {
    size_t open = r.find('(');
    size_t close = open == std::string::npos ? std::string::npos : r.find(')', open + 1);
    if (open != std::string::npos && close != std::string::npos) r = r.substr(open + 1, close - open - 1);
  }
  if (size_t open = r.find('('); open != std::string::npos) r = r.substr(open + 1);
  if (size_t cast = r.find("::"); cast != std::string::npos) r = Contains(r, "seq") ? "" : r.substr(0, cast);
  if (Contains(r, "N'")) r = r.substr(r.find('N') + 1);
  if (r.size() >= 2 && r.front() == '\'' && r.back() == '\'') r = ReplaceAll(r.substr(1, r.size() - 2), "''", "'");
  GlobalLog().Debug("TTableInfoMapper.SimplifyDefaultValue: " + value + " => " + r);
  return r;
}

} // namespace tabuvert
