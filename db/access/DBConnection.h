#pragma once
// The data-access layer: a connection, a query over it and the metadata reads, with one
// provider over libmariadb ("MySQL") and one over sqlite3 ("SQLite"). It is the only
// place that calls the C client libraries.
//
// Values cross the layer as text: every field value reads as the exact text of the stored
// value (numbers in their exact decimal form, dates in the database's canonical text,
// binary data as its bytes), or as null. Reading is forward-only and streamed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/access/FieldType.h"
#include "platform/NameValueList.h"

namespace tabuvert {

class TDBConnection;

// How a parameter value is held and bound.
enum class TParamValueKind { Null, Int64, UInt64, Double, Text, Blob };

// One statement parameter. A name used several times in the statement text is one
// parameter bound at each place. Setters keep their buffer, so rebinding a value of
// similar size does not allocate.
class TDBParam {
public:
  explicit TDBParam(std::string name) : name_(std::move(name)) {}

  const std::string &Name() const { return name_; }
  // The field kind the caller gave the parameter (informational; the value decides the bind).
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType t) { dataType_ = t; }

  TParamValueKind ValueKind() const { return kind_; }
  bool IsNull() const { return kind_ == TParamValueKind::Null; }
  void Clear() { kind_ = TParamValueKind::Null; }
  void SetNull() { kind_ = TParamValueKind::Null; }
  void SetInt64(int64_t v) { kind_ = TParamValueKind::Int64, i_ = v; }
  // Bound as an integer where the database has unsigned integers, else as its exact decimal text.
  void SetUInt64(uint64_t v) { kind_ = TParamValueKind::UInt64, u_ = v; }
  void SetDouble(double v) { kind_ = TParamValueKind::Double, d_ = v; }
  void SetBool(bool v) { SetInt64(v ? 1 : 0); }
  void SetText(std::string_view v) { kind_ = TParamValueKind::Text, ref_ = nullptr, bytes_.assign(v.data(), v.size()); }
  void SetBlob(std::string_view bytes) {
    kind_ = TParamValueKind::Blob, ref_ = nullptr, bytes_.assign(bytes.data(), bytes.size());
  }
  // The value viewed where it is, not copied: the caller keeps it unchanged until the
  // statement ran and the parameter is set again.
  void SetTextRef(std::string_view v) { kind_ = TParamValueKind::Text, ref_ = v.data(), refSize_ = v.size(); }
  void SetBlobRef(std::string_view bytes) {
    kind_ = TParamValueKind::Blob, ref_ = bytes.data(), refSize_ = bytes.size();
  }

  int64_t Int64Value() const { return i_; }
  uint64_t UInt64Value() const { return u_; }
  double DoubleValue() const { return d_; }
  // The Text or Blob value.
  std::string_view Bytes() const { return ref_ ? std::string_view(ref_, refSize_) : std::string_view(bytes_); }
  // The value as text (for messages): "NULL", numbers in decimal, text and bytes as they are.
  std::string AsText() const;

private:
  std::string name_;
  TFieldType dataType_ = TFieldType::ftUnknown;
  TParamValueKind kind_ = TParamValueKind::Null;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::string bytes_;
  const char *ref_ = nullptr; // SetTextRef, SetBlobRef: the value is viewed here
  size_t refSize_ = 0;
};

// One column of an open result. The value of the current row is a view into the row
// buffer: valid until the query moves to the next row or closes.
class TDBField {
public:
  TDBField(std::string name, TFieldType type) : name_(std::move(name)), type_(type) {}

  const std::string &Name() const { return name_; }
  TFieldType DataType() const { return type_; }
  // The database's own type name of the column ("VARCHAR", "INTEGER"...), upper case; may be empty.
  const std::string &NativeType() const { return nativeType_; }
  int Size() const { return size_; } // declared length in characters or bytes; 0 when unknown

  bool IsNull() const { return null_; }
  std::string_view AsStringView() const { return null_ ? std::string_view() : value_; }
  std::string AsString() const { return std::string(AsStringView()); }
  // Raise when the value is not a whole number; null reads as 0.
  int64_t AsInteger() const;
  bool AsBoolean() const; // "1"/"0", "true"/"false"; null reads as false

  // Provider side.
  void SetNull() { null_ = true, value_ = {}; }
  void SetValue(std::string_view v) { null_ = false, value_ = v; }
  // Copies the text into the field's own buffer (for values the provider formats itself).
  void SetOwnedValue(std::string_view v);
  void SetDataType(TFieldType t) { type_ = t; }
  void SetNativeType(std::string t) { nativeType_ = std::move(t); }
  void SetSize(int n) { size_ = n; }

private:
  std::string name_;
  TFieldType type_;
  std::string nativeType_;
  int size_ = 0;
  bool null_ = true;
  std::string_view value_;
  std::string own_;
};

// A small in-memory result with named columns: what the metadata reads return.
struct TDBMetaData {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::optional<std::string>>> Rows;

  int ColumnIndex(std::string_view name) const; // case-insensitive; -1 when absent
  size_t RowCount() const { return Rows.size(); }
  // The value of a row's column; empty text for null or an unknown column.
  std::string Value(size_t row, std::string_view column) const;
  bool IsNull(size_t row, std::string_view column) const;
};

// A statement on a connection: SQL text with ":name" parameters, executed or opened as a
// forward-only result. Create queries with TDBConnection::CreateQuery.
class TDBQuery {
public:
  virtual ~TDBQuery();
  TDBQuery(const TDBQuery &) = delete;
  TDBQuery &operator=(const TDBQuery &) = delete;

  // Raises when the connection was destroyed first (a query should not outlive it).
  TDBConnection &Connection() const;

  // Setting the text closes and unprepares the query and rebuilds the parameter list
  // (parameters of the same name keep their values).
  void SetSQL(std::string sql);
  const std::string &SQL() const { return sql_; }

  // Parameters, one per distinct name, in the order of their first appearance.
  size_t ParamCount() const { return params_.size(); }
  TDBParam &Params(size_t i) { return *params_.at(i); }
  TDBParam *FindParam(std::string_view name);
  TDBParam &ParamByName(std::string_view name); // raises "Parameter <name> not found"

  // Rows fetched from the server per round trip where the protocol allows (1..65535).
  void SetFetchRows(int n);
  int FetchRows() const { return fetchRows_; }
  // When on, Open first counts the result's rows ("select count(*) from (...)") so that
  // RecordCount is known before the rows are read.
  void SetQueryRecCount(bool on) { queryRecCount_ = on; }
  bool QueryRecCount() const { return queryRecCount_; }
  // When off, ":name" in the text is not taken as a parameter (scripts run as written).
  // Takes effect at the next SetSQL.
  void SetParamCheck(bool on) { paramCheck_ = on; }
  bool ParamCheck() const { return paramCheck_; }
  // Kept for callers that ask for two-direction reading; results are read forward-only.
  void SetUniDirectional(bool on) { uniDirectional_ = on; }
  bool UniDirectional() const { return uniDirectional_; }

  // Prepares the statement once; Execute and Open prepare on demand.
  void Prepare();
  void Unprepare();
  bool Prepared() const { return prepared_; }

  // Runs the statement (rows it returns are read and dropped); returns the affected rows.
  int64_t Execute();
  // Runs the statement and moves to its first row. A statement without a result set leaves
  // the query active with no fields and at its end.
  void Open();
  void Close();
  bool Active() const { return active_; }

  bool Eof() const { return eof_; }
  void Next();                             // raises when not active
  int64_t RecNo() const { return recNo_; } // 1-based number of the current row; 0 when none
  // With QueryRecCount the counted rows; otherwise the rows read so far (all of them at the end).
  int64_t RecordCount() const;
  int64_t RowsAffected() const { return rowsAffected_; }
  int64_t LastInsertId() const { return lastInsertId_; }

  size_t FieldCount() const { return fields_.size(); }
  TDBField &Fields(size_t i) { return fields_.at(i); }
  const TDBField &Fields(size_t i) const { return fields_.at(i); }
  TDBField *FindField(std::string_view name);
  TDBField &FieldByName(std::string_view name); // raises "Field <name> not found"
  std::vector<std::string> FieldNames() const;

protected:
  explicit TDBQuery(TDBConnection &conn);

  // The statement text with each parameter place turned into "?", and for each place the
  // index of its parameter in Params.
  const std::string &NativeSQL() const { return nativeSql_; }
  const std::vector<size_t> &ParamPlaces() const { return places_; }
  const std::vector<size_t> &PlaceOffsets() const { return offsets_; }

  // Provider operations. DoOpen fills the fields (or none) and returns whether a first row
  // was read; DoFetch reads the next row into the fields and returns false at the end.
  virtual void DoPrepare() = 0;
  virtual void DoUnprepare() = 0;
  virtual int64_t DoExecute() = 0;
  virtual bool DoOpen() = 0;
  virtual bool DoFetch() = 0;
  virtual void DoClose() = 0;

  // Called by a connection that is being destroyed, after it released the query.
  void ConnectionGone() { conn_ = nullptr; }

  std::vector<TDBField> fields_;
  int64_t rowsAffected_ = 0;
  int64_t lastInsertId_ = 0;

private:
  void CountRecords();

  TDBConnection *conn_;
  std::string sql_;
  std::string nativeSql_;
  std::vector<size_t> places_;
  std::vector<size_t> offsets_;
  std::vector<std::unique_ptr<TDBParam>> params_;
  int fetchRows_ = 50;
  bool queryRecCount_ = false;
  bool paramCheck_ = true;
  bool uniDirectional_ = true;
  bool prepared_ = false;
  bool active_ = false;
  bool eof_ = true;
  int64_t recNo_ = 0;
  int64_t counted_ = -1;
};

// A database connection of one provider. Settings are plain properties; Connect opens it.
class TDBConnection {
public:
  // A connection of a registered provider ("MySQL" and "SQLite" are built in; any case),
  // through the decorator a test installed (see ProviderRegistry.h). Raises
  // "Unknown provider: " + name for others.
  static std::unique_ptr<TDBConnection> Create(std::string_view providerName);
  static bool IsKnownProvider(std::string_view providerName);

  virtual ~TDBConnection();
  TDBConnection(const TDBConnection &) = delete;
  TDBConnection &operator=(const TDBConnection &) = delete;

  virtual std::string ProviderName() const = 0;

  const std::string &Server() const { return server_; }
  void SetServer(std::string s) { server_ = std::move(s); }
  int Port() const { return port_; }
  void SetPort(int p) { port_ = p; }
  const std::string &Username() const { return username_; }
  void SetUsername(std::string s) { username_ = std::move(s); }
  // Held in memory only; never written to a log.
  const std::string &Password() const { return password_; }
  void SetPassword(std::string s) { password_ = std::move(s); }
  // The database name (MySQL) or the database file path (SQLite).
  const std::string &Database() const { return database_; }
  void SetDatabase(std::string s) { database_ = std::move(s); }
  // Interactive login prompts do not exist here; kept so that callers can switch it off.
  bool LoginPrompt() const { return loginPrompt_; }
  void SetLoginPrompt(bool on) { loginPrompt_ = on; }
  // Provider options as name=value lines ("UseUnicode=True", "Direct=True"...).
  NameValueList &SpecificOptions() { return options_; }
  const NameValueList &SpecificOptions() const { return options_; }

  // Raises Error (ErrorKind::Connect) with the database's message.
  virtual void Connect() = 0;
  virtual void Disconnect() = 0; // closes open queries' results; harmless when closed
  virtual bool Connected() const = 0;
  virtual std::string ServerVersion() const = 0;
  // Asks the database to stop the statement that is running on this connection now; the
  // statement then fails with the database's "interrupted" error. May be called from another
  // thread than the one running the statement; harmless when nothing runs.
  virtual void Cancel() {}
  // A further connection with this one's settings, connected, for a statement that runs on
  // another thread while this connection streams a result (a row count); nullptr when the
  // provider cannot give one that sees the same data (an in-memory database). Raises what
  // Connect raises.
  virtual std::unique_ptr<TDBConnection> OpenSibling() { return nullptr; }

  // Raise when there is no connection, or on StartTransaction inside a transaction.
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  virtual std::unique_ptr<TDBQuery> CreateQuery() = 0;
  // Runs one statement without parameters; returns the affected rows.
  int64_t ExecSQL(std::string_view sql);

  // Metadata reads: kind "Tables", "Columns", "Indexes" or "IndexColumns", restricted by
  // TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, INDEX_NAME (an absent or empty
  // restriction does not restrict). Columns of the results:
  //   Tables:       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
  //   Columns:      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, POSITION, DATA_TYPE,
  //                 DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE ("1"/"0"), DEFAULT_VALUE
  //   Indexes:      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, UNIQUE ("1"/"0")
  //   IndexColumns: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME,
  //                 COLUMN_POSITION, SORT_ORDER ("ASC"/"DESC")
  // Raises "Unknown metadata kind: " + kind for other kinds.
  virtual TDBMetaData GetMetaData(std::string_view kind, const NameValueList &restrictions) = 0;

protected:
  TDBConnection() = default;

private:
  std::string server_, username_, password_, database_;
  int port_ = 0;
  bool loginPrompt_ = false;
  NameValueList options_;
};

// Opens the query and reads all its rows into memory (for small results such as metadata).
TDBMetaData FetchAll(TDBQuery &query);

// Turns ":name" parameter places into "?" outside quotes and comments. ":=" and "::" are
// left alone. Used by the providers; exposed for tests.
struct TParsedSql {
  std::string Native;
  std::vector<std::string> Names; // one per place, in order
  std::vector<size_t> Offsets;    // where each place's "?" is in Native
};
TParsedSql ParseSqlParams(std::string_view sql, bool backslashEscapes);

} // namespace tabuvert
