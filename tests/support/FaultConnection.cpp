/*
 * Passes statements, row reads, commits and rollbacks of a real connection through a shared check
 * that counts the call, wears down the armed faults and throws when one is due. Each wrapped query
 * owns a second query on the real connection: text and options reach it at prepare, parameter
 * values at every execute or open, and its rows come back through the wrapper's own fields. The
 * connection keeps plain pointers to its live queries, so that it can close them before the real
 * connection disconnects and cut them loose when it is destroyed first.
 */
#include "support/FaultConnection.h"

#include <set>

#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert::test {

// ---- TFaultState ----

void TFaultState::FailAt(TFaultPoint point, int64_t n, std::string message, std::string sqlContains, ErrorKind kind) {
  std::lock_guard lock(mutex_);
  // An n below 1 is taken as 1, so the fault fires on the next matching call.
  faults_.push_back({point, n < 1 ? 1 : n, std::move(message), std::move(sqlContains), kind});
}

void TFaultState::Clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

int64_t TFaultState::Calls(TFaultPoint point) const {
  std::lock_guard lock(mutex_);
  return calls_[int(point)];
}

int TFaultState::Fired() const {
  std::lock_guard lock(mutex_);
  return fired_;
}

namespace {

// The rows an insert statement writes: its value lists (a writer inserting rows in groups
// separates them by "),\r\n  (").
int64_t RowsOf(const std::string &sql) {
  // A statement without the separator counts as one row; three value lists hold two separators and
  // give 3.
  int64_t rows = 1;
  for (size_t at = sql.find("),\r\n  ("); at != std::string::npos; at = sql.find("),\r\n  (", at + 1))
    ++rows;
  return rows;
}

} // namespace

void TFaultState::Check(TFaultPoint point, const std::string &sql) {
  std::string message;
  ErrorKind kind = ErrorKind::General;
  bool fire = false;
  {
    std::lock_guard lock(mutex_);
    ++calls_[int(point)];
    // An insert of 3 rows meeting a fault with 2 remaining takes it to -1, which is due just as 0
    // is.
    const int64_t weight = point == TFaultPoint::Execute ? RowsOf(sql) : 1;
    // One call wears down every matching fault, yet the loop below fires only the first due one in
    // the order they were armed; another that is due stays in the list for a later call.
    for (Fault &f : faults_)
      if (f.point == point && (f.sqlContains.empty() || ContainsText(sql, f.sqlContains))) f.remaining -= weight;
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (it->point != point || it->remaining > 0) continue;
      message = std::move(it->message);
      kind = it->kind;
      // Erasing ends the life of the fault and of the iterator, hence the message and kind taken
      // out before and the break after.
      faults_.erase(it);
      ++fired_;
      fire = true;
      break;
    }
  }
  // The fault is already off the list, so repeating the failed call succeeds unless another fault
  // is due.
  if (fire) throw Error(message, kind);
}

namespace {

class TFaultQuery;

// Settings live in the wrapper (they are plain properties of TDBConnection); they reach the
// real connection when it connects or reads metadata.
class TFaultConnection : public TDBConnection {
public:
  TFaultConnection(std::unique_ptr<TDBConnection> inner, std::shared_ptr<TFaultState> state)
      : inner_(std::move(inner)), state_(std::move(state)) {}
  ~TFaultConnection() override;

  std::string ProviderName() const override { return inner_->ProviderName(); }
  void Connect() override {
    SyncSettings();
    inner_->Connect();
  }
  void Cancel() override { inner_->Cancel(); }
  void Disconnect() override {
    // Goes first, so that the queries close while the real connection can still serve them.
    ReleaseQueries();
    inner_->Disconnect();
  }
  bool Connected() const override { return inner_->Connected(); }
  std::string ServerVersion() const override { return inner_->ServerVersion(); }
  void StartTransaction() override { inner_->StartTransaction(); }
  void Commit() override {
    state_->Check(TFaultPoint::Commit, std::string());
    inner_->Commit();
  }
  void Rollback() override {
    state_->Check(TFaultPoint::Rollback, std::string());
    inner_->Rollback();
  }
  bool InTransaction() const override { return inner_->InTransaction(); }
  std::unique_ptr<TDBQuery> CreateQuery() override;
  TDBMetaData GetMetaData(std::string_view kind, const NameValueList &restrictions) override {
    SyncSettings();
    return inner_->GetMetaData(kind, restrictions);
  }

  TDBConnection &Inner() { return *inner_; }
  TFaultState &State() { return *state_; }
  // Not owned: a query enters itself when constructed and leaves when destroyed, unless it was
  // orphaned before.
  std::set<TFaultQuery *> queries_;

private:
  void ReleaseQueries();
  void SyncSettings() {
    inner_->SetServer(Server());
    inner_->SetPort(Port());
    inner_->SetUsername(Username());
    inner_->SetPassword(Password());
    inner_->SetDatabase(Database());
    inner_->SetLoginPrompt(LoginPrompt());
    inner_->SpecificOptions() = SpecificOptions();
  }

  std::unique_ptr<TDBConnection> inner_;
  std::shared_ptr<TFaultState> state_;
};

// Holds a query of the real connection with the same text and parameters; its rows are
// handed on as views into the real query's row buffer, valid for as long as they are there.
class TFaultQuery : public TDBQuery {
public:
  explicit TFaultQuery(TFaultConnection &c) : TDBQuery(c), conn_(&c), inner_(c.Inner().CreateQuery()) {
    conn_->queries_.insert(this);
  }
  ~TFaultQuery() override {
    // After Orphan the connection and its set no longer exist, so they must not be touched.
    if (conn_) conn_->queries_.erase(this);
  }
  // Swallows errors because the connection's destructor calls it, where a throw would end the
  // program, and so that one failing query does not keep the others from being released.
  void Release() {
    try {
      Close();
      Unprepare();
    } catch (...) {
    }
  }
  void Orphan() {
    conn_ = nullptr;
    ConnectionGone();
  }

protected:
  void DoPrepare() override {
    inner_->SetParamCheck(ParamCheck());
    inner_->SetSQL(SQL());
    inner_->SetFetchRows(FetchRows());
    inner_->SetQueryRecCount(false); // this query counts, through the wrapper
    inner_->SetUniDirectional(UniDirectional());
    // Parameters are copied by position, so a differing count would pair values with the wrong
    // parameters or run past the end.
    if (inner_->ParamCount() != ParamCount()) throw Error("The wrapped query's parameters differ");
    inner_->Prepare();
  }
  void DoUnprepare() override { inner_->Unprepare(); }
  int64_t DoExecute() override {
    Conn().State().Check(TFaultPoint::Execute, SQL());
    // Values may change between runs of one prepared statement, so they are copied each time.
    CopyParams();
    int64_t n = inner_->Execute();
    lastInsertId_ = inner_->LastInsertId();
    return n;
  }
  // Returns whether there is a first row. An empty result returns before the Fetch check and
  // counts no fetch; a result of two rows read to its end counts three: one here and two in
  // DoFetch, the last of which finds the end.
  bool DoOpen() override {
    CopyParams();
    inner_->Open();
    rowsAffected_ = inner_->RowsAffected();
    fields_.clear();
    fields_.reserve(inner_->FieldCount());
    for (size_t i = 0; i < inner_->FieldCount(); ++i) {
      const TDBField &f = inner_->Fields(i);
      TDBField copy(f.Name(), f.DataType());
      copy.SetNativeType(f.NativeType());
      copy.SetSize(f.Size());
      fields_.push_back(std::move(copy));
    }
    if (inner_->Eof()) return false;
    try {
      Conn().State().Check(TFaultPoint::Fetch, SQL());
    } catch (...) {
      // The real query is already open here, so it is closed before the error goes on; otherwise
      // the failed open would leave its result behind.
      inner_->Close();
      throw;
    }
    CopyValues();
    return true;
  }
  bool DoFetch() override {
    // Checked before the real query moves, so a fault leaves it on its present row.
    Conn().State().Check(TFaultPoint::Fetch, SQL());
    inner_->Next();
    if (inner_->Eof()) {
      // The values were views into the real query's row buffer, which holds no row past the end.
      for (TDBField &f : fields_)
        f.SetNull();
      return false;
    }
    CopyValues();
    return true;
  }
  void DoClose() override { inner_->Close(); }

private:
  TFaultConnection &Conn() {
    if (!conn_) throw Error("The query's connection no longer exists");
    return *conn_;
  }
  void CopyParams() {
    for (size_t i = 0; i < ParamCount(); ++i)
      inner_->Params(i) = Params(i);
  }
  void CopyValues() {
    for (size_t i = 0; i < fields_.size(); ++i) {
      const TDBField &f = inner_->Fields(i);
      if (f.IsNull())
        fields_[i].SetNull();
      else
        fields_[i].SetValue(f.AsStringView());
    }
  }

  TFaultConnection *conn_;
  std::unique_ptr<TDBQuery> inner_;
};

// Like the real connections: open results end when the connection goes away.
void TFaultConnection::ReleaseQueries() {
  // Walks a copy, so the loop stays valid even if closing a query changes the set.
  for (TFaultQuery *q : std::set<TFaultQuery *>(queries_))
    q->Release();
}

TFaultConnection::~TFaultConnection() {
  ReleaseQueries();
  // Queries may outlive the connection; this clears their way back to it.
  for (TFaultQuery *q : queries_)
    q->Orphan();
}

std::unique_ptr<TDBQuery> TFaultConnection::CreateQuery() { return std::make_unique<TFaultQuery>(*this); }

} // namespace

std::unique_ptr<TDBConnection> MakeFaultConnection(std::unique_ptr<TDBConnection> inner,
                                                   std::shared_ptr<TFaultState> state) {
  return std::make_unique<TFaultConnection>(std::move(inner), std::move(state));
}

TScopedFaultInjection::TScopedFaultInjection(const std::string &providerName)
    : state_(std::make_shared<TFaultState>()),
      decorator_(providerName, [state = state_](std::unique_ptr<TDBConnection> inner) {
        // The lambda holds its own share of the state, as does each connection it wraps. state_ is
        // declared before decorator_, so it is set by the time the lambda copies it.
        return MakeFaultConnection(std::move(inner), state);
      }) {}

} // namespace tabuvert::test
