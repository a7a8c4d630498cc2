/*
 * Holds the destination side of a session: one table's options, used as they are or aimed item by
 * item at tables of a destination schema. The one-table form stores and loads the item options
 * themselves. The many-table form stores its container instead, and PrepareItem hands the item
 * names to that container, which changes the shared item options in place. The schema container
 * answers TableMissing from a cached table list, so Refresh has to run after the schema changes or
 * a table is created. Factories are borrowed and may be null.
 */
#include "options/DestSetOptions.h"

#include <algorithm>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "options/MyIniFile.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// ---- TDestSetOptions ----

TDestSetOptions::TDestSetOptions(std::unique_ptr<TDestOptions> item) : item_(std::move(item)) {
  // ItemOptions dereferences item_ without a check, so a null item is refused here.
  if (!item_) throw Error("A destination set needs its item options.");
}

TDestSetOptions::~TDestSetOptions() = default;

// ---- T1ItemDestSetOptions ----

T1ItemDestSetOptions::T1ItemDestSetOptions(std::unique_ptr<TDestOptions> item) : TDestSetOptions(std::move(item)) {}

void T1ItemDestSetOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  item_->SaveToIni(ini, sectionName);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  item_->LoadFromFile(fileName, sectionName);
  try {
    // A NotFound error is rethrown with a hint added and its kind kept, so callers can still test
    // for it; errors of other kinds pass unchanged.
    item_->Refresh();
  } catch (const Error &e) {
    if (e.kind() != ErrorKind::NotFound) throw;
    // One table is written into as it is; tell what makes a missing one.
    throw Error(e.message() + " A one-table session writes into an existing table; a Tables To Tables session "
                              "whose item says \"To Be Created\" (or the window's create-table dialog) makes it.",
                ErrorKind::NotFound);
  }
}

bool T1ItemDestSetOptions::IsSame(const TDataConvertModel &other) const {
  return item_->IsSame(SameClassAs<T1ItemDestSetOptions>(other).ItemOptions());
}

// ---- TDestSetContainOptions ----

std::string TDestSetContainOptions::SafeTableName(const std::string &name) const {
  std::string s = name;
  std::replace(s.begin(), s.end(), '\\', '_');
  std::replace(s.begin(), s.end(), '/', '_');
  return s;
}

// ---- TSchemaContainOptions ----

TSchemaContainOptions::TSchemaContainOptions(const TSessionContext &context)
    : TSchemaContainOptions(context.targetDBFactory) {}

TSchemaContainOptions::TSchemaContainOptions(TDBObjectFactory *targetFactory)
    : factory_(targetFactory), schema_(targetFactory) {
  // A virtual call in a constructor runs this class's own Refresh, not a derived override. With a
  // null factory it leaves the table list empty.
  Refresh();
}

void TSchemaContainOptions::PrepareDest(TDestOptions &dest, const TReferableItems &items) {
  auto *table = dynamic_cast<TTableDestOptions *>(&dest);
  if (!table) throw Error("A schema container prepares table destinations only, not " + dest.ClassName() + ".");
  // Schema and name are set before the refresh so that it works on the new table. The same options
  // object serves item after item, hence the clearing of the previous item's entries.
  table->SetDestSchema(schema_.DestSchema);
  table->SetDestTable(SafeTableName(items.DestName));
  table->SetWriteMode(batch_.WriteMode);
  table->ClearEntries();
  table->Refresh();
}

// Looks in the list of the last Refresh, not in the database. With "Orders" listed, "ORDERS" is
// not missing; with an empty list, as without a connection, any name counts as missing.
bool TSchemaContainOptions::TableMissing(const std::string &name) const {
  return std::none_of(tables_.begin(), tables_.end(), [&](const std::string &t) { return SameText(t, name); });
}

std::string TSchemaContainOptions::GetSetText() const {
  if (!schema_.DestSchema.empty()) return schema_.DestSchema;
  return factory_ && factory_->GetDictionary() ? factory_->GetDictionary()->GetDatabaseName() : std::string();
}

void TSchemaContainOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  schema_.SaveToIni(ini, sectionName);
  batch_.SaveToIni(ini, sectionName);
}

// Loading a new schema does not rebuild tables_; a Refresh must follow before TableMissing is
// asked about it.
void TSchemaContainOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  schema_.LoadFromFile(fileName, sectionName);
  batch_.LoadFromFile(fileName, sectionName);
}

bool TSchemaContainOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TSchemaContainOptions>(other);
  // tables_ is left out because it is derived from the schema and the connection.
  return schema_.IsSame(o.schema_) && batch_.IsSame(o.batch_);
}

void TSchemaContainOptions::Refresh() {
  // Cleared before the checks, so a lost connection leaves an empty list rather than the tables of
  // an earlier schema.
  tables_.clear();
  if (!factory_ || !factory_->GetDictionary() || !factory_->GetConnection().Connected()) return;
  tables_ = factory_->GetDictionary()->GetTables(schema_.DestSchema);
}

// ---- TNItemDestSetOptions ----

TNItemDestSetOptions::TNItemDestSetOptions(std::unique_ptr<TDestOptions> item,
                                           std::unique_ptr<TDestSetContainOptions> container)
    : TDestSetOptions(std::move(item)), container_(std::move(container)) {
  if (!container_) throw Error("A destination set of many tables needs its container.");
}

TNItemDestSetOptions::~TNItemDestSetOptions() = default;

void TNItemDestSetOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  container_->SaveToIni(ini, sectionName);
}

void TNItemDestSetOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  container_->LoadFromFile(fileName, sectionName);
}

bool TNItemDestSetOptions::IsSame(const TDataConvertModel &other) const {
  return container_->IsSame(SameClassAs<TNItemDestSetOptions>(other).Container());
}

void TNItemDestSetOptions::Refresh() { container_->Refresh(); }

void TNItemDestSetOptions::PrepareItem(const TReferableItems &items) {
  container_->PrepareDest(*item_, items);
  item_->Refresh();
}

} // namespace tabuvert
