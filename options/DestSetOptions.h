#pragma once
// Destination-set models: they own the table's destination options and decide which
// table those describe, exactly one, or one table per item inside a destination schema.
#include <memory>
#include <string>
#include <vector>

#include "options/DataConvertModel.h"
#include "options/DestOptions.h"
#include "options/SessionContext.h"

namespace tabuvert {

class TMyIniFile;

class TDBObjectFactory;

// The item names handed to PrepareItem: the destination name, then a second name (the
// source item's name in a run; the destination name again in the wizard).
struct TReferableItems {
  TReferableItems() = default;
  TReferableItems(std::string destName, std::string otherName)
      : DestName(std::move(destName)), OtherName(std::move(otherName)) {}
  std::string DestName;
  std::string OtherName;
};

class TDestSetOptions : public TDataConvertModel {
public:
  ~TDestSetOptions() override;

  // "Table".
  std::string GetItemType() const { return "Table"; }
  // The current item's destination options (owned).
  TDestOptions &ItemOptions() const { return *item_; }
  TDestOptions &CurrentDestOptions() const { return *item_; }

  virtual void PrepareItem(const TReferableItems &items) = 0;
  virtual std::string GetItemText() const = 0;

protected:
  explicit TDestSetOptions(std::unique_ptr<TDestOptions> item);
  std::unique_ptr<TDestOptions> item_;
};

// Exactly one table.
class T1ItemDestSetOptions : public TDestSetOptions {
public:
  explicit T1ItemDestSetOptions(std::unique_ptr<TDestOptions> item);

  // Save, load and compare the item options; loading then refreshes them.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;

  void PrepareItem(const TReferableItems &) override {}
  std::string GetItemText() const override { return item_->GetItemText(); }
};

// Places the items of a many-to-many session.
class TDestSetContainOptions : public TDataConvertModel {
public:
  // Points the destination options at the item.
  virtual void PrepareDest(TDestOptions &dest, const TReferableItems &items) = 0;
  // True when the item's table does not exist yet.
  virtual bool TableMissing(const std::string &) const { return false; }
  virtual std::string GetSetText() const = 0;
  // The name with every "\" and "/" replaced by "_".
  virtual std::string SafeTableName(const std::string &name) const;
};

// One table per item inside a destination schema.
class TSchemaContainOptions : public TDestSetContainOptions {
public:
  // Unbound: without factories (reading and writing keys only).
  TSchemaContainOptions() : TSchemaContainOptions(TSessionContext{}) {}
  // Bound to the factories of the target side.
  explicit TSchemaContainOptions(const TSessionContext &context);
  explicit TSchemaContainOptions(TDBObjectFactory *targetFactory);

  TDestSchemaOptions &SchemaOptions() { return schema_; }
  TDestBatchDBOptions &BatchOptions() { return batch_; }
  const std::string &DestSchema() const { return schema_.DestSchema; }
  const std::string &WriteMode() const { return batch_.WriteMode; }
  // The tables of DestSchema (rebuilt by Refresh).
  const std::vector<std::string> &Tables() const { return tables_; }

  // The table options get the schema, the safe table name and the batch write mode;
  // their entries are cleared and they are refreshed.
  void PrepareDest(TDestOptions &dest, const TReferableItems &items) override;
  // The name is not among the schema's tables (case-insensitive).
  bool TableMissing(const std::string &name) const override;
  // DestSchema, or the target database's name when it is empty.
  std::string GetSetText() const override;

  // DestSchema, then LoadType as the mode text.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
  // Rebuilds the table list.
  void Refresh() override;

private:
  TDBObjectFactory *factory_;
  TDestSchemaOptions schema_;
  TDestBatchDBOptions batch_;
  std::vector<std::string> tables_;
};

// One table per item, placed by the container.
class TNItemDestSetOptions : public TDestSetOptions {
public:
  TNItemDestSetOptions(std::unique_ptr<TDestOptions> item, std::unique_ptr<TDestSetContainOptions> container);
  ~TNItemDestSetOptions() override;

  TDestSetContainOptions &Container() const { return *container_; }
  bool TableMissing(const std::string &name) const { return container_->TableMissing(name); }

  // The container only (the item options are not stored).
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
  // The container's Refresh.
  void Refresh() override;

  // The container prepares the item options, which are then refreshed.
  void PrepareItem(const TReferableItems &items) override;
  std::string GetItemText() const override { return container_->GetSetText(); }

private:
  std::unique_ptr<TDestSetContainOptions> container_;
};

} // namespace tabuvert
