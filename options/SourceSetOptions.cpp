/*
 * A source set keeps one source options object and re-aims it at each item, rather than holding
 * options per item. Loading a many-item set leaves that object on the first chosen item, and
 * PrepareItem then moves it to the index given. TNItemSourceSetOptions hands the aiming to its
 * choice object, which for a schema choice writes the schema and table name straight into the
 * shared item. Refresh comes last in loading and preparing, once name and schema are set.
 */
#include "options/SourceSetOptions.h"

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "options/MyIniFile.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// ---- TSourceSetOptions ----

TSourceSetOptions::TSourceSetOptions(std::unique_ptr<TSourceOptions> item) : item_(std::move(item)) {
  // The other methods dereference item_ without a test, so null is refused here.
  if (!item_) throw Error("A source set needs its item options.");
}

TSourceSetOptions::~TSourceSetOptions() = default;

// ---- T1ItemSourceSetOptions ----

T1ItemSourceSetOptions::T1ItemSourceSetOptions(std::unique_ptr<TSourceOptions> item)
    : TSourceSetOptions(std::move(item)) {}

void T1ItemSourceSetOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  item_->SaveToIni(ini, sectionName);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  item_->LoadFromFile(fileName, sectionName);
  item_->Refresh();
}

bool T1ItemSourceSetOptions::IsSame(const TDataConvertModel &other) const {
  return item_->IsSame(SameClassAs<T1ItemSourceSetOptions>(other).ItemOptions());
}

// ---- TSchemaChoiceOptions ----

TSchemaChoiceOptions::TSchemaChoiceOptions(const TSessionContext &context)
    : TSchemaChoiceOptions(context.sourceDBFactory) {}

// The factory is held as a plain, unowned pointer and may be null, which GetSetText allows for.
TSchemaChoiceOptions::TSchemaChoiceOptions(TDBObjectFactory *sourceFactory)
    : factory_(sourceFactory), schema_(sourceFactory) {}

std::string TSchemaChoiceOptions::GetFirstItem() const {
  if (items_.SelectedItems.empty()) throw Error("List index out of bounds (0)");
  return items_.SelectedItems.front();
}

void TSchemaChoiceOptions::PrepareSource(TSourceOptions &source, int index) {
  // The sign is tested first because a negative index cast to size_t would become a huge number.
  // With three items, 0 to 2 pass and 3 raises.
  if (index < 0 || size_t(index) >= items_.SelectedItems.size())
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  // The type is checked before anything is written, so a source of another type is rejected
  // unchanged.
  auto *table = dynamic_cast<TTableSourceOptions *>(&source);
  if (!table) throw Error("A schema choice prepares table sources only, not " + source.ClassName() + ".");
  table->SetSourceSchema(schema_.SourceSchema);
  table->SetItemName(items_.SelectedItems[size_t(index)]);
}

int TSchemaChoiceOptions::IndexOfItem(const std::string &name) const {
  for (size_t i = 0; i < items_.SelectedItems.size(); ++i)
    if (SameText(items_.SelectedItems[i], name)) return int(i);
  return -1;
}

std::string TSchemaChoiceOptions::GetSetText() const {
  // A chosen schema wins. The database name needs both a factory and its dictionary; without
  // either the text is empty.
  if (!schema_.SourceSchema.empty()) return schema_.SourceSchema;
  return factory_ && factory_->GetDictionary() ? factory_->GetDictionary()->GetDatabaseName() : std::string();
}

void TSchemaChoiceOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  schema_.SaveToIni(ini, sectionName);
  items_.SaveToIni(ini, sectionName);
}

void TSchemaChoiceOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  schema_.LoadFromFile(fileName, sectionName);
  items_.LoadFromFile(fileName, sectionName);
}

bool TSchemaChoiceOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TSchemaChoiceOptions>(other);
  return schema_.IsSame(o.schema_) && items_.IsSame(o.items_);
}

// ---- TNItemSourceSetOptions ----

TNItemSourceSetOptions::TNItemSourceSetOptions(std::unique_ptr<TSourceOptions> item,
                                               std::unique_ptr<TSourceSetChoiceOptions> choice,
                                               const std::string &setType)
    : TSourceSetOptions(std::move(item)), choice_(std::move(choice)), setType_(setType) {
  if (!choice_) throw Error("A source set of many items needs its choice.");
  // The base constructor has already rejected a null item, so item_ can be dereferenced here.
  item_->SetType = setType_;
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  choice_->SaveToIni(ini, sectionName);
  item_->SaveToIni(ini, sectionName);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  choice_->LoadFromFile(fileName, sectionName);
  // Files of older many-to-many sessions hold no item keys.
  if (setType_ == "SetTypeNTo1" || ReadTextFile(fileName).find("MapColumns=") != std::string::npos)
    item_->LoadFromFile(fileName, sectionName);
  // The first chosen item replaces whatever item name the keys loaded. An empty choice raises
  // here, before Refresh is reached.
  item_->SetItemName(choice_->GetFirstItem());
  // For a table item under a schema choice, the schema and ShowViews come from the choice and
  // override what the item loaded. Any other pairing keeps the item's own values.
  if (auto *table = dynamic_cast<TTableSourceOptions *>(item_.get())) {
    if (auto *schema = dynamic_cast<TSchemaChoiceOptions *>(choice_.get())) {
      table->SetSourceSchema(schema->SchemaOptions().SourceSchema);
      table->SetShowViews(schema->SchemaOptions().ShowViews);
    }
  }
  item_->Refresh();
}

bool TNItemSourceSetOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TNItemSourceSetOptions>(other);
  return choice_->IsSame(*o.choice_) && item_->IsSame(*o.item_);
}

void TNItemSourceSetOptions::PrepareItem(int index) {
  choice_->PrepareSource(*item_, index);
  // This runs after the item has been re-aimed and before Refresh. For "SetTypeNTo1", or with
  // MapColumns on, this method leaves the selection as it is.
  if (setType_ == "SetTypeNToN" && !item_->MapColumns) item_->ClearSelection();
  item_->Refresh();
}

} // namespace tabuvert
