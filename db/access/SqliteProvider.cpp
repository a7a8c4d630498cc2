// The "SQLite" provider over sqlite3: statements are prepared once, parameters bound by
// position, rows stepped one at a time.
#include <sqlite3.h>

#include <cassert>
#include <charconv>
#include <memory>
#include <mutex>
#include <set>

#include "db/access/DBConnection.h"
#include "db/access/FieldKinds.h"
#include "db/access/SqliteWalVfs.h"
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

// Owners of sqlite3 handles. A connection is closed with sqlite3_close_v2, which would keep
// it open as long as a statement of it lives: every statement is finalized before it.
struct DbCloser {
  void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Text that sqlite3 allocated (an error message), freed with sqlite3_free.
struct SqliteFree {
  void operator()(char *p) const { sqlite3_free(p); }
};
using SqliteText = std::unique_ptr<char, SqliteFree>;

class TSqliteQuery;

class TSqliteConnection : public TDBConnection {
public:
  ~TSqliteConnection() override;
  std::string ProviderName() const override { return "SQLite"; }

  void Connect() override {
    if (db_) return;
    if (Database().empty()) throw Error("Database file name is empty", ErrorKind::Connect);
    // The library keeps no memory statistics (nothing here reads them): each of its
    // allocations would otherwise take a process-wide lock. Only possible before its first use.
    static std::once_flag configured;
    std::call_once(configured, [] {
      sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
      RegisterSqliteWalVfs();
    });
    sqlite3 *raw = nullptr;
    // Option "Vfs": the SQLite VFS by name (empty: the default one).
    const std::string vfs = SpecificOptions().Value("Vfs");
    int rc = sqlite3_open_v2(Database().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             vfs.empty() ? nullptr : vfs.c_str());
    DbPtr db(raw); // also a failed open gives a handle (with its message) to close
    if (rc != SQLITE_OK) {
      std::string msg = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
      throw Error(msg + ": " + Database(), ErrorKind::Connect);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), 5000);
    // Foreign keys are declared but not enforced here, whatever the library's build default:
    // tables are copied one by one in any order, so a child's rows may come before their parent's.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
    db_ = std::move(db);
  }
  void Disconnect() override;
  bool Connected() const override { return db_ != nullptr; }
  std::string ServerVersion() const override { return sqlite3_libversion(); }
  void Cancel() override {
    if (sqlite3 *db = db_.get()) sqlite3_interrupt(db);
  }

  void StartTransaction() override {
    if (InTransaction()) throw Error("A transaction is already active");
    ExecSQL("BEGIN");
  }
  void Commit() override { ExecSQL("COMMIT"); }
  void Rollback() override { ExecSQL("ROLLBACK"); }
  bool InTransaction() const override { return db_ && !sqlite3_get_autocommit(db_.get()); }

  std::unique_ptr<TDBQuery> CreateQuery() override;
  TDBMetaData GetMetaData(std::string_view kind, const NameValueList &restrictions) override;

  sqlite3 *Handle() {
    if (!db_) throw Error("Connection is not opened", ErrorKind::Connect);
    return db_.get();
  }
  // Raises the connection's latest error; ErrorKind::Target when it is about the database
  // rather than the statement.
  [[noreturn]] void Raise() {
    if (!db_) throw Error("Connection is not opened", ErrorKind::Connect);
    throw Error(sqlite3_errmsg(db_.get()), KindOf(sqlite3_errcode(db_.get())));
  }
  static ErrorKind KindOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_BUSY: // after the busy timeout
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_PERM: return ErrorKind::Target;
    default: return ErrorKind::General;
    }
  }

  std::set<TSqliteQuery *> queries_;

private:
  TDBMetaData Tables(const NameValueList &r);
  DbPtr db_;
};

// Holds a connection's own lock (none where it was opened without one) for a scope.
class TDbLockHold {
public:
  explicit TDbLockHold(sqlite3 *db) : mutex_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(mutex_); }
  ~TDbLockHold() { sqlite3_mutex_leave(mutex_); }
  TDbLockHold(const TDbLockHold &) = delete;
  TDbLockHold &operator=(const TDbLockHold &) = delete;

private:
  sqlite3_mutex *mutex_;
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
  // Prepares the first statement of the text (none for a text of only blanks or comments);
  // on an error nothing stays prepared.
  void DoPrepare() override {
    assert(!stmt_);
    const char *tail = nullptr;
    const std::string &sql = NativeSQL();
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(conn_.Handle(), sql.c_str(), int(sql.size()), &raw, &tail);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK) conn_.Raise();
    rest_ = tail ? Trim(std::string_view(tail)) : std::string();
    if (!rest_.empty() && ParamCount() > 0) throw Error("A statement with parameters must be alone in its text");
    stmt_ = std::move(stmt);
  }
  void DoUnprepare() override { stmt_.reset(); }
  int64_t DoExecute() override {
    // One hold of the connection's lock for the whole run: each binding, step and reset takes
    // it again, which then costs no atomic operation.
    TDbLockHold hold(conn_.Handle());
    if (sqlite3_stmt *stmt = stmt_.get()) {
      Bind();
      int rc;
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      sqlite3_reset(stmt);
      if (rc != SQLITE_DONE) conn_.Raise();
    }
    if (!rest_.empty()) { // further statements of a text without parameters
      char *raw = nullptr;
      int rc = sqlite3_exec(conn_.Handle(), rest_.c_str(), nullptr, nullptr, &raw);
      SqliteText err(raw);
      if (rc != SQLITE_OK) throw Error(err ? err.get() : "error", TSqliteConnection::KindOf(rc));
    }
    lastInsertId_ = sqlite3_last_insert_rowid(conn_.Handle());
    return sqlite3_changes64(conn_.Handle());
  }
  bool DoOpen() override {
    sqlite3_stmt *stmt = stmt_.get();
    if (!stmt) return false;
    Bind();
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      sqlite3_reset(stmt);
      conn_.Raise();
    }
    int n = sqlite3_column_count(stmt);
    fields_.clear();
    fields_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      const char *decl = sqlite3_column_decltype(stmt, i);
      TFieldType kind = decl ? SqliteFieldKind(decl) : TFieldType::ftUnknown;
      if (kind == TFieldType::ftUnknown && rc == SQLITE_ROW) kind = KindOfValue(sqlite3_column_type(stmt, i));
      if (kind == TFieldType::ftUnknown) kind = TFieldType::ftString;
      TDBField f(sqlite3_column_name(stmt, i), kind);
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
    sqlite3_stmt *stmt = stmt_.get();
    assert(stmt); // rows are fetched only from a result that Open found
    int rc = sqlite3_step(stmt);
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
    if (stmt_) sqlite3_reset(stmt_.get());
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
    sqlite3_stmt *stmt = stmt_.get();
    assert(stmt);
    if (sqlite3_stmt_busy(stmt)) sqlite3_reset(stmt); // executing resets it after each run
    const std::vector<size_t> &places = ParamPlaces();
    // Each place has its marker ("?" at the place's position); a text without places may
    // hold markers of its own, which then stay NULL.
    assert(places.size() <= size_t(sqlite3_bind_parameter_count(stmt)));
    for (size_t k = 0; k < places.size(); ++k) {
      const TDBParam &p = Params(places[k]);
      int idx = int(k + 1), rc = SQLITE_OK;
      switch (p.ValueKind()) {
      case TParamValueKind::Null: rc = sqlite3_bind_null(stmt, idx); break;
      case TParamValueKind::Int64: rc = sqlite3_bind_int64(stmt, idx, p.Int64Value()); break;
      case TParamValueKind::UInt64:
        if (p.UInt64Value() <= uint64_t(INT64_MAX)) {
          rc = sqlite3_bind_int64(stmt, idx, int64_t(p.UInt64Value()));
        } else { // kept exact as its decimal text
          char buf[24];
          auto r = std::to_chars(buf, buf + sizeof buf, p.UInt64Value());
          rc = sqlite3_bind_text(stmt, idx, buf, int(r.ptr - buf), SQLITE_TRANSIENT);
        }
        break;
      case TParamValueKind::Double: rc = sqlite3_bind_double(stmt, idx, p.DoubleValue()); break;
      case TParamValueKind::Text:
        rc = sqlite3_bind_text64(stmt, idx, p.Bytes().data(), p.Bytes().size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      case TParamValueKind::Blob:
        rc = sqlite3_bind_blob64(stmt, idx, p.Bytes().data(), p.Bytes().size(), SQLITE_STATIC);
        break;
      }
      if (rc != SQLITE_OK) conn_.Raise();
    }
  }

  void ReadRow() {
    sqlite3_stmt *stmt = stmt_.get();
    assert(stmt && int(fields_.size()) == sqlite3_column_count(stmt));
    char buf[32];
    for (size_t i = 0; i < fields_.size(); ++i) {
      TDBField &f = fields_[i];
      int c = int(i);
      switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_NULL: f.SetNull(); break;
      case SQLITE_INTEGER: {
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(stmt, c));
        f.SetOwnedValue(std::string_view(buf, size_t(r.ptr - buf)));
        break;
      }
      case SQLITE_FLOAT: { // shortest text that reads back as the same double
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt, c));
        f.SetOwnedValue(std::string_view(buf, size_t(r.ptr - buf)));
        break;
      }
      case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(stmt, c);
        int n = sqlite3_column_bytes(stmt, c);
        f.SetValue(p ? std::string_view(static_cast<const char *>(p), size_t(n)) : std::string_view("", 0));
        break;
      }
      default: {
        const unsigned char *p = sqlite3_column_text(stmt, c);
        int n = sqlite3_column_bytes(stmt, c);
        f.SetValue(p ? std::string_view(reinterpret_cast<const char *>(p), size_t(n)) : std::string_view("", 0));
      }
      }
    }
  }

  TSqliteConnection &conn_;
  StmtPtr stmt_; // the text's first statement
  std::string rest_;
  bool gone_ = false;
};

void TSqliteConnection::Disconnect() {
  if (!db_) return;
  for (TSqliteQuery *q : std::set<TSqliteQuery *>(queries_))
    q->Release();
  // Every statement is finalized, so the file is closed now and not when the last goes.
  assert(sqlite3_next_stmt(db_.get(), nullptr) == nullptr);
  db_.reset();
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

namespace tabuvert {
std::string SqliteLibraryVersion() { return sqlite3_libversion(); }
} // namespace tabuvert
