#pragma once
// Table creators: turn a table structure into the statements that create the table and
// its indexes in one database kind, clean and check table, column and index names for
// that kind, and run the statements through the kind's SQL executor. TTableCreator holds
// the common algorithm; each kind supplies type names, name limits, clauses and options.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "db/TableInfo.h"

namespace tabuvert {

class TDBHelper;
class TSqlExecutor;

class TTableCreator : public TObject {
public:
  ~TTableCreator() override;

  // A new creator of the kind ("UMysqlTableCreator.TMysqlTableCreator"), owned by the caller;
  // raises the class registry's errors for an unknown kind.
  static std::unique_ptr<TTableCreator> Create(const std::string &kind);

  // Hooks around running statements.
  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  // The quoted (schema-qualified) name of the structure's table.
  virtual std::string GetQualifiedTableName() const;
  virtual std::string FormatColumnType(const std::string &type) const { return type; }
  // Clauses of the current column.
  virtual std::string GetDefaultClause() const = 0;
  virtual std::string GetAutoIncrementClause() const = 0;
  virtual std::string GetTableOptions() const { return ""; }
  // False where index names are shared by every table of the database.
  virtual bool IndexNamesPerTable() const { return true; }
  virtual void SetSqlExecutor(TSqlExecutor *executor) { executor_ = executor; } // not owned
  virtual int MaxTableNameLength() const { return 255; }
  virtual int MaxFieldNameLength() const { return 255; }
  virtual std::string AdjustName(const std::string &name) const { return name; }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefaultValue() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

  // The kind's identifier quoting and text-literal escaping (by its dialect helper).
  std::string QuoteName(const std::string &name) const;
  std::string EscapeString(const std::string &text) const;
  const TDBHelper &Helper() const { return *helper_; }

  void SetTableInfo(TTableInfo *info) { // not owned
    tableInfo_ = info;
    nullsTakenFrom_ = nullptr;
  }
  TTableInfo *TableInfo() const { return tableInfo_; }
  TSqlExecutor *SqlExecutor() const { return executor_; }

  // Builds CreateStatement and IndexStatements from the structure. Replaces the structure's
  // NullFlags by the not-null flags it writes (key columns, and single-column unique indexes
  // whose column the source declares not null); building again reads the source's flags
  // kept from the first build.
  void BuildStatements();
  // Build, then run the create statement and, when it succeeded, the index statements.
  // Errors of the executor propagate.
  bool CreateTableAndIndexes();
  // Build, then run the create statement only.
  bool CreateTable();
  // Runs the index statements built earlier, in order.
  void CreateIndexes();
  // The create statement and the index statements, each followed by CR LF.
  std::string GetScript() const;

  const std::string &CreateStatement() const { return createStatement_; }
  const std::vector<std::string> &IndexStatements() const { return indexStatements_; }
  // The column names written by the last build, in table order.
  const std::vector<std::string> &FieldNames() const { return fieldNames_; }
  // The index names written by the last build, in statement order.
  const std::vector<std::string> &IndexNames() const { return indexNames_; }

  const std::vector<std::string> &TypeNames() const { return typeNames_; }
  const std::string &DefaultType() const { return defaultType_; }
  const std::vector<std::string> &LobTypeNames() const { return lobTypeNames_; }
  bool IsLobType(const std::string &type) const; // the type's word is a large-object word

  std::string CleanTableName(const std::string &name) const;
  std::string CleanFieldName(const std::string &name) const;
  // Empty when the name is usable, else the message telling why not.
  std::string CheckTableName(const std::string &name) const;
  std::string CheckFieldName(const std::string &name) const;
  std::string CheckIndexName(const std::string &name) const;

protected:
  TTableCreator() = default;
  // Kind constructors call this last: type names, the dialect helper, then the
  // DefaultFieldType setting.
  void Initialize(std::string defaultType);
  virtual std::unique_ptr<TDBHelper> CreateDBHelper() const = 0;
  virtual void FillTypeNames(std::vector<std::string> &names) const = 0;
  virtual void FillLobTypeNames(std::vector<std::string> &names) const = 0;
  // Whether an object of this name already exists where index names are shared (only
  // asked when IndexNamesPerTable is false).
  virtual bool IndexNameInUse(const std::string &name) const;
  // Runs one statement through the executor; raises when there is none.
  bool RunStatement(const std::string &statement);

  // The column being written.
  const TFieldInfo &CurrentField() const { return field_; }
  // The default clause of the current column when the structure keeps the source's
  // constraints: its default is an SQL expression; NULL, a number or a current date or time
  // keyword is written as it is, anything else as a quoted text.
  std::string GetSourceDefaultClause() const;
  // "CONSTRAINT name FOREIGN KEY (...) REFERENCES table (...)" with the key's actions.
  std::string ForeignKeyClause(const TForeignKeyInfo &key) const;

private:
  std::string CleanName(const std::string &name, int maxLength) const;
  std::string CheckName(const std::string &name, const char *what, int maxLength) const;
  std::string MakeIndexName(const std::string &indexName, const std::vector<std::string> &usedHere) const;

  TTableInfo *tableInfo_ = nullptr;
  // The structure's NullFlags as the source gave them (true: accepts nulls), kept when the
  // first build of that structure replaces them.
  const TTableInfo *nullsTakenFrom_ = nullptr;
  NameValueList sourceNulls_;
  TFieldInfo field_;
  std::unique_ptr<TDBHelper> helper_;
  TSqlExecutor *executor_ = nullptr;
  std::string createStatement_;
  std::vector<std::string> indexStatements_;
  std::vector<std::string> fieldNames_;
  std::vector<std::string> indexNames_;
  std::vector<std::string> typeNames_;
  std::string defaultType_;
  std::vector<std::string> lobTypeNames_;
};

// Cuts a UTF-8 text to at most maxChars characters (never inside a character).
std::string CutToChars(const std::string &text, int maxChars);
size_t CharCount(std::string_view text); // characters of a UTF-8 text

// The SQL keyword of a current date or time default: "CURRENT_TIMESTAMP" for
// CURRENT_TIMESTAMP, current_timestamp(), now(), localtime and localtimestamp (with or
// without a precision), "CURRENT_DATE" for current_date and curdate(), "CURRENT_TIME" for
// current_time and curtime(); empty for any other text.
std::string CurrentTimeKeyword(std::string_view defaultValue);
// Whether the text is a decimal number: an optional sign, digits with at most one point,
// and an optional exponent.
bool IsNumberText(std::string_view text);

} // namespace tabuvert
