#pragma once
// Destination options: one destination table (schema, name, write mode, update key, the
// optional SQL file that receives statements instead of the database) and one entry per
// written field (name, date format, NULLIF text). Before an item runs they read the
// table's structure and set up the writer the record loop writes to.
//
// Table destinations are given the target database object factory and convert object
// factory when they are made (a TSessionContext), so the target database
// must be connected whenever a destination model is loaded or refreshed.
#include <memory>
#include <string>
#include <vector>

#include "engine/ConvertItem.h"
#include "options/DataConvertModel.h"
#include "options/SessionContext.h"
#include "platform/NameValueList.h"

namespace tabuvert {

class TMyIniFile;

class TDataWriter;
class TDateFormatMatcher;
class TDBConvertObjectFactory;
class TDBObjectFactory;
class TDBTableStruct;
class TSqlWriter;
class TUniDBWriter;

// One destination entry.
struct TDestItemInfo {
  std::string FieldName;
  std::string DateFormat;
  std::string NullIf;
  bool Flag = false; // false in database sessions
};

class TDestOptions : public TDataConvertModel, public TConvertDest {
public:
  ~TDestOptions() override;

  // ---- Entries ----
  // Appends the name; keeps the date format only for a named date field of the
  // destination, a non-empty NULLIF text, and the flag.
  void AddEntry(const TDestItemInfo &entry);
  // As read from a session file: keeps any non-empty date format and NULLIF text.
  void AddLoadedEntry(const TDestItemInfo &entry);
  void ClearEntries();
  int EntryCount() const { return int(fieldNames_.size()); }
  TDestItemInfo Entry(int index) const;
  const std::string &EntryFieldName(int index) const { return fieldNames_.at(size_t(index)); }
  std::string EntryDateFormat(int index) const;
  std::string EntryNullIf(int index) const;
  bool EntryFlag(int index) const;
  const std::vector<std::string> &EntryFieldNames() const { return fieldNames_; }
  // name=format and name=text lists of the entries.
  const NameValueList &EntryDateFormats() const { return dateFormats_; }
  const NameValueList &EntryNullIfs() const { return nullIfs_; }

  TDateFormatMatcher &DateFormatMatcher() const { return *matcher_; }

  // ---- TConvertDest ----
  // Refresh, then PrepareWriter.
  void PrepareConvert() override;
  // The writer chosen by PrepareWriter (owned by these options).
  TDataWriter *DataWriter() override { return writer_; }
  bool WritesRows() override { return true; }
  std::string GetDescription() override { return static_cast<const TDestOptions &>(*this).GetDescription(); }
  std::string GetDescription() const override { return TDataConvertModel::GetDescription(); }

  // ---- Operations of the destination kinds ----
  virtual void CreateWriters() = 0;
  // Drops the current writer.
  virtual void FreeWriters() { writer_ = nullptr; }
  virtual void PrepareWriter() = 0;
  virtual std::string GetItemText() const = 0;
  virtual std::string GetItemName() const = 0;
  // An entry with the date format "auto detect" for every field of the destination.
  virtual void AutoDetectAllDates() = 0;

protected:
  TDestOptions();
  bool SameEntries(const TDestOptions &other) const;

  TDataWriter *writer_ = nullptr;
  std::unique_ptr<TDateFormatMatcher> matcher_;
  std::vector<std::string> fieldNames_;
  NameValueList dateFormats_;
  NameValueList nullIfs_;
  std::vector<std::string> flagged_;
};

// Schema of a table destination.
class TDestSchemaOptions : public TDataConvertModel {
public:
  // The schema starts as the dictionary's default schema when the database is connected.
  explicit TDestSchemaOptions(TDBObjectFactory *targetFactory = nullptr);

  std::string DestSchema;

  // DestSchema (legacy "Schema").
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

// Table, write mode, update key and SQL file of a table destination.
class TDestTableOptions : public TDataConvertModel {
public:
  std::string DestSchema; // copy of the schema model's value
  std::string DestTable;
  // "Append", "Replace", "Update", "Upsert" or "Struct Only"; empty until set (saving
  // an empty mode sets it to "Replace").
  mutable std::string WriteMode;
  std::string UpdateKey;
  std::string SaveToSqlFile; // empty: write to the database
  std::string SqlToSqlEncoding;

  // The LoadType number of a write mode (0 Append, 1 Replace, 2 Update, 3 Upsert), -1 for others.
  static int LoadTypeOf(const std::string &writeMode);
  // The write mode of a LoadType number; empty outside 0..3.
  static std::string WriteModeOf(int loadType);

  // DestTable, LoadType (for the four row modes; an empty mode becomes "Replace" first),
  // UpdateKey (for Update and Upsert), SaveToSqlFile, SqlToSqlEncoding.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  // DestTable (legacy "Table"); LoadType default 0, another number keeps the mode.
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

// Write mode of a many-to-many destination: "Replace", "Append" or "Struct Only".
class TDestBatchDBOptions : public TDataConvertModel {
public:
  std::string WriteMode;

  // LoadType as the mode text; legacy "0" reads as "Replace" and "1" as "Append".
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

// The entries of a DestFields value; raises "TTableDestOptions.LoadFromFile, Parse Fields
// Error." for an entry of fewer than three fields. An empty text gives no entries.
std::vector<TDestItemInfo> ParseDestFields(std::string_view text);

// A table of the target database.
class TTableDestOptions : public TDestOptions {
public:
  // Unbound: without factories (reading and writing keys only).
  TTableDestOptions() : TTableDestOptions(TSessionContext{}) {}
  // Bound to the factories of the target side.
  explicit TTableDestOptions(const TSessionContext &context);
  TTableDestOptions(TDBObjectFactory *targetFactory, TDBConvertObjectFactory *targetConvertFactory);
  ~TTableDestOptions() override;

  TDestSchemaOptions &SchemaOptions() { return schema_; }
  TDestTableOptions &TableOptions() { return table_; }

  const std::string &DestSchema() const { return schema_.DestSchema; }
  // Also sets the table model's copy.
  void SetDestSchema(const std::string &schema);
  const std::string &DestTable() const { return table_.DestTable; }
  void SetDestTable(const std::string &table) { table_.DestTable = table; }
  const std::string &WriteMode() const { return table_.WriteMode; }
  void SetWriteMode(const std::string &mode) { table_.WriteMode = mode; }
  const std::string &UpdateKey() const { return table_.UpdateKey; }
  void SetUpdateKey(const std::string &key) { table_.UpdateKey = key; }
  const std::string &SaveToSqlFile() const { return table_.SaveToSqlFile; }
  void SetSaveToSqlFile(const std::string &file) { table_.SaveToSqlFile = file; }
  const std::string &SqlToSqlEncoding() const { return table_.SqlToSqlEncoding; }
  void SetSqlToSqlEncoding(const std::string &encoding) { table_.SqlToSqlEncoding = encoding; }

  // The destination structure (rebuilt by Refresh).
  TDBTableStruct &DestStruct() const { return *struct_; }
  // Every field of the destination table, in table order.
  std::vector<std::string> TableFieldNames() const;
  // Whether the dictionary of the target lists no table of the destination's name (false
  // when it cannot tell).
  bool TableMissing() const;
  // name=database type of every field.
  NameValueList FieldDBTypes() const;

  // The database writer; null when the options were made without a target database.
  TUniDBWriter *DBWriter() const { return dbWriter_.get(); }
  TSqlWriter &SqlWriter() const { return *sqlWriter_; }

  void CreateWriters() override;
  void FreeWriters() override;
  // The SQL-file writer when SaveToSqlFile is set, otherwise the database writer.
  void PrepareWriter() override;
  // False exactly for "Struct Only".
  bool WritesRows() override;
  // "DB: " + connection + ", Table: " + [schema + "."] + table.
  std::string GetItemText() const override;
  std::string GetItemName() const override;
  void AutoDetectAllDates() override;

  // DestSchema; the table keys; DestFields.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
  // Rebuilds the structure from the target table and the entries.
  void Refresh() override;
  using TDestOptions::GetDescription;
  std::string GetDescription() const override;

  // The DestFields text of the entries.
  std::string DestFieldsText() const;

private:
  TDBObjectFactory *factory_;
  TDBConvertObjectFactory *convertFactory_;
  TDestSchemaOptions schema_;
  TDestTableOptions table_;
  std::unique_ptr<TDBTableStruct> struct_;
  std::unique_ptr<TUniDBWriter> dbWriter_;
  std::unique_ptr<TSqlWriter> sqlWriter_;
};

} // namespace tabuvert
