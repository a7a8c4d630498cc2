#pragma once
// Source-set models: they own the item's source options and decide which item those
// describe, exactly one item or one item after the other out of a chosen list of tables
// of one schema.
#include <memory>
#include <string>
#include <vector>

#include "options/DataConvertModel.h"
#include "options/SessionContext.h"
#include "options/SourceOptions.h"

namespace tabuvert {

class TMyIniFile;

class TDBObjectFactory;

class TSourceSetOptions : public TDataConvertModel {
public:
  ~TSourceSetOptions() override;

  // "Table" or "Query": the item options' type.
  std::string GetItemType() const { return item_->GetItemType(); }
  // The current item's source options (owned).
  TSourceOptions &ItemOptions() const { return *item_; }
  TSourceOptions &CurrentSourceOptions() const { return *item_; }

  virtual void BeforePrepareItems() {}
  // Points the item options at item index (0-based).
  virtual void PrepareItem(int index) = 0;
  virtual int GetItemCount() const = 0;
  virtual std::string GetItemText(int index) const = 0;

protected:
  explicit TSourceSetOptions(std::unique_ptr<TSourceOptions> item);
  std::unique_ptr<TSourceOptions> item_;
};

// Exactly one item.
class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
  explicit T1ItemSourceSetOptions(std::unique_ptr<TSourceOptions> item);

  // Save, load and compare the item options; loading then refreshes them.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;

  void PrepareItem(int) override {}
  int GetItemCount() const override { return 1; }
  std::string GetItemText(int) const override { return item_->GetItemText(); }
};

// Decides which items a many-item source reads.
class TSourceSetChoiceOptions : public TDataConvertModel {
public:
  // Name conversions between a chosen item and a source item name (unchanged here).
  virtual std::string ItemNameToSourceName(const std::string &name) const { return name; }
  virtual std::string SourceNameToItemName(const std::string &name) const { return name; }
  // The first chosen item; raises the list-index error when none is chosen.
  virtual std::string GetFirstItem() const = 0;
  virtual int GetItemCount() const = 0;
  // Points the source options at chosen item index.
  virtual void PrepareSource(TSourceOptions &source, int index) = 0;
  // Index of a chosen item by name (case-insensitive); -1 when absent.
  virtual int IndexOfItem(const std::string &name) const = 0;
  virtual std::vector<std::string> GetItems() const = 0;
  virtual std::string GetSetText() const = 0;
  // The destination name proposed for an item: the name itself.
  virtual std::string DestNameForItem(const std::string &name) const { return name; }
  virtual void AfterLoad() {}
};

// Chosen tables of one schema.
class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
public:
  // Unbound: without factories (reading and writing keys only).
  TSchemaChoiceOptions() : TSchemaChoiceOptions(TSessionContext{}) {}
  // Bound to the factories of the source side.
  explicit TSchemaChoiceOptions(const TSessionContext &context);
  explicit TSchemaChoiceOptions(TDBObjectFactory *sourceFactory);

  TSourceSchemaOptions &SchemaOptions() { return schema_; }
  const TSourceSchemaOptions &SchemaOptions() const { return schema_; }
  TSourceItemsOptions &ItemsOptions() { return items_; }
  const std::vector<std::string> &SelectedItems() const { return items_.SelectedItems; }

  std::string GetFirstItem() const override;
  int GetItemCount() const override { return int(items_.SelectedItems.size()); }
  // The table source's schema := SourceSchema, its table := chosen item index.
  void PrepareSource(TSourceOptions &source, int index) override;
  int IndexOfItem(const std::string &name) const override;
  std::vector<std::string> GetItems() const override { return items_.SelectedItems; }
  // SourceSchema, or the source database's name when it is empty.
  std::string GetSetText() const override;

  // The schema keys, then SelectedItems.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;

private:
  TDBObjectFactory *factory_;
  TSourceSchemaOptions schema_;
  TSourceItemsOptions items_;
};

// One item after the other out of the choice's items.
class TNItemSourceSetOptions : public TSourceSetOptions {
public:
  // setType: "SetTypeNTo1" or "SetTypeNToN"; given to the item options.
  TNItemSourceSetOptions(std::unique_ptr<TSourceOptions> item, std::unique_ptr<TSourceSetChoiceOptions> choice,
                         const std::string &setType);
  ~TNItemSourceSetOptions() override;

  const std::string &SetType() const { return setType_; }
  TSourceSetChoiceOptions &Choice() const { return *choice_; }

  // The choice, then the item options.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  // The choice; the item options (many-to-many files only when they hold item keys); the
  // item's table := the first chosen item; Refresh of the item options.
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;

  // The choice prepares the item; many-to-many without MapColumns clears the selection;
  // then the item options are refreshed.
  void PrepareItem(int index) override;
  int GetItemCount() const override { return choice_->GetItemCount(); }
  std::string GetItemText(int) const override { return choice_->GetSetText(); }

  int IndexOfItem(const std::string &name) const { return choice_->IndexOfItem(name); }
  std::vector<std::string> GetItems() const { return choice_->GetItems(); }
  std::string DestNameForItem(const std::string &name) const { return choice_->DestNameForItem(name); }

private:
  std::unique_ptr<TSourceSetChoiceOptions> choice_;
  std::string setType_;
};

} // namespace tabuvert
