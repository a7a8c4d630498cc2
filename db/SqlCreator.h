#pragma once
// The statement builder of a written table: insert, update, insert-or-update, delete and
// truncate statements with one parameter per written column, the parameter names, and the
// SQL literal of a value for statements written out as plain text. Date texts go through
// the table's date parser, number texts through a number parser whose notation is fixed
// per column by the column's first value.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/TableStruct.h"
#include "db/access/FieldValue.h"
#include "parsing/DateTime.h"
#include "parsing/NumberFormatParser.h"

namespace tabuvert {

class TDBHelper;

class TSqlCreator {
public:
  TSqlCreator();
  ~TSqlCreator();
  TSqlCreator(const TSqlCreator &) = delete;
  TSqlCreator &operator=(const TSqlCreator &) = delete;

  // Binds the structure (not owned) and creates the dialect helper of its kind.
  void SetTableStruct(TTableStruct *tableStruct);
  TTableStruct *TableStruct() const { return struct_; }
  const TDBHelper &Helper() const;

  // Parameter names, column classes, value expressions; forgets the number notations.
  void Prepare();

  // By the write mode: "update" the update statement, "upsert" the insert-or-update
  // statement, anything else the insert statement (Prepare runs first).
  std::string GetWriteStatement();
  std::string GetInsertStatement();
  // The insert statement of rows rows at once: the columns' value expressions once per row,
  // each with a parameter of its own; names gets them row by row (rows x columns).
  std::string GetGroupInsertStatement(size_t rows, std::vector<std::string> &names);
  // The insert statement with a plain ":" + parameter name in place of each value (Prepare runs first).
  std::string GetParamInsertStatement();
  // Raises when the key column is not among the written columns: without it the statement
  // would change every row of the table.
  std::string GetUpdateStatement();
  std::string GetUpsertStatement();
  std::string GetDeleteStatement();
  std::string GetTruncateStatement();
  std::string GetQualifiedTableName() const;

  // Per written column (0-based), valid after Prepare.
  const std::string &GetParamName(size_t column) const;
  TFieldType GetFieldKind(size_t column) const;
  std::string GetFieldDBType(size_t column) const;
  const std::string &GetFieldName(size_t column) const;
  size_t ColumnCount() const { return paramNames_.size(); }
  const std::vector<std::string> &ParamNames() const { return paramNames_; }
  const std::vector<std::string> &ValueExpressions() const { return valueExpressions_; }
  const std::vector<std::string> &DateFields() const { return dateFields_; }
  const std::vector<std::string> &NumberFieldNames() const { return numberFieldNames_; }
  const std::vector<std::string> &LobFields() const { return lobFields_; }
  bool IsDateColumn(size_t column) const { return classes_.at(column) == TColumnClass::Date; }
  bool IsNumberColumn(size_t column) const { return classes_.at(column) == TColumnClass::Number; }
  bool IsLobColumn(size_t column) const { return classes_.at(column) == TColumnClass::Lob; }

  std::string GetWriteMode() const;
  bool HasLobFields() const { return !lobFields_.empty(); }
  bool HasBinaryLob() const { return hasBinaryLob_; }

  // The column has a null text and the value equals it, ignoring case.
  bool IsNullValue(const std::string &column, std::string_view value) const;
  bool IsNullValueAt(size_t column, std::string_view value) const;
  // Texts that stand for a missing date, ignoring case; the caller passes the value trimmed.
  static bool IsNullDate(std::string_view text);
  // The value read with the column's date format, as the target kind's date text.
  std::string FormatDateValue(const std::string &column, const std::string &text);
  void FormatDateValueTo(size_t column, const std::string &text, std::string &out);
  // The value as a plain number text of the style "SQL" (decimal point) or "DB" (the user's
  // decimal separator). The column's first value fixes its notation until the next Prepare.
  std::string ParseNumber(size_t column, std::string_view text, std::string_view style);
  void ParseNumberTo(size_t column, std::string_view text, bool forDB, std::string &out);
  // The notation the column's first value fixed; nfUndefined before it (or for a bad column).
  TNumberFormat NumberFormatOf(size_t column) const {
    return column < numberFormats_.size() ? numberFormats_[column] : TNumberFormat::nfUndefined;
  }
  // The date-time value of a text read with the column's format; a column without a format
  // gets the one detected from this text.
  TDateTime ParseDate(size_t column, const std::string &text);
  void ClearDateFormats();
  // Keeps the names of the number kinds (used when the structure has no field kinds).
  void SetNumberFields(const TFieldKindMap &kinds);
  void ApplySourceSample(const TSampleRows &rows);

  // Replaces the placeholder of written column i in the statement by the value's literal.
  // Only whole placeholders outside quoted texts and names are replaced, so a literal
  // bound earlier is never changed by a later one. A null date replaces the column's whole
  // value expression.
  std::string BindLiteral(const std::string &statement, size_t column, TFieldValue value);
  // Appends the column's value expression with the value's literal in it ("null" for a null date).
  void AppendValueSql(std::string &out, size_t column, TFieldValue value);
  // Appends the value's literal alone, for the place of the column's placeholder.
  void AppendLiteral(std::string &out, size_t column, TFieldValue value);

private:
  enum class TColumnClass { Other, Date, Number, Lob };
  struct TLiteral {
    std::string text;
    bool wholeExpression = false; // the literal replaces the column's value expression
  };
  void Literal(size_t column, TFieldValue value, TLiteral &out);
  std::string DateExpression(size_t column, const std::string &param);
  // The column's value expression around the parameter param.
  std::string ValueExpression(size_t column, const std::string &param);
  const TTableStruct &Struct() const;
  void Check(size_t column) const;
  std::string InsertStatement(bool plainParams);
  // "insert into <table> (<columns>) values (<values>)".
  std::string InsertWithValues(const std::string &values);

  TTableStruct *struct_ = nullptr;
  mutable std::unique_ptr<TDBHelper> helper_;
  mutable std::string helperKind_;
  mutable bool backslashEscapes_ = false;
  TNumberFormatParser numberParser_;
  std::vector<std::string> paramNames_;
  std::vector<std::string> valueExpressions_;
  std::vector<std::string> dateFields_, numberFieldNames_, lobFields_;
  std::vector<TColumnClass> classes_;
  std::vector<TFieldType> kinds_;
  std::vector<std::string> nullTexts_;
  std::vector<TNumberFormat> numberFormats_; // nfUndefined until the column's first value
  std::vector<std::string> setNumberFields_;
  bool hasBinaryLob_ = false;
  std::string scratch_;
};

// "name" cut to length - suffix characters + "_" + a counter of suffix - 1 digits.
std::string MakeUniqueName(const std::string &name, int length, int suffixLength);
// The bytes of upper- or lower-case hexadecimal text; nothing when the text is not hexadecimal.
bool DecodeHex(std::string_view hex, std::string &bytes);

} // namespace tabuvert
