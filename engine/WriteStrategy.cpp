/*
 * Turns the rows of one item into SQL run on the target connection, in one of several strategies
 * that CreateWriteExecutor picks by name. A caller sets query, statement builder and column names
 * first, then runs Start, SetValue for the columns of a row, WriteRecord for that row, and Finish
 * at the end. The parameter strategies pass values through a TParamBinder, which picks a lossless
 * parameter form by the column's kind or fails the value; the literal strategies let the statement
 * builder write values into a copy of a statement text. Rows are numbered from 0, and those
 * numbers, not a count of successes, decide when a batch or a transaction ends.
 */
#include "engine/WriteStrategy.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <utility>

#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SqlCreator.h"
#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

bool IsIntegerKind(TFieldType t) {
  switch (t) {
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftWord:
  case TFieldType::ftAutoInc:
  case TFieldType::ftLargeint:
  case TFieldType::ftShortint:
  case TFieldType::ftByte:
  case TFieldType::ftLongWord: return true;
  default: return false;
  }
}

bool IsFloatKind(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftSingle || t == TFieldType::ftExtended;
}

// Kept apart from the floating-point kinds because a decimal column must not lose digits:
// ConvertFloat accepts a rounded double only for the kinds of IsFloatKind.
bool IsDecimalKind(TFieldType t) {
  return t == TFieldType::ftCurrency || t == TFieldType::ftBCD || t == TFieldType::ftFMTBcd;
}

// A decimal number as its significant digits and the power of ten before them
// (0.d1d2... x 10^exp), so that texts of the same value compare equal.
struct TDecimal {
  bool negative = false;
  std::string digits;
  long exp = 0;
  bool operator==(const TDecimal &o) const { return negative == o.negative && digits == o.digits && exp == o.exp; }
};

// Reads the whole text or returns false. "12.50e1" gives the digits 1250 with the point after 2 of
// them and e = 1; without the trailing zero that is 125 with exp 3, the same as for "125".
bool ReadDecimal(std::string_view s, TDecimal &d) {
  size_t i = 0;
  d.negative = false;
  d.digits.clear();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  long point = -1;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      d.digits += s[i];
    else if (s[i] == '.' && point < 0)
      point = long(d.digits.size());
    else
      break;
  }
  if (d.digits.empty()) return false;
  long e = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    // std::from_chars takes a leading minus but no plus, so the plus is skipped by hand; the
    // integer parsers below do so for the same reason.
    if (i < s.size() && s[i] == '+') ++i;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), e);
    if (r.ec != std::errc()) return false;
    i = size_t(r.ptr - s.data());
  }
  if (i != s.size()) return false;
  long intDigits = point < 0 ? long(d.digits.size()) : point;
  size_t lead = d.digits.find_first_not_of('0');
  // A text of zeros only has no significant digit. Dropping sign and exponent as well makes "-0",
  // "0.00" and "0e5" compare equal.
  if (lead == std::string::npos) {
    d.digits.clear(), d.exp = 0, d.negative = false;
    return true;
  }
  d.digits.erase(0, lead);
  // Each leading zero removed moves the point: "0.00125" has one digit before the point and three
  // leading zeros, so intDigits becomes -2 and the value reads as 0.125 x 10^-2.
  intDigits -= long(lead);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  d.exp = intDigits + e;
  return true;
}

bool ParseInt64(std::string_view s, int64_t &v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The parse must use up the whole text, so "12.5" and "12 " are refused, as is a number beyond
  // the range.
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseUInt64(std::string_view s, uint64_t &v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // std::from_chars reads no minus sign into an unsigned type, so negative texts fail here instead
  // of wrapping round.
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The double of a plain number text, correctly rounded. When exact is given, it tells whether
// the double holds the text's value exactly (as its shortest text); that test costs more than
// the parse, so callers that take the double either way pass none.
bool ParseDouble(std::string_view s, double &v, bool *exact) {
  std::string_view t = s;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ptr != t.data() + t.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    if (exact) *exact = false;
    return true;
  }
  if (r.ec != std::errc()) return false;
  if (!exact) return true;
  char buf[40];
  // Exact means that the double's shortest text is the same decimal, not that the binary value is:
  // 0.1 passes, while 12345678901234567 comes back as 12345678901234568 and fails.
  auto w = std::to_chars(buf, buf + sizeof buf, v);
  TDecimal a, b;
  *exact = ReadDecimal(s, a) && ReadDecimal(std::string_view(buf, size_t(w.ptr - buf)), b) && a == b;
  return true;
}

// Whether a plain number text has at most 15 digits, so that a double holds its value.
bool FewDigits(std::string_view s) {
  // Leading zeros count too, so "0.000000000000001" is over the limit with its 16 digits. That
  // errs on the careful side: the caller then merely runs the full exactness test.
  int digits = 0;
  for (char c : s) {
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9' && ++digits > 15) return false;
  }
  return true;
}

// Moves only the value; the statement's parameter keeps the data type that Start gave it.
void CopyParamValue(const TDBParam &from, TDBParam &to) {
  switch (from.ValueKind()) {
  case TParamValueKind::Null: to.SetNull(); break;
  case TParamValueKind::Int64: to.SetInt64(from.Int64Value()); break;
  case TParamValueKind::UInt64: to.SetUInt64(from.UInt64Value()); break;
  case TParamValueKind::Double: to.SetDouble(from.DoubleValue()); break;
  case TParamValueKind::Text: to.SetText(from.Bytes()); break;
  case TParamValueKind::Blob: to.SetBlob(from.Bytes()); break;
  }
}

// The new error is of kind Write whatever kind e had, so a caller that must pass on
// ErrorKind::Target has to test for it before calling this.
[[noreturn]] void RaiseStatement(const std::string &sql, const std::exception &e) {
  throw Error(sql + "\r\n" + e.what(), ErrorKind::Write);
}

} // namespace

// ---- TDBWriteExecutor ----

TDBWriteExecutor::~TDBWriteExecutor() = default;

TSqlCreator &TDBWriteExecutor::Creator() const {
  if (!sqlCreator_) throw Error("The write strategy has no statement builder.");
  return *sqlCreator_;
}

TDBQuery &TDBWriteExecutor::Query() const {
  if (!query_) throw Error("The write strategy has no query.");
  return *query_;
}

TWriteHooks &TDBWriteExecutor::Hooks() const {
  static TWriteHooks defaults; // holds no state
  return hooks_ ? *hooks_ : defaults;
}

// Serves error messages, so a bad index or missing names give an empty text instead of a second
// error.
const std::string &TDBWriteExecutor::ColumnName(int column) const {
  static const std::string none;
  return names_ && column >= 0 && size_t(column) < names_->size() ? (*names_)[size_t(column)] : none;
}

// The strategies size their parameter lists by names_, so passing this check is what permits the
// unchecked indexing by column that follows it. Without names every column is refused.
void TDBWriteExecutor::CheckColumn(int column) const {
  size_t n = names_ ? names_->size() : 0;
  if (column < 0 || size_t(column) >= n)
    throw Error("Write column " + std::to_string(column) + " out of range (" + std::to_string(n) + " columns)",
                ErrorKind::SetValue);
}

std::unique_ptr<TDBWriteExecutor> CreateWriteExecutor(const std::string &name) {
  if (name == "values_array") return std::make_unique<TValuesArrayExecutor>();
  if (name == "batch_operate") return std::make_unique<TBatchOperateExecutor>();
  if (name == "loader") return std::make_unique<TLoaderExecutor>();
  if (name == "simple_upsert") return std::make_unique<TSimpleUpsertExecutor>();
  return std::make_unique<TOneByOneExecutor>();
}

// ---- TParamBinder ----

void TParamBinder::Reset(TSqlCreator &creator, const TDBHelper &helper) {
  // Kinds and conversions are read from the builder once, here, so a change of its column kinds
  // needs another Reset. The builder itself is kept by pointer and is still asked for names, null
  // values and formats during conversion.
  creator_ = &creator;
  numericTextBecomesDouble_ = helper.NumericTextBecomesDouble();
  kinds_.clear();
  convertAs_.clear();
  for (size_t i = 0; i < creator.ColumnCount(); ++i) {
    kinds_.push_back(creator.GetFieldKind(i));
    convertAs_.push_back(ConvertAsOf(kinds_.back()));
  }
}

void TParamBinder::SetParam(TDBParam &param, const TPreparedValue &v, bool byRef) {
  switch (v.kind) {
  case TParamValueKind::Null: param.SetNull(); break;
  case TParamValueKind::Int64: param.SetInt64(v.i); break;
  case TParamValueKind::UInt64: param.SetUInt64(v.u); break;
  case TParamValueKind::Double: param.SetDouble(v.d); break;
  case TParamValueKind::Text:
    if (byRef)
      param.SetTextRef(v.bytes);
    else
      param.SetText(v.bytes);
    break;
  case TParamValueKind::Blob:
    if (byRef)
      param.SetBlobRef(v.bytes);
    else
      param.SetBlob(v.bytes);
    break;
  }
}

void TParamBinder::AppendDateTrace(std::string &trace, int column, std::string_view text) const {
  trace += creator_->GetFieldName(size_t(column));
  trace += "=>\"";
  trace += TrimView(text);
  trace += "\"    ";
}

void TParamBinder::Bind(TDBParam &param, int column, TFieldValue value, std::string *dateTrace) {
  // The parameter is cleared and typed before the conversion, so a value that fails to convert
  // does not leave the previous row's value in it.
  param.Clear();
  param.SetDataType(KindAt(column));
  TPreparedValue v;
  try {
    Convert(column, value, v);
  } catch (...) {
    // Convert sets dated before it formats the date, so the trace also names the text that could
    // not be converted.
    if (v.dated && dateTrace) AppendDateTrace(*dateTrace, column, value.Text());
    throw;
  }
  if (v.dated && dateTrace) AppendDateTrace(*dateTrace, column, value.Text());
  // The bytes are copied because they may lie in the binder's buffers, which the next column's
  // Convert overwrites.
  SetParam(param, v, false);
}

TParamBinder::TConvertAs TParamBinder::ConvertAsOf(TFieldType kind) {
  // The first match wins, and whatever no group claims is passed on as text.
  if (IsBlobKind(kind) || kind == TFieldType::ftBytes) return TConvertAs::Blob;
  if (IsMemoKind(kind)) return TConvertAs::Memo;
  if (IsIntegerKind(kind)) return TConvertAs::Integer;
  if (kind == TFieldType::ftBoolean) return TConvertAs::Boolean;
  if (IsFloatKind(kind) || IsDecimalKind(kind)) return TConvertAs::Float;
  if (IsDateTimeKind(kind)) return TConvertAs::DateTime;
  return TConvertAs::Text;
}

void TParamBinder::Convert(int column, TFieldValue value, TPreparedValue &out) {
  // Starts from a null value, so each early return below means null.
  out = TPreparedValue();
  if (value.IsNull()) return;
  std::string_view raw = value.Text();
  if (IsNullText(raw) || creator_->IsNullValueAt(size_t(column), raw)) return;
  const TConvertAs as =
      size_t(column) < convertAs_.size() ? convertAs_[size_t(column)] : ConvertAsOf(TFieldType::ftUnknown);
  switch (as) {
  case TConvertAs::Blob:
    // The same bytes: hexadecimal texts of binary sources are decoded back.
    out.kind = TParamValueKind::Blob;
    // A text marked as hexadecimal that does not decode is stored as its raw characters.
    if (value.IsHexBytes() && DecodeHex(raw, bytes_))
      out.bytes = bytes_, out.scratch = true;
    else
      out.bytes = raw;
    return;
  case TConvertAs::Memo: out.kind = TParamValueKind::Text, out.bytes = raw; return;
  case TConvertAs::Integer: ConvertInteger(out, column, raw); return;
  case TConvertAs::Boolean:
    // An empty text or "N/A" stays null; a text that StrToBoolDef does not recognise becomes
    // false, the default given here.
    if (!raw.empty() && !SameText(raw, "N/A"))
      out.kind = TParamValueKind::Int64, out.i = StrToBoolDef(TrimView(raw), false) ? 1 : 0;
    return;
  case TConvertAs::Float: ConvertFloat(out, column, raw); return;
  case TConvertAs::DateTime:
    // Set before the null-date test and the formatting, so that the callers trace the text in
    // those cases as well.
    out.dated = true;
    // Input and result need separate buffers: text_ is read while number_ is filled. The result is
    // marked scratch because the next Convert reuses number_.
    text_.assign(TrimView(raw));
    if (TSqlCreator::IsNullDate(text_)) return;
    creator_->FormatDateValueTo(size_t(column), text_, number_);
    out.kind = TParamValueKind::Text, out.bytes = number_, out.scratch = true;
    return;
  case TConvertAs::Text: break;
  }
  out.kind = TParamValueKind::Text, out.bytes = raw;
}

// The number text of a numeric value (number): trimmed, the part between "(" and ")" when
// there is one (t), in the column's notation. A plain number in a column of the plain
// notation is its own number text; other texts are converted into number_. False for an
// empty value, which stays null.
bool TParamBinder::NumberText(int column, std::string_view text, std::string_view &t, std::string_view &number,
                              bool &plain) {
  // The emptiness test comes before the parentheses are looked for, and applies to the whole
  // trimmed text.
  plain = false;
  t = TrimView(text);
  if (IsEmptyValue(t)) return false;
  size_t open = t.find('(');
  if (open != std::string_view::npos) { // "12 (42) x" -> "42"
    // Without a closing parenthesis the rest of the text counts: "12 (42" gives "42" too.
    size_t close = t.find(')', open + 1);
    t = TrimView(t.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
  }
  if (creator_->NumberFormatOf(size_t(column)) == TNumberFormat::nfNormal && TNumberFormatParser::IsPlainNumber(t)) {
    // Here number views the caller's text and not number_; SetNumberText relies on that
    // difference.
    number = t;
    plain = true;
    return true;
  }
  creator_->ParseNumberTo(size_t(column), t, false, number_);
  number = number_;
  return true;
}

void TParamBinder::ConvertInteger(TPreparedValue &out, int column, std::string_view text) {
  std::string_view t, number;
  bool plain = false;
  if (!NumberText(column, text, t, number, plain)) return;
  int64_t i = 0;
  uint64_t u = 0;
  // The attempts run from the strictest form to the loosest. "42" is taken as Int64;
  // "18446744073709551615" does not fit there and becomes UInt64, or fails as inexact where
  // numeric text would become a double; "2.5" fails both integer parses and is bound as the double
  // 2.5.
  if (ParseInt64(number, i)) {
    out.kind = TParamValueKind::Int64, out.i = i;
  } else if (!numericTextBecomesDouble_ && ParseUInt64(number, u)) {
    out.kind = TParamValueKind::UInt64, out.u = u;
  } else if (plain || TNumberFormatParser::IsPlainNumber(number)) {
    // A whole number beyond the signed 64 bits, or a fraction: as a floating-point number
    // when a double holds it exactly, else as its exact text. A database that turns such a
    // text into a double itself would alter it: the value fails instead.
    double d = 0;
    bool exact = false;
    if (ParseDouble(number, d, &exact) && exact)
      out.kind = TParamValueKind::Double, out.d = d;
    else if (numericTextBecomesDouble_)
      RaiseInexact(column, number);
    else
      SetNumberText(out, number);
  } else {
    throw Error("'" + std::string(t) + "' is not a valid integer value");
  }
}

void TParamBinder::ConvertFloat(TPreparedValue &out, int column, std::string_view text) {
  std::string_view t, number;
  bool plain = false;
  if (!NumberText(column, text, t, number, plain)) return;
  const TFieldType kind = kinds_[size_t(column)];
  int64_t i = 0;
  double d = 0;
  bool exact = false;
  // Floating-point columns take the correctly rounded double. Decimal columns take a double
  // when it holds the value exactly (always with 15 digits or fewer); otherwise the exact
  // text, or, where the database would turn that text into an inexact double itself (SQLite's
  // numeric affinity), the value fails.
  const bool anyDouble = IsFloatKind(kind);
  // Whole numbers in decimal columns go as integers, so those with 16 to 19 digits stay exact
  // without reaching the double test. Floating-point columns skip this and always bind a double.
  if (IsDecimalKind(kind) && ParseInt64(number, i)) {
    out.kind = TParamValueKind::Int64, out.i = i;
  } else if (const bool anyFits = anyDouble || FewDigits(number);
             (plain || TNumberFormatParser::IsPlainNumber(number)) &&
             ParseDouble(number, d, anyFits ? nullptr : &exact)) {
    // exact is filled in only when anyFits is false; otherwise ParseDouble was told not to test,
    // and exact still holds its initial false. A decimal "12.50" gives the double 12.5, while
    // "0.1234567890123456789" goes on to the two branches below.
    if (anyFits || exact)
      out.kind = TParamValueKind::Double, out.d = d;
    else if (numericTextBecomesDouble_)
      RaiseInexact(column, number);
    else
      SetNumberText(out, number);
  } else {
    throw Error("'" + std::string(t) + "' is not a valid floating point value");
  }
}

void TParamBinder::SetNumberText(TPreparedValue &out, std::string_view number) {
  out.kind = TParamValueKind::Text;
  out.bytes = number;
  // Comparing addresses tells whether the number lies in the reused buffer or in the caller's own
  // text; only the former is overwritten by the next conversion.
  out.scratch = number.data() == number_.data();
}

void TParamBinder::RaiseInexact(int column, std::string_view number) const {
  throw Error("Column " + creator_->GetFieldName(size_t(column)) + ": the value " + std::string(number) +
              " would be stored altered in a number column; store it in a text column to keep it exactly");
}

// ---- TOneByOneExecutor ----

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetDataSet(TDBQuery *query) {
  TDBWriteExecutor::SetDataSet(query);
  // The helper follows the connection's provider, and Start uses it unchecked, so a query must be
  // set before Start.
  helper_ = query ? TDBObjectFactory::CreateDBHelper(query->Connection().ProviderName()) : nullptr;
}

void TOneByOneExecutor::Start() {
  TDBQuery &q = Query();
  TDBConnection &conn = q.Connection();
  dateTrace_.clear();
  pending_ = committed_ = 0;
  // A count the caller set is used as it is, so 0 stays 0 and means one commit at the end; the
  // helper's count is raised to at least 1.
  batchSize_ = commitCount_ ? *commitCount_ : std::max(1, helper_->GetCommitCount());
  // A transaction left open by an earlier item is discarded; one the writer began is the item's.
  const bool takeOver = takesOpenTransaction_ && helper_->UseTransaction() && conn.InTransaction();
  if (!takeOver && helper_->UseTransaction() && conn.InTransaction()) conn.Rollback();
  if (q.Prepared()) q.Unprepare();
  q.SetSQL(Creator().GetWriteStatement());
  if (helper_->UseTransaction()) Hooks().BeforeTransactions(conn, batchSize_);
  try {
    q.Prepare();
    if (takeOver)
      transaction_.Adopt(conn);
    else if (helper_->UseTransaction())
      transaction_.Begin(conn);
    // The parameters are looked up by name once and then reached by column index for every row.
    // The pointers belong to the statement set above, so a new SQL text needs a new lookup.
    params_.clear();
    for (size_t i = 0; i < (names_ ? names_->size() : 0); ++i)
      params_.push_back(&q.ParamByName(Creator().GetParamName(i)));
    binder_.Reset(Creator(), *helper_);
  } catch (const std::exception &e) {
    RaiseStatement(q.SQL(), e);
  }
  // Runs last because it needs the filled parameter list, and outside the try block because groups
  // are only a speed-up: a failure in preparing them does not fail the item.
  StartGroups();
}

// Within SQLite's smallest limit of parameters per statement.
constexpr int kGroupParams = 999;

void TOneByOneExecutor::StartGroups() {
  group_.reset();
  groupParams_.clear();
  groupRows_ = 0;
  groupsFrom_ = 0;
  const int columns = int(params_.size());
  const std::string mode = LowerCase(Creator().GetWriteMode());
  // With 10 columns at most 99 rows fit into one statement, with 600 columns only one. Below two
  // rows a group gains nothing, and the group statement only inserts, so the update and upsert
  // modes keep to single rows.
  int rows = std::min(helper_->GetGroupInsertRows(), columns > 0 ? kGroupParams / columns : 0);
  if (rows < 2 || !helper_->UseTransaction() || mode == "update" || mode == "upsert") return;
  try {
    std::vector<std::string> names;
    // Built in a local variable and moved into group_ only when everything worked, so after a
    // failure group_ is null and GroupRows answers 0.
    std::unique_ptr<TDBQuery> group = Query().Connection().CreateQuery();
    group->SetSQL(Creator().GetGroupInsertStatement(size_t(rows), names));
    group->Prepare();
    for (const std::string &name : names)
      groupParams_.push_back(&group->ParamByName(name));
    group_ = std::move(group);
    groupRows_ = rows;
  } catch (const std::exception &e) {
    groupParams_.clear();
    GlobalLog().Debug(std::string("Rows are inserted one by one: ") + e.what());
  }
}

int TOneByOneExecutor::GroupRows(int64_t row) const {
  if (!group_ || row < groupsFrom_ || !transaction_.Active()) return 0;
  // Keeps a group from running over a commit point. With 1000 rows per commit and groups of 60,
  // row 960 would end at 1020, so rows 960 to 999 go singly and groups resume at row 1000.
  if (batchSize_ > 0 && row % batchSize_ + groupRows_ > batchSize_) return 0;
  return groupRows_;
}

// A group the database refuses is undone as a whole (a failing statement leaves nothing of
// itself) and its rows go one by one, where each failing row fails alone; groups start again
// a few groups later. A refusal that also ended the transaction ends the item: the rows
// before the group went with it.
bool TOneByOneExecutor::WriteGroup(int64_t firstRow, const TPreparedRows &rows) {
  // The caller must have asked GroupRows for this very row; the commit test at the end relies on
  // the group not passing a commit point.
  assert(GroupRows(firstRow) == groupRows_);
  const size_t columns = params_.size();
  TPreparedValue value;
  for (int r = 0; r < groupRows_; ++r) {
    for (size_t c = 0; c < columns; ++c) {
      rows.Get(r, int(c), value);
      // Parameters lie row by row: with 10 columns, column 3 of row 2 is number 23.
      TDBParam &param = *groupParams_[size_t(r) * columns + c];
      param.SetDataType(binder_.KindAt(int(c)));
      // The parameters view the bytes held by rows, which must stay unchanged until the statement
      // has run.
      TParamBinder::SetParam(param, value, true);
    }
  }
  try {
    group_->Execute();
  } catch (const std::exception &e) {
    if (auto *error = dynamic_cast<const Error *>(&e); error && error->kind() == ErrorKind::Target)
      throw Error(e.what(), ErrorKind::Target);
    if (!Query().Connection().InTransaction())
      throw Error(std::string("The database ended the transaction: ") + e.what(), ErrorKind::Target);
    // With groups of 60, a refusal at row 120 sends rows 120 to 359 singly and allows groups again
    // from row 360.
    groupsFrom_ = firstRow + 4 * int64_t(groupRows_);
    return false;
  }
  pending_ += groupRows_;
  dateTrace_.clear();
  // A group may end exactly on a commit point but never beyond it, so testing its last row is
  // enough.
  if (batchSize_ > 0 && (firstRow + groupRows_) % batchSize_ == 0) Commit(true);
  return true;
}

void TOneByOneExecutor::SetValue(int64_t, int column, TFieldValue value) {
  CheckColumn(column);
  try {
    binder_.Bind(*params_[size_t(column)], column, value, &dateTrace_);
  } catch (const std::exception &e) {
    // The binder's message lacks the column, so it is added here. The kind SetValue sets a
    // conversion failure apart from a refusal by the database.
    throw Error("TOneByOneExecutor.SetValue " + ColumnName(column) + "\r\n" + e.what(), ErrorKind::SetValue);
  }
}

namespace {

// The strategy's binder, copied with its buffers of its own.
class TBinderPreparer : public TValuePreparer {
public:
  explicit TBinderPreparer(const TParamBinder &binder) : binder_(binder) {}
  // The result may view this copy's buffers, so it has to be used or copied before the next
  // Prepare.
  void Prepare(int column, TFieldValue value, TPreparedValue &out) override { binder_.Convert(column, value, out); }

private:
  TParamBinder binder_;
};

} // namespace

std::unique_ptr<TValuePreparer> TOneByOneExecutor::CreateValuePreparer() {
  // The copy takes over the column kinds read by Reset, so this has to be called after Start.
  return std::make_unique<TBinderPreparer>(binder_);
}

void TOneByOneExecutor::SetPreparedValue(int64_t, int column, TFieldValue value, const TPreparedValue &prepared) {
  CheckColumn(column);
  // Traced before the failure is raised, as Bind does, so both ways of setting a value leave the
  // same trace.
  if (prepared.dated) binder_.AppendDateTrace(dateTrace_, column, value.Text());
  // For a failed value, bytes holds the error message instead of data.
  if (prepared.failed)
    throw Error("TOneByOneExecutor.SetValue " + ColumnName(column) + "\r\n" + std::string(prepared.bytes),
                ErrorKind::SetValue);
  TDBParam &param = *params_[size_t(column)];
  param.SetDataType(binder_.KindAt(column));
  // Viewing the bytes saves a copy per value; the caller keeps them valid until the row is
  // written.
  TParamBinder::SetParam(param, prepared, true);
}

void TOneByOneExecutor::WriteRecord(int64_t row) {
  TDBQuery &q = Query();
  // With 1000 rows per commit, row 999 is the first commit point.
  const bool commitPoint = helper_->UseTransaction() && batchSize_ > 0 && (row + 1) % batchSize_ == 0;
  try {
    q.Execute();
  } catch (const std::exception &e) {
    if (auto *error = dynamic_cast<const Error *>(&e); error && error->kind() == ErrorKind::Target)
      throw Error(e.what(), ErrorKind::Target);
    // Only rows 0 to 20 log their dates, which keeps an item with many failing rows from flooding
    // the log.
    if (row <= 20 && !dateTrace_.empty()) GlobalLog().Error("In TUniDBWriter.Write, All Date: " + dateTrace_);
    dateTrace_.clear();
    // A failed row is not rolled back: the transaction goes on, and its commit point still counts.
    if (commitPoint) Commit(true);
    RaiseStatement(q.SQL(), e);
  }
  ++pending_;
  dateTrace_.clear();
  // Without transactions a row counts as committed as soon as it is written.
  if (!helper_->UseTransaction())
    committed_ += std::exchange(pending_, 0);
  else if (commitPoint)
    Commit(true);
}

void TOneByOneExecutor::Commit(bool again) {
  // A commit that fails is never the fault of the row that reached the commit point.
  try {
    transaction_.Commit();
  } catch (const std::exception &e) {
    throw Error(e.what(), ErrorKind::Target);
  }
  // Rows move from pending to committed only after the commit succeeded, so CommittedRows never
  // includes rows that a failed commit lost.
  committed_ += std::exchange(pending_, 0);
  if (!again) return;
  // The hook has to run between the commit and the next Begin, the one moment at a commit point
  // when no transaction is open.
  Hooks().BetweenTransactions(Query().Connection());
  try {
    transaction_.Begin(Query().Connection());
  } catch (const std::exception &e) {
    throw Error(e.what(), ErrorKind::Target);
  }
}

void TOneByOneExecutor::CommitNow() {
  if (helper_->UseTransaction()) Commit(true);
}

void TOneByOneExecutor::Finish() {
  TDBQuery &q = Query();
  try {
    Commit(false);
  } catch (const std::exception &) {
    // Abort rolls back, releases the statement and handles its own errors, so the bare throw below
    // still passes on the commit's error.
    Abort(true);
    throw;
  }
  // The statement and the group are released before the hook runs, which expects neither a
  // statement in use nor an open transaction.
  q.Unprepare();
  groupParams_.clear();
  group_.reset();
  dateTrace_.clear();
  if (helper_->UseTransaction()) Hooks().AfterTransactions(q.Connection());
}

void TOneByOneExecutor::Abort(bool finish) {
  TDBQuery &q = Query();
  TDBConnection &conn = q.Connection();
  // Only the uncommitted rows are forgotten; committed_ keeps its count.
  pending_ = 0;
  dateTrace_.clear();
  try {
    // Has its own try block so that a failed rollback does not prevent the restart or the clean-up
    // below.
    transaction_.Rollback();
  } catch (const std::exception &e) {
    GlobalLog().Error(std::string("Rollback failed: ") + e.what());
  }
  try {
    if (!finish) {
      // Going on keeps the prepared statement and its parameters and needs only a fresh
      // transaction. If that cannot begin, the error is logged and not raised.
      if (helper_->UseTransaction()) transaction_.Begin(conn);
      return;
    }
    q.Unprepare();
    groupParams_.clear();
    group_.reset();
    // A transaction that could not be rolled back must not be committed by the hook.
    if (helper_->UseTransaction() && !conn.InTransaction()) Hooks().AfterTransactions(conn);
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("Ending the write strategy after an error: ") + e.what());
  }
}

// ---- TValuesArrayExecutor ----

void TValuesArrayExecutor::Start() {
  batchSize_ = 500;
  std::string sql = Hooks().ValuesInsertStatement(Creator().GetWriteStatement());
  // The keyword that opens the value list; a table or column name may hold the word too.
  size_t at = sql.rfind("\r\n  values (");
  // The +4 skips the line break and two spaces, so that at points to the "v" of the keyword.
  at = at == std::string::npos ? sql.find("values") : at + 4;
  if (at == std::string::npos) throw Error("The write statement has no values part:\r\n" + sql);
  // Cuts the statement into a fixed head and a repeated row. "insert into t (a)\r\n  values (...)"
  // gives a head ending in "values" and the template "\r\n (...),"; the 6 is the length of the
  // keyword.
  head_ = sql.substr(0, at) + "values";
  template_ = "\r\n" + sql.substr(at + 6) + ",";
  pending_.clear();
  current_ = template_;
}

void TValuesArrayExecutor::SetValue(int64_t, int column, TFieldValue value) {
  CheckColumn(column);
  // Each call replaces one column's placeholder in the current row's text, which WriteRecord then
  // appends and resets to the template.
  current_ = Creator().BindLiteral(current_, size_t(column), value);
}

void TValuesArrayExecutor::WriteRecord(int64_t row) {
  pending_ += current_;
  current_ = template_;
  if ((row + 1) % batchSize_ == 0) Flush();
}

void TValuesArrayExecutor::Flush() {
  // Every row ends in a comma, and the last one must go before the statement is valid.
  if (!pending_.empty() && pending_.back() == ',') pending_.pop_back();
  std::string sql = head_ + pending_;
  // Emptied before the statement runs, so that rows of a refused statement are not sent again with
  // the next batch.
  pending_.clear();
  try {
    Query().Connection().ExecSQL(sql);
  } catch (const std::exception &e) {
    RaiseStatement(sql, e);
  }
}

void TValuesArrayExecutor::Finish() {
  // With no rows left, Flush would send a head without values.
  if (!pending_.empty()) Flush();
}

// ---- TBatchOperateExecutor ----

TBatchOperateExecutor::TBatchOperateExecutor() = default;
TBatchOperateExecutor::~TBatchOperateExecutor() = default;

void TBatchOperateExecutor::SetDataSet(TDBQuery *query) {
  TDBWriteExecutor::SetDataSet(query);
  helper_ = query ? TDBObjectFactory::CreateDBHelper(query->Connection().ProviderName()) : nullptr;
}

void TBatchOperateExecutor::Start() {
  batchSize_ = 1000;
  TDBQuery &q = Query();
  if (q.Prepared()) q.Unprepare();
  q.SetSQL(Creator().GetParamInsertStatement());
  size_t n = names_ ? names_->size() : 0;
  params_.clear();
  for (size_t i = 0; i < n; ++i) {
    params_.push_back(&q.ParamByName(Creator().GetParamName(i)));
    // The type is set once here because Execute copies only values into these parameters.
    params_.back()->SetDataType(Creator().GetFieldKind(i));
  }
  // One set of rows is allocated and reused by every batch; SetValue finds its slot by the row
  // number modulo the batch size.
  rows_.assign(size_t(batchSize_), TParamRow{});
  for (auto &r : rows_)
    for (size_t i = 0; i < n; ++i)
      r.values.emplace_back(Creator().GetParamName(i));
  binder_.Reset(Creator(), *helper_);
  // Equal values mean that nothing is waiting, so Finish runs no statement for an item without
  // rows.
  lastRow_ = executedUpTo_ = -1;
}

void TBatchOperateExecutor::SetValue(int64_t row, int column, TFieldValue value) {
  CheckColumn(column);
  try {
    // Row 1003 of a batch of 1000 goes into slot 3. Bind copies the bytes, which matters because
    // the row is executed only when its batch is complete.
    binder_.Bind(rows_[size_t(row % batchSize_)].values[size_t(column)], column, value, nullptr);
  } catch (const std::exception &e) {
    throw Error(Prefix() + ColumnName(column) + "\r\n" + e.what(), ErrorKind::SetValue);
  }
}

void TBatchOperateExecutor::Execute(size_t count) {
  TDBQuery &q = Query();
  TDBConnection &conn = q.Connection();
  // Inside a transaction of the caller's, the rows become part of it.
  bool own = helper_->UseTransaction() && !conn.InTransaction();
  try {
    q.Prepare();
    TDBTransaction transaction; // a failing row rolls back the whole batch
    if (own) transaction.Begin(conn);
    for (size_t r = 0; r < count; ++r) {
      for (size_t i = 0; i < params_.size(); ++i)
        CopyParamValue(rows_[r].values[i], *params_[i]);
      q.Execute();
    }
    // The commit is inside the try block too, so a failing commit is reported with the statement
    // like a failing row.
    transaction.Commit();
  } catch (const std::exception &e) {
    RaiseStatement(q.SQL(), e);
  }
}

void TBatchOperateExecutor::WriteRecord(int64_t row) {
  lastRow_ = row;
  if ((row + 1) % batchSize_ == 0) {
    // Marked as executed before the attempt, so that Finish does not run a failed batch a second
    // time.
    executedUpTo_ = row;
    Execute(size_t(batchSize_));
  }
}

void TBatchOperateExecutor::Finish() {
  if (lastRow_ > executedUpTo_) {
    // The remainder fills the first slots: a last row 2499 with batches of 1000 leaves 500 rows,
    // in slots 0 to 499.
    size_t count = size_t((lastRow_ + 1) % batchSize_);
    executedUpTo_ = lastRow_;
    if (count) Execute(count);
  }
  if (query_) query_->Unprepare();
}

// ---- TLoaderExecutor ----

void TLoaderExecutor::Start() {
  // The base Start sets a batch of 1000 and allocates for it, so the larger size and the new
  // buffer must come afterwards. Raising the size without the buffer would send rows 1000 to 1999
  // past its end. Execution stays that of the base class, one statement run per row.
  TBatchOperateExecutor::Start();
  batchSize_ = 2000;
  size_t n = names_ ? names_->size() : 0;
  rows_.assign(size_t(batchSize_), TParamRow{});
  for (auto &r : rows_)
    for (size_t i = 0; i < n; ++i)
      r.values.emplace_back(Creator().GetParamName(i));
}

void TLoaderExecutor::WriteRecord(int64_t row) { TBatchOperateExecutor::WriteRecord(row); }

void TLoaderExecutor::Finish() { TBatchOperateExecutor::Finish(); }

// ---- TSimpleUpsertExecutor ----

void TSimpleUpsertExecutor::Start() {
  batchSize_ = 1;
  // Comes before the two statements are asked for. The templates keep their placeholders, while
  // update_ and insert_ are working copies for the current row.
  Creator().Prepare();
  updateTemplate_ = update_ = Creator().GetUpdateStatement();
  insertTemplate_ = insert_ = Creator().GetInsertStatement();
}

void TSimpleUpsertExecutor::SetValue(int64_t, int column, TFieldValue value) {
  CheckColumn(column);
  // Both statements get every value, because only the update's row count tells whether the insert
  // is needed.
  update_ = Creator().BindLiteral(update_, size_t(column), value);
  insert_ = Creator().BindLiteral(insert_, size_t(column), value);
}

void TSimpleUpsertExecutor::WriteRecord(int64_t) {
  TDBConnection &conn = Query().Connection();
  // Follows the statement being run, so an error shows the one that failed.
  std::string sql = update_;
  try {
    if (conn.ExecSQL(update_) == 0) {
      sql = insert_;
      conn.ExecSQL(insert_);
    }
  } catch (const std::exception &e) {
    // Both paths restore the templates; otherwise the next row would find this row's literals in
    // place of the placeholders.
    update_ = updateTemplate_, insert_ = insertTemplate_;
    RaiseStatement(sql, e);
  }
  update_ = updateTemplate_, insert_ = insertTemplate_;
}

} // namespace tabuvert
