// The "MySQL" provider over libmariadb (MariaDB Connector/C).
//
// Statements without parameters go over the text protocol; results are read with
// mysql_use_result, one row in client memory at a time. Statements with parameters are
// server-side prepared statements with bound values; their results are fetched row by row
// as well. Only statements the server cannot prepare fall back to text built with the
// connection's own escaping. A result closed before its end is ended on the server after
// a few more rows, so an abandoned large result is not read to its end.
//
// The wire of a session is busy while a streamed result is being read. A statement issued
// meanwhile by another query runs on a second session opened with the same settings (it
// does not see the first session's uncommitted changes or temporary tables).
#include <mysql.h>
#include <mysqld_error.h>

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// ---- field kinds ----

enum : int { Any = -1 };
struct MysqlKindRule {
  enum_field_types type;
  int isUnsigned; // Any, 0, 1
  int isBinary;   // Any, 0, 1 (binary character set)
  TFieldType kind;
};
const MysqlKindRule kMysqlKinds[] = {
    {MYSQL_TYPE_TINY, 0, Any, TFieldType::ftShortint},        {MYSQL_TYPE_TINY, 1, Any, TFieldType::ftByte},
    {MYSQL_TYPE_SHORT, 0, Any, TFieldType::ftSmallint},       {MYSQL_TYPE_SHORT, 1, Any, TFieldType::ftWord},
    {MYSQL_TYPE_INT24, Any, Any, TFieldType::ftInteger},      {MYSQL_TYPE_LONG, 0, Any, TFieldType::ftInteger},
    {MYSQL_TYPE_LONG, 1, Any, TFieldType::ftLongWord},        {MYSQL_TYPE_LONGLONG, Any, Any, TFieldType::ftLargeint},
    {MYSQL_TYPE_YEAR, Any, Any, TFieldType::ftSmallint},      {MYSQL_TYPE_DECIMAL, Any, Any, TFieldType::ftFMTBcd},
    {MYSQL_TYPE_NEWDECIMAL, Any, Any, TFieldType::ftFMTBcd},  {MYSQL_TYPE_FLOAT, Any, Any, TFieldType::ftFloat},
    {MYSQL_TYPE_DOUBLE, Any, Any, TFieldType::ftFloat},       {MYSQL_TYPE_BIT, Any, Any, TFieldType::ftLargeint},
    {MYSQL_TYPE_DATE, Any, Any, TFieldType::ftDate},          {MYSQL_TYPE_NEWDATE, Any, Any, TFieldType::ftDate},
    {MYSQL_TYPE_TIME, Any, Any, TFieldType::ftTime},          {MYSQL_TYPE_TIME2, Any, Any, TFieldType::ftTime},
    {MYSQL_TYPE_DATETIME, Any, Any, TFieldType::ftDateTime},  {MYSQL_TYPE_DATETIME2, Any, Any, TFieldType::ftDateTime},
    {MYSQL_TYPE_TIMESTAMP, Any, Any, TFieldType::ftDateTime}, {MYSQL_TYPE_TIMESTAMP2, Any, Any, TFieldType::ftDateTime},
    {MYSQL_TYPE_STRING, Any, 1, TFieldType::ftBytes},         {MYSQL_TYPE_STRING, Any, 0, TFieldType::ftFixedChar},
    {MYSQL_TYPE_VAR_STRING, Any, 1, TFieldType::ftVarBytes},  {MYSQL_TYPE_VAR_STRING, Any, 0, TFieldType::ftString},
    {MYSQL_TYPE_VARCHAR, Any, 1, TFieldType::ftVarBytes},     {MYSQL_TYPE_VARCHAR, Any, 0, TFieldType::ftString},
    {MYSQL_TYPE_ENUM, Any, Any, TFieldType::ftString},        {MYSQL_TYPE_SET, Any, Any, TFieldType::ftString},
    {MYSQL_TYPE_TINY_BLOB, Any, 1, TFieldType::ftBlob},       {MYSQL_TYPE_MEDIUM_BLOB, Any, 1, TFieldType::ftBlob},
    {MYSQL_TYPE_LONG_BLOB, Any, 1, TFieldType::ftBlob},       {MYSQL_TYPE_BLOB, Any, 1, TFieldType::ftBlob},
    {MYSQL_TYPE_TINY_BLOB, Any, 0, TFieldType::ftMemo},       {MYSQL_TYPE_MEDIUM_BLOB, Any, 0, TFieldType::ftMemo},
    {MYSQL_TYPE_LONG_BLOB, Any, 0, TFieldType::ftMemo},       {MYSQL_TYPE_BLOB, Any, 0, TFieldType::ftMemo},
    {MYSQL_TYPE_JSON, Any, Any, TFieldType::ftMemo},          {MYSQL_TYPE_GEOMETRY, Any, Any, TFieldType::ftBlob},
    {MYSQL_TYPE_NULL, Any, Any, TFieldType::ftString},
};

constexpr unsigned kBinaryCharset = 63;

TFieldType MysqlFieldKind(const MYSQL_FIELD &f) {
  if (f.type == MYSQL_TYPE_STRING && (f.flags & (ENUM_FLAG | SET_FLAG))) return TFieldType::ftString;
  int isUnsigned = (f.flags & UNSIGNED_FLAG) ? 1 : 0;
  int isBinary = f.charsetnr == kBinaryCharset ? 1 : 0;
  for (const MysqlKindRule &r : kMysqlKinds) {
    if (r.type != f.type) continue;
    if (r.isUnsigned != Any && r.isUnsigned != isUnsigned) continue;
    if (r.isBinary != Any && r.isBinary != isBinary) continue;
    if (r.kind == TFieldType::ftDateTime && f.decimals > 0 && f.decimals <= 6) return TFieldType::ftTimeStamp;
    return r.kind;
  }
  return TFieldType::ftString;
}

const char *MysqlTypeName(const MYSQL_FIELD &f) {
  switch (f.type) {
  case MYSQL_TYPE_TINY: return "TINYINT";
  case MYSQL_TYPE_SHORT: return "SMALLINT";
  case MYSQL_TYPE_INT24: return "MEDIUMINT";
  case MYSQL_TYPE_LONG: return "INT";
  case MYSQL_TYPE_LONGLONG: return "BIGINT";
  case MYSQL_TYPE_YEAR: return "YEAR";
  case MYSQL_TYPE_DECIMAL:
  case MYSQL_TYPE_NEWDECIMAL: return "DECIMAL";
  case MYSQL_TYPE_FLOAT: return "FLOAT";
  case MYSQL_TYPE_DOUBLE: return "DOUBLE";
  case MYSQL_TYPE_BIT: return "BIT";
  case MYSQL_TYPE_DATE:
  case MYSQL_TYPE_NEWDATE: return "DATE";
  case MYSQL_TYPE_TIME:
  case MYSQL_TYPE_TIME2: return "TIME";
  case MYSQL_TYPE_DATETIME:
  case MYSQL_TYPE_DATETIME2: return "DATETIME";
  case MYSQL_TYPE_TIMESTAMP:
  case MYSQL_TYPE_TIMESTAMP2: return "TIMESTAMP";
  case MYSQL_TYPE_STRING: return f.charsetnr == kBinaryCharset ? "BINARY" : "CHAR";
  case MYSQL_TYPE_VAR_STRING:
  case MYSQL_TYPE_VARCHAR: return f.charsetnr == kBinaryCharset ? "VARBINARY" : "VARCHAR";
  case MYSQL_TYPE_ENUM: return "ENUM";
  case MYSQL_TYPE_SET: return "SET";
  case MYSQL_TYPE_TINY_BLOB:
  case MYSQL_TYPE_MEDIUM_BLOB:
  case MYSQL_TYPE_LONG_BLOB:
  case MYSQL_TYPE_BLOB: return f.charsetnr == kBinaryCharset ? "BLOB" : "TEXT";
  case MYSQL_TYPE_JSON: return "JSON";
  case MYSQL_TYPE_GEOMETRY: return "GEOMETRY";
  default: return "";
  }
}

// BIT values arrive as big-endian bytes; they are given as an unsigned decimal number.
void SetBitValue(TDBField &f, std::string_view bytes) {
  uint64_t v = 0;
  for (unsigned char c : bytes)
    v = (v << 8) | c;
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  f.SetOwnedValue(std::string_view(buf, size_t(r.ptr - buf)));
}

// Owners of libmariadb handles, each released by the matching call. A statement or a result
// goes before the connection it came from (mysql_close leaves a statement detached, but a
// streamed result still points at its connection).
struct MysqlCloser {
  void operator()(MYSQL *h) const { mysql_close(h); }
};
using MysqlPtr = std::unique_ptr<MYSQL, MysqlCloser>;

struct StmtCloser {
  void operator()(MYSQL_STMT *stmt) const { mysql_stmt_close(stmt); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtCloser>;

// Freeing a streamed result reads and drops what is left of it.
struct ResultFreer {
  void operator()(MYSQL_RES *res) const { mysql_free_result(res); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultFreer>;

class TMysqlQuery;

// One server session of a connection: owns its connected handle, closed with the session.
struct Session {
  explicit Session(MysqlPtr handle) : conn(std::move(handle)) { assert(conn); }
  MYSQL *h() const { return conn.get(); }

  MysqlPtr conn;
  TMysqlQuery *busy = nullptr; // the query whose streamed result is pending
};

class TMysqlConnection : public TDBConnection {
public:
  ~TMysqlConnection() override;
  std::string ProviderName() const override { return "MySQL"; }

  void Connect() override {
    if (!sessions_.empty()) return;
    sessions_.push_back(OpenSession());
    NoteSessions();
  }
  void Disconnect() override;
  // KILL QUERY, from a session of its own, for every session of this connection: the one
  // running the statement stops it; on an idle session the server does nothing.
  void Cancel() override {
    std::vector<unsigned long> ids;
    {
      std::lock_guard<std::mutex> lock(threadIdsLock_);
      ids = threadIds_;
    }
    if (ids.empty()) return;
    std::unique_ptr<Session> other = OpenSession();
    for (unsigned long id : ids) {
      std::string sql = "KILL QUERY " + std::to_string(id);
      mysql_query(other->h(), sql.c_str());
    }
  }
  bool Connected() const override { return !sessions_.empty(); }
  std::unique_ptr<TDBConnection> OpenSibling() override;
  std::string ServerVersion() const override {
    return sessions_.empty() ? std::string() : mysql_get_server_info(sessions_[0]->h());
  }

  void StartTransaction() override {
    if (inTransaction_) throw Error("A transaction is already active");
    RunOnMain("START TRANSACTION");
    inTransaction_ = true;
  }
  void Commit() override {
    RunOnMain("COMMIT");
    inTransaction_ = false;
  }
  void Rollback() override {
    RunOnMain("ROLLBACK");
    inTransaction_ = false;
  }
  bool InTransaction() const override { return inTransaction_ && Connected(); }

  std::unique_ptr<TDBQuery> CreateQuery() override;
  TDBMetaData GetMetaData(std::string_view kind, const NameValueList &restrictions) override;

  // The session a query runs its next statement on: the first whose wire is free (or
  // already its own); a further session is opened when every one is busy.
  Session &SessionFor(TMysqlQuery *q) {
    if (sessions_.empty()) throw Error("Connection is not opened", ErrorKind::Connect);
    for (auto &s : sessions_)
      if (!s->busy || s->busy == q) return *s;
    if (sessions_.size() >= 8) throw Error("Too many results are being read at the same time");
    sessions_.push_back(OpenSession());
    NoteSessions();
    return *sessions_.back();
  }

  // Ends the statement running on the session (KILL QUERY from a session of its own, closed
  // at once), so that a result abandoned half-way is not read to its end. Failures are
  // ignored: the rows are then read and dropped as before.
  void EndStatementOn(Session &s) {
    try {
      std::unique_ptr<Session> other = OpenSession();
      std::string sql = "KILL QUERY " + std::to_string(mysql_thread_id(s.h()));
      mysql_query(other->h(), sql.c_str());
    } catch (...) {
    }
  }

  std::set<TMysqlQuery *> queries_;

private:
  // The server thread ids of the sessions, for Cancel from another thread.
  void NoteSessions() {
    std::lock_guard<std::mutex> lock(threadIdsLock_);
    threadIds_.clear();
    for (auto &session : sessions_)
      threadIds_.push_back(mysql_thread_id(session->h()));
  }
  std::mutex threadIdsLock_;
  std::vector<unsigned long> threadIds_;

  // A connected session with this connection's settings; raises (kind Connect) with the
  // server's message, and then nothing is left open.
  std::unique_ptr<Session> OpenSession() {
    MysqlPtr handle(mysql_init(nullptr));
    if (!handle) throw Error("Out of memory", ErrorKind::Connect);
    MYSQL *h = handle.get();
    // Provider option "ConnectTimeout" (seconds; the window's logon sets it from config.ini).
    const int connectTimeout = SpecificOptions().IntValue("ConnectTimeout", 30);
    unsigned int timeout = connectTimeout > 0 ? unsigned(connectTimeout) : 30u;
    my_bool noLocalInfile = 0;
    mysql_options(h, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(h, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(h, MYSQL_OPT_LOCAL_INFILE, &noLocalInfile); // the server may not read client files
    const char *db = Database().empty() ? nullptr : Database().c_str();
    unsigned port = Port() > 0 ? unsigned(Port()) : 3306u;
    if (!mysql_real_connect(h, Server().c_str(), Username().c_str(), Password().c_str(), db, port, nullptr,
                            CLIENT_MULTI_RESULTS))
      throw Error(mysql_error(h), ErrorKind::Connect);
    // A long streamed read pauses the server while the rows are written elsewhere.
    if (mysql_query(h, "SET SESSION net_read_timeout = GREATEST(@@session.net_read_timeout, 600), "
                       "net_write_timeout = GREATEST(@@session.net_write_timeout, 3600)"))
      throw Error(mysql_error(h), ErrorKind::Connect);
    return std::make_unique<Session>(std::move(handle));
  }

  void RunOnMain(const char *sql) {
    if (sessions_.empty()) throw Error("Connection is not opened", ErrorKind::Connect);
    Session &s = *sessions_[0];
    if (s.busy) throw Error("Commands out of sync: a result is still being read on this connection");
    if (mysql_query(s.h(), sql)) throw Error(mysql_error(s.h()));
  }

  std::vector<std::unique_ptr<Session>> sessions_;
  bool inTransaction_ = false;
};

// Reads and drops every further result of the last statement on a session.
void DrainResults(MYSQL *h) {
  int rc;
  while ((rc = mysql_next_result(h)) == 0) {
    if (ResultPtr r{mysql_use_result(h)}) {
      while (mysql_fetch_row(r.get())) {
      }
    }
  }
  if (rc > 0) throw Error(mysql_error(h));
}

class TMysqlQuery : public TDBQuery {
public:
  explicit TMysqlQuery(TMysqlConnection &c) : TDBQuery(c), conn_(c) { conn_.queries_.insert(this); }
  ~TMysqlQuery() override {
    if (gone_) return;
    try {
      Unprepare();
    } catch (...) {
    }
    conn_.queries_.erase(this);
  }
  void Release() {
    Close();
    Unprepare();
  }
  void Orphan() {
    gone_ = true;
    ConnectionGone();
  }

protected:
  void DoPrepare() override {
    if (ParamCount() == 0) return; // text protocol
    PrepareOn(conn_.SessionFor(this));
  }
  void DoUnprepare() override {
    stmt_.reset();
    stmtSession_ = nullptr;
    textFallback_ = false;
  }

  int64_t DoExecute() override {
    Session &s = conn_.SessionFor(this);
    if (UseStatement(s)) {
      assert(stmtSession_ == &s); // a statement runs on the session it was prepared on
      MYSQL_STMT *stmt = stmt_.get();
      BindParams();
      if (mysql_stmt_execute(stmt)) RaiseStmt();
      int64_t n = int64_t(mysql_stmt_affected_rows(stmt));
      lastInsertId_ = int64_t(mysql_stmt_insert_id(stmt));
      mysql_stmt_free_result(stmt);
      while (mysql_stmt_more_results(stmt)) {
        if (mysql_stmt_next_result(stmt) > 0) RaiseStmt();
        mysql_stmt_free_result(stmt);
      }
      return n == -1 ? 0 : n;
    }
    RunText(s);
    int64_t n = 0;
    if (ResultPtr r{mysql_use_result(s.h())}) {
      while (mysql_fetch_row(r.get())) {
      }
    } else if (mysql_field_count(s.h()) != 0) {
      throw Error(mysql_error(s.h()));
    } else {
      n = int64_t(mysql_affected_rows(s.h()));
      lastInsertId_ = int64_t(mysql_insert_id(s.h()));
    }
    DrainResults(s.h());
    return n;
  }

  bool DoOpen() override {
    Session &s = conn_.SessionFor(this);
    fields_.clear();
    if (UseStatement(s) || PrepareForFloats(s)) return OpenStatement(s);
    RunText(s);
    res_.reset(mysql_use_result(s.h()));
    ended_ = false;
    if (!res_) {
      if (mysql_field_count(s.h()) != 0) throw Error(mysql_error(s.h()));
      rowsAffected_ = int64_t(mysql_affected_rows(s.h()));
      DrainResults(s.h());
      return false;
    }
    session_ = &s;
    s.busy = this;
    unsigned n = mysql_num_fields(res_.get());
    MakeFields(mysql_fetch_fields(res_.get()), n);
    return FirstRow([this] { return FetchText(); });
  }

  bool DoFetch() override { return stmtOpen_ ? FetchStatement() : FetchText(); }

  void DoClose() override {
    Session *s = session_;
    session_ = nullptr;
    bool interrupted = s && (res_ || stmtOpen_) && EndUnreadRows(*s);
    if (res_) {
      res_.reset(); // reads and drops what is left of the result
      if (s) {
        s->busy = nullptr;
        if (!interrupted) {
          DrainResults(s->h());
        } else {
          try {
            DrainResults(s->h());
          } catch (const Error &) { // the interruption itself
          }
        }
      }
    }
    if (stmtOpen_) {
      assert(stmt_);
      stmtOpen_ = false;
      MYSQL_STMT *stmt = stmt_.get();
      mysql_stmt_free_result(stmt);
      while (mysql_stmt_more_results(stmt)) {
        if (mysql_stmt_next_result(stmt) != 0) break;
        mysql_stmt_free_result(stmt);
      }
      if (s) s->busy = nullptr;
    }
  }

private:
  // Prepares the statement on the session; a statement the server refuses is released
  // before its error is raised.
  void PrepareOn(Session &s) {
    DoUnprepare();
    const std::string &sql = NativeSQL();
    StmtPtr stmt(mysql_stmt_init(s.h()));
    if (!stmt) throw Error("Out of memory");
    if (mysql_stmt_prepare(stmt.get(), sql.c_str(), sql.size())) {
      if (mysql_stmt_errno(stmt.get()) != ER_UNSUPPORTED_PS) throw Error(mysql_stmt_error(stmt.get()));
      textFallback_ = true; // the server cannot prepare it: escaped literals
      return;
    }
    stmt_ = std::move(stmt);
    stmtSession_ = &s;
  }

  // Whether this run goes through the prepared statement (re-preparing it on the session
  // chosen for the run when needed).
  bool UseStatement(Session &s) {
    if (ParamCount() == 0 || textFallback_) return false;
    if (stmtSession_ != &s) PrepareOn(s);
    return stmt_ != nullptr;
  }

  // The text protocol gives FLOAT values with six significant digits only, so a result with
  // a FLOAT column is read through a prepared statement, whose values keep every digit.
  // Statements that cannot be prepared keep the text protocol.
  bool PrepareForFloats(Session &s) {
    if (ParamCount() != 0 || textFallback_) return false;
    if (stmt_ && stmtSession_ == &s) return true;
    try {
      PrepareOn(s);
    } catch (const Error &) {
      return false;
    }
    if (!stmt_) return false;
    bool hasFloat = false;
    if (ResultPtr meta{mysql_stmt_result_metadata(stmt_.get())}) {
      const MYSQL_FIELD *defs = mysql_fetch_fields(meta.get());
      for (unsigned i = 0; i < mysql_num_fields(meta.get()); ++i)
        if (defs[i].type == MYSQL_TYPE_FLOAT) hasFloat = true;
    }
    if (!hasFloat) {
      stmt_.reset();
      stmtSession_ = nullptr;
    }
    return hasFloat;
  }

  // The statement's error; a fetch the server fails mid-result leaves it only on the session.
  [[noreturn]] void RaiseStmt() {
    const char *text = mysql_stmt_error(stmt_.get());
    if ((!text || !*text) && session_) text = mysql_error(session_->h());
    if (!text || !*text) text = "The server ended the result with an error it did not name";
    throw Error(text);
  }

  void RunText(Session &s) {
    const std::string *sql = &SQL();
    if (textFallback_) {
      BuildLiteralText(s.h());
      sql = &text_;
    }
    if (mysql_real_query(s.h(), sql->data(), sql->size())) throw Error(mysql_error(s.h()));
  }

  // The statement with every parameter place replaced by the value as an SQL literal,
  // escaped by the connection.
  void BuildLiteralText(MYSQL *h) {
    const std::string &native = NativeSQL();
    const std::vector<size_t> &places = ParamPlaces();
    const std::vector<size_t> &offsets = PlaceOffsets();
    text_.clear();
    size_t from = 0;
    for (size_t k = 0; k < places.size(); ++k) {
      text_.append(native, from, offsets[k] - from);
      from = offsets[k] + 1;
      const TDBParam &p = Params(places[k]);
      char buf[32];
      switch (p.ValueKind()) {
      case TParamValueKind::Null: text_ += "NULL"; break;
      case TParamValueKind::Int64: text_ += std::to_string(p.Int64Value()); break;
      case TParamValueKind::UInt64: text_ += std::to_string(p.UInt64Value()); break;
      case TParamValueKind::Double: {
        if (!std::isfinite(p.DoubleValue())) throw Error("Parameter " + p.Name() + ": not a finite number");
        auto r = std::to_chars(buf, buf + sizeof buf, p.DoubleValue());
        text_.append(buf, r.ptr);
        break;
      }
      case TParamValueKind::Text: {
        std::string esc(p.Bytes().size() * 2 + 1, '\0');
        unsigned long n = mysql_real_escape_string(h, esc.data(), p.Bytes().data(), p.Bytes().size());
        text_ += "'";
        text_.append(esc.data(), n);
        text_ += "'";
        break;
      }
      case TParamValueKind::Blob: {
        static const char hex[] = "0123456789ABCDEF";
        text_ += "X'";
        for (unsigned char b : p.Bytes())
          text_ += hex[b >> 4], text_ += hex[b & 15];
        text_ += "'";
        break;
      }
      }
    }
    text_.append(native, from, std::string::npos);
  }

  void MakeFields(const MYSQL_FIELD *defs, unsigned n) {
    fields_.reserve(n);
    isBit_.assign(n, false);
    for (unsigned i = 0; i < n; ++i) {
      const MYSQL_FIELD &d = defs[i];
      TDBField f(std::string(d.name, d.name_length), MysqlFieldKind(d));
      std::string native = MysqlTypeName(d);
      if (d.flags & ENUM_FLAG) native = "ENUM";
      if (d.flags & SET_FLAG) native = "SET";
      f.SetNativeType(native);
      unsigned long len = d.length;
      if (d.charsetnr != kBinaryCharset && (d.type == MYSQL_TYPE_STRING || d.type == MYSQL_TYPE_VAR_STRING ||
                                            d.type == MYSQL_TYPE_VARCHAR || d.type == MYSQL_TYPE_BLOB))
        len /= 4; // utf8mb4: four bytes per character
      f.SetSize(len > 0x7fffffffUL ? 0x7fffffff : int(len));
      fields_.push_back(std::move(f));
      isBit_[i] = d.type == MYSQL_TYPE_BIT;
    }
  }

  bool FetchText() {
    assert(res_ && session_ && session_->busy == this); // a streamed result open on its session
    MYSQL_ROW row = mysql_fetch_row(res_.get());
    if (!row) {
      ended_ = true;
      unsigned err = mysql_errno(session_->h());
      std::string msg = mysql_error(session_->h());
      for (auto &f : fields_)
        f.SetNull();
      if (err) throw Error(msg);
      return false;
    }
    unsigned long *lengths = mysql_fetch_lengths(res_.get());
    assert(lengths && fields_.size() == mysql_num_fields(res_.get()));
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (!row[i]) {
        fields_[i].SetNull();
      } else if (isBit_[i]) {
        SetBitValue(fields_[i], std::string_view(row[i], lengths[i]));
      } else {
        fields_[i].SetValue(std::string_view(row[i], lengths[i]));
      }
    }
    return true;
  }

  void BindParams() {
    const std::vector<size_t> &places = ParamPlaces();
    binds_.assign(places.size(), MYSQL_BIND{});
    scalars_.assign(places.size(), Scalar{}); // the binds point at these until the next bind
    for (size_t k = 0; k < places.size(); ++k) {
      TDBParam &p = Params(places[k]);
      MYSQL_BIND &b = binds_[k];
      switch (p.ValueKind()) {
      case TParamValueKind::Null: b.buffer_type = MYSQL_TYPE_NULL; break;
      case TParamValueKind::Int64:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        scalars_[k].i = p.Int64Value();
        b.buffer = &scalars_[k].i;
        break;
      case TParamValueKind::UInt64:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.is_unsigned = 1;
        scalars_[k].u = p.UInt64Value();
        b.buffer = &scalars_[k].u;
        break;
      case TParamValueKind::Double:
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        scalars_[k].d = p.DoubleValue();
        b.buffer = &scalars_[k].d;
        break;
      case TParamValueKind::Text:
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = const_cast<char *>(p.Bytes().data());
        b.buffer_length = p.Bytes().size();
        break;
      case TParamValueKind::Blob:
        b.buffer_type = MYSQL_TYPE_BLOB;
        b.buffer = const_cast<char *>(p.Bytes().data());
        b.buffer_length = p.Bytes().size();
        break;
      }
    }
    // Every marker of the statement is a parsed place (a text without places binds none,
    // and the server reports a marker it finds then).
    assert(stmt_ && (places.empty() || mysql_stmt_param_count(stmt_.get()) == places.size()));
    if (mysql_stmt_bind_param(stmt_.get(), binds_.data())) RaiseStmt();
  }

  bool OpenStatement(Session &s) {
    assert(stmt_ && stmtSession_ == &s); // prepared on the session it runs on
    BindParams();
    if (mysql_stmt_execute(stmt_.get())) RaiseStmt();
    ResultPtr meta(mysql_stmt_result_metadata(stmt_.get()));
    if (!meta) {
      rowsAffected_ = int64_t(mysql_stmt_affected_rows(stmt_.get()));
      return false;
    }
    unsigned n = mysql_num_fields(meta.get());
    MakeFields(mysql_fetch_fields(meta.get()), n);
    results_.assign(n, MYSQL_BIND{});
    cols_.assign(n, ResultColumn{});
    for (unsigned i = 0; i < n; ++i) {
      const MYSQL_FIELD &d = mysql_fetch_fields(meta.get())[i];
      ResultColumn &c = cols_[i];
      c.type = d.type == MYSQL_TYPE_FLOAT    ? MYSQL_TYPE_FLOAT
               : d.type == MYSQL_TYPE_DOUBLE ? MYSQL_TYPE_DOUBLE
                                             : MYSQL_TYPE_STRING;
      c.buf.resize(c.type == MYSQL_TYPE_STRING ? 256 : 8);
    }
    meta.reset();
    BindResults();
    stmtOpen_ = true;
    ended_ = false;
    session_ = &s;
    s.busy = this;
    return FirstRow([this] { return FetchStatement(); });
  }

  // The first row of a result just opened. When reading it fails, the query never becomes
  // active, so nothing would close the result: it is dropped here and its session freed, so
  // that the connection stays usable, and the error is raised.
  template <class Fetch> bool FirstRow(Fetch fetch) {
    try {
      return fetch();
    } catch (...) {
      try {
        DoClose();
      } catch (const std::exception &) { // the first error is the one to report
      }
      throw;
    }
  }

  void BindResults() {
    for (size_t i = 0; i < cols_.size(); ++i) {
      ResultColumn &c = cols_[i];
      MYSQL_BIND &b = results_[i];
      b = MYSQL_BIND{};
      b.buffer_type = c.type;
      b.buffer = c.buf.data();
      b.buffer_length = c.buf.size();
      b.length = &c.length;
      b.is_null = &c.isNull;
      b.error = &c.error;
    }
    if (mysql_stmt_bind_result(stmt_.get(), results_.data())) RaiseStmt();
  }

  bool FetchStatement() {
    assert(stmtOpen_ && stmt_ && cols_.size() == fields_.size());
    int rc = mysql_stmt_fetch(stmt_.get());
    if (rc == MYSQL_NO_DATA || rc == 1) ended_ = true;
    if (rc == MYSQL_NO_DATA) {
      for (auto &f : fields_)
        f.SetNull();
      return false;
    }
    if (rc == 1) RaiseStmt();
    bool rebind = false;
    for (size_t i = 0; i < cols_.size(); ++i) {
      ResultColumn &c = cols_[i];
      if (rc == MYSQL_DATA_TRUNCATED && c.error && c.type == MYSQL_TYPE_STRING && !c.isNull) {
        c.buf.resize(c.length + 1);
        MYSQL_BIND &b = results_[i];
        b.buffer = c.buf.data();
        b.buffer_length = c.buf.size();
        if (mysql_stmt_fetch_column(stmt_.get(), &b, unsigned(i), 0)) RaiseStmt();
        rebind = true;
      }
      // The value fits its buffer: a longer text was fetched again into a larger one.
      assert(c.isNull || c.length <= c.buf.size());
      TDBField &f = fields_[i];
      if (c.isNull) {
        f.SetNull();
      } else if (c.type == MYSQL_TYPE_FLOAT) {
        float v;
        assert(c.buf.size() >= sizeof v);
        std::memcpy(&v, c.buf.data(), sizeof v);
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        f.SetOwnedValue(std::string_view(buf, size_t(r.ptr - buf)));
      } else if (c.type == MYSQL_TYPE_DOUBLE) {
        double v;
        assert(c.buf.size() >= sizeof v);
        std::memcpy(&v, c.buf.data(), sizeof v);
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        f.SetOwnedValue(std::string_view(buf, size_t(r.ptr - buf)));
      } else if (isBit_[i]) {
        SetBitValue(f, std::string_view(c.buf.data(), c.length));
      } else {
        f.SetValue(std::string_view(c.buf.data(), c.length));
      }
    }
    if (rebind) BindResults();
    return true;
  }

  // A result closed before its end: reads a few more rows; when there are still more, the
  // statement is ended on the server instead of reading every remaining row. Returns
  // whether it was ended.
  bool EndUnreadRows(Session &s) {
    constexpr int kRowsReadOnClose = 1000;
    if (ended_) return false;
    assert(res_ || (stmtOpen_ && stmt_));
    for (int i = 0; i < kRowsReadOnClose; ++i) {
      bool more = res_ ? mysql_fetch_row(res_.get()) != nullptr : [&] {
        int rc = mysql_stmt_fetch(stmt_.get());
        return rc == 0 || rc == MYSQL_DATA_TRUNCATED;
      }();
      if (!more) {
        ended_ = true;
        return false;
      }
    }
    conn_.EndStatementOn(s);
    return true;
  }

  struct Scalar {
    int64_t i;
    uint64_t u;
    double d;
  };
  struct ResultColumn {
    enum_field_types type = MYSQL_TYPE_STRING;
    std::vector<char> buf;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
  };

  TMysqlConnection &conn_;
  StmtPtr stmt_;
  Session *stmtSession_ = nullptr; // where stmt_ was prepared
  bool textFallback_ = false;
  std::string text_;
  Session *session_ = nullptr; // where the open result is being read
  ResultPtr res_;              // the open text-protocol result
  bool stmtOpen_ = false;
  bool ended_ = true; // the open result has been read to its end
  std::vector<bool> isBit_;
  std::vector<MYSQL_BIND> binds_;
  std::vector<Scalar> scalars_;
  std::vector<MYSQL_BIND> results_;
  std::vector<ResultColumn> cols_;
  bool gone_ = false;
};

// The queries release their results and statements first; then the sessions close.
void TMysqlConnection::Disconnect() {
  for (TMysqlQuery *q : std::set<TMysqlQuery *>(queries_)) {
    try {
      q->Release();
    } catch (...) {
    }
  }
  sessions_.clear();
  NoteSessions();
  inTransaction_ = false;
}

TMysqlConnection::~TMysqlConnection() {
  Disconnect();
  for (TMysqlQuery *q : queries_)
    q->Orphan();
}

std::unique_ptr<TDBConnection> TMysqlConnection::OpenSibling() {
  auto sibling = std::make_unique<TMysqlConnection>();
  sibling->SetServer(Server());
  sibling->SetPort(Port());
  sibling->SetUsername(Username());
  sibling->SetPassword(Password());
  sibling->SetDatabase(Database());
  sibling->SpecificOptions() = SpecificOptions();
  sibling->Connect();
  return sibling;
}

std::unique_ptr<TDBQuery> TMysqlConnection::CreateQuery() { return std::make_unique<TMysqlQuery>(*this); }

TDBMetaData TMysqlConnection::GetMetaData(std::string_view kind, const NameValueList &r) {
  std::string schema = r.Value("TABLE_SCHEMA");
  if (schema.empty()) schema = r.Value("TABLE_CATALOG");
  if (schema.empty()) schema = Database();
  std::string sql;
  if (SameText(kind, "Tables")) {
    sql = "select TABLE_SCHEMA as TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE "
          "from information_schema.TABLES where TABLE_SCHEMA = :schema and (:name = '' or TABLE_NAME = :name) "
          "and (:type = '' or TABLE_TYPE = :type) order by TABLE_NAME";
  } else if (SameText(kind, "Columns")) {
    sql = "select TABLE_SCHEMA as TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION as POSITION, "
          "DATA_TYPE, CHARACTER_MAXIMUM_LENGTH as DATA_LENGTH, NUMERIC_PRECISION as DATA_PRECISION, "
          "NUMERIC_SCALE as DATA_SCALE, case when IS_NULLABLE = 'YES' then '1' else '0' end as NULLABLE, "
          "COLUMN_DEFAULT as DEFAULT_VALUE from information_schema.COLUMNS "
          "where TABLE_SCHEMA = :schema and (:name = '' or TABLE_NAME = :name) order by TABLE_NAME, ORDINAL_POSITION";
  } else if (SameText(kind, "Indexes")) {
    sql =
        "select TABLE_SCHEMA as TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, "
        "case when min(NON_UNIQUE) = 0 then '1' else '0' end as `UNIQUE` from information_schema.STATISTICS "
        "where TABLE_SCHEMA = :schema and (:name = '' or TABLE_NAME = :name) and (:index = '' or INDEX_NAME = :index) "
        "group by TABLE_SCHEMA, TABLE_NAME, INDEX_NAME "
        "order by TABLE_NAME, INDEX_NAME <> 'PRIMARY', INDEX_NAME";
  } else if (SameText(kind, "IndexColumns")) {
    sql = "select TABLE_SCHEMA as TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME, "
          "SEQ_IN_INDEX as COLUMN_POSITION, case when COLLATION = 'D' then 'DESC' else 'ASC' end as SORT_ORDER "
          "from information_schema.STATISTICS where TABLE_SCHEMA = :schema and (:name = '' or TABLE_NAME = :name) "
          "and (:index = '' or INDEX_NAME = :index) "
          "order by TABLE_NAME, INDEX_NAME <> 'PRIMARY', INDEX_NAME, SEQ_IN_INDEX";
  } else {
    throw Error("Unknown metadata kind: " + std::string(kind));
  }
  auto q = CreateQuery();
  q->SetSQL(sql);
  q->ParamByName("schema").SetText(schema);
  q->ParamByName("name").SetText(r.Value("TABLE_NAME"));
  if (TDBParam *p = q->FindParam("type")) p->SetText(r.Value("TABLE_TYPE"));
  if (TDBParam *p = q->FindParam("index")) p->SetText(r.Value("INDEX_NAME"));
  return FetchAll(*q);
}

} // namespace

std::unique_ptr<TDBConnection> CreateMysqlConnection() { return std::make_unique<TMysqlConnection>(); }

} // namespace tabuvert

namespace tabuvert {
std::string MysqlClientLibraryVersion() { return mysql_get_client_info(); }
} // namespace tabuvert
