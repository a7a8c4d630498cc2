/*
 * Pairs source items with destination tables and readies both sides for one item at a time. In a
 * many-to-many session PrepareItem finds the included row, moves the source set to it, creates the
 * destination table if it is missing, points the destination options at it and then applies a
 * field map; AfterItem builds the new table's indexes. The source and destination halves work on
 * one row list owned by the map. The source and destination sets are borrowed and must be attached
 * before items are prepared. The session-file texts for rows and field maps are read and written
 * here too.
 */
#include "options/ItemMapOptions.h"

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/TableStruct.h"
#include "engine/DBConvertObjectFactory.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/MyIniFile.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "schema/CreateDestTableCommand.h"
#include "schema/TableCreateHelper.h"

namespace tabuvert {

// ---- Session-file texts ----

// Rows "include;source;dest" joined by "|"; "#" separates the fields of older files that have no
// ";". A name holding one of ";|#" or a double quote is written in double quotes.
TItemMapItems ParseTableMaps(std::string_view text) {
  // A ";" inside quotes does not count, so -1#"a;b"#c is still split at "#" and gives the source
  // name a;b.
  const char sep = ContainsOutsideQuotes(text, ';') ? ';' : '#';
  TItemMapItems rows;
  for (const std::string &part : SplitOutsideQuotes(text, '|')) {
    std::vector<std::string> f = SplitQuotedFields(part, sep);
    TItemMapItem row;
    row.Include = MapTextToBool(f[0]);
    // Excluded rows are not kept, so row positions after loading count the included rows of the
    // text.
    if (!row.Include) continue;
    if (f.size() > 1) row.SourceName = f[1];
    if (f.size() > 2) row.DestName = f[2];
    rows.push_back(std::move(row));
  }
  return rows;
}

// A row with source a;b and destination T is written as -1;"a;b";T, which ParseTableMaps splits
// back into the same two names.
std::string FormatTableMaps(const TItemMapItems &rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i)
    out += (i ? "|" : "") + BoolToListStr(rows[i].Include) + ";" + QuoteFieldIf(rows[i].SourceName, ";|#") + ";" +
           QuoteFieldIf(rows[i].DestName, ";|#");
  return out;
}

NameValueList ParseFieldsMaps(std::string_view text) {
  std::string t(text);
  if (t.find(';') == std::string::npos) t = ReplaceAll(t, "#", ";");
  // Quotes around whole entries are dropped before the split, so "T1=-1;ID;ID;;0","T2=-1;A;B;;0"
  // gives two lines, each a source name, "=" and its field map.
  t = ReplaceAll(t, "\"", "");
  NameValueList maps;
  // Blank text returns before the split and so gives an empty list, not a nameless entry.
  if (Trim(t).empty()) return maps;
  for (const std::string &part : Split(t, ','))
    maps.Add(part);
  return maps;
}

std::string FormatFieldsMaps(const NameValueList &maps) { return ToDelimitedText(maps.Lines()); }

// ---- TItemMapOptions ----

TItemMapOptions::~TItemMapOptions() = default;

int TItemMapOptions::GetItemCount() const { return sourceSet_ ? sourceSet_->GetItemCount() : 0; }

bool TItemMapOptions::IsSame(const TDataConvertModel &other) const {
  // The result is discarded because the base compares no contents; the attached sets are not
  // looked at.
  SameClassAs<TItemMapOptions>(other);
  return true;
}

TSourceSetOptions &TItemMapOptions::CheckedSourceSet() const {
  if (!sourceSet_) throw Error(ClassName() + " has no source set");
  return *sourceSet_;
}

TDestSetOptions &TItemMapOptions::CheckedDestSet() const {
  if (!destSet_) throw Error(ClassName() + " has no destination set");
  return *destSet_;
}

// ---- TNTo1ItemMapOptions ----

std::string TItemMapOptions::ItemSourceName(int index) const {
  auto *set = dynamic_cast<const TNItemSourceSetOptions *>(sourceSet_);
  // A source set that does not hold a list of items has no names to offer, so the answer is empty
  // rather than an error.
  if (!set) return "";
  std::vector<std::string> items = set->GetItems();
  return index >= 0 && size_t(index) < items.size() ? items[size_t(index)] : "";
}

std::string TNToNItemMapOptions::ItemSourceName(int index) const {
  try {
    // index counts included rows, so it is turned into a row position first. GetOriginIndex throws
    // when there is no such row, which becomes an empty name here.
    return rows_[size_t(GetOriginIndex(index))].SourceName;
  } catch (const Error &) {
    return "";
  }
}

// Maps the candidate source columns to the destination's columns, then loads the result through
// the translator as if it were a stored map. This replaces the source selection and the
// destination entries. Columns without a partner are logged and left out; it throws if not a
// single one finds a partner.
void MapColumnsAutomatically(TSourceOptions &source, TTableDestOptions &dest) {
  source.Refresh();
  dest.Refresh();
  const std::vector<std::string> destColumns = dest.TableFieldNames();
  if (destColumns.empty()) return; // no such table: writing it says so
  const std::vector<std::string> &columns = source.OriginColumns();
  // The candidates: the selected columns when there is a selection (by position, or by
  // name alone as older files store it), else all.
  std::vector<size_t> candidates;
  for (size_t i = 0; i < columns.size(); ++i) {
    // Starts true when neither positions nor names are selected, which makes the whole column list
    // the candidates.
    bool selected = source.SelectedPositions().empty() && source.SelectedColumnNames().empty();
    if (source.IsColumnSelected(int(i))) selected = true;
    // Names count only while there are no positions; otherwise a second column of the same name
    // could slip into a selection made by position.
    if (source.SelectedPositions().empty())
      for (const std::string &name : source.SelectedColumnNames())
        selected = selected || SameText(name, columns[i]);
    if (selected) candidates.push_back(i);
  }
  std::vector<std::string> names;
  for (size_t i : candidates)
    names.push_back(columns[i]);
  // AutoColumnMap sees just the candidates, so its rule by position compares their number with the
  // destination's. Two columns selected out of five can thus be matched by position to a table of
  // two.
  std::vector<TFieldMapSegment> mapped = AutoColumnMap(names, destColumns);
  // DecodeFieldMap takes a segment's index as the source position, so the list is spread back to
  // full length. With A, B, C and only A and C selected, the results go to 0 and 2, and B keeps an
  // excluded segment at 1.
  std::vector<TFieldMapSegment> segments(columns.size());
  for (size_t i = 0; i < columns.size(); ++i)
    segments[i].SourceColumn = columns[i];
  bool any = false;
  for (size_t k = 0; k < candidates.size(); ++k) {
    segments[candidates[k]] = mapped[k];
    any = any || mapped[k].Include;
    if (!mapped[k].Include)
      TLog::GetLogger("cmdline").Info("Column " + columns[candidates[k]] + " of " + source.GetItemName() +
                                      " has no column of its name in table " + dest.GetItemName() + ": left out");
  }
  if (!any)
    throw Error("No column of " + source.GetItemName() + " has a column of its name in table " + dest.GetItemName() +
                ", and the two differ in their number of columns; map the columns in the session");
  TFieldsMapStringTranslator translator;
  translator.SetSourceOptions(&source);
  translator.SetDestOptions(&dest);
  translator.DecodeFieldMap(FormatFieldMap(segments));
}

void T1To1ItemMapOptions::PrepareItem(int) {
  if (!sourceSet_ || !destSet_) return;
  auto *dest = dynamic_cast<TTableDestOptions *>(&destSet_->CurrentDestOptions());
  if (!dest || dest->GetItemName().empty()) return;
  // Existing entries are a mapping already loaded or chosen, which the automatic one would wipe
  // out.
  if (dest->EntryCount() > 0) return;
  MapColumnsAutomatically(sourceSet_->CurrentSourceOptions(), *dest);
}

void TNTo1ItemMapOptions::PrepareItem(int index) {
  CheckedSourceSet().PrepareItem(index);
  TDestOptions &dest = CheckedDestSet().CurrentDestOptions();
  // These flags tell the destination where the item stands in the run into one table. With three
  // items, index 0 is first and index 2 is last; a single item is both.
  dest.manyToOne = true;
  dest.firstItem = index == 0;
  dest.lastItem = index + 1 == GetItemCount();
}

// ---- TItemMapSourceColumnOptions ----

std::vector<std::string> TItemMapSourceColumnOptions::SourceNames() const {
  std::vector<std::string> names;
  if (rows_)
    for (const TItemMapItem &row : *rows_)
      names.push_back(row.SourceName);
  return names;
}

void TItemMapSourceColumnOptions::SetSourceNames(const std::vector<std::string> &names) {
  if (!rows_) throw Error("The item map has no rows");
  rows_->clear();
  // Destination names start empty, and the rows held before are gone. The destination half sees
  // the change at once, since it points at the same list.
  for (const std::string &name : names)
    rows_->push_back(TItemMapItem{true, name, ""});
}

void TTableItemMapSourceColumnOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  std::vector<std::string> names;
  // The keys are tried in this order and the first one that gives names wins; the lists are not
  // merged.
  for (const char *key : {"SelectedItems", "SelectedTables", "Tables"}) {
    names = FromDelimitedText(ini.ReadString(sectionName, key));
    if (!names.empty()) break;
  }
  SetSourceNames(names);
}

// ---- TTableItemMapDestColumnOptions ----

TTableItemMapDestColumnOptions::TTableItemMapDestColumnOptions(const TSessionContext &context)
    : TTableItemMapDestColumnOptions(context.sourceDBFactory, context.targetDBFactory) {
  if (context.targetConvertFactory)
    keepSourceConstraints_ = context.targetConvertFactory->Settings().KeepSourceConstraints;
}

TTableItemMapDestColumnOptions::TTableItemMapDestColumnOptions(TDBObjectFactory *sourceFactory,
                                                               TDBObjectFactory *targetFactory)
    : sourceFactory_(sourceFactory), targetFactory_(targetFactory), helper_(std::make_unique<TTableCreateHelper>()) {}

TTableItemMapDestColumnOptions::~TTableItemMapDestColumnOptions() = default;

void TTableItemMapDestColumnOptions::SetSourceSet(TSourceSetOptions *sourceSet) {
  TItemMapDestColumnOptions::SetSourceSet(sourceSet);
  // The translator keeps the address of the current options, not of the set. A set that swapped
  // its options object would need attaching again. A null set detaches the translator, which then
  // throws when used.
  translator_.SetSourceOptions(sourceSet ? &sourceSet->CurrentSourceOptions() : nullptr);
}

void TTableItemMapDestColumnOptions::SetDestSet(TDestSetOptions *destSet) {
  TItemMapDestColumnOptions::SetDestSet(destSet);
  translator_.SetDestOptions(destSet ? &destSet->CurrentDestOptions() : nullptr);
}

bool TTableItemMapDestColumnOptions::FindFieldMap(const std::string &sourceName, std::string &text) const {
  auto it = fieldMapIndex_.find(LowerCase(sourceName));
  // The index is keyed by lower-case name, so the lookup ignores case; its value is the position
  // of the line in fieldMaps_.
  if (it == fieldMapIndex_.end()) return false;
  text = fieldMaps_.ValueFromIndex(it->second);
  return true;
}

void TTableItemMapDestColumnOptions::SetFieldMap(const std::string &sourceName, const std::string &text) {
  std::string line = sourceName + "=" + text;
  // Count before the Add is the position the new line will get. When the name is known, the value
  // offered here is ignored and the line at the old position is replaced, so positions stay valid.
  auto [it, added] = fieldMapIndex_.try_emplace(LowerCase(sourceName), fieldMaps_.Count());
  if (added)
    fieldMaps_.Add(line);
  else
    fieldMaps_[it->second] = line;
}

void TTableItemMapDestColumnOptions::IndexFieldMaps() {
  fieldMapIndex_.clear();
  fieldMapIndex_.reserve(fieldMaps_.Count());
  // try_emplace keeps the first of several lines whose names differ only in case. Lines without
  // "=" stay in the list but cannot be found.
  for (size_t i = 0; i < fieldMaps_.Count(); ++i)
    if (fieldMaps_[i].find('=') != std::string::npos) fieldMapIndex_.try_emplace(LowerCase(fieldMaps_.Name(i)), i);
}

// Returns the name of the table to write into: the given one if it exists, else the one the create
// command reports. Sets created_, which PrepareFieldMap reads, so the two must run in this order
// for the same item.
std::string TTableItemMapDestColumnOptions::EnsureDestTable(const std::string &name) {
  std::string result = name;
  created_ = false;
  // Indexes of a table whose item ended before its AfterItem still come, before the next
  // table is planned.
  if (command_ && command_->IndexesPending()) {
    try {
      command_->CreateIndexes();
    } catch (const std::exception &e) {
      // Logged and not rethrown: a failed index belongs to the previous table and must not stop
      // this one.
      GlobalLog().Error(e.what());
    }
  }
  auto *destSet = dynamic_cast<TNItemDestSetOptions *>(destSet_);
  if (!destSet) throw Error("The destination set of a many-to-many map must hold one table per item");
  // The list is read again for each item, because tables made for earlier items are not in the
  // cached one.
  destSet->Container().Refresh();
  if (!destSet->TableMissing(name)) return result;

  created_ = true;
  if (!targetFactory_) throw Error("Can not create table " + name + ": no target database");
  // Made on first use: the target kind's table creator is needed only when a table is missing.
  if (!command_) {
    command_ = std::make_unique<TCreateDestTableCommand>(*targetFactory_);
    command_->SetKeepSourceConstraints(keepSourceConstraints_);
  }
  auto *container = dynamic_cast<TSchemaContainOptions *>(&destSet->Container());
  const std::string destSchema = container ? container->DestSchema() : std::string();
  const std::string targetKind = GetProviderName(targetFactory_->GetDBType());
  TSourceOptions &source = sourceSet_->CurrentSourceOptions();
  // A table source is created from the source database's dictionary, which needs a source factory.
  // Other sources have no such description, so their columns come from the field types they
  // report, translated to the target kind.
  if (auto *table = dynamic_cast<TTableSourceOptions *>(&source)) {
    if (!sourceFactory_ || !sourceFactory_->GetDictionary())
      throw Error("Can not create table " + name + ": no source database");
    result =
        command_->CreateFromSourceTable(*sourceFactory_->GetDictionary(), GetProviderName(sourceFactory_->GetDBType()),
                                        table->SourceSchema(), name, destSchema, targetKind, table->SourceTable());
  } else {
    source.Refresh();
    // The struct has to be refreshed before the type names are taken from it below.
    source.RefreshTableStruct();
    helper_->Schema = destSchema;
    helper_->TableName = name;
    helper_->MapFieldKinds(source.TableStruct().GetFieldTypeNames(), targetKind);
    result = command_->CreateFromFieldTypes(destSchema, name, helper_->ColumnTypes);
  }
  return result;
}

// Chooses the field map in order: a table just created takes all columns, then a stored map is
// used, and last comes automatic mapping, allowed just for rows marked as to be created. Without
// one of these it throws.
void TTableItemMapDestColumnOptions::PrepareFieldMap(const std::string &sourceName) {
  if (!sourceSet_ || !destSet_) throw Error("The item map has no source or destination set");
  if (created_) {
    sourceSet_->CurrentSourceOptions().SelectAllColumns();
    destSet_->CurrentDestOptions().AutoDetectAllDates();
    // Encoded after the selection is made, since the text is built from it. Storing it matters
    // because PrepareItem puts the real table name in the row: a later pass finds the table
    // present and decodes this map.
    SetFieldMap(sourceName, translator_.EncodeFieldMap());
    return;
  }
  std::string text;
  if (FindFieldMap(sourceName, text)) {
    translator_.DecodeFieldMap(text);
    return;
  }
  auto *dest = dynamic_cast<TTableDestOptions *>(&destSet_->CurrentDestOptions());
  if (!destToBeCreated_ || !dest)
    throw Error("No field map is stored for the source table " + sourceName +
                "; map its fields, or let its destination table be created");
  MapColumnsAutomatically(sourceSet_->CurrentSourceOptions(), *dest);
}

void TTableItemMapDestColumnOptions::AfterItem() {
  // command_ is null as long as no table had to be created, and then there is nothing to index.
  if (command_) command_->CreateIndexes();
}

std::string TTableItemMapDestColumnOptions::GetDestName(int row) const {
  if (!rows_ || row < 0 || size_t(row) >= rows_->size())
    throw Error("List index out of bounds (" + std::to_string(row) + ")");
  return (*rows_)[size_t(row)].DestName;
}

void TTableItemMapDestColumnOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteString(sectionName, "TableMaps", rows_ ? FormatTableMaps(*rows_) : std::string());
  ini.WriteString(sectionName, "FieldsMaps", FormatFieldsMaps(fieldMaps_));
}

void TTableItemMapDestColumnOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  // Both texts are parsed before anything is assigned, so a bad include value throws and leaves
  // the rows and field maps as they were.
  TItemMapItems rows = ParseTableMaps(ini.ReadString(sectionName, "TableMaps"));
  NameValueList maps = ParseFieldsMaps(ini.ReadString(sectionName, "FieldsMaps"));
  if (rows_) *rows_ = std::move(rows);
  fieldMaps_ = std::move(maps);
  // The index holds positions in the replaced list and has to be rebuilt with it.
  IndexFieldMaps();
}

bool TTableItemMapDestColumnOptions::IsSame(const TDataConvertModel &other) const {
  // The rows are compared by the owning map, so they are left out here.
  return fieldMaps_ == SameClassAs<TTableItemMapDestColumnOptions>(other).fieldMaps_;
}

// ---- TNToNItemMapOptions ----

TNToNItemMapOptions::TNToNItemMapOptions(std::unique_ptr<TItemMapSourceColumnOptions> sourceColumns,
                                         std::unique_ptr<TItemMapDestColumnOptions> destColumns)
    : sourceColumns_(std::move(sourceColumns)), destColumns_(std::move(destColumns)) {
  if (!sourceColumns_ || !destColumns_) throw Error("A many-to-many item map needs both of its halves");
  // Both halves keep the address of rows_, so the map must stay where it is in memory while they
  // are in use.
  sourceColumns_->SetRows(&rows_);
  destColumns_->SetRows(&rows_);
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions *sourceSet) {
  TItemMapOptions::SetSourceSet(sourceSet);
  sourceColumns_->SetSourceSet(sourceSet);
  destColumns_->SetSourceSet(sourceSet);
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions *destSet) {
  TItemMapOptions::SetDestSet(destSet);
  destColumns_->SetDestSet(destSet);
}

int TNToNItemMapOptions::GetItemCount() const {
  int n = 0;
  for (const TItemMapItem &row : rows_)
    if (row.Include) ++n;
  return n;
}

int TNToNItemMapOptions::GetOriginIndex(int index) const {
  int seen = -1;
  // An excluded row stops at the first test and does not advance seen. With rows included,
  // excluded, included, index 1 gives row 2. A negative index matches nothing and throws below.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].Include && ++seen == index) return int(i);
  throw Error("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

// Prepares the index-th included row. The source is positioned first, because both the generated
// table name and the creation of a missing table depend on the current source item.
void TNToNItemMapOptions::PrepareItem(int index) {
  TItemMapItem &row = rows_[size_t(GetOriginIndex(index))];
  const std::string src = row.SourceName;
  std::string dest = row.DestName;
  // Recorded before dest is replaced by a real name; PrepareFieldMap needs to know that the row
  // carried the marker.
  if (auto *tables = dynamic_cast<TTableItemMapDestColumnOptions *>(destColumns_.get()))
    tables->SetDestToBeCreated(SameText(dest, TItemMapItem::kToBeCreated));

  auto *sourceSet = dynamic_cast<TNItemSourceSetOptions *>(&CheckedSourceSet());
  if (!sourceSet) throw Error("The source set of a many-to-many map must hold one table per item");
  int position = sourceSet->IndexOfItem(src);
  if (position < 0) throw Error("The source table " + src + " is not among the chosen tables");
  sourceSet->PrepareItem(position);

  if (SameText(dest, TItemMapItem::kToBeCreated)) dest = sourceSet->DestNameForItem(src);
  // The destination options open the table under its safe name; it is made under that name.
  if (auto *destSet = dynamic_cast<TNItemDestSetOptions *>(destSet_)) dest = destSet->Container().SafeTableName(dest);
  std::string createError;
  try {
    dest = destColumns_->EnsureDestTable(dest);
  } catch (const std::exception &e) {
    // The error is held back, not thrown, as the table may still open. It is reported again if the
    // steps below fail.
    createError = e.what();
    GlobalLog().Error(createError);
  }

  // The row takes the name actually used, so the marker is gone and a later pass goes to the same
  // table.
  row.DestName = dest;
  try {
    // The field map comes second, since decoding fills entries that preparing the destination
    // clears.
    CheckedDestSet().PrepareItem(TReferableItems(dest, src));
    destColumns_->PrepareFieldMap(src);
  } catch (const std::exception &e) {
    // The item fails on the table that could not be made: say why it is missing.
    if (createError.empty()) throw;
    const std::string prefix = "Can not create table ";
    // The prefix is added just when missing: "denied" for T1 becomes "Can not create table T1:
    // denied", while a message that already starts so is kept. The follow-on error goes on a
    // second line.
    throw Error((StartsText(prefix, createError) ? "" : prefix + dest + ": ") + createError + "\r\n" + e.what());
  }
}

void TNToNItemMapOptions::AfterItem(int) { destColumns_->AfterItem(); }

void TNToNItemMapOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  sourceColumns_->SaveToIni(ini, sectionName);
  destColumns_->SaveToIni(ini, sectionName);
}

void TNToNItemMapOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  // The order matters: both halves fill the same rows, and with the table halves the pairs read
  // from TableMaps replace the bare source names.
  sourceColumns_->LoadFromFile(fileName, sectionName);
  destColumns_->LoadFromFile(fileName, sectionName);
}

bool TNToNItemMapOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TNToNItemMapOptions>(other);
  return rows_ == o.rows_ && sourceColumns_->IsSame(*o.sourceColumns_) && destColumns_->IsSame(*o.destColumns_);
}

} // namespace tabuvert
