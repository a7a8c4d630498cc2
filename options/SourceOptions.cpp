/*
 * Holds which columns of a table or query are converted, keeps that choice in session file
 * sections and sets up the reader and table structure that follow from it. The selection lives in
 * two parallel lists, positions and names, and PrepareConvert settles both against the columns
 * Refresh has just read before the structure and reader are built from them. A table narrows its
 * columns in the SQL it sends, while a query runs whole and is narrowed by an adapter over the
 * reader. Reader access raises an error when the options were made without a source database, but
 * keys can still be loaded and saved.
 */
#include "options/SourceOptions.h"

#include <algorithm>

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "db/access/DBScript.h"
#include "db/access/FieldType.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DBReader.h"
#include "options/MyIniFile.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// ---- List forms ----

namespace {

// The bytes are taken as unsigned so that those from 0x80 up, as in UTF-8 text, do not turn
// negative and count as control characters.
bool NeedsQuotes(std::string_view item) {
  for (unsigned char c : item)
    if (c <= ' ' || c == ',' || c == '"') return true;
  return false;
}

std::string JoinLines(const std::vector<std::string> &items) { return Trim(Join(items, "\r\n")); }

std::vector<std::string> PositionTexts(const std::vector<int> &positions, int add) {
  std::vector<std::string> out;
  for (int p : positions)
    out.push_back(std::to_string(p + add));
  return out;
}

} // namespace

// The items a, b c and d"e become a,"b c","d""e". The single empty item has its own form because
// an empty text stands for an empty list.
std::string ToDelimitedText(const std::vector<std::string> &items) {
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    if (!NeedsQuotes(items[i])) {
      out += items[i];
      continue;
    }
    out += '"';
    for (char c : items[i]) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Blanks separate items just as commas do, so "a b,c" gives three items, while "a,,b" gives a, an
// empty item and b. Blanks are skipped before each pass, so every pass consumes an item or a comma
// and the loop ends.
std::vector<std::string> FromDelimitedText(std::string_view text) {
  std::vector<std::string> items;
  size_t i = 0, n = text.size();
  auto isBlank = [](char c) { return (unsigned char)c <= ' '; };
  while (i < n && isBlank(text[i]))
    ++i;
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      item = ReadQuotedField(text, i);
      // Text after the closing quote up to the next delimiter or blank joins the item.
      while (i < n && text[i] != ',' && !isBlank(text[i]))
        item += text[i++];
    } else {
      while (i < n && text[i] != ',' && !isBlank(text[i]))
        item += text[i++];
    }
    items.push_back(item);
    while (i < n && isBlank(text[i]))
      ++i;
    // Blanks on both sides of a comma belong to that one separator, so "a , b" gives two items and
    // no empty one between them.
    if (i < n && text[i] == ',') {
      ++i;
      while (i < n && isBlank(text[i]))
        ++i;
      if (i == n) items.emplace_back(); // a trailing comma ends with an empty item
    }
  }
  return items;
}

std::vector<std::string> SplitBarList(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty()) return {};
  return Split(t, '|');
}

std::vector<std::string> IncludedNamesOfTableMaps(std::string_view text) {
  std::vector<std::string> names;
  const std::string t = Trim(text);
  if (t.empty()) return names;
  for (const std::string &item : SplitOutsideQuotes(t, '|')) {
    // An entry is split at ";" if one stands outside quotes, otherwise at "#". The choice is made
    // for each entry, so one value may mix both forms.
    std::vector<std::string> fields = SplitQuotedFields(item, ContainsOutsideQuotes(item, ';') ? ';' : '#');
    if (fields.size() < 2) continue;
    // The first field is the include flag and the second the name. A flag that cannot be read as a
    // boolean leaves the entry out.
    if (StrToBoolDef(Trim(fields[0]), false)) names.push_back(fields[1]);
  }
  return names;
}

// ---- TSourceOptions ----

TSourceOptions::~TSourceOptions() = default;

// Must run from the constructor body of a source kind, not from the base constructor: there the
// virtual calls would not reach the overrides, and CreateDataReader is pure. The factories have to
// be stored by then.
void TSourceOptions::Construct() {
  CreateTableStruct();
  CreateDataReader();
}

// Positions outside the columns are passed over, so the result can be shorter than the position
// list. Such positions occur: a Columns entry that is not a number loads as -1.
std::vector<std::string> TSourceOptions::SelectedNames() const {
  std::vector<std::string> out;
  for (int p : positions_)
    if (p >= 0 && size_t(p) < originColumns_.size()) out.push_back(originColumns_[size_t(p)]);
  return out;
}

void TSourceOptions::ClearSelection() {
  positions_.clear();
  names_.clear();
}

void TSourceOptions::AddSelectedColumn(int position, const std::string &name) {
  positions_.push_back(position);
  names_.push_back(name);
}

void TSourceOptions::SelectAllColumns() {
  positions_.clear();
  for (int i = 0; i < OriginColumnCount(); ++i)
    positions_.push_back(i);
  names_ = originColumns_;
}

bool TSourceOptions::IsColumnSelected(int position) const { return SelectionIndexOf(position) >= 0; }

// Returns the first place when a position was selected twice.
int TSourceOptions::SelectionIndexOf(int position) const {
  auto it = std::find(positions_.begin(), positions_.end(), position);
  return it == positions_.end() ? -1 : int(it - positions_.begin());
}

bool TSourceOptions::AllColumnsSelected() const {
  // Comparing the joined text makes order and letter case count: with columns A and B, the names
  // B, A are not the full selection, so the reordering is kept.
  if (SelectByNames() && !names_.empty()) return JoinLines(names_) == JoinLines(originColumns_);
  return positions_.size() == originColumns_.size();
}

// Nothing is checked here. Positions beyond the columns are dealt with by CheckSelection during
// PrepareConvert, once the real columns are known.
void TSourceOptions::SetSelection(std::vector<int> positions, std::vector<std::string> names) {
  positions_ = std::move(positions);
  names_ = std::move(names);
}

// The order matters. Refresh supplies the columns that names and positions are checked against,
// and the structure and reader are built last because both take their columns from the settled
// selection.
void TSourceOptions::PrepareConvert() {
  BeforePrepare();
  Refresh();
  // A selection of names only (older files name the columns without positions) selects
  // the named columns that exist.
  if (positions_.empty() && !names_.empty()) {
    std::vector<std::string> names;
    for (const std::string &name : names_)
      if (int p = IndexOfColumn(name); p >= 0) {
        // Position and name are added together to keep the lists in step, and the source's own
        // spelling replaces the stored one. With columns ID and Name, the stored names id, gone,
        // name become positions 0, 1 and names ID, Name.
        positions_.push_back(p);
        names.push_back(originColumns_[size_t(p)]);
      }
    // If none of the names exists, both lists are now empty and all columns get selected below.
    names_ = names;
  }
  // With three columns, the positions 0 and 5 are dropped together because 5 is above 2. The next
  // line then selects all three columns and overwrites the names as well.
  CheckSelection();
  if (positions_.empty()) SelectAllColumns();
  FillTableStruct();
  // Refresh left the reader set up for all columns, so it has to be set up again for the
  // selection.
  PrepareReader();
}

TDataReader *TSourceOptions::DataReader() {
  if (AllColumnsSelected()) return reader_.get();
  // Names take precedence: the positions are rebuilt from them at each call. With columns A, B, C
  // and names C, A the adapter gets positions 2, 0. This needs the columns read by an earlier
  // Refresh.
  if (!names_.empty()) {
    positions_.clear();
    for (const std::string &name : names_)
      positions_.push_back(IndexOfColumn(name));
  }
  return adapter_.Wrap(reader_.get(), positions_);
}

void TSourceOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  // Positions are 0-based in memory and 1-based in the file, so 0 and 2 are stored as "1|3".
  // LoadFromFile subtracts the 1 again.
  ini.WriteString(sectionName, "Columns", Join(PositionTexts(positions_, 1), "|"));
  ini.WriteString(sectionName, "SelectedColumnNames", Join(names_, "|"));
  ini.WriteBool(sectionName, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  positions_.clear();
  for (const std::string &p : SplitBarList(ini.ReadString(sectionName, "Columns")))
    positions_.push_back(StrToIntDef(p, 0) - 1);
  names_ = SplitBarList(ini.ReadString(sectionName, "SelectedColumnNames"));
  MapColumns = ini.ReadBool(sectionName, "MapColumns", false);
}

// Order counts: the same columns selected in another order are a different selection.
bool TSourceOptions::SameSourcePart(const TSourceOptions &o) const {
  return positions_ == o.positions_ && names_ == o.names_ && MapColumns == o.MapColumns;
}

bool TSourceOptions::IsSame(const TDataConvertModel &other) const {
  return SameSourcePart(SameClassAs<TSourceOptions>(other));
}

// Replaces the columns and sample rows and empties the structure, which stays empty until
// FillTableStruct runs. The selection is left alone, so it may no longer fit the columns
// afterwards.
void TSourceOptions::Refresh() {
  originColumns_.clear();
  sampleRows_.clear();
  tableStruct_->Clear();
  // Comes before the reader is dereferenced because the table and query kinds raise a readable
  // error here when there is no reader.
  PrepareReaderForAllColumns();
  TDataReader &r = *reader_;
  r.OpenFirst(kSampleRowCount);
  try {
    int c = r.GetColumnCount();
    for (int i = 0; i < c; ++i)
      originColumns_.push_back(r.GetColumnName(i));
    // The rows the reader has, up to ten: its count may be unknown (-1) or stale.
    for (int row = 1; row <= kSampleRowCount && r.HasNext(); ++row) {
      std::vector<std::string> values;
      values.reserve(size_t(c));
      for (int i = 0; i < c; ++i)
        values.push_back(std::string(r.GetValue(i).Text()));
      sampleRows_.push_back(std::move(values));
      // No move after the tenth row, so a source of 25 rows is advanced nine times and row eleven
      // is never asked for.
      if (row < kSampleRowCount) r.Next();
    }
  } catch (...) {
    // The reader is closed on failure too, since the same object is set up and opened again for
    // later reads.
    r.Close();
    throw;
  }
  r.Close();
}

std::string TSourceOptions::GetDescription() const { return TDataConvertModel::GetDescription(); }

void TSourceOptions::CreateTableStruct() { tableStruct_ = std::make_unique<TTableStruct>(); }

void TSourceOptions::FillTableStruct() { tableStruct_->SetFieldNames(SelectedNames()); }

void TSourceOptions::CheckSelection() {
  for (int p : positions_)
    if (p > OriginColumnCount() - 1) {
      // The list being looped over has just been emptied, so the loop must be left at once.
      positions_.clear();
      return;
    }
}

// When column names differ only in case, the first one is found.
int TSourceOptions::IndexOfColumn(const std::string &name) const {
  for (size_t i = 0; i < originColumns_.size(); ++i)
    if (SameText(originColumns_[i], name)) return int(i);
  return -1;
}

// ---- TSourceSchemaOptions ----

TSourceSchemaOptions::TSourceSchemaOptions(TDBObjectFactory *sourceFactory) : factory_(sourceFactory) {
  if (factory_ && factory_->GetDictionary()) SourceSchema = factory_->GetDictionary()->GetDefaultSchema();
  RefreshTables();
}

// Without a factory, dictionary or open connection the list ends up empty instead of raising an
// error, which lets unbound options load their keys.
void TSourceSchemaOptions::RefreshTables() {
  tables_.clear();
  if (!factory_ || !factory_->GetDictionary() || !factory_->GetConnection().Connected()) return;
  TDBDictionary &dict = *factory_->GetDictionary();
  tables_ = dict.GetTables(SourceSchema);
  if (ShowViews)
    for (auto &v : dict.GetViews(SourceSchema))
      tables_.push_back(v);
}

void TSourceSchemaOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteString(sectionName, "SourceSchema", SourceSchema);
  ini.WriteBool(sectionName, "ShowViews", ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  SourceSchema = ini.ReadString(sectionName, "SourceSchema");
  if (SourceSchema.empty()) SourceSchema = ini.ReadString(sectionName, "Schema");
  ShowViews = ini.ReadBool(sectionName, "ShowViews", false);
  // Comes last because the list depends on both the schema and the view flag just read.
  RefreshTables();
}

// The table list is not compared, as it is derived from the connection and these two values.
bool TSourceSchemaOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TSourceSchemaOptions>(other);
  return SourceSchema == o.SourceSchema && ShowViews == o.ShowViews;
}

// ---- TSourceTableOptions ----

void TSourceTableOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteString(sectionName, "SourceTable", SourceTable);
}

void TSourceTableOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  SourceTable = ini.ReadString(sectionName, "SourceTable");
  if (SourceTable.empty()) SourceTable = ini.ReadString(sectionName, "Table");
}

// The schema and view flag held here are only copies, and TTableSourceOptions compares them
// through its schema model.
bool TSourceTableOptions::IsSame(const TDataConvertModel &other) const {
  return SourceTable == SameClassAs<TSourceTableOptions>(other).SourceTable;
}

// ---- TSourceQueryOptions ----

void TSourceQueryOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  // Keeps the statement on one line of the file: "select 1", CR LF, "from t" is stored as "select
  // 1{<br>}from t". Only CR LF pairs are replaced.
  ini.WriteString(sectionName, "Sql", ReplaceAll(Sql, "\r\n", "{<br>}"));
}

void TSourceQueryOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  Sql = ReplaceAll(ini.ReadString(sectionName, "Sql"), "{<br>}", "\r\n");
}

bool TSourceQueryOptions::IsSame(const TDataConvertModel &other) const {
  return Trim(Sql) == Trim(SameClassAs<TSourceQueryOptions>(other).Sql);
}

// ---- TSourceItemsOptions ----

void TSourceItemsOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteString(sectionName, "SelectedItems", ToDelimitedText(SelectedItems));
}

void TSourceItemsOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  std::string text = ini.ReadString(sectionName, "SelectedItems");
  if (text.empty()) text = ini.ReadString(sectionName, "Tables");
  if (text.empty()) text = ini.ReadString(sectionName, "Collections");
  SelectedItems = FromDelimitedText(text);
  // Tried last, and on the parsed list instead of the text, because this key has its own format.
  if (SelectedItems.empty()) SelectedItems = IncludedNamesOfTableMaps(ini.ReadString(sectionName, "TableMaps"));
}

bool TSourceItemsOptions::IsSame(const TDataConvertModel &other) const {
  return SelectedItems == SameClassAs<TSourceItemsOptions>(other).SelectedItems;
}

// ---- TTableSourceOptions ----

namespace {

std::string ConnectionDescription(TDBObjectFactory *factory) {
  if (!factory || !factory->GetLogon()) return std::string();
  return factory->GetLogon()->GetConnectionDescription();
}

// Text for people, not for SQL: the names are trimmed but not quoted. Schema "s" and table "t" end
// in "Table: s.t", and a blank schema leaves out the dot too.
std::string ItemTextOf(TDBObjectFactory *factory, const std::string &schema, const std::string &table) {
  std::string s = Trim(schema);
  return "DB: " + ConnectionDescription(factory) + ", Table: " + (s.empty() ? std::string() : s + ".") + Trim(table);
}

} // namespace

TTableSourceOptions::TTableSourceOptions(const TSessionContext &context)
    : TTableSourceOptions(context.sourceDBFactory, context.sourceConvertFactory) {}

// The schema model may already query the database for its default schema and table list while it
// is being constructed. Construct comes last because the structure and reader are made from the
// stored factories.
TTableSourceOptions::TTableSourceOptions(TDBObjectFactory *sourceFactory, TDBConvertObjectFactory *sourceConvertFactory)
    : factory_(sourceFactory), convertFactory_(sourceConvertFactory), schema_(sourceFactory) {
  if (factory_) helper_ = TDBObjectFactory::CreateDBHelper(factory_->GetDBType());
  table_.SourceSchema = schema_.SourceSchema;
  Construct();
}

// Defined here because TDBHelper is only forward declared in the header, and deleting it through
// unique_ptr needs the full type.
TTableSourceOptions::~TTableSourceOptions() = default;

// Both copies are written so that they cannot drift apart. The table list still shows the previous
// schema until RefreshTables is called.
void TTableSourceOptions::SetSourceSchema(const std::string &schema) {
  schema_.SourceSchema = schema;
  table_.SourceSchema = schema;
}

void TTableSourceOptions::SetShowViews(bool on) {
  schema_.ShowViews = on;
  table_.ShowViews = on;
}

std::string TTableSourceOptions::QualifiedName() const {
  if (!helper_) throw Error("TTableSourceOptions: the source database is not set.");
  return helper_->QualifiedName(schema_.SourceSchema, table_.SourceTable);
}

// Needs at least one selected column, otherwise the statement has no field list. PrepareConvert
// provides for this by selecting all columns when none is chosen.
std::string TTableSourceOptions::SelectSql() const {
  if (!helper_) throw Error("TTableSourceOptions: the source database is not set.");
  return "select " + QuoteNameList(*helper_, SelectedNames()) + " from " + QualifiedName();
}

void TTableSourceOptions::CreateTableStruct() {
  auto s = std::make_unique<TDBTableStruct>();
  s->SetObjectFactory(factory_);
  tableStruct_ = std::move(s);
}

void TTableSourceOptions::CreateDataReader() {
  if (convertFactory_) reader_ = convertFactory_->CreateReader();
}

// The cast holds because CreateTableStruct of this class makes a TDBTableStruct; anything else
// stored in tableStruct_ would break it.
TDBTableStruct &TTableSourceOptions::DBTableStruct() { return static_cast<TDBTableStruct &>(*tableStruct_); }
TDBReader &TTableSourceOptions::DBReader() {
  if (!reader_) throw Error("TTableSourceOptions: the source database is not set.");
  return static_cast<TDBReader &>(*reader_);
}

void TTableSourceOptions::PrepareReaderForAllColumns() {
  TDBReader &r = DBReader();
  r.SetItemType("Table");
  r.SetSchemaName(schema_.SourceSchema);
  r.SetTableName(table_.SourceTable);
  // Refresh uses this form because the column names are not known until the reader has been
  // opened.
  r.SetSQL("select * from " + QualifiedName());
}

void TTableSourceOptions::PrepareReader() {
  PrepareReaderForAllColumns();
  DBReader().SetSQL(SelectSql());
}

// Wrapping would apply the selection twice: if only position 2 is chosen, the SQL result has one
// column and position 2 no longer exists in it.
TDataReader *TTableSourceOptions::DataReader() { return reader_.get(); }

// Schema and table name are set after Clear and before FillStruct, which works from them. The
// fields are narrowed to the selection only once Refresh has read columns; before that
// SelectedNames would be empty.
void TTableSourceOptions::FillTableStruct() {
  TDBTableStruct &s = DBTableStruct();
  s.Clear();
  s.Schema = schema_.SourceSchema;
  s.TableName = table_.SourceTable;
  s.FillStruct();
  if (!originColumns_.empty()) s.SetFieldNames(SelectedNames());
}

std::string TTableSourceOptions::GetItemText() const {
  return ItemTextOf(factory_, schema_.SourceSchema, table_.SourceTable);
}

std::string TTableSourceOptions::GetItemName() const { return Trim(table_.SourceTable); }

void TTableSourceOptions::SetItemName(const std::string &name) { table_.SourceTable = name; }

void TTableSourceOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  TSourceOptions::SaveToIni(ini, sectionName);
  schema_.SaveToIni(ini, sectionName);
  table_.SaveToIni(ini, sectionName);
}

void TTableSourceOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TSourceOptions::LoadFromFile(fileName, sectionName);
  schema_.LoadFromFile(fileName, sectionName);
  table_.LoadFromFile(fileName, sectionName);
  // The table model does not read these two values itself, so they are copied after the schema
  // model has loaded.
  table_.SourceSchema = schema_.SourceSchema;
  table_.ShowViews = schema_.ShowViews;
  // Only the "unload" section, in any letter case, falls back to these two older keys, and only
  // when no column names were loaded.
  if (LowerCase(sectionName) == "unload" && SelectedColumnNames().empty()) {
    TMyIniFile ini(fileName);
    std::string text = ini.ReadString(sectionName, "SelectedFields");
    if (text.empty()) text = ini.ReadString(sectionName, "UnloadFields");
    std::vector<std::string> names;
    if (!text.empty())
      for (std::string n : Split(text, ',')) {
        // Removes one enclosing pair of quotes, so "Id" becomes Id. The length test keeps a lone
        // quote mark from counting as both ends of a pair.
        if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
        names.push_back(n);
      }
    // The loaded positions are kept. If there are none, PrepareConvert finds them from these
    // names.
    SetSelection(SelectedPositions(), names);
  }
}

bool TTableSourceOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TTableSourceOptions>(other);
  return schema_.IsSame(o.schema_) && table_.IsSame(o.table_) && SameSourcePart(o);
}

// The fields come from the table structure, so they are listed only after FillTableStruct has run;
// right after Refresh the structure is empty.
std::string TTableSourceOptions::GetDescription() const {
  std::string d = TSourceOptions::GetDescription() + "\r\nSource:\r\n" + GetItemText() + "\r\nSource Fields:\r\n";
  for (const std::string &name : tableStruct_->FieldNames)
    d += name + "=" + FieldTypeName(tableStruct_->FieldKind(name)) + "\r\n";
  d += "Source Field DB Type:\r\n";
  d += tableStruct_->FieldDBTypes.Text();
  return d;
}

// ---- TQuerySourceOptions ----

TQuerySourceOptions::TQuerySourceOptions(const TSessionContext &context)
    : TQuerySourceOptions(context.sourceDBFactory, context.sourceConvertFactory) {}

TQuerySourceOptions::TQuerySourceOptions(TDBObjectFactory *sourceFactory, TDBConvertObjectFactory *sourceConvertFactory)
    : factory_(sourceFactory), convertFactory_(sourceConvertFactory) {
  Construct();
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

// The dialect falls back to MySQL without a factory so that unbound options can still check a
// loaded text.
std::string TQuerySourceOptions::SqlToRun() const {
  TSqlDialect dialect = factory_ ? TDBScript::DialectOf(factory_->GetConnection()) : TSqlDialect::MySQL;
  return SingleSqlStatement(query_.Sql, dialect);
}

void TQuerySourceOptions::CreateTableStruct() {
  auto s = std::make_unique<TDBTableStruct>();
  s->SetObjectFactory(factory_);
  tableStruct_ = std::move(s);
}

void TQuerySourceOptions::CreateDataReader() {
  if (convertFactory_) reader_ = convertFactory_->CreateReader();
}

TDBTableStruct &TQuerySourceOptions::DBTableStruct() { return static_cast<TDBTableStruct &>(*tableStruct_); }
TDBReader &TQuerySourceOptions::DBReader() {
  if (!reader_) throw Error("TQuerySourceOptions: the source database is not set.");
  return static_cast<TDBReader &>(*reader_);
}

// Sets the whole statement whatever the selection. It therefore also serves Refresh through the
// default PrepareReaderForAllColumns, and the inherited DataReader does the narrowing.
void TQuerySourceOptions::PrepareReader() {
  TDBReader &r = DBReader();
  r.SetItemType("Query");
  r.SetSQL(SqlToRun());
}

void TQuerySourceOptions::FillTableStruct() {
  TDBTableStruct &s = DBTableStruct();
  s.Clear();
  // The fields of a query are known only from its result, so they are fetched with the statement
  // itself and then cut down to the selection.
  s.FetchFieldNamesAndTypes(SqlToRun());
  if (!originColumns_.empty()) s.SetFieldNames(SelectedNames());
}

// A text of 84 characters is returned whole, and one of 85 becomes 80 plus the 4 of " ...", so the
// result never exceeds 84.
std::string TQuerySourceOptions::GetItemText() const {
  if (query_.Sql.size() < 85) return query_.Sql;
  return query_.Sql.substr(0, 80) + " ...";
}

void TQuerySourceOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  TSourceOptions::SaveToIni(ini, sectionName);
  query_.SaveToIni(ini, sectionName);
}

void TQuerySourceOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TSourceOptions::LoadFromFile(fileName, sectionName);
  query_.LoadFromFile(fileName, sectionName);
  try {
    // Called only for its check, so that a text that is not one single statement is reported on
    // loading, with file and section, and not first when the item runs.
    SqlToRun();
  } catch (const Error &e) {
    throw Error("Session file " + EscapeControls(fileName) + ", [" + sectionName + "] Sql: " + e.what());
  }
}

bool TQuerySourceOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TQuerySourceOptions>(other);
  return query_.IsSame(o.query_) && SameSourcePart(o);
}

} // namespace tabuvert
