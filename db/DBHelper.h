#pragma once
// SQL dialect helpers: everything that differs between the SQL of the database kinds in
// the statements this program writes. One subclass per kind, created by name
// (TDBObjectFactory::CreateDBHelper). Helpers hold no state.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "db/access/FieldType.h"
#include "platform/NameValueList.h"

namespace tabuvert {

class TDBConnection;
class TDBField;

// Gives the value text placed in a statement for field position i.
using TValueSource = std::function<std::string(size_t)>;

class TDBHelper : public TObject {
public:
  // A name already enclosed in the kind's quotes is returned unchanged; any other is quoted.
  virtual std::string QuoteName(const std::string &name) const;
  // The content of a text literal written between single quotes.
  virtual std::string EscapeString(const std::string &text) const;
  virtual bool UseTransaction() const { return true; }
  virtual int GetCommitCount() const { return 1000; }
  // Whether the database turns a number text bound into a numeric column into a double
  // itself when no 64-bit integer holds it (SQLite's column affinity). Writers then bind the
  // correctly rounded double; elsewhere a value no double holds exactly keeps its text.
  virtual bool NumericTextBecomesDouble() const { return false; }
  virtual std::string BuildUpsertStatement(const std::string &schema, const std::string &table,
                                           const TValueSource &values, const std::vector<std::string> &fieldNames,
                                           const std::string &keyFieldName) const = 0;
  virtual std::string GetParamExpression(const std::string &paramName, const std::string &valueFormat) const;
  virtual std::string GetLobParamExpression(const std::string &paramName, const std::string &valueFormat) const;
  virtual std::string GetCurrentDateKeyword() const { return ""; }
  virtual bool HasStringToDateFunction() const = 0;
  // Raises "Class: <name> Should implement GetStringToDateFunction" when the kind has one.
  virtual std::string GetStringToDateFunction(TFieldType kind) const;
  // The statement that tells whether the connection is alive; empty when there is none.
  virtual std::string GetTestStatement() const { return ""; }
  virtual std::string AddLimit(const std::string &query, int /*n*/) const { return query; }
  virtual std::string QuoteSchemaName(const std::string &name) const { return QuoteName(name); }
  virtual std::string QuoteObjectName(const std::string &name) const { return QuoteName(name); }
  virtual std::string GetBlobTypeName() const { return "BLOB"; }
  virtual std::string GetClobTypeName() const { return "CLOB"; }
  virtual int GetMaxNameLength() const { return 0; }
  // Whether the row count of an opened query can be taken from its result.
  virtual bool CanCountFromResult(TDBConnection *connection, const std::string &query) const;
  virtual int GetMaxCharLength() const { return 0; }
  virtual int GetMaxVarcharLength() const { return 0; }
  virtual int GetMaxParamCount() const { return 0; }
  // Rows a writer may insert with one statement where rows would otherwise go one by one: the
  // database undoes a failing statement as a whole and keeps the transaction going (unless the
  // failure ends it), so the rows can then go one by one. 0: one row per statement.
  virtual int GetGroupInsertRows() const { return 0; }
  // Adjusts the planned column types (name=type lines) of a new table.
  virtual void AdjustColumnTypes(NameValueList &types) const;

  // QuoteName of the trimmed table, preceded by the quoted trimmed schema and "." when set.
  std::string QualifiedName(const std::string &schema, const std::string &table) const;
};

// Field-kind groups.
bool IsBlobKind(TFieldType t);
bool IsMemoKind(TFieldType t);
bool IsLobKind(TFieldType t);
bool IsDateTimeKind(TFieldType t);
bool IsNumberKind(TFieldType t);

// The names quoted by the helper, joined by "," without blanks.
std::string QuoteNameList(const TDBHelper &helper, const std::vector<std::string> &names);
bool IsVarcharWithLength(const std::string &typeText); // holds "varchar", "(" and ")"
bool IsNullText(std::string_view text);                // exactly "null" or "(null)"
bool IsEmptyValue(std::string_view text);              // "", "-", "--", "N/A" in any case
// A field's value as text. The layer already gives dates as "yyyy-mm-dd", times as
// "hh:nn:ss" and date-times as "yyyy-mm-dd hh:nn:ss", fractions of seconds as stored.
std::string FieldValueAsText(const TDBField &field);
// "p_" + the column name with separators made "_", cut to 28 characters, + "_0".
std::string MakeParamName(const std::string &columnName);
// "hh:mm:ss" of a duration in milliseconds, rounded to the nearest second (half to even).
std::string FormatElapsed(int64_t milliseconds);
// elapsed / (done / total) - elapsed when both counts are non-zero, else 0.
int64_t EstimateRemaining(int64_t done, int64_t total, int64_t elapsedMilliseconds);
// Replaces #yyyy#, #mm#, #dd#, #hh#, #mi#, #ss# (any case) by the parts of the local time now.
std::string ExpandDateMacros(const std::string &text);
std::string ExpandDateMacros(const std::string &text, const std::tm &now);

} // namespace tabuvert
