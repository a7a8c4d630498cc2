// The "SQLite" provider over sqlite3: statements are prepared once, parameters bound by
// position, rows stepped one at a time.
#include <sqlite3.h>

#include <charconv>
#include <set>

#include "db/access/DBConnection.h"
#include "db/access/FieldKinds.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// Field kinds of declared column types. Exact type words come first; then SQLite's own
// affinity rules decide (INT -> integer; CHAR, CLOB, TEXT -> text; BLOB -> bytes;
// REAL, FLOA, DOUB -> floating point; anything else -> numeric).
struct SqliteKindRule {
  const char *word;
  bool exact; // whole type word (before "(") rather than a part of it
  TFieldType kind;
};
const SqliteKindRule kSqliteKinds[] = {
    {"BOOLEAN", true, TFieldType::ftBoolean},    {"BOOL", true, TFieldType::ftBoolean},
    {"BIT", true, TFieldType::ftBoolean},        {"DATE", true, TFieldType::ftDate},
    {"DATETIME", true, TFieldType::ftDateTime},  {"TIMESTAMP", true, TFieldType::ftDateTime},
    {"TIME", true, TFieldType::ftTime},          {"BIT VARYING", true, TFieldType::ftVarBytes},
    {"VARBINARY", true, TFieldType::ftVarBytes}, {"BINARY", true, TFieldType::ftBytes},
    {"INT", false, TFieldType::ftLargeint},      {"CHAR", false, TFieldType::ftString},
    {"CLOB", false, TFieldType::ftMemo},         {"TEXT", false, TFieldType::ftMemo},
    {"BLOB", false, TFieldType::ftBlob},         {"REAL", false, TFieldType::ftFloat},
    {"FLOA", false, TFieldType::ftFloat},        {"DOUB", false, TFieldType::ftFloat},
};

std::string TypeWord(std::string_view declared) {
  std::string t = UpperCase(Trim(declared));
  size_t p = t.find('(');
  if (p != std::string::npos) t = Trim(t.substr(0, p));
  // collapse inner runs of blanks ("BIT  VARYING")
  std::string out;
  for (char c : t)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

int DeclaredSize(std::string_view declared) {
  size_t p = declared.find('(');
  if (p == std::string_view::npos) return 0;
  int v = 0;
  std::from_chars(declared.data() + p + 1, declared.data() + declared.size(), v);
  return v;
}

std::string SqlQuoteIdent(std::string_view s) { return "\"" + ReplaceAll(std::string(s), "\"", "\"\"") + "\""; }

} // namespace

TFieldType SqliteFieldKind(std::string_view declaredType) {
  std::string word = TypeWord(declaredType);
  if (word.empty()) return TFieldType::ftUnknown;
  for (const SqliteKindRule &r : kSqliteKinds)
    if (r.exact && word == r.word) return r.kind;
  for (const SqliteKindRule &r : kSqliteKinds)
    if (!r.exact && word.find(r.word) != std::string::npos) return r.kind;
  return TFieldType::ftFMTBcd;
}

namespace {

class TSqliteQuery;

class TSqliteConnection : public TDBConnection {
public:
  ~TSqliteConnection() override;
  std::string ProviderName() const override { return "SQLite"; }

  void Connect() override {
    if (db_) return;
    if (Database().empty()) throw Error("Database file name is empty", ErrorKind::Connect);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close(db);
      throw Error(msg + ": " + Database(), ErrorKind::Connect);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    db_ = db;
  }
  void Disconnect() override;
  bool Connected() const override { return db_ != nullptr; }
  std::string ServerVersion() const override { return sqlite3_libversion(); }

  void StartTransaction() override {
    if (InTransaction()) throw Error("A transaction is already active");
    ExecSQL("BEGIN");
  }
  void Commit() override { ExecSQL("COMMIT"); }
  void Rollback() override { ExecSQL("ROLLBACK"); }
  bool InTransaction() const override { return db_ && !sqlite3_get_autocommit(db_); }

  std::unique_ptr<TDBQuery> CreateQuery() override;
  TDBMetaData GetMetaData(std::string_view kind, const NameValueList &restrictions) override;

  sqlite3 *Handle() {
    if (!db_) throw Error("Connection is not opened", ErrorKind::Connect);
    return db_;
  }
  [[noreturn]] void Raise() { throw Error(db_ ? sqlite3_errmsg(db_) : "Connection is not opened"); }

  std::set<TSqliteQuery *> queries_;

private:
  TDBMetaData Tables(const NameValueList &r);
  sqlite3 *db_ = nullptr;
};

class TSqliteQuery : public TDBQuery {
public:
  explicit TSqliteQuery(TSqliteConnection &c) : TDBQuery(c), conn_(c) { conn_.queries_.insert(this); }
  ~TSqliteQuery() override {
    if (gone_) return;
    Unprepare();
    conn_.queries_.erase(this);
  }
  void Release() { Unprepare(); }
  void Orphan() {
    gone_ = true;
    ConnectionGone();
  }

protected:
  void DoPrepare() override {
    const char *tail = nullptr;
    const std::string &sql = NativeSQL();
    if (sqlite3_prepare_v2(conn_.Handle(), sql.c_str(), int(sql.size()), &stmt_, &tail) != SQLITE_OK) {
      stmt_ = nullptr;
      conn_.Raise();
    }
    rest_ = tail ? Trim(std::string_view(tail)) : std::string();
    if (!rest_.empty() && ParamCount() > 0) {
      DoUnprepare();
      throw Error("A statement with parameters must be alone in its text");
    }
  }
  void DoUnprepare() override {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  int64_t DoExecute() override {
    if (stmt_) {
      Bind();
      int rc;
      while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
      }
      sqlite3_reset(stmt_);
      if (rc != SQLITE_DONE) conn_.Raise();
    }
    if (!rest_.empty()) { // further statements of a text without parameters
      char *err = nullptr;
      if (sqlite3_exec(conn_.Handle(), rest_.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw Error(msg);
      }
    }
    lastInsertId_ = sqlite3_last_insert_rowid(conn_.Handle());
    return sqlite3_changes64(conn_.Handle());
  }
  bool DoOpen() override {
    if (!stmt_) return false;
    Bind();
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      sqlite3_reset(stmt_);
      conn_.Raise();
    }
    int n = sqlite3_column_count(stmt_);
    fields_.clear();
    fields_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      const char *decl = sqlite3_column_decltype(stmt_, i);
      TFieldType kind = decl ? SqliteFieldKind(decl) : TFieldType::ftUnknown;
      if (kind == TFieldType::ftUnknown && rc == SQLITE_ROW) kind = KindOfValue(sqlite3_column_type(stmt_, i));
      if (kind == TFieldType::ftUnknown) kind = TFieldType::ftString;
      TDBField f(sqlite3_column_name(stmt_, i), kind);
      if (decl) {
        f.SetNativeType(UpperCase(decl));
        f.SetSize(DeclaredSize(decl));
      }
      fields_.push_back(std::move(f));
    }
    if (rc == SQLITE_DONE) return false;
    ReadRow();
    return true;
  }
  bool DoFetch() override {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      ReadRow();
      return true;
    }
    if (rc != SQLITE_DONE) conn_.Raise();
    for (auto &f : fields_)
      f.SetNull();
    return false;
  }
  void DoClose() override {
    if (stmt_) sqlite3_reset(stmt_);
  }

private:
  static TFieldType KindOfValue(int type) {
    switch (type) {
    case SQLITE_INTEGER: return TFieldType::ftLargeint;
    case SQLITE_FLOAT: return TFieldType::ftFloat;
    case SQLITE_BLOB: return TFieldType::ftBlob;
    case SQLITE_TEXT: return TFieldType::ftMemo;
    default: return TFieldType::ftUnknown;
    }
  }

  void Bind() {
    sqlite3_reset(stmt_);
    const std::vector<size_t> &places = ParamPlaces();
    for (size_t k = 0; k < places.size(); ++k) {
      const TDBParam &p = Params(places[k]);
      int idx = int(k + 1), rc = SQLITE_OK;
      switch (p.ValueKind()) {
      case TParamValueKind::Null: rc = sqlite3_bind_null(stmt_, idx); break;
      case TParamValueKind::Int64: rc = sqlite3_bind_int64(stmt_, idx, p.Int64Value()); break;
      case TParamValueKind::UInt64:
        if (p.UInt64Value() <= uint64_t(INT64_MAX)) {
          rc = sqlite3_bind_int64(stmt_, idx, int64_t(p.UInt64Value()));
        } else { // kept exact as its decimal text
          char buf[24];
          auto r = std::to_chars(buf, buf + sizeof buf, p.UInt64Value());
          rc = sqlite3_bind_text(stmt_, idx, buf, int(r.ptr - buf), SQLITE_TRANSIENT);
        }
        break;
      case TParamValueKind::Double: rc = sqlite3_bind_double(stmt_, idx, p.DoubleValue()); break;
      case TParamValueKind::Text:
        rc = sqlite3_bind_text64(stmt_, idx, p.Bytes().data(), p.Bytes().size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      case TParamValueKind::Blob:
        rc = sqlite3_bind_blob64(stmt_, idx, p.Bytes().data(), p.Bytes().size(), SQLITE_STATIC);
        break;
      }
      if (rc != SQLITE_OK) conn_.Raise();
    }
  }

  void ReadRow() {
    char buf[32];
    for (size_t i = 0; i < fields_.size(); ++i) {
      TDBField &f = fields_[i];
      int c = int(i);
      switch (sqlite3_column_type(stmt_, c)) {
      case SQLITE_NULL: f.SetNull(); break;
      case SQLITE_INTEGER: {
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(stmt_, c));
        f.SetOwnedValue(std::string_view(buf, size_t(r.ptr - buf)));
        break;
      }
      case SQLITE_FLOAT: { // shortest text that reads back as the same double
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt_, c));
        f.SetOwnedValue(std::string_view(buf, size_t(r.ptr - buf)));
        break;
      }
      case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(stmt_, c);
        int n = sqlite3_column_bytes(stmt_, c);
        f.SetValue(p ? std::string_view(static_cast<const char *>(p), size_t(n)) : std::string_view("", 0));
        break;
      }
      default: {
        const unsigned char *p = sqlite3_column_text(stmt_, c);
        int n = sqlite3_column_bytes(stmt_, c);
        f.SetValue(p ? std::string_view(reinterpret_cast<const char *>(p), size_t(n)) : std::string_view("", 0));
      }
      }
    }
  }

  TSqliteConnection &conn_;
  sqlite3_stmt *stmt_ = nullptr;
  std::string rest_;
  bool gone_ = false;
};

void TSqliteConnection::Disconnect() {
  if (!db_) return;
  for (TSqliteQuery *q : std::set<TSqliteQuery *>(queries_))
    q->Release();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

TSqliteConnection::~TSqliteConnection() {
  Disconnect();
  for (TSqliteQuery *q : queries_)
    q->Orphan();
}

std::unique_ptr<TDBQuery> TSqliteConnection::CreateQuery() { return std::make_unique<TSqliteQuery>(*this); }

TDBMetaData TSqliteConnection::Tables(const NameValueList &r) {
  std::string schema = r.Value("TABLE_SCHEMA");
  if (schema.empty()) schema = "main";
  auto q = CreateQuery();
  q->SetSQL("select '' as TABLE_CATALOG, :schema as TABLE_SCHEMA, name as TABLE_NAME, upper(type) as TABLE_TYPE "
            "from " +
            SqlQuoteIdent(schema) +
            ".sqlite_master where type in ('table','view') "
            "and (:name = '' or name = :name collate nocase) and (:type = '' or upper(type) = upper(:type)) "
            "order by name");
  q->ParamByName("schema").SetText(r.Value("TABLE_SCHEMA"));
  q->ParamByName("name").SetText(r.Value("TABLE_NAME"));
  q->ParamByName("type").SetText(r.Value("TABLE_TYPE"));
  return FetchAll(*q);
}

TDBMetaData TSqliteConnection::GetMetaData(std::string_view kind, const NameValueList &r) {
  if (SameText(kind, "Tables")) return Tables(r);
  bool columns = SameText(kind, "Columns"), indexes = SameText(kind, "Indexes"),
       indexColumns = SameText(kind, "IndexColumns");
  if (!columns && !indexes && !indexColumns) throw Error("Unknown metadata kind: " + std::string(kind));

  std::string schema = r.Value("TABLE_SCHEMA");
  std::string pragmaSchema = schema.empty() ? "main" : schema;
  std::vector<std::string> tables;
  if (!r.Value("TABLE_NAME").empty()) {
    tables.push_back(r.Value("TABLE_NAME"));
  } else {
    NameValueList all;
    all.SetValue("TABLE_SCHEMA", schema);
    TDBMetaData t = Tables(all);
    for (size_t i = 0; i < t.RowCount(); ++i)
      tables.push_back(t.Value(i, "TABLE_NAME"));
  }

  TDBMetaData md;
  auto lead = [&](const std::string &table) {
    return std::vector<std::optional<std::string>>{std::string(), schema, table};
  };
  if (columns) {
    md.Columns = {"TABLE_CATALOG", "TABLE_SCHEMA",   "TABLE_NAME", "COLUMN_NAME", "POSITION",     "DATA_TYPE",
                  "DATA_LENGTH",   "DATA_PRECISION", "DATA_SCALE", "NULLABLE",    "DEFAULT_VALUE"};
    auto q = CreateQuery();
    q->SetSQL("select cid, name, type, \"notnull\", dflt_value from pragma_table_info(:t, :s) order by cid");
    for (const std::string &table : tables) {
      q->ParamByName("t").SetText(table);
      q->ParamByName("s").SetText(pragmaSchema);
      TDBMetaData cols = FetchAll(*q);
      for (size_t i = 0; i < cols.RowCount(); ++i) {
        std::string decl = Trim(cols.Value(i, "type"));
        std::string word = decl, len, prec, scale;
        size_t p = decl.find('(');
        if (p != std::string::npos) {
          word = Trim(decl.substr(0, p));
          size_t e = decl.find(')', p);
          std::vector<std::string> nums =
              Split(decl.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1), ',');
          len = prec = Trim(nums[0]);
          scale = nums.size() > 1 ? Trim(nums[1]) : std::string("0");
        }
        auto row = lead(table);
        row.push_back(cols.Value(i, "name"));
        row.push_back(std::to_string(StrToIntDef(cols.Value(i, "cid"), 0) + 1));
        row.push_back(word);
        row.push_back(len);
        row.push_back(prec);
        row.push_back(scale);
        row.push_back(cols.Value(i, "notnull") == "0" ? "1" : "0");
        row.push_back(cols.IsNull(i, "dflt_value") ? std::nullopt
                                                   : std::optional<std::string>(cols.Value(i, "dflt_value")));
        md.Rows.push_back(std::move(row));
      }
    }
    return md;
  }

  md.Columns = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME"};
  if (indexes)
    md.Columns.push_back("UNIQUE");
  else
    md.Columns.insert(md.Columns.end(), {"COLUMN_NAME", "COLUMN_POSITION", "SORT_ORDER"});
  auto list = CreateQuery();
  list->SetSQL("select name, \"unique\" from pragma_index_list(:t, :s) order by name");
  auto cols = CreateQuery();
  cols->SetSQL("select seqno, name, \"desc\" from pragma_index_xinfo(:i, :s) where key = 1 order by seqno");
  std::string wanted = r.Value("INDEX_NAME");
  for (const std::string &table : tables) {
    list->ParamByName("t").SetText(table);
    list->ParamByName("s").SetText(pragmaSchema);
    TDBMetaData idx = FetchAll(*list);
    for (size_t i = 0; i < idx.RowCount(); ++i) {
      std::string name = idx.Value(i, "name");
      if (!wanted.empty() && !SameText(wanted, name)) continue;
      if (indexes) {
        auto row = lead(table);
        row.push_back(name);
        row.push_back(idx.Value(i, "unique") == "0" ? "0" : "1");
        md.Rows.push_back(std::move(row));
        continue;
      }
      cols->ParamByName("i").SetText(name);
      cols->ParamByName("s").SetText(pragmaSchema);
      TDBMetaData c = FetchAll(*cols);
      for (size_t k = 0; k < c.RowCount(); ++k) {
        auto row = lead(table);
        row.push_back(name);
        row.push_back(c.IsNull(k, "name") ? std::nullopt : std::optional<std::string>(c.Value(k, "name")));
        row.push_back(std::to_string(StrToIntDef(c.Value(k, "seqno"), 0) + 1));
        row.push_back(c.Value(k, "desc") == "0" ? "ASC" : "DESC");
        md.Rows.push_back(std::move(row));
      }
    }
  }
  return md;
}

} // namespace

std::unique_ptr<TDBConnection> CreateSqliteConnection() { return std::make_unique<TSqliteConnection>(); }

} // namespace tabuvert
