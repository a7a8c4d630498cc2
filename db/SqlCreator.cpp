/*
 * Turns a table structure and its values into SQL text for the dialect of the structure's kind.
 * Prepare classifies the written columns and builds, index by index, a parameter name, a value
 * expression and the null text of each; the statement methods join these, and the dialect helper
 * supplies quoting, escaping and type-specific expressions. For statements without parameters,
 * Literal renders one value by its column's class, and BindLiteral or AppendValueSql puts it where
 * the parameter stood. Work by column index needs Prepare first, and the number notations and
 * detected date formats found along the way carry over to later values.
 */
#include "db/SqlCreator.h"

#include <algorithm>
#include <set>

#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "parsing/DateFormatParser.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// Bytes from 0x80 up count as name characters, so a name with UTF-8 letters is taken whole. The
// cast matters because isalnum is undefined for negative char values.
bool IsParamChar(char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '$' || (unsigned char)c >= 0x80; }

bool IsByteKind(TFieldType t) { return t == TFieldType::ftBytes || IsBlobKind(t); }

// Blanks for line breaks.
void BlankLineBreaks(std::string &s) {
  for (char &c : s)
    if (c == '\r' || c == '\n') c = ' ';
}

// Two digits per byte: 1F 80 becomes X'1F80'. Reading the bytes as unsigned keeps values from 0x80
// up from indexing before the digit table.
void AppendHexLiteral(std::string &out, std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  out += "X'";
  for (unsigned char b : bytes)
    out += digits[b >> 4], out += digits[b & 15];
  out += "'";
}

// Where the whole placeholder ph stands in s at or after from, outside quoted texts and names.
size_t FindPlaceholder(const std::string &s, const std::string &ph, size_t from, bool backslashEscapes,
                       bool bracketNames, char &quote) {
  for (size_t i = from; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (backslashEscapes && c == '\\' && quote != '`' && quote != ']')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '[' && bracketNames) {
      quote = ']';
    } else if (c == ':' && s.compare(i, ph.size(), ph) == 0 &&
               (i + ph.size() == s.size() || !IsParamChar(s[i + ph.size()]))) {
      return i;
    }
  }
  return std::string::npos;
}

} // namespace

// With length 30 and suffixLength 4 the first 26 characters are kept: "CUSTOMER" gives
// "CUSTOMER_001". Only a name longer than that has its counter raised, so 26 characters followed
// by "_001" give the same 26 with "_002". Repeated calls on the result therefore move on to new
// names. A counter of more than 3 digits is not cut, and the name then exceeds length.
std::string MakeUniqueName(const std::string &name, int length, int suffixLength) {
  size_t keep = size_t(std::max(0, length - suffixLength));
  std::string kept = name.substr(0, std::min(keep, name.size()));
  long counter = 1;
  if (name.size() > keep) {
    std::string rest = name.substr(keep);
    size_t us = rest.find('_');
    if (us != std::string::npos)
      if (auto n = TryStrToInt64(rest.substr(us + 1)); n && Trim(rest.substr(us + 1)) == rest.substr(us + 1))
        counter = long(*n) + 1;
  }
  std::string digits = std::to_string(counter);
  size_t width = size_t(std::max(0, suffixLength - 1));
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return kept + "_" + digits;
}

// An odd number of digits or a foreign character gives false; callers must go by the result, as
// bytes is written to during the attempt. Empty input is valid and gives no bytes.
bool DecodeHex(std::string_view hex, std::string &bytes) {
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2) return false;
  bytes.resize(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    int hi = val(hex[2 * i]), lo = val(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = char(hi * 16 + lo);
  }
  return true;
}

// Both are defined here because the header only forward-declares TDBHelper, and unique_ptr needs
// the complete type to destroy it.
TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

// Only the helper is dropped; Struct creates the next one on demand. The column data still
// describes the former structure until Prepare runs.
void TSqlCreator::SetTableStruct(TTableStruct *tableStruct) {
  struct_ = tableStruct;
  helper_.reset();
  helperKind_.clear();
}

// The call to Struct is made for its effect: it creates or replaces helper_ before the reference
// is handed out. That reference ends when the kind changes or another structure is bound.
const TDBHelper &TSqlCreator::Helper() const {
  Struct();
  return *helper_;
}

// The helper follows the structure's kind, which may be set after the structure was bound.
const TTableStruct &TSqlCreator::Struct() const {
  if (!struct_) throw Error("TSqlCreator: the table structure is not set.");
  if (!helper_ || helperKind_ != struct_->DBType) {
    helper_ = TDBObjectFactory::CreateDBHelper(struct_->DBType);
    helperKind_ = struct_->DBType;
    // Asks the dialect itself: if escaping a lone backslash changes it, backslashes are special in
    // its texts. The placeholder search depends on this flag.
    backslashEscapes_ = helper_->EscapeString("\\") != "\\";
  }
  return *struct_;
}

// Measures against paramNames_, so before the first Prepare each column is out of range.
void TSqlCreator::Check(size_t column) const {
  if (column >= paramNames_.size())
    throw Error("TSqlCreator: write column " + std::to_string(column) + " out of range (" +
                std::to_string(paramNames_.size()) + " columns)");
}

void TSqlCreator::Prepare() {
  TTableStruct &s = *struct_;
  Struct();
  s.DateParser().ClearLocaleCaches();
  const size_t n = s.FieldNames.size();
  paramNames_.clear();
  for (const std::string &col : s.FieldNames) {
    std::string p = MakeParamName(col);
    // Distinct columns may yield the same parameter name; a second "ID" becomes "ID_001". Without
    // this, one bound value would serve two columns.
    while (std::find(paramNames_.begin(), paramNames_.end(), p) != paramNames_.end())
      p = MakeUniqueName(p, 30, 4);
    paramNames_.push_back(p);
  }
  dateFields_.clear(), numberFieldNames_.clear(), lobFields_.clear();
  classes_.assign(n, TColumnClass::Other);
  kinds_.assign(n, TFieldType::ftUnknown);
  nullTexts_.assign(n, std::string());
  hasBinaryLob_ = false;
  for (size_t i = 0; i < n; ++i) {
    const std::string &col = s.FieldNames[i];
    nullTexts_[i] = s.NullValues.Value(col);
    // Without field kinds, a column is a date if it has a date format entry, else a number if it
    // is listed as one. The names from SetNumberFields take precedence over the structure's list,
    // no column becomes a Lob, and kinds_ stays ftUnknown.
    if (s.FieldKinds.empty()) {
      const auto &numbers = setNumberFields_.empty() ? s.NumberFields : setNumberFields_;
      if (s.DateFormats.HasName(col))
        classes_[i] = TColumnClass::Date;
      else if (std::any_of(numbers.begin(), numbers.end(), [&](const std::string &f) { return SameText(f, col); }))
        classes_[i] = TColumnClass::Number;
      continue;
    }
    TFieldType k = s.FieldKind(col);
    kinds_[i] = k;
    if (IsDateTimeKind(k)) {
      classes_[i] = TColumnClass::Date;
    } else if (IsNumberKind(k)) {
      classes_[i] = TColumnClass::Number;
    } else if (IsLobKind(k)) {
      classes_[i] = TColumnClass::Lob;
      if (IsBlobKind(k)) hasBinaryLob_ = true;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (classes_[i] == TColumnClass::Date) dateFields_.push_back(s.FieldNames[i]);
    if (classes_[i] == TColumnClass::Number) numberFieldNames_.push_back(s.FieldNames[i]);
    if (classes_[i] == TColumnClass::Lob) lobFields_.push_back(s.FieldNames[i]);
  }
  numberFormats_.assign(n, TNumberFormat::nfUndefined);
  valueExpressions_.clear();
  // Must come last, as ValueExpression reads classes_ and DateExpression is chosen by it.
  for (size_t i = 0; i < n; ++i)
    valueExpressions_.push_back(ValueExpression(i, paramNames_[i]));
}

// The parameter name is passed in, not taken from paramNames_, so that GetGroupInsertStatement can
// build the same expression for each row's own parameter.
std::string TSqlCreator::ValueExpression(size_t column, const std::string &p) {
  const TTableStruct &s = Struct();
  std::string t = s.FieldDBTypes.Value(s.FieldNames[column]);
  switch (classes_[column]) {
  case TColumnClass::Lob: return t.empty() ? ":" + p : helper_->GetLobParamExpression(p, t);
  case TColumnClass::Date: return DateExpression(column, p);
  default: return t.empty() ? ":" + p : helper_->GetParamExpression(p, t);
  }
}

// Gives the bare parameter when the dialect has no conversion function or the format is empty or
// "auto detect". Otherwise a format fmt gives F(:p,'fmt'), F being the dialect's function. A
// format that contains "ParamName" is itself the complete expression, and the parameter takes the
// place of those 9 characters.
std::string TSqlCreator::DateExpression(size_t column, const std::string &p) {
  if (!helper_->HasStringToDateFunction()) return ":" + p;
  TTableStruct &s = *struct_;
  const std::string &col = s.FieldNames[column];
  TFieldType kind = s.FieldKinds.empty() ? TFieldType::ftDateTime : s.FieldKind(col);
  std::string format = Trim(s.DateParser().ToSqlFormat(s.DateFormats.Value(col), kind));
  if (format.empty() || LowerCase(format) == "auto detect") return ":" + p;
  size_t at = format.find("ParamName");
  if (at == std::string::npos)
    return helper_->GetStringToDateFunction(kind) + "(:" + p + ",'" + helper_->EscapeString(format) + "')";
  return format.replace(at, 9, ":" + p);
}

std::string TSqlCreator::GetWriteStatement() {
  Prepare();
  std::string mode = LowerCase(Struct().WriteMode);
  if (mode == "update") return GetUpdateStatement();
  if (mode == "upsert") return GetUpsertStatement();
  return GetInsertStatement();
}

std::string TSqlCreator::InsertWithValues(const std::string &values) {
  const TTableStruct &s = Struct();
  std::string cols;
  for (size_t i = 0; i < s.FieldNames.size(); ++i)
    cols += (i ? "," : "") + helper_->QuoteName(s.FieldNames[i]);
  return "insert into " + GetQualifiedTableName() + " (" + cols + ") \r\n  values (" + values + ") ";
}

// The at() calls throw instead of reading past the end when the columns were not prepared.
std::string TSqlCreator::InsertStatement(bool plainParams) {
  std::string vals;
  for (size_t i = 0; i < Struct().FieldNames.size(); ++i)
    vals += (i ? "," : "") + (plainParams ? ":" + paramNames_.at(i) : valueExpressions_.at(i));
  return InsertWithValues(vals);
}

std::string TSqlCreator::GetGroupInsertStatement(size_t rows, std::vector<std::string> &names) {
  const TTableStruct &s = Struct();
  if (valueExpressions_.size() != s.FieldNames.size()) Prepare();
  const size_t n = s.FieldNames.size();
  // Starts with the single-row names so that row names can not collide with them. With columns A
  // and A_1, row 1 of A would be "A_1", which is taken, and becomes "A_1_".
  std::set<std::string> taken(paramNames_.begin(), paramNames_.end());
  names.clear();
  std::string vals;
  for (size_t r = 0; r < rows; ++r) {
    // InsertWithValues adds the outermost brackets, so only the joint between rows is written
    // here: two rows of ID give (:ID_1), then (:ID_2).
    vals += r ? "),\r\n  (" : "";
    for (size_t i = 0; i < n; ++i) {
      std::string p = paramNames_[i] + "_" + std::to_string(r + 1);
      while (!taken.insert(p).second)
        p += "_";
      if (i) vals += ",";
      vals += ValueExpression(i, p);
      names.push_back(std::move(p));
    }
  }
  return InsertWithValues(vals);
}

std::string TSqlCreator::GetInsertStatement() {
  // A matching column count is taken as prepared. After changing names, kinds or formats with the
  // same count, call Prepare first, as GetWriteStatement does.
  if (valueExpressions_.size() != Struct().FieldNames.size()) Prepare();
  return InsertStatement(false);
}

std::string TSqlCreator::GetParamInsertStatement() {
  Prepare();
  return InsertStatement(true);
}

std::string TSqlCreator::GetUpdateStatement() {
  const TTableStruct &s = Struct();
  if (valueExpressions_.size() != s.FieldNames.size()) Prepare();
  std::string set, where;
  for (size_t i = 0; i < s.FieldNames.size(); ++i) {
    std::string item = helper_->QuoteName(s.FieldNames[i]) + "=" + valueExpressions_[i];
    // The key column, compared without regard to case, goes into the condition only and is not
    // set.
    if (UpperCase(s.FieldNames[i]) == UpperCase(s.KeyField))
      where = "where " + item + " ";
    else
      set += item + ",";
  }
  if (!set.empty() && set.back() == ',') set.pop_back();
  if (where.empty())
    throw Error("The update statement of " + GetQualifiedTableName() + " has no key column: \"" + s.KeyField +
                "\" is not among the written columns.");
  return "update " + GetQualifiedTableName() + " set " + set + "\r\n" + where;
}

std::string TSqlCreator::GetUpsertStatement() {
  const TTableStruct &s = Struct();
  if (valueExpressions_.size() != s.FieldNames.size()) Prepare();
  // The helper asks for expressions by index into FieldNames, so both must keep the same order.
  return helper_->BuildUpsertStatement(
      s.Schema, s.TableName, [this](size_t i) { return valueExpressions_.at(i); }, s.FieldNames, s.KeyField);
}

// There is no condition: the statement removes all rows of the table.
std::string TSqlCreator::GetDeleteStatement() { return "delete from " + GetQualifiedTableName(); }
std::string TSqlCreator::GetTruncateStatement() { return "truncate table " + GetQualifiedTableName(); }

std::string TSqlCreator::GetQualifiedTableName() const {
  const TTableStruct &s = Struct();
  return helper_->QualifiedName(s.Schema, s.TableName);
}

const std::string &TSqlCreator::GetParamName(size_t column) const {
  Check(column);
  return paramNames_[column];
}

const std::string &TSqlCreator::GetFieldName(size_t column) const {
  Check(column);
  return struct_->FieldNames[column];
}

// Unlike GetFieldName, a column out of range gives ftUnknown here and does not throw.
TFieldType TSqlCreator::GetFieldKind(size_t column) const {
  const TTableStruct &s = Struct();
  return column < s.FieldNames.size() ? s.FieldKind(s.FieldNames[column]) : TFieldType::ftUnknown;
}

std::string TSqlCreator::GetFieldDBType(size_t column) const {
  const TTableStruct &s = Struct();
  return column < s.FieldNames.size() ? s.FieldDBTypes.Value(s.FieldNames[column]) : std::string();
}

std::string TSqlCreator::GetWriteMode() const { return Struct().WriteMode; }

bool TSqlCreator::IsNullValue(const std::string &column, std::string_view value) const {
  const TTableStruct &s = Struct();
  int at = s.NullValues.IndexOfName(column);
  return at >= 0 && SameText(s.NullValues.ValueFromIndex(size_t(at)), value);
}

// Uses the texts Prepare stored. An empty one means that the column has no null text, so an empty
// value does not match here.
bool TSqlCreator::IsNullValueAt(size_t column, std::string_view value) const {
  return column < nullTexts_.size() && !nullTexts_[column].empty() && SameText(nullTexts_[column], value);
}

// Whole texts are compared, so a listed day with a time other than midnight is still a real date.
bool TSqlCreator::IsNullDate(std::string_view t) {
  static constexpr std::string_view kNullDates[] = {"",
                                                    "-",
                                                    "--",
                                                    "null",
                                                    "1899-12-31",
                                                    "1899-12-31 00:00:00",
                                                    "1900-01-01",
                                                    "1900-01-01 00:00:00",
                                                    "0000-00-00 00:00:00.0",
                                                    "00-00-0000",
                                                    "0/0/0 0:0:0.0",
                                                    "n/a"};
  for (std::string_view d : kNullDates)
    if (d.size() == t.size() && SameText(t, d)) return true; // most texts differ in length
  return false;
}

std::string TSqlCreator::FormatDateValue(const std::string &column, const std::string &text) {
  TTableStruct &s = *struct_;
  Struct();
  return s.DateParser().ConvertValue(text, s.DateFormats.Value(column));
}

void TSqlCreator::FormatDateValueTo(size_t column, const std::string &text, std::string &out) {
  Check(column);
  TTableStruct &s = *struct_;
  s.DateParser().ConvertValueTo(text, s.DateFormats.Value(s.FieldNames[column]), out);
}

// Only the exact style "DB" selects the user's separator; any other style gives the decimal point.
std::string TSqlCreator::ParseNumber(size_t column, std::string_view text, std::string_view style) {
  std::string out;
  ParseNumberTo(column, text, style == "DB", out);
  return out;
}

void TSqlCreator::ParseNumberTo(size_t column, std::string_view text, bool forDB, std::string &out) {
  Check(column);
  // A reference, so the detected notation is kept in numberFormats_ for the following values. If
  // detection yields nfUndefined, the column stays open and the next value is tried.
  TNumberFormat &nf = numberFormats_[column];
  if (nf == TNumberFormat::nfUndefined) {
    nf = numberParser_.DetectNumberFormat(text);
    GlobalLog().Debug("In TSqlCreator.ParseNumber, " + struct_->FieldNames[column] + " => " + NumberFormatName(nf));
  }
  numberParser_.ConvertNumberTo(text, nf, forDB, out);
}

TDateTime TSqlCreator::ParseDate(size_t column, const std::string &text) {
  Check(column);
  TTableStruct &s = *struct_;
  const std::string &col = s.FieldNames[column];
  std::string format = s.DateFormats.Value(col);
  if (format.empty()) {
    format = s.DateParser().DetectFormat(text);
    // Written into the bound structure, not just kept here, so later calls for this column read
    // with the same format even if their text would suggest another.
    s.DateFormats.SetValue(col, format);
  }
  return s.DateParser().DecodeDateTime(text, format);
}

void TSqlCreator::ClearDateFormats() {
  if (struct_) struct_->DateFormats.Clear();
}

// Takes effect at the next Prepare. If the map holds no number kind, the structure's own number
// list stays in use.
void TSqlCreator::SetNumberFields(const TFieldKindMap &kinds) {
  setNumberFields_.clear();
  for (const auto &[name, kind] : kinds)
    if (IsNumberKind(kind)) setNumberFields_.push_back(name);
}

void TSqlCreator::ApplySourceSample(const TSampleRows &rows) {
  TTableStruct &s = *struct_;
  Struct();
  s.ReadSourceSampleForToFile(rows);
  // The date names now follow the formats the sample left in the structure; classes_ is not
  // recomputed, so IsDateColumn still answers as of the last Prepare.
  dateFields_.clear();
  for (size_t i = 0; i < s.DateFormats.Count(); ++i)
    dateFields_.push_back(s.DateFormats.Name(i));
}

// The order of the tests matters: the column's null text wins over everything, then bytes, dates,
// booleans and numbers are handled, and what remains becomes a quoted text. Values that can not be
// shown to be a number or integer where one is needed throw, so they do not reach the statement
// unquoted.
void TSqlCreator::Literal(size_t column, TFieldValue value, TLiteral &out) {
  Check(column);
  // Check can pass on columns prepared earlier although SetTableStruct has since dropped the
  // helper, which the code below uses directly.
  if (!helper_) Struct();
  out.wholeExpression = false;
  std::string &lit = out.text;
  lit.clear();
  if (value.IsNull() || IsNullValueAt(column, value.Text())) {
    lit = "null";
    // For a date the conversion around the parameter goes too, leaving a bare null; other columns
    // keep their expression around it.
    out.wholeExpression = IsDateColumn(column);
    return;
  }
  const TFieldType kind = kinds_[column];
  if (IsByteKind(kind) || kind == TFieldType::ftBytes) {
    // Binary data as the same bytes: hexadecimal texts of binary sources are decoded first.
    if (value.IsHexBytes() && DecodeHex(value.Text(), scratch_))
      AppendHexLiteral(lit, scratch_);
    else
      AppendHexLiteral(lit, value.Text());
    return;
  }
  std::string v(value.Text());
  if (IsDateColumn(column)) {
    v = ReplaceAll(std::move(v), "'&", "&");
    BlankLineBreaks(v);
    std::string t = LowerCase(Trim(v));
    if (IsNullDate(t)) {
      lit = "null";
      out.wholeExpression = true;
      return;
    }
    // The keyword goes out unquoted and without the conversion function. It is compared with the
    // lower-cased text, so the helper must supply it in lower case.
    std::string keyword = helper_->GetCurrentDateKeyword();
    if (!keyword.empty() && t == keyword) {
      lit = t;
      out.wholeExpression = true;
      return;
    }
    // Formats v, not t, so the parser gets the text in its original case.
    FormatDateValueTo(column, v, scratch_);
    lit = "'" + helper_->EscapeString(scratch_) + "'";
    return;
  }
  if (kind == TFieldType::ftBoolean) {
    if (v.empty()) {
      lit = "null";
      return;
    }
    ParseNumberTo(column, v, false, scratch_);
    std::string n = Trim(scratch_);
    // PostgreSQL gets True or False, with False for what can not be read as a boolean; other kinds
    // get an integer or an error.
    if (ContainsText(struct_->DBType, "postgres")) {
      lit = StrToBoolDef(n, false) ? "True" : "False";
      return;
    }
    auto i = TryStrToInt64(n);
    if (!i) throw Error("'" + n + "' is not a valid integer value");
    lit = std::to_string(*i);
    return;
  }
  if (IsNumberColumn(column)) {
    v = ReplaceAll(std::move(v), "'&", "&");
    BlankLineBreaks(v);
    std::string t = LowerCase(Trim(v));
    // Takes the number out of a wrapped form: "float(12.5)" gives "12.5". If the closing bracket
    // is missing, everything after the opening one is used.
    size_t open = t.find('(');
    if (open != std::string::npos) {
      size_t close = t.find(')', open + 1);
      v = t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
      t = Trim(v);
    }
    if (t == "null" || t == "n/a" || t == "na" || t == "nan" || t.empty() || t == "-" || t == "--") {
      lit = "null";
      return;
    }
    ParseNumberTo(column, v, false, scratch_);
    // Only a plain number goes into the statement text as it is.
    if (!TNumberFormatParser::IsPlainNumber(scratch_)) throw Error("'" + Trim(v) + "' is not a valid number");
    lit = scratch_;
    return;
  }
  // Only this exact lower-case word is null; "NULL" or " null" becomes a quoted text unless the
  // column's null text matched above.
  if (v == "null") {
    lit = "null";
    return;
  }
  lit = "'" + helper_->EscapeString(v) + "'";
}

// Drops the wholeExpression flag, so a null date still ends up inside whatever expression the
// caller has written around it.
void TSqlCreator::AppendLiteral(std::string &out, size_t column, TFieldValue value) {
  TLiteral lit;
  Literal(column, value, lit);
  out += lit.text;
}

void TSqlCreator::AppendValueSql(std::string &out, size_t column, TFieldValue value) {
  TLiteral lit;
  Literal(column, value, lit);
  const std::string &expr = valueExpressions_[column];
  const std::string ph = ":" + paramNames_[column];
  // No search is needed when the literal stands for the whole expression or the expression is
  // nothing but the placeholder.
  if (lit.wholeExpression || expr == ph) {
    out += lit.text;
    return;
  }
  char quote = 0;
  size_t at = FindPlaceholder(expr, ph, 0, backslashEscapes_, !backslashEscapes_, quote);
  if (at == std::string::npos) {
    out += expr;
    return;
  }
  // Joins the text before the placeholder, the literal and the rest: F(:D,'fmt') with 'x' becomes
  // F('x','fmt').
  out.append(expr, 0, at);
  out += lit.text;
  out.append(expr, at + ph.size(), std::string::npos);
}

std::string TSqlCreator::BindLiteral(const std::string &statement, size_t column, TFieldValue value) {
  TLiteral lit;
  Literal(column, value, lit);
  const std::string ph = ":" + paramNames_[column];
  const std::string &expr = valueExpressions_[column];
  // Position of the placeholder inside the column's expression, used to step back from a hit to
  // where that expression starts.
  const size_t off = expr.find(ph);
  std::string out;
  out.reserve(statement.size() + lit.text.size());
  size_t copied = 0, from = 0;
  char quote = 0;
  for (;;) {
    // The search runs over the statement, never over out, so a colon inside an inserted literal is
    // not taken for a placeholder.
    size_t at = FindPlaceholder(statement, ph, from, backslashEscapes_, !backslashEscapes_, quote);
    if (at == std::string::npos) break;
    // In "values (F(:D,'x'))" the placeholder is at 10 and off is 2, so a null date replaces 8 up
    // to 17, giving "values (null)". The test at >= off + copied keeps the start from falling
    // before text already copied, and the comparison makes sure the expression really stands
    // there; otherwise only the placeholder is replaced.
    size_t start = at, end = at + ph.size();
    if (lit.wholeExpression && off != std::string::npos && at >= off + copied &&
        statement.compare(at - off, expr.size(), expr) == 0)
      start = at - off, end = start + expr.size();
    out.append(statement, copied, start - copied);
    out += lit.text;
    // Resumes behind the replaced part. Its quotes are balanced, so the quote state of 0 at the
    // hit is still right.
    copied = from = end;
  }
  out.append(statement, copied, std::string::npos);
  return out;
}

} // namespace tabuvert
