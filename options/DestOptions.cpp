/*
 * Holds the settings of a destination table and its field entries, and turns them into a filled
 * table structure and a chosen writer. Loading only stores settings and entries; Refresh then
 * reads the table's structure from the database and lays the entries over it, and PrepareWriter
 * hands that structure to the SQL-file or the database writer. The structure object is shared by
 * the date matcher, both writers and the text output, so what they see depends on the last
 * Refresh. Entry attributes are kept in lists keyed by field name, not by position.
 */
#include "options/DestOptions.h"

#include <algorithm>

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/TableStruct.h"
#include "db/access/DBConnection.h"
#include "db/access/FieldType.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DBWriter.h"
#include "engine/FileWriter.h"
#include "engine/SqlCreatorStatements.h"
#include "options/MyIniFile.h"
#include "parsing/DateFormatMatcher.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
const char *const kAutoDetectDates = "auto detect";
const char *const kParseFieldsError = "TTableDestOptions.LoadFromFile, Parse Fields Error.";
} // namespace

// ---- TDestOptions ----

TDestOptions::TDestOptions() : matcher_(std::make_unique<TDateFormatMatcher>()) {}

TDestOptions::~TDestOptions() = default;

// The name is appended even when it is empty or already present, so the entry count follows the
// calls. Formats and NULLIF texts are looked up by name, which means two entries with the same
// name report the same values.
void TDestOptions::AddEntry(const TDestItemInfo &entry) {
  fieldNames_.push_back(entry.FieldName);
  // A format given for a field that is not a date is dropped without an error, while the field
  // itself stays an entry.
  if (!entry.FieldName.empty() && !entry.DateFormat.empty() && matcher_->IsDateField(entry.FieldName))
    dateFormats_.SetValue(entry.FieldName, entry.DateFormat);
  if (!entry.NullIf.empty()) nullIfs_.SetValue(entry.FieldName, entry.NullIf);
  if (entry.Flag) flagged_.push_back(entry.FieldName);
}

// There is no date-field check here, because a session file is loaded before Refresh has read the
// table, when the field kinds are not yet known.
void TDestOptions::AddLoadedEntry(const TDestItemInfo &entry) {
  fieldNames_.push_back(entry.FieldName);
  if (!entry.DateFormat.empty()) dateFormats_.SetValue(entry.FieldName, entry.DateFormat);
  if (!entry.NullIf.empty()) nullIfs_.SetValue(entry.FieldName, entry.NullIf);
}

void TDestOptions::ClearEntries() {
  fieldNames_.clear();
  dateFormats_.Clear();
  nullIfs_.Clear();
  flagged_.clear();
}

TDestItemInfo TDestOptions::Entry(int index) const {
  return TDestItemInfo{EntryFieldName(index), EntryDateFormat(index), EntryNullIf(index), EntryFlag(index)};
}

std::string TDestOptions::EntryDateFormat(int index) const { return dateFormats_.Value(EntryFieldName(index)); }

std::string TDestOptions::EntryNullIf(int index) const { return nullIfs_.Value(EntryFieldName(index)); }

bool TDestOptions::EntryFlag(int index) const {
  const std::string &name = EntryFieldName(index);
  return std::any_of(flagged_.begin(), flagged_.end(), [&](const std::string &n) { return SameText(n, name); });
}

void TDestOptions::PrepareConvert() {
  // Refresh goes first so that the structure is filled from the current settings before a writer
  // receives it.
  Refresh();
  PrepareWriter();
}

bool TDestOptions::SameEntries(const TDestOptions &o) const {
  // Field order counts, since the names are compared as a sequence. Flags are left out of the
  // comparison.
  return fieldNames_ == o.fieldNames_ && dateFormats_ == o.dateFormats_ && nullIfs_ == o.nullIfs_;
}

// ---- TDestSchemaOptions ----

TDestSchemaOptions::TDestSchemaOptions(TDBObjectFactory *targetFactory) {
  // Without a factory or a dictionary the schema stays empty, which is how unbound options start.
  if (targetFactory && targetFactory->GetDictionary()) DestSchema = targetFactory->GetDictionary()->GetDefaultSchema();
}

void TDestSchemaOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteString(sectionName, "DestSchema", DestSchema);
}

void TDestSchemaOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  DestSchema = ini.ReadString(sectionName, "DestSchema");
  if (DestSchema.empty()) DestSchema = ini.ReadString(sectionName, "Schema");
}

bool TDestSchemaOptions::IsSame(const TDataConvertModel &other) const {
  return DestSchema == SameClassAs<TDestSchemaOptions>(other).DestSchema;
}

// ---- TDestTableOptions ----

int TDestTableOptions::LoadTypeOf(const std::string &writeMode) {
  static const char *const modes[] = {"Append", "Replace", "Update", "Upsert"};
  // The array index is the LoadType number, so "upsert" in whatever case gives 3 and "Struct Only"
  // gives -1. WriteModeOf repeats the same order; the two arrays must stay in step.
  for (int i = 0; i < 4; ++i)
    if (SameText(writeMode, modes[i])) return i;
  return -1;
}

std::string TDestTableOptions::WriteModeOf(int loadType) {
  static const char *const modes[] = {"Append", "Replace", "Update", "Upsert"};
  return loadType >= 0 && loadType < 4 ? modes[loadType] : "";
}

void TDestTableOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  // WriteMode is mutable so that this const save can set it: an empty mode becomes "Replace" in
  // the model too and is written as LoadType 1.
  if (WriteMode.empty()) WriteMode = "Replace";
  ini.WriteString(sectionName, "DestTable", DestTable);
  int loadType = LoadTypeOf(WriteMode);
  if (loadType >= 0) ini.WriteInteger(sectionName, "LoadType", loadType);
  // Only Update (2) and Upsert (3) match rows by key, so the other modes do not write UpdateKey.
  if (loadType == 2 || loadType == 3) ini.WriteString(sectionName, "UpdateKey", UpdateKey);
  ini.WriteString(sectionName, "SaveToSqlFile", SaveToSqlFile);
  ini.WriteString(sectionName, "SqlToSqlEncoding", SqlToSqlEncoding);
}

void TDestTableOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  DestTable = ini.ReadString(sectionName, "DestTable");
  if (DestTable.empty()) DestTable = ini.ReadString(sectionName, "Table");
  // A missing LoadType reads as 0, which selects "Append"; the "Replace" default applies only when
  // saving an empty mode.
  int loadType = ini.ReadNumber(sectionName, "LoadType", 0);
  std::string mode = WriteModeOf(loadType);
  // A number such as 7 gives an empty name, so the assignment is skipped and the user is warned.
  if (!mode.empty()) {
    WriteMode = mode;
  } else { // another number keeps the mode there was
    TLog::GetLogger("cmdline").Warn(ini.KeyPlace(sectionName, "LoadType") + ": " + std::to_string(loadType) +
                                    " is no write mode (0 Append, 1 Replace, 2 Update, 3 Upsert); the write mode "
                                    "stays " +
                                    (WriteMode.empty() ? std::string("Append") : WriteMode));
  }
  UpdateKey = ini.ReadString(sectionName, "UpdateKey");
  SaveToSqlFile = ini.ReadString(sectionName, "SaveToSqlFile");
  SqlToSqlEncoding = ini.ReadString(sectionName, "SqlToSqlEncoding");
}

bool TDestTableOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TDestTableOptions>(other);
  return DestTable == o.DestTable && WriteMode == o.WriteMode && UpdateKey == o.UpdateKey &&
         SaveToSqlFile == o.SaveToSqlFile && SqlToSqlEncoding == o.SqlToSqlEncoding;
}

// ---- TDestBatchDBOptions ----

void TDestBatchDBOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteString(sectionName, "LoadType", WriteMode);
}

void TDestBatchDBOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  WriteMode = ini.ReadString(sectionName, "LoadType");
  // The old numbers mean the reverse of those in TDestTableOptions, where 0 is Append and 1 is
  // Replace, so LoadTypeOf and WriteModeOf cannot be used here. Other text is kept as read.
  if (WriteMode == "0")
    WriteMode = "Replace";
  else if (WriteMode == "1")
    WriteMode = "Append";
}

bool TDestBatchDBOptions::IsSame(const TDataConvertModel &other) const {
  return WriteMode == SameClassAs<TDestBatchDBOptions>(other).WriteMode;
}

// ---- DestFields ----

std::vector<TDestItemInfo> ParseDestFields(std::string_view text) {
  std::vector<TDestItemInfo> entries;
  if (text.empty()) return entries;
  // One separator is chosen for the whole text. A semicolon anywhere wins, so the comma in
  // "PRICE;NUMBER(10,2);;" does not split the type. Without one, the first of comma, # and * that
  // occurs is taken, in that order of preference and not by position.
  char sep = ';';
  if (text.find(';') == std::string_view::npos)
    for (char c : {',', '#', '*'})
      if (text.find(c) != std::string_view::npos) {
        sep = c;
        break;
      }
  for (const std::string &item : Split(text, '|')) {
    std::vector<std::string> f = Split(item, sep);
    // The second field, the database type, is skipped, as the type is read from the table itself.
    // With four fields, "HIRED;DATE;yyyy-mm-dd;NA" gives the format yyyy-mm-dd and the NULLIF text
    // NA; with three, "ID;INT;0" has no format and gives the NULLIF text 0.
    if (f.size() < 3) throw Error(kParseFieldsError);
    TDestItemInfo e;
    e.FieldName = f[0];
    if (f.size() == 3) {
      e.NullIf = f[2];
    } else {
      e.DateFormat = f[2];
      e.NullIf = f[3];
    }
    entries.push_back(e);
  }
  return entries;
}

// ---- TTableDestOptions ----

TTableDestOptions::TTableDestOptions(const TSessionContext &context)
    : TTableDestOptions(context.targetDBFactory, context.targetConvertFactory) {}

TTableDestOptions::TTableDestOptions(TDBObjectFactory *targetFactory, TDBConvertObjectFactory *targetConvertFactory)
    : factory_(targetFactory), convertFactory_(targetConvertFactory), schema_(targetFactory),
      struct_(std::make_unique<TDBTableStruct>()) {
  table_.DestSchema = schema_.DestSchema;
  struct_->SetObjectFactory(factory_);
  TDBTableStruct *s = struct_.get();
  // Replaces the base class matcher with one that asks the table structure for its date parser and
  // field kinds at the time of the call, so it follows each Refresh. The lambdas hold the raw
  // pointer: refill struct_ in place and do not assign another object to it.
  matcher_ = std::make_unique<TTableDateFormatMatcher>([s] { return &s->DateParser(); },
                                                       [s](const std::string &name) { return s->FieldKind(name); });
  // A virtual call from a constructor runs this class's version, so an override in a derived class
  // would not be reached here.
  CreateWriters();
}

TTableDestOptions::~TTableDestOptions() { FreeWriters(); }

void TTableDestOptions::SetDestSchema(const std::string &schema) {
  schema_.DestSchema = schema;
  table_.DestSchema = schema;
}

std::vector<std::string> TTableDestOptions::TableFieldNames() const { return struct_->TableFieldNames; }

NameValueList TTableDestOptions::FieldDBTypes() const { return struct_->FieldDBTypes; }

void TTableDestOptions::CreateWriters() {
  // Without a convert factory dbWriter_ stays null; this is accepted until PrepareWriter needs it.
  if (convertFactory_) dbWriter_ = convertFactory_->CreateWriter();
  sqlWriter_ = std::make_unique<TSqlWriter>();
  sqlWriter_->SetStatementBuilder(std::make_unique<TSqlCreatorStatements>());
}

void TTableDestOptions::FreeWriters() {
  // The base version clears writer_, which points at one of the two writers, before they are
  // destroyed.
  TDestOptions::FreeWriters();
  sqlWriter_.reset();
  dbWriter_.reset();
}

void TTableDestOptions::PrepareWriter() {
  // A SQL file name takes precedence, and this branch does not need a database writer. In both
  // branches writer_ only borrows the object, so it is valid until FreeWriters.
  if (!table_.SaveToSqlFile.empty()) {
    sqlWriter_->SetFileName(table_.SaveToSqlFile);
    sqlWriter_->SetEncoding(table_.SqlToSqlEncoding);
    sqlWriter_->SetTableStruct(struct_.get());
    writer_ = sqlWriter_.get();
  } else {
    if (!dbWriter_) throw Error("TTableDestOptions: the target database is not set.");
    dbWriter_->SetTableStruct(struct_.get());
    writer_ = dbWriter_.get();
  }
}

bool TTableDestOptions::WritesRows() { return !SameText(table_.WriteMode, "Struct Only"); }

std::string TTableDestOptions::GetItemText() const {
  std::string desc = factory_ && factory_->GetLogon() ? factory_->GetLogon()->GetConnectionDescription() : "";
  std::string s = Trim(schema_.DestSchema);
  // Schema "hr" and table "emp" end the text with "Table: hr.emp"; a blank schema leaves out the
  // dot as well.
  return "DB: " + desc + ", Table: " + (s.empty() ? std::string() : s + ".") + Trim(table_.DestTable);
}

std::string TTableDestOptions::GetItemName() const { return Trim(table_.DestTable); }

void TTableDestOptions::AutoDetectAllDates() {
  // The names come from the last Refresh, so nothing is added before the structure is filled.
  // Entries are appended to those already there, and AddEntry keeps the format only for date
  // fields.
  for (const std::string &name : struct_->TableFieldNames) {
    TDestItemInfo entry;
    entry.FieldName = name;
    entry.DateFormat = kAutoDetectDates;
    AddEntry(entry);
  }
}

std::string TTableDestOptions::DestFieldsText() const {
  std::vector<std::string> entries;
  for (int i = 0; i < EntryCount(); ++i) {
    const std::string &name = EntryFieldName(i);
    // Writes four fields even when some are empty, in the order ParseDestFields expects. The type
    // comes from the structure and is ignored on reading.
    entries.push_back(name + ";" + struct_->FieldDBTypes.Value(name) + ";" + EntryDateFormat(i) + ";" + EntryNullIf(i));
  }
  return Join(entries, "|");
}

void TTableDestOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  schema_.SaveToIni(ini, sectionName);
  table_.SaveToIni(ini, sectionName);
  ini.WriteString(sectionName, "DestFields", DestFieldsText());
}

void TTableDestOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  schema_.LoadFromFile(fileName, sectionName);
  table_.LoadFromFile(fileName, sectionName);
  // The table model does not load the schema itself, so its copy is brought back in step here.
  table_.DestSchema = schema_.DestSchema;
  TMyIniFile ini(fileName);
  std::string text = ini.ReadString(sectionName, "DestFields");
  if (text.empty()) text = ini.ReadString(sectionName, "Fields");
  // Parsing comes before ClearEntries, so a malformed text raises while the old entries are still
  // in place.
  std::vector<TDestItemInfo> entries = ParseDestFields(text);
  ClearEntries();
  for (const auto &e : entries)
    AddLoadedEntry(e);
}

bool TTableDestOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TTableDestOptions>(other);
  return schema_.IsSame(o.schema_) && table_.IsSame(o.table_) && SameEntries(o);
}

void TTableDestOptions::Refresh() {
  TDBTableStruct &s = *struct_;
  s.Clear();
  // With no table name the structure is left cleared and no error is raised.
  if (Trim(table_.DestTable).empty()) return;
  s.Schema = schema_.DestSchema;
  s.TableName = table_.DestTable;
  s.WriteMode = table_.WriteMode;
  s.KeyField = table_.UpdateKey;
  try {
    s.FillStruct();
  } catch (const Error &) {
    // The original error is replaced only when the dictionary lists no such table. A true result
    // also shows that factory_ and its dictionary exist, which the lines below rely on.
    if (!TableMissing()) throw;
    // Writing goes into a table that exists; say where it was looked for and what makes it.
    const TDBConnection &connection = factory_->GetConnection();
    const std::string where = !factory_->GetDictionary()->IsServerDatabase()
                                  ? "the " + connection.ProviderName() + " file " + connection.Database()
                                  : "the database " + connection.Database();
    throw Error("The target table " + Trim(table_.DestTable) + " does not exist in " + where + ".",
                ErrorKind::NotFound);
  }
  // The entries narrow the structure to the chosen fields with their formats and NULLIF texts,
  // once FillStruct has read the table. With no entries it stays as FillStruct built it.
  if (EntryCount() > 0) {
    s.SetFieldNames(fieldNames_);
    s.DateFormats = dateFormats_;
    s.NullValues = nullIfs_;
  }
}

bool TTableDestOptions::TableMissing() const {
  // Without a dictionary the answer is unknown, and false keeps Refresh from claiming that the
  // table is missing.
  if (!factory_ || !factory_->GetDictionary()) return false;
  try {
    for (const std::string &table : factory_->GetDictionary()->GetTables(schema_.DestSchema))
      if (SameText(table, Trim(table_.DestTable))) return false;
  } catch (const std::exception &) {
    return false; // unknown: the original error stands
  }
  return true;
}

std::string TTableDestOptions::GetDescription() const {
  std::string d = TDestOptions::GetDescription() + "\r\nDest Fields:\r\n";
  // Lists the fields in the structure with their general kinds, then the database types, both as
  // of the last Refresh.
  for (const std::string &name : struct_->FieldNames)
    d += name + "=" + FieldTypeName(struct_->FieldKind(name)) + "\r\n";
  d += "Dest All Field DB Type:\r\n";
  d += struct_->FieldDBTypes.Text();
  return d;
}

} // namespace tabuvert
