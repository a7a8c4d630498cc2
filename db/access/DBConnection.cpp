/*
 * Implements the provider-independent half of database access: parameter parsing, the query life
 * cycle, and text access to values and results. SetSQL rewrites named parameters to question marks
 * and keeps a table of places; Open or Execute then prepares on demand and calls the provider's
 * Do... methods. Closing comes before preparing, unpreparing or changing the text, so a statement
 * is not altered under an open result. Connections come from the provider registry, and FetchAll
 * copies a whole result into memory so it can outlive the query.
 */
#include "db/access/DBConnection.h"

#include <cassert>
#include <cctype>
#include <charconv>

#include "db/access/ProviderRegistry.h"
#include "db/access/UniProvider.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// ---- TDBParam / TDBField / TDBMetaData ----

std::string TDBParam::AsText() const {
  switch (kind_) {
  case TParamValueKind::Null: return "NULL";
  case TParamValueKind::Int64: return std::to_string(i_);
  case TParamValueKind::UInt64: return std::to_string(u_);
  case TParamValueKind::Double: {
    char buf[32];
    // to_chars writes the shortest text that reads back as the same double, such as 0.1, which
    // fits in 32 characters, and it ignores the locale.
    auto r = std::to_chars(buf, buf + sizeof buf, d_);
    return std::string(buf, r.ptr);
  }
  case TParamValueKind::Text:
  case TParamValueKind::Blob: return std::string(Bytes());
  }
  return {};
}

int64_t TDBField::AsInteger() const {
  if (null_) return 0;
  auto v = TryStrToInt64(value_);
  // Unreadable text raises an error here, while AsBoolean turns it into false; NULL raises no
  // error in either.
  if (!v) throw Error("'" + std::string(value_) + "' is not a valid integer value for field " + name_);
  return *v;
}

bool TDBField::AsBoolean() const {
  if (null_) return false;
  return StrToBoolDef(value_, false);
}

void TDBField::SetOwnedValue(std::string_view v) {
  own_.assign(v.data(), v.size());
  null_ = false;
  value_ = own_;
}

int TDBMetaData::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (SameText(Columns[i], name)) return int(i);
  return -1;
}

std::string TDBMetaData::Value(size_t row, std::string_view column) const {
  int c = ColumnIndex(column);
  // An unknown column, a row past the end and a NULL all read as empty text. IsNull tells a stored
  // empty string from these, but it too reports true for a missing column or row.
  if (c < 0 || row >= Rows.size() || !Rows[row][size_t(c)]) return {};
  return *Rows[row][size_t(c)];
}

bool TDBMetaData::IsNull(size_t row, std::string_view column) const {
  int c = ColumnIndex(column);
  return c < 0 || row >= Rows.size() || !Rows[row][size_t(c)];
}

// ---- parameter places ----

namespace {
// Parameter names: ASCII letters, digits, '_' and '$', and any non-ASCII (UTF-8) character.
bool IsNameChar(char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '$' || (unsigned char)c >= 0x80; }
} // namespace

// Copies the statement while replacing each :name outside quotes and comments with a question
// mark. "a=:x and b=:x" becomes "a=? and b=?" with Names x, x and Offsets 2, 10: repeated names
// are listed once per occurrence, and SetSQL merges them.
TParsedSql ParseSqlParams(std::string_view sql, bool backslashEscapes) {
  TParsedSql out;
  out.Native.reserve(sql.size());
  size_t i = 0, n = sql.size();
  while (i < n) {
    char c = sql[i];
    // A square bracket opens a quoted name only when backslash escapes are off; otherwise it is
    // copied as an ordinary character.
    if (c == '\'' || c == '"' || c == '`' || (c == '[' && !backslashEscapes)) {
      char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      while (j < n) {
        // The escaped character is skipped with its backslash, so the middle quote in 'it\'s :x'
        // does not end the text and :x stays literal. Inside backticks a backslash has no such
        // effect.
        if (backslashEscapes && sql[j] == '\\' && close != '`' && j + 1 < n) {
          j += 2;
          continue;
        }
        if (sql[j] == close) {
          if (close != ']' && j + 1 < n && sql[j + 1] == close) { // doubled quote
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Moves past the closing quote. For an unterminated quote j is already n, and the cap keeps
      // i from running past the end.
      j = std::min(n, j + 1);
      out.Native.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      j = j == std::string_view::npos ? n : j;
      out.Native.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '#' && backslashEscapes) {
      size_t j = sql.find('\n', i);
      j = j == std::string_view::npos ? n : j;
      out.Native.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      j = j == std::string_view::npos ? n : j + 2;
      out.Native.append(sql.substr(i, j - i));
      i = j;
    } else if (c == ':' && i + 1 < n && IsNameChar(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
      size_t j = i + 1;
      while (j < n && IsNameChar(sql[j]))
        ++j;
      out.Names.emplace_back(sql.substr(i + 1, j - i - 1));
      // Taken before the question mark is appended, so it is that mark's own index in Native.
      out.Offsets.push_back(out.Native.size());
      out.Native.push_back('?');
      i = j;
    } else {
      out.Native.push_back(c);
      ++i;
    }
  }
  return out;
}

// ---- TDBQuery ----

TDBQuery::TDBQuery(TDBConnection &conn) : conn_(&conn) {}

TDBQuery::~TDBQuery() = default;

TDBConnection &TDBQuery::Connection() const {
  if (!conn_) throw Error("The query's connection no longer exists");
  return *conn_;
}

void TDBQuery::SetSQL(std::string sql) {
  Close();
  Unprepare();
  sql_ = std::move(sql);
  TParsedSql parsed;
  if (paramCheck_)
    parsed = ParseSqlParams(sql_, SameText(Connection().ProviderName(), "MySQL"));
  else
    parsed.Native = sql_;
  nativeSql_ = std::move(parsed.Native);
  offsets_ = std::move(parsed.Offsets);
  // Parameters whose names survive the new text keep their objects and so their values; the others
  // are destroyed when this method ends, and pointers to them become invalid.
  std::vector<std::unique_ptr<TDBParam>> old = std::move(params_);
  params_.clear();
  places_.clear();
  // params_ gets one entry per distinct name and places_ one index per occurrence. For :a, :b, :A
  // the parameters are a and b, and places_ is 0, 1, 0.
  for (const std::string &name : parsed.Names) {
    size_t k = 0;
    while (k < params_.size() && !SameText(params_[k]->Name(), name))
      ++k;
    if (k == params_.size()) {
      std::unique_ptr<TDBParam> p;
      for (auto &o : old)
        if (o && SameText(o->Name(), name)) p = std::move(o);
      params_.push_back(p ? std::move(p) : std::make_unique<TDBParam>(name));
    }
    places_.push_back(k);
  }
}

TDBParam *TDBQuery::FindParam(std::string_view name) {
  for (auto &p : params_)
    if (SameText(p->Name(), name)) return p.get();
  return nullptr;
}

TDBParam &TDBQuery::ParamByName(std::string_view name) {
  if (TDBParam *p = FindParam(name)) return *p;
  throw Error("Parameter " + std::string(name) + " not found", ErrorKind::NotFound);
}

void TDBQuery::SetFetchRows(int n) {
  if (n < 1 || n > 65535) throw Error("Invalid fetch rows value: " + std::to_string(n));
  fetchRows_ = n;
}

void TDBQuery::Prepare() {
  if (prepared_) return;
  if (!Connection().Connected()) throw Error("Connection is not opened", ErrorKind::Connect);
  DoPrepare();
  // Set only after DoPrepare returns, so a failed prepare is tried again on the next call.
  prepared_ = true;
}

void TDBQuery::Unprepare() {
  if (!prepared_) return;
  Close();
  DoUnprepare();
  prepared_ = false;
}

int64_t TDBQuery::Execute() {
  Close();
  // Does nothing when already prepared, so repeated runs with new parameter values reuse the
  // statement.
  Prepare();
  rowsAffected_ = DoExecute();
  return rowsAffected_;
}

namespace {
// Whether a statement is a query whose rows can be counted as a derived table.
bool IsCountableSelect(std::string_view sql) {
  std::string t = LowerCase(TrimLeft(sql));
  // Opening parentheses are skipped, so "(select 1)" counts as a query. Leading comments are not,
  // so a statement that starts with one goes uncounted.
  while (!t.empty() && t[0] == '(')
    t = TrimLeft(t.substr(1));
  return t.rfind("select", 0) == 0 || t.rfind("with", 0) == 0;
}
std::string WithoutTrailingSemicolons(std::string_view sql) {
  std::string t = TrimRight(sql);
  while (!t.empty() && t.back() == ';')
    t = TrimRight(t.substr(0, t.size() - 1));
  return t;
}
} // namespace

void TDBQuery::CountRecords() {
  counted_ = -1;
  if (!IsCountableSelect(sql_)) return;
  std::unique_ptr<TDBQuery> q = Connection().CreateQuery();
  // Trailing semicolons would end the statement inside the parentheses. The line break keeps a
  // closing "--" comment in the user's text from swallowing the parenthesis that follows.
  q->SetSQL("select count(*) from (" + WithoutTrailingSemicolons(sql_) + "\n) tv_count");
  // The counting query parsed its own parameters from the same text, so the current values have to
  // be copied over by name.
  for (auto &p : params_)
    if (TDBParam *t = q->FindParam(p->Name())) *t = *p;
  q->Open();
  counted_ = q->Eof() ? 0 : q->Fields(0).AsInteger();
}

void TDBQuery::Open() {
  Close();
  Prepare();
  counted_ = -1;
  // The count finishes and its query is destroyed before DoOpen, so the two results are not open
  // together.
  if (queryRecCount_) CountRecords();
  bool has = DoOpen();
  // Set after DoOpen, so a failed open leaves the query inactive. DoOpen has already placed the
  // query on the first row if there is one, which is why recNo_ starts at 1.
  active_ = true;
  eof_ = !has;
  recNo_ = has ? 1 : 0;
}

void TDBQuery::Close() {
  if (!active_) return;
  active_ = false;
  eof_ = true;
  recNo_ = 0;
  DoClose();
  // Field pointers and references obtained from this query end here.
  fields_.clear();
}

void TDBQuery::Next() {
  if (!active_) throw Error("Query is not active");
  if (eof_) return; // a result is never fetched past its end
  assert(recNo_ >= 1);
  if (DoFetch())
    ++recNo_;
  else
    eof_ = true;
}

int64_t TDBQuery::RecordCount() const {
  // Without a count this is only the number of rows reached so far, which equals the total once
  // the end is reached.
  if (counted_ >= 0) return counted_;
  return recNo_;
}

TDBField *TDBQuery::FindField(std::string_view name) {
  for (auto &f : fields_)
    if (SameText(f.Name(), name)) return &f;
  return nullptr;
}

TDBField &TDBQuery::FieldByName(std::string_view name) {
  if (TDBField *f = FindField(name)) return *f;
  throw Error("Field " + std::string(name) + " not found", ErrorKind::NotFound);
}

std::vector<std::string> TDBQuery::FieldNames() const {
  std::vector<std::string> names;
  for (auto &f : fields_)
    names.push_back(f.Name());
  return names;
}

// ---- TDBConnection ----

TDBConnection::~TDBConnection() = default;

bool TDBConnection::IsKnownProvider(std::string_view providerName) {
  return TProviderRegistry::Instance().IsKnown(providerName);
}

std::unique_ptr<TDBConnection> TDBConnection::Create(std::string_view providerName) {
  return TProviderRegistry::Instance().Create(providerName);
}

int64_t TDBConnection::ExecSQL(std::string_view sql) {
  std::unique_ptr<TDBQuery> q = CreateQuery();
  q->SetSQL(std::string(sql));
  return q->Execute();
}

TDBMetaData FetchAll(TDBQuery &query) {
  TDBMetaData md;
  query.Open();
  // Names must be taken while the query is open, because Close empties the field list.
  md.Columns = query.FieldNames();
  for (; !query.Eof(); query.Next()) {
    std::vector<std::optional<std::string>> row;
    row.reserve(query.FieldCount());
    for (size_t i = 0; i < query.FieldCount(); ++i) {
      const TDBField &f = query.Fields(i);
      // NULL is stored as nullopt so that it stays distinct from an empty string.
      row.push_back(f.IsNull() ? std::nullopt : std::optional<std::string>(f.AsString()));
    }
    md.Rows.push_back(std::move(row));
  }
  query.Close();
  return md;
}

// Removes spaces and uses the word twice: "SQL Server" gives
// "SQLServerUniProvider.TSQLServerUniProvider".
std::string ProviderClassName(const std::string &providerName) {
  std::string word;
  for (char c : providerName)
    if (c != ' ') word += c;
  return word + "UniProvider.T" + word + "UniProvider";
}

} // namespace tabuvert
