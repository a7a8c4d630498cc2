#pragma once
// The destination area of the wizards: one target table (schema, table, load type, update
// key, a new table made from the source) for the one-table kinds, a target schema and an
// import type for Tables To Tables. Every setting lives in the destination options models.
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "gui/wizards/SourceParts.h"

class QGroupBox;

namespace tabuvert {

class TDBDictionary;
class TDBObjectFactory;
class TDestBatchDBOptions;
class TDestSchemaOptions;
class TDestTableOptions;
class TSchemaContainOptions;
class TSourceOptions;
class TTableDestOptions;

// Offers the create-table dialog in design mode for a new target table made from the source:
// a table source's structure mapped to the target kind, or the columns of a query's field
// kinds; named after the source item.
class TDestTableCreator {
public:
  TDestTableCreator(TDBObjectFactory &target, TDBObjectFactory *source, bool keepSourceConstraints = false);
  ~TDestTableCreator();
  void SetSourceOptions(TSourceOptions *options) { source_ = options; }
  void SetSchema(const std::string &schema) { schema_ = schema; }
  // Shows the dialog (through ExecDialog); true when a table was created.
  bool Execute(QWidget *parent);
  const std::string &GetCreatedTableName() const { return created_; }

private:
  TDBObjectFactory &target_;
  TDBObjectFactory *sourceSide_;
  bool keepSourceConstraints_;
  TSourceOptions *source_ = nullptr;
  std::string schema_;
  std::string created_;
};

// ---- Packages ----

class TDestSchemaUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QLabel> lblDestSchema;
  QPointer<QComboBox> cbbDestSchema;
  QPointer<QTableWidget> grdTableList; // optional
};

class TDestTableUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QComboBox> cbbDestTable;
  QPointer<QAbstractButton> btnNewTable;
  QPointer<QAbstractButton> btnRefreshTables;
  QPointer<QComboBox> cbbLoadType;
  QPointer<QLabel> lblUpdateKey;
  QPointer<QComboBox> cbbUpdateKey;
  QPointer<QAbstractButton> btnShowTableData;  // optional
  QPointer<QAbstractButton> btnShowTableCount; // optional
};

class TTableDestUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  TDestSchemaUIPackage Schema;
  TDestTableUIPackage Table;
};

class TDestBatchDBUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QGroupBox> rgConvertType;
};

class TSchemaContainUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  TDestSchemaUIPackage Schema;
  TDestBatchDBUIPackage Batch;
};

class TNItemDestSetUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override { Container.Bind(page); }
  TSchemaContainUIPackage Container;
};

// ---- Views ----

class TDestSchemaView : public TPartView {
  Q_OBJECT
public:
  TDestSchemaView(TDestSchemaUIPackage &ui, TDBDictionary *dictionary);
  bool HasSchemas() const { return hasSchemas_; }
  std::string Schema() const;
  // Selects the schema, else the first one; refills the table grid.
  void SelectSchema(const std::string &name);
  void FillGrid();

private:
  TDestSchemaUIPackage &ui_;
  TDBDictionary *dictionary_;
  bool hasSchemas_ = false;
  std::string schema_; // the schema of a kind without schemas
};

class TDestTableView : public TPartView {
  Q_OBJECT
public:
  TDestTableView(TDestTableUIPackage &ui, TDBDictionary *dictionary);
  TDestTableUIPackage &UI() const { return ui_; }
  const std::string &SchemaName() const { return schema_; }
  std::string Table() const;
  std::string LoadType() const;
  std::string UpdateKey() const;
  // Refills the table list (reselecting the table) when the schema differs.
  void SetSchema(const std::string &schema);
  void FillTables();
  // Selects the table (its update keys listed); false when the list has no such table.
  bool SelectTable(const std::string &name);
  void SelectLoadType(const std::string &mode);
  void SelectUpdateKey(const std::string &key);
  // The table's single-column unique index columns, then its other columns; no key chosen.
  void FillUpdateKeys();
  bool ValidateView() override;

private:
  void ShowUpdateKey();
  TDestTableUIPackage &ui_;
  TDBDictionary *dictionary_;
  std::string schema_;
};

class TDestBatchDBView : public TPartView {
  Q_OBJECT
public:
  explicit TDestBatchDBView(TDestBatchDBUIPackage &ui);
  // The chosen item's text ("Replace", "Append", "Struct Only").
  std::string ImportType() const;
  void SelectImportType(const std::string &text);

private:
  TDestBatchDBUIPackage &ui_;
};

// ---- Controllers ----

class TDestController : public TDataConvertController {
public:
  virtual void SetSourceOptions(TSourceOptions *options) { sourceOptions_ = options; }
  virtual void ViewDestination() {}

protected:
  TSourceOptions *sourceOptions_ = nullptr;
};

class TDestSchemaController : public TDataConvertController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  void UpdateOptions() override;
  void UpdateView() override;
  TDestSchemaView *view() const { return static_cast<TDestSchemaView *>(View()); }

private:
  TDestSchemaOptions *options_ = nullptr;
};

class TDestTableController : public TDestController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  void UpdateOptions() override;
  void UpdateView() override;
  TDestTableView *view() const { return static_cast<TDestTableView *>(View()); }
  // "Create New Table": the new table is listed and chosen.
  void NewTable();
  void RefreshTables();

private:
  TDestTableOptions *options_ = nullptr;
};

class TTableDestController : public TDestController {
public:
  TTableDestController();
  ~TTableDestController() override;
  void SetOptions(TDataConvertModel *model) override;
  void SetSourceOptions(TSourceOptions *options) override;
  bool InitUIForSubControllers() override;
  // A chosen table that is no longer in the target is reported; the page stays.
  bool CheckValid() override;
  // Chooses the table named like the source item, when the target has one.
  void SourceChanged() override;
  void ViewDestination() override;
  TDestTableController &TablePart() const { return *table_; }

private:
  void SchemaChanged(QObject *sender);
  // Reads the chosen table's structure into the options, then raises the change.
  void TableChanged(QObject *sender);
  QWidget *Page() const;
  TTableDestOptions *options_ = nullptr;
  std::unique_ptr<TDestSchemaController> schema_;
  std::unique_ptr<TDestTableController> table_;
};

class TDestBatchDBController : public TDataConvertController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  void UpdateOptions() override;
  void UpdateView() override;
  TDestBatchDBView *view() const { return static_cast<TDestBatchDBView *>(View()); }

private:
  TDestBatchDBOptions *options_ = nullptr;
};

class TSchemaContainController : public TDataConvertController {
public:
  TSchemaContainController();
  ~TSchemaContainController() override;
  void SetOptions(TDataConvertModel *model) override;
  bool InitUIForSubControllers() override;

private:
  TSchemaContainOptions *options_ = nullptr;
  std::unique_ptr<TDestSchemaController> schema_;
  std::unique_ptr<TDestBatchDBController> batch_;
};

// ---- The destination-set roles ----

class T1ItemDestSetController : public TDestSetControllerBase {
public:
  ~T1ItemDestSetController() override;
  void SetObjectFactory(TConvertSessionObjectFactory *factory) override;
  void SetOptions(TDataConvertModel *model) override;
  void SetSourceSet(TSourceSetOptions *sourceSet) override;
  bool InitUIForSubControllers() override;
  void SourceChanged() override;
  void ViewDestination() override;
  TDestController *Inner() const { return inner_.get(); }

private:
  std::unique_ptr<TDestController> inner_;
};

class TNItemDestSetController : public TDestSetControllerBase {
public:
  ~TNItemDestSetController() override;
  void SetObjectFactory(TConvertSessionObjectFactory *factory) override;
  void SetOptions(TDataConvertModel *model) override;
  bool InitUIForSubControllers() override;
  // The table of the set's current item (after a run: the last one converted).
  void ViewDestination() override;

private:
  std::unique_ptr<TDataConvertController> container_;
};

} // namespace tabuvert
