#pragma once
// Source options: one source item (a table or a query) and which of its columns are
// converted. The model reads the item's column names and a sample of rows, builds the
// item's structure for table creation and, before an item runs, sets up the reader the
// record loop reads from.
//
// Table and query sources are given the source database object factory and convert
// object factory when they are made (a TSessionContext), so the source
// database must be connected whenever a source model is loaded or refreshed.
#include <memory>
#include <string>
#include <vector>

#include "db/TableStruct.h"
#include "engine/ConvertItem.h"
#include "engine/DataReader.h"
#include "options/DataConvertModel.h"
#include "options/SessionContext.h"

namespace tabuvert {

class TMyIniFile;

class TDBConvertObjectFactory;
class TDBHelper;
class TDBObjectFactory;
class TDBReader;
class TDBTableStruct;

// The comma list of session files: an item holding a blank, a control character, a comma
// or a double quote is enclosed in double quotes with inner quotes doubled; a list of one
// empty item is written as "". Reading also ends unquoted items at white space.
std::string ToDelimitedText(const std::vector<std::string> &items);
std::vector<std::string> FromDelimitedText(std::string_view text);

// A bar list of session files: trimmed and split at every "|"; an empty text gives no items.
std::vector<std::string> SplitBarList(std::string_view text);

class TSourceOptions : public TDataConvertModel, public TConvertSource {
public:
  static constexpr int kSampleRowCount = 10;

  ~TSourceOptions() override;

  // "SetType1To1", "SetTypeNTo1" or "SetTypeNToN"; set by the owning source-set model.
  std::string SetType = "SetType1To1";
  // In a many-to-many session: keep the column selection from one item to the next.
  bool MapColumns = false;

  // "Table" or "Query".
  virtual std::string GetItemType() const = 0;

  // ---- Columns and selection ----
  // The item's column names in source order (read by Refresh).
  const std::vector<std::string> &OriginColumns() const { return originColumns_; }
  // Selected 0-based positions into OriginColumns, in selection order.
  const std::vector<int> &SelectedPositions() const { return positions_; }
  // The names as selected (kept in step with the positions; stored in session files).
  const std::vector<std::string> &SelectedColumnNames() const { return names_; }
  // The OriginColumns entries at the selected positions, in selection order.
  std::vector<std::string> SelectedNames() const;
  void ClearSelection();
  void AddSelectedColumn(int position, const std::string &name);
  // Positions 0 .. OriginColumnCount-1, names := OriginColumns.
  void SelectAllColumns();
  bool IsColumnSelected(int position) const;
  // The place of a position within the selection; -1 when not selected.
  int SelectionIndexOf(int position) const;
  // True when the selection reads every column in source order.
  bool AllColumnsSelected() const;
  // Replaces the selection (positions and names as stored).
  void SetSelection(std::vector<int> positions, std::vector<std::string> names);

  // ---- TConvertSource ----
  // BeforePrepare, Refresh, CheckSelection, all columns when none is selected,
  // FillTableStruct, PrepareReader.
  void PrepareConvert() override;
  // The reader, or a column subset over it when not all columns are selected.
  TDataReader *DataReader() override;
  const TTableStruct &SourceTableStruct() override { return *tableStruct_; }
  const TSampleRows &SampleRows() override { return sampleRows_; }
  int SelectedColumnCount() override { return int(positions_.size()); }
  int OriginColumnCount() override { return int(originColumns_.size()); }
  std::string GetDescription() override { return static_cast<const TSourceOptions &>(*this).GetDescription(); }

  // ---- TDataConvertModel ----
  // Columns, SelectedColumnNames, MapColumns.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  // Positions text, names text and MapColumns equal.
  bool IsSame(const TDataConvertModel &other) const override;
  // Reads OriginColumns and the sample rows (at most ten, never the whole source).
  void Refresh() override;
  std::string GetDescription() const override;

  // ---- Operations of the source kinds ----
  virtual void CreateTableStruct();
  virtual void CreateDataReader() = 0;
  // Sets the reader up for the selected columns.
  virtual void PrepareReader() = 0;
  virtual void PrepareReaderForAllColumns() { PrepareReader(); }
  // The structure takes the selected names as its field list.
  virtual void FillTableStruct();
  // Drops the positions (not the names) when one reaches beyond the columns.
  virtual void CheckSelection();
  virtual bool SelectByNames() const { return true; }
  virtual void BeforePrepare() {}
  // Position of a name in OriginColumns (case-insensitive), or -1.
  virtual int IndexOfColumn(const std::string &name) const;
  virtual void RefreshTableStruct() { FillTableStruct(); }
  // Text for summaries.
  virtual std::string GetItemText() const = 0;
  virtual std::string GetItemName() const = 0;
  virtual void SetItemName(const std::string &name) = 0;

  // The reader itself (owned), whatever the selection; null when the options were made
  // without a source database.
  TDataReader *Reader() const { return reader_.get(); }
  TTableStruct &TableStruct() { return *tableStruct_; }

protected:
  TSourceOptions() = default;
  // Constructors of the source kinds call this once they can make their parts:
  // CreateTableStruct, CreateDataReader.
  void Construct();
  bool SameSourcePart(const TSourceOptions &other) const;

  std::unique_ptr<TDataReader> reader_;
  std::unique_ptr<TTableStruct> tableStruct_;
  TPartColumnDataReaderAdapter adapter_;
  std::vector<std::string> originColumns_;
  TSampleRows sampleRows_;

private:
  std::vector<int> positions_;
  std::vector<std::string> names_;
};

// Schema of a table source, whether views are listed, and the schema's table list.
class TSourceSchemaOptions : public TDataConvertModel {
public:
  // The schema starts as the dictionary's default schema when the database is connected.
  explicit TSourceSchemaOptions(TDBObjectFactory *sourceFactory = nullptr);

  std::string SourceSchema;
  bool ShowViews = false;

  // The schema's tables, then (with ShowViews) its views; rebuilt by RefreshTables.
  const std::vector<std::string> &Tables() const { return tables_; }
  void RefreshTables();

  // SourceSchema (legacy "Schema"), ShowViews. Loading rebuilds the table list.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;

private:
  TDBObjectFactory *factory_;
  std::vector<std::string> tables_;
};

class TSourceTableOptions : public TDataConvertModel {
public:
  std::string SourceTable;
  // Copies of the schema model's values.
  std::string SourceSchema;
  bool ShowViews = false;

  // SourceTable (legacy "Table").
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

class TSourceQueryOptions : public TDataConvertModel {
public:
  std::string Sql;

  // Sql, each CR LF stored as "{<br>}".
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  // Trimmed texts equal.
  bool IsSame(const TDataConvertModel &other) const override;
};

// The chosen items of a many-table source, in order.
class TSourceItemsOptions : public TDataConvertModel {
public:
  std::vector<std::string> SelectedItems;

  // SelectedItems as a comma list; read from legacy "Tables", "Collections" and then
  // "TableMaps" (the included names) when empty.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

// The included names of a legacy "TableMaps" value.
std::vector<std::string> IncludedNamesOfTableMaps(std::string_view text);

// A table of the source database.
class TTableSourceOptions : public TSourceOptions {
public:
  // Unbound: without factories (reading and writing keys only).
  TTableSourceOptions() : TTableSourceOptions(TSessionContext{}) {}
  // Bound to the factories of the source side.
  explicit TTableSourceOptions(const TSessionContext &context);
  TTableSourceOptions(TDBObjectFactory *sourceFactory, TDBConvertObjectFactory *sourceConvertFactory);
  ~TTableSourceOptions() override;

  std::string GetItemType() const override { return "Table"; }

  TSourceSchemaOptions &SchemaOptions() { return schema_; }
  TSourceTableOptions &TableOptions() { return table_; }
  const std::string &SourceSchema() const { return schema_.SourceSchema; }
  // Also sets the table model's copy.
  void SetSourceSchema(const std::string &schema);
  void SetShowViews(bool on);
  const std::string &SourceTable() const { return table_.SourceTable; }
  // The schema's table list.
  const std::vector<std::string> &Tables() const { return schema_.Tables(); }

  // The quoted schema and table.
  std::string QualifiedName() const;
  // "select " + the quoted selected names + " from " + QualifiedName().
  virtual std::string SelectSql() const;

  void CreateTableStruct() override;
  void CreateDataReader() override;
  void PrepareReader() override;
  void PrepareReaderForAllColumns() override;
  // The reader itself: its SQL already selects the chosen columns.
  TDataReader *DataReader() override;
  void FillTableStruct() override;
  // "DB: " + connection + ", Table: " + [schema + "."] + table.
  std::string GetItemText() const override;
  std::string GetItemName() const override;
  void SetItemName(const std::string &name) override;

  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
  using TSourceOptions::GetDescription;
  std::string GetDescription() const override;

  TDBTableStruct &DBTableStruct();
  TDBReader &DBReader();

private:
  TDBObjectFactory *factory_;
  TDBConvertObjectFactory *convertFactory_;
  std::unique_ptr<TDBHelper> helper_;
  TSourceSchemaOptions schema_;
  TSourceTableOptions table_;
};

// The result of an SQL text of the source database.
class TQuerySourceOptions : public TSourceOptions {
public:
  // Unbound: without factories (reading and writing keys only).
  TQuerySourceOptions() : TQuerySourceOptions(TSessionContext{}) {}
  // Bound to the factories of the source side.
  explicit TQuerySourceOptions(const TSessionContext &context);
  TQuerySourceOptions(TDBObjectFactory *sourceFactory, TDBConvertObjectFactory *sourceConvertFactory);
  ~TQuerySourceOptions() override;

  std::string GetItemType() const override { return "Query"; }

  TSourceQueryOptions &QueryOptions() { return query_; }
  const std::string &Sql() const { return query_.Sql; }
  void SetSql(const std::string &sql) { query_.Sql = sql; }
  // The one statement of the text, without its delimiter; raises when it holds more.
  std::string SqlToRun() const;

  void CreateTableStruct() override;
  void CreateDataReader() override;
  void PrepareReader() override;
  void FillTableStruct() override;
  // The text, or its first 80 characters and " ..." when 85 or longer.
  std::string GetItemText() const override;
  // "Data".
  std::string GetItemName() const override { return "Data"; }
  void SetItemName(const std::string &) override {}

  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;

  TDBTableStruct &DBTableStruct();
  TDBReader &DBReader();

private:
  TDBObjectFactory *factory_;
  TDBConvertObjectFactory *convertFactory_;
  TSourceQueryOptions query_;
};

} // namespace tabuvert
