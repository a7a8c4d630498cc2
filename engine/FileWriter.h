#pragma once
// Writers that produce text files through the TDataWriter interface: the delimited-text
// writer (used for bad-record files) and the SQL-script writer. The file writer base names
// the file (date macros expanded), keeps the column lists and picks the encoding; the flat
// file writer opens the file (moving an existing one to name + ".bak"), writes the
// byte-order mark and encodes every line.
//
// Encodings: "ANSI" and names containing "UTF-8" write UTF-8 ("ANSI" is the system code
// page, UTF-8 here; an empty name counts as "ANSI"); every other name writes UTF-16,
// little-endian except "Unicode Big Endian". Marks: "UTF-8 + BOM" EF BB BF, "Unicode"
// FF FE, "Unicode Big Endian" FE FF.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/TableStruct.h"
#include "engine/DataWriter.h"
#include "platform/WritableFile.h"

namespace tabuvert {

class TDBHelper;

class TFileWriter : public TDataWriter {
public:
  const std::vector<std::string> &FieldNames() override { return writeColumnNames_; }
  // "To File: " + the file name to write.
  std::string GetDescription() override { return "To File: " + fileNameToWrite_; }
  // Takes the source table name, column names and column kinds.
  void InitBySourceTableStruct(const TTableStruct &source) override;
  // Keeps the target structure (not owned) and copies its write column names.
  virtual void SetTableStruct(const TTableStruct *target);

  // Keeps the name and its date-macro expansion (#yyyy#, #mm#, ... at this moment).
  void SetFileName(const std::string &name);
  const std::string &FileName() const { return fileName_; }
  const std::string &FileNameToWrite() const { return fileNameToWrite_; }
  void SetEncoding(const std::string &name) { encoding_ = name; }
  const std::string &Encoding() const { return encoding_; }
  // The write columns, for writers used without a target structure.
  void SetFieldNames(std::vector<std::string> names) { writeColumnNames_ = std::move(names); }
  void SetSourceColumnNames(std::vector<std::string> names) { sourceColumnNames_ = std::move(names); }
  void SetSourceColumnKinds(TFieldKindMap kinds) { sourceKinds_ = std::move(kinds); }

protected:
  // The field kind of the source column at a write position; ftUnknown when not known.
  TFieldType SourceKindAt(int column) const;

  std::string sourceTableName_;
  TFieldKindMap sourceKinds_;
  std::string encoding_ = "ANSI";
  std::string fileName_;
  std::string fileNameToWrite_;
  std::vector<std::string> writeColumnNames_;
  std::vector<std::string> sourceColumnNames_;
  const TTableStruct *tableStruct_ = nullptr;
};

class TFlatFileWriter : public TFileWriter {
public:
  ~TFlatFileWriter() override;
  void AfterWork() override { CloseFile(); }
  bool IsFileOpen() const { return file_.IsOpen(); }

protected:
  // Creates missing folders, moves an existing file to name + ".bak", creates the file
  // (locked against other writers) and writes the byte-order mark. Raises Error
  // (ErrorKind::IO) naming the file when any step fails.
  void OpenFile();
  // Writes UTF-8 text in the file's encoding.
  void WriteText(std::string_view text);
  // Writes what is buffered and closes the file; harmless when closed. The file is closed
  // even when writing or closing fails (and the error raised).
  void CloseFile();

  std::string line_; // the current line

private:
  void Flush();
  enum class TextForm { Utf8, Utf16LE, Utf16BE };
  TextForm form_ = TextForm::Utf8;
  TWritableFile file_;
  std::string out_;
};

// Delimited text: one line per record, values enclosed in the quote character (numbers of
// number-kind source columns left bare when quote-all is off), separated by the separator,
// ended by CR LF.
class TTxtWriter : public TFlatFileWriter {
public:
  void SetSeparator(std::string separator) { separator_ = std::move(separator); }
  // The quote character (a text of one character, or empty for none). A quote character
  // inside a value is doubled.
  void SetQuoteChar(std::string quote) { quote_ = std::move(quote); }
  void SetHeader(bool on) { header_ = on; }
  void SetTrailingSeparator(bool on) { trailingSeparator_ = on; }
  void SetQuoteAll(bool on) { quoteAll_ = on; }
  // On: carriage returns become blanks and line feeds are dropped, so a record is one line.
  void SetCleanLineBreaks(bool on) { cleanLineBreaks_ = on; }

  void BeforeWork() override;
  void BeginRecord() override { line_.clear(); }
  void SetValue(int column, TFieldValue value) override;
  void Write() override;

private:
  void AppendQuoted(std::string_view text);
  void AppendSeparatorAfter(int column);

  std::string separator_ = ",";
  std::string quote_ = "\"";
  bool header_ = false;
  bool trailingSeparator_ = false;
  bool quoteAll_ = true;
  bool cleanLineBreaks_ = true;
};

// What the SQL-script writer needs of a statement builder: the statements of the target
// table, with each written column's value standing in them as ":" + its parameter name,
// and the SQL literal of each value.
class TSqlFileStatements {
public:
  virtual ~TSqlFileStatements() = default;
  virtual void SetTableStruct(const TTableStruct *target) = 0;
  // Keeps the names of the numeric source columns.
  virtual void SetNumberFields(const TFieldKindMap &sourceKinds) = 0;
  virtual void ApplySourceSample(const TSampleRows &rows) = 0;
  virtual std::string GetWriteMode() = 0;
  virtual std::string GetDeleteStatement() = 0;
  // By the write mode: the update statement ("Update"), the insert-or-update statement
  // ("Upsert") or the insert statement (any other mode).
  virtual std::string GetWriteStatement() = 0;
  virtual std::string GetParamName(size_t column) = 0;
  // Appends the SQL literal of a value of written column i; sourceKind tells how the
  // source handed it out (byte kinds as hexadecimal text).
  virtual void AppendLiteral(std::string &out, size_t column, TFieldValue value, TFieldType sourceKind) = 0;
};

// The statements built from the target structure and its kind's dialect helper: column
// names quoted by the helper; literals are NULL for null values and the column's null
// text, plain numbers for numeric columns, X'..' for byte and BLOB columns, and quoted
// texts (escaped by the helper) otherwise.
class TPlainSqlStatements : public TSqlFileStatements {
public:
  TPlainSqlStatements();
  ~TPlainSqlStatements() override;
  void SetTableStruct(const TTableStruct *target) override;
  void SetNumberFields(const TFieldKindMap &sourceKinds) override;
  void ApplySourceSample(const TSampleRows &rows) override { (void)rows; }
  std::string GetWriteMode() override;
  std::string GetDeleteStatement() override;
  // Raises an error for "Update" when the key column is not among the written columns
  // (the statement would change every row).
  std::string GetWriteStatement() override;
  std::string GetParamName(size_t column) override;
  void AppendLiteral(std::string &out, size_t column, TFieldValue value, TFieldType sourceKind) override;

private:
  void Prepare();
  const TTableStruct &Struct() const;

  const TTableStruct *struct_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  std::vector<std::string> numberFields_;
  std::vector<std::string> paramNames_;
  std::vector<TFieldType> kinds_;
  std::vector<bool> numeric_;
  std::vector<std::string> nullTexts_;
};

// One SQL statement per record, in a script without transaction statements; in mode
// "Replace" the script starts with the table's delete statement.
class TSqlWriter : public TFlatFileWriter {
public:
  TSqlWriter();
  ~TSqlWriter() override;
  // Replaces the statement builder (owned).
  void SetStatementBuilder(std::unique_ptr<TSqlFileStatements> builder);
  TSqlFileStatements &StatementBuilder() { return *builder_; }

  void SetTableStruct(const TTableStruct *target) override;
  void InitBySourceTableStruct(const TTableStruct &source) override;
  bool NeedReadSourceSample() override { return true; }
  void ReadSourceSample(const TSampleRows &rows) override;
  void BeforeWork() override;
  void BeginRecord() override;
  void SetValue(int column, TFieldValue value) override;
  void Write() override;

private:
  void SplitTemplate(const std::string &statement);

  std::unique_ptr<TSqlFileStatements> builder_;
  // The write statement cut at its value places: texts_[0] value texts_[1] value ... texts_[n];
  // places_[k] is the written column whose literal goes after texts_[k].
  std::vector<std::string> texts_;
  std::vector<size_t> places_;
  std::vector<std::string> literals_;
  std::vector<bool> bound_;
};

} // namespace tabuvert
