/*
 * Describes a table for reading or writing and fills that description either from sample rows or
 * from a connected database. The sampling methods treat a column's position in FieldNames as its
 * position in the sample rows, so both must have the same order. They share one date parser, which
 * is built on demand and rebuilt when DBType no longer matches the kind it was made for. The
 * database path needs an object factory first; it reads type texts from the metadata, then names
 * and kinds from a query that returns no rows.
 */
#include "db/TableStruct.h"

#include <algorithm>
#include <charconv>

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "parsing/DateFormatParser.h"
#include "platform/Error.h"
#include "platform/Locale.h"

namespace tabuvert {

std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string &kind) {
  if (Trim(kind).empty()) return std::make_unique<TDateFormatParser>();
  return TDBObjectFactory::CreateKindObject<TDateFormatParser>(kind, "DateFormatParser");
}

// Constructor and destructor are defined here because the header only forward-declares the parser,
// and destroying it through unique_ptr needs the complete type.
TTableStruct::TTableStruct() = default;
TTableStruct::~TTableStruct() = default;

// A copy gets its own parser, made on first use.
TTableStruct::TTableStruct(const TTableStruct &o)
    : DBType(o.DBType), Schema(o.Schema), TableName(o.TableName), WriteMode(o.WriteMode), KeyField(o.KeyField),
      TableFieldNames(o.TableFieldNames), FieldNames(o.FieldNames), FieldKinds(o.FieldKinds),
      FieldDBTypes(o.FieldDBTypes), DateFormats(o.DateFormats), NullValues(o.NullValues), NumberFields(o.NumberFields) {
}

// The parser is not copied. If the new DBType differs from parserKind_, the next DateParser() call
// replaces the old parser.
TTableStruct &TTableStruct::operator=(const TTableStruct &o) {
  if (this == &o) return *this;
  DBType = o.DBType, Schema = o.Schema, TableName = o.TableName, WriteMode = o.WriteMode, KeyField = o.KeyField;
  TableFieldNames = o.TableFieldNames, FieldNames = o.FieldNames, FieldKinds = o.FieldKinds;
  FieldDBTypes = o.FieldDBTypes, DateFormats = o.DateFormats, NullValues = o.NullValues;
  NumberFields = o.NumberFields;
  return *this;
}

void TTableStruct::Clear() {
  Schema.clear();
  TableName.clear();
  KeyField.clear();
  WriteMode = "Replace";
  TableFieldNames.clear();
  FieldNames.clear();
  FieldKinds.clear();
  FieldDBTypes.Clear();
  DateFormats.Clear();
  NullValues.Clear();
  NumberFields.clear();
}

void TTableStruct::SetDBType(const std::string &kind) {
  // DBType is public and can be assigned directly, so comparing it alone would not show that the
  // parser fits; parserKind_ records the kind the parser was really built for.
  if (parser_ && kind == DBType && kind == parserKind_) return;
  DBType = kind;
  parser_ = CreateDateFormatParser(kind);
  parserKind_ = kind;
}

TDateFormatParser &TTableStruct::DateParser() {
  // A rebuild destroys the previous parser, so a reference from an earlier call must not be kept
  // across a change of DBType.
  if (!parser_ || parserKind_ != DBType) {
    parser_ = CreateDateFormatParser(DBType);
    parserKind_ = DBType;
  }
  return *parser_;
}

NameValueList TTableStruct::GetFieldTypeNames() const {
  NameValueList out;
  for (const std::string &name : FieldNames)
    out.Add(name + "=" + FieldTypeName(FieldKind(name)));
  return out;
}

bool TTableStruct::IsDateTimeField(const std::string &name) const { return IsDateTimeKind(FieldKind(name)); }

bool TTableStruct::HasAutoDetectDates() const {
  for (size_t i = 0; i < DateFormats.Count(); ++i)
    if (LowerCase(DateFormats.ValueFromIndex(i)) == "auto detect") return true;
  return false;
}

namespace {

int PositionOf(const std::vector<std::string> &names, const std::string &name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return int(i);
  return -1;
}

void CheckSampleColumn(const char *operation, const std::string &name, size_t position, const TSampleRows &rows) {
  // Callers must rule out empty rows before this, since front() needs a row. Only the first row's
  // width is checked: with 3 columns, position 2 passes and position 3 throws.
  size_t count = rows.front().size();
  if (position >= count)
    throw Error(std::string("TTableStruct.") + operation + ", FieldName: " + name + " FieldIndex: " +
                std::to_string(position) + " > " + " Source Column Count: " + std::to_string(count) + " - 1");
}

// A detected format that names a date layout (not Excel serials, not the digit-only layouts).
bool IsUsableDateFormat(const std::string &format) {
  // Digit-only layouts are refused because a value such as 202401 can just as well be a plain
  // number; the column then goes on to the number tests.
  return !SameText(format, "CANNOT DETECT") && !ContainsText(format, "EXCEL") && format != "yyyymm" &&
         format != "yymmdd";
}

// Counts characters rather than bytes by skipping UTF-8 continuation bytes (binary 10xxxxxx), so a
// two-byte "é" counts as 1.
size_t Utf8Length(const std::string &s) {
  size_t n = 0;
  for (char c : s)
    if (((unsigned char)c & 0xC0) != 0x80) ++n;
  return n;
}

bool IsNA(const std::string &v) { return SameText(v, "N/A"); }

bool IsWholeNumber(const std::string &v) { return TryStrToInt64(v).has_value(); }

// Accepts the user's decimal separator by turning it into the point that from_chars expects: with
// a comma locale "3,5" is read as 3.5. from_chars also rejects a leading plus, hence the skip. The
// whole text must be consumed, so "12abc" fails.
bool IsNumberText(const std::string &v) {
  std::string t = Trim(v);
  char sep = UserLocale().decimalSeparator;
  if (sep != '.') std::replace(t.begin(), t.end(), sep, '.');
  double d = 0;
  const char *b = t.data(), *e = t.data() + t.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, d);
  return b != e && r.ec == std::errc() && r.ptr == e;
}

// Every sample value of the column that is neither empty nor "N/A" passes the test, and there is one.
template <class Test> bool AllValues(const TSampleRows &rows, size_t column, Test test) {
  // Stays false when the column holds nothing but empty or "N/A" values, so such a column is not
  // taken for a numeric one.
  bool any = false;
  for (const auto &row : rows) {
    if (column >= row.size() || row[column].empty() || IsNA(row[column])) continue;
    if (!test(row[column])) return false;
    any = true;
  }
  return any;
}

} // namespace

void TTableStruct::ReadSourceSample(const TSampleRows &rows) {
  if (DateFormats.Empty() || rows.empty()) return;
  for (size_t i = 0; i < DateFormats.Count(); ++i) {
    if (LowerCase(DateFormats.ValueFromIndex(i)) != "auto detect") continue;
    std::string name = DateFormats.Name(i);
    int pos = PositionOf(FieldNames, name);
    // A date column that is not among FieldNames has no known sample position and keeps its "auto
    // detect" text.
    if (pos < 0) continue;
    CheckSampleColumn("ReadSourceSample", name, size_t(pos), rows);
    // The line is replaced in place, so the list keeps its length and order while the loop runs
    // over it.
    DateFormats[i] = name + "=" + DateParser().DetectColumnFormat(rows, size_t(pos));
  }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows &rows) {
  // Without sample rows the earlier formats and number columns are kept; with rows both lists are
  // rebuilt from nothing.
  if (rows.empty()) return;
  DateFormats.Clear();
  NumberFields.clear();
  for (size_t pos = 0; pos < FieldNames.size(); ++pos) {
    const std::string &name = FieldNames[pos];
    CheckSampleColumn("ReadSourceSampleForToFile", name, pos, rows);
    std::string format = DateParser().DetectRawColumnFormat(rows, pos);
    // Dates are tried before numbers, and a column that fits neither is entered in neither list.
    if (IsUsableDateFormat(format))
      DateFormats.SetValue(name, DateParser().ToKindFormat(format));
    else if (AllValues(rows, pos, IsNumberText))
      NumberFields.push_back(name);
  }
}

// Starts each written column as ftString, then narrows it in a fixed order: long text, date, whole
// number, number. The order matters because whole numbers also pass the general number test.
// Samples "1" and "2" give ftInteger, "1" and "2.5" give ftFloat, and "1" and "x" stay ftString.
void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows &rows) {
  for (const std::string &name : FieldNames)
    FieldKinds[name] = TFieldType::ftString;
  if (rows.empty()) return;
  for (size_t pos = 0; pos < FieldNames.size(); ++pos) {
    const std::string &name = FieldNames[pos];
    CheckSampleColumn("ReadSourceSampleForFieldTypes", name, pos, rows);
    bool longText = false;
    // One value of 256 characters or more is enough to make the column ftMemo, whatever the other
    // rows hold. Rows too short to have the column are passed over.
    for (const auto &row : rows)
      if (pos < row.size() && Utf8Length(row[pos]) >= 256) longText = true;
    if (longText) {
      FieldKinds[name] = TFieldType::ftMemo;
      continue;
    }
    std::string format = DateParser().DetectRawColumnFormat(rows, pos);
    if (IsUsableDateFormat(format)) {
      FieldKinds[name] = DateParser().ToKindFormat(format).find("ff") != std::string::npos ? TFieldType::ftTimeStamp
                                                                                           : TFieldType::ftDateTime;
    } else if (AllValues(rows, pos, IsWholeNumber)) {
      FieldKinds[name] = TFieldType::ftInteger;
    } else if (AllValues(rows, pos, IsNumberText)) {
      FieldKinds[name] = TFieldType::ftFloat;
    }
  }
}

void TDBTableStruct::SetObjectFactory(TDBObjectFactory *factory) {
  factory_ = factory;
  // A null factory detaches the table but leaves the kind and its parser as they were.
  if (factory) SetDBType(factory->GetDBType());
}

namespace {
// name=type lines of a table's columns from the connection's metadata: the lower-cased data type.
NameValueList ColumnTypes(TDBConnection &conn, const std::string &schema, const std::string &table) {
  // These two values restrict the metadata request to the one table.
  NameValueList r;
  r.SetValue("TABLE_SCHEMA", schema);
  r.SetValue("TABLE_NAME", table);
  TDBMetaData md = conn.GetMetaData("Columns", r);
  NameValueList out;
  for (size_t i = 0; i < md.RowCount(); ++i)
    out.Add(md.Value(i, "COLUMN_NAME") + "=" + LowerCase(md.Value(i, "DATA_TYPE")));
  return out;
}
} // namespace

void TDBTableStruct::FillStruct() {
  if (!factory_) throw Error("TDBTableStruct.FillStruct: the object factory is not set.");
  GlobalLog().Info("TDBTableStruct.FillStruct, DBType: " + DBType);
  FieldDBTypes = ColumnTypes(factory_->GetConnection(), Schema, TableName);
  GlobalLog().Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + Schema + "." + TableName);
  // The condition is false for each row, so the result carries the column descriptions without
  // data. It is appended as plain text, so the dictionary's statement must not already have a
  // where clause.
  std::string query = factory_->GetDictionary()->GetSelectStatement(Schema, TableName) + " where 1=0";
  GlobalLog().Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + query);
  FetchFieldNamesAndTypes(query);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string &query) {
  if (!factory_) throw Error("TDBTableStruct.FetchFieldNamesAndTypes: the object factory is not set.");
  FetchFieldNamesAndTypes(factory_->GetConnection(), query);
}

void TDBTableStruct::FetchFieldNamesAndTypes(TDBConnection &connection, const std::string &query) {
  // Cleared before the query is run, so a failing query leaves these three empty instead of
  // describing the previous table. FieldDBTypes, DateFormats and NullValues are not touched.
  TableFieldNames.clear();
  FieldNames.clear();
  FieldKinds.clear();
  auto q = connection.CreateQuery();
  q->SetUniDirectional(true);
  // Only the column descriptions are wanted, so the fetch size is minimal and no counting query is
  // run.
  q->SetFetchRows(1);
  q->SetQueryRecCount(false);
  q->SetSQL(query);
  q->Open();
  for (size_t i = 0; i < q->FieldCount(); ++i) {
    const TDBField &f = q->Fields(i);
    TableFieldNames.push_back(f.Name());
    FieldNames.push_back(f.Name());
    // The map ignores case, so result columns whose names differ only in case share one entry and
    // the last one's kind wins, while FieldNames keeps both.
    FieldKinds[f.Name()] = f.DataType();
  }
  q->Close();
}

} // namespace tabuvert
