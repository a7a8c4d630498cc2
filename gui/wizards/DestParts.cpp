/*
 * Lets the user choose where converted data goes: a schema and table with a load type and update
 * key, or, for a set of items, a schema with an import type. Packages find the controls, views
 * fill them from the target dictionary, and controllers copy values between views and options. In
 * the single-table case a schema change refills the table list, updates the options and refreshes
 * them before the notice goes up. The set controllers get their inner part through the session
 * object factory, so SetObjectFactory has to run before SetOptions and before binding.
 */
#include "gui/wizards/DestParts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "db/TableStruct.h"
#include "db/access/DBConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "gui/Ask.h"
#include "gui/main/CreateTableDlg.h"
#include "gui/main/ViewDataForm.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "schema/TableCreateHelper.h"
#include "schema/TableCreator.h"
#include "schema/TableInfoMapper.h"

namespace tabuvert {

namespace {

// These load types need an update key: the answer decides both whether the key controls show and
// whether ValidateView demands a key.
bool IsKeyedLoad(const std::string &mode) { return SameText(mode, "Update") || SameText(mode, "Upsert"); }

} // namespace

// ---- TDestTableCreator ----

TDestTableCreator::TDestTableCreator(TDBObjectFactory &target, TDBObjectFactory *source, bool keepSourceConstraints)
    : target_(target), sourceSide_(source), keepSourceConstraints_(keepSourceConstraints) {}

TDestTableCreator::~TDestTableCreator() = default;

// Offers the create-table dialog, prefilled from the source, and returns true only if a table was
// made. A named source table with a dictionary on its side is mapped as full table info; other
// sources supply just field names and types. The old result is cleared first, so a cancelled run
// leaves no earlier name behind.
bool TDestTableCreator::Execute(QWidget *parent) {
  created_.clear();
  std::unique_ptr<TTableCreator> creator = TTableCreator::Create(target_.GetDBType());
  creator->SetSqlExecutor(target_.GetSqlExecutor());
  const std::string targetKind = GetProviderName(target_.GetDBType());
  TCreateTableDlg dialog(parent);
  // The dialog gets a raw pointer; creator is declared before the dialog and so is destroyed after
  // it.
  dialog.SetTableCreator(creator.get());
  dialog.SetDictionary(target_.GetDictionary());
  NameValueList columns;
  TTableCreateHelper helper;
  auto *table = dynamic_cast<TTableSourceOptions *>(source_);
  if (table && sourceSide_ && sourceSide_->GetDictionary() && !Trim(table->SourceTable()).empty()) {
    std::unique_ptr<TTableInfo> info;
    ReadBusy(parent, [&] {
      TTableInfoMapper mapper(sourceSide_->GetDictionary());
      info = mapper.Map(GetProviderName(sourceSide_->GetDBType()), table->SourceSchema(), table->GetItemName(), schema_,
                        targetKind, table->SourceTable(), keepSourceConstraints_);
    });
    dialog.ShowTableInfo(*info);
    dialog.SelectSchema(schema_);
  } else {
    if (source_) {
      ReadBusy(parent, [&] {
        source_->Refresh();
        auto *query = dynamic_cast<TQuerySourceOptions *>(source_);
        if (query && source_->SelectedColumnCount() == 0) { // no selection yet: every column
          query->DBTableStruct().Clear();
          query->DBTableStruct().FetchFieldNamesAndTypes(query->SqlToRun());
        } else {
          source_->RefreshTableStruct();
        }
      });
      helper.Schema = schema_;
      helper.TableName = source_->GetItemName();
      // The mapped types are left in helper.ColumnTypes, so they are copied after this call.
      // Without a source this block is skipped and the dialog starts from an empty column list.
      helper.MapFieldKinds(source_->TableStruct().GetFieldTypeNames(), targetKind);
      columns = helper.ColumnTypes;
    }
    dialog.SetTableName(helper.TableName);
    dialog.SelectSchema(schema_);
    dialog.SetColumnList(&columns);
    dialog.FillFromColumnList();
  }
  ExecDialog(dialog);
  // Created() decides, not the way the dialog was closed. The name is then read back from the
  // dialog instead of being taken from the source.
  if (!dialog.Created()) return false;
  created_ = Trim(dialog.GetTableName());
  return true;
}

// ---- Packages ----

void TDestSchemaUIPackage::Bind(QWidget *page) {
  lblDestSchema = Find<QLabel>(page, "lblDestSchema");
  cbbDestSchema = Find<QComboBox>(page, "cbbDestSchema");
  // The grid is optional; FillGrid does nothing on a page without it.
  grdTableList = Find<QTableWidget>(page, "grdTableList", false);
}

void TDestTableUIPackage::Bind(QWidget *page) {
  cbbDestTable = Find<QComboBox>(page, "cbbDestTable");
  btnNewTable = Find<QAbstractButton>(page, "btnNewTable");
  btnRefreshTables = Find<QAbstractButton>(page, "btnRefreshTables");
  cbbLoadType = Find<QComboBox>(page, "cbbLoadType");
  lblUpdateKey = Find<QLabel>(page, "lblUpdateKey");
  cbbUpdateKey = Find<QComboBox>(page, "cbbUpdateKey");
  btnShowTableData = Find<QAbstractButton>(page, "btnShowTableData", false);
  btnShowTableCount = Find<QAbstractButton>(page, "btnShowTableCount", false);
}

void TTableDestUIPackage::Bind(QWidget *page) {
  // The page is kept for messages and busy reads; both nested parts look for their controls on
  // this same page.
  page_ = page;
  Schema.Bind(page);
  Table.Bind(page);
}

void TDestBatchDBUIPackage::Bind(QWidget *page) { rgConvertType = Find<QGroupBox>(page, "rgConvertType"); }

void TSchemaContainUIPackage::Bind(QWidget *page) {
  page_ = page;
  Schema.Bind(page);
  Batch.Bind(page);
}

// ---- Destination schema ----

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage &ui, TDBDictionary *dictionary)
    : TPartView(ui.Page()), ui_(ui), dictionary_(dictionary) {
  // With no dictionary the schema controls stay visible but unfilled. They are hidden only when a
  // dictionary says its database is not a server one; the dictionary's default schema is then held
  // in schema_.
  hasSchemas_ = !dictionary_ || dictionary_->IsServerDatabase();
  if (!hasSchemas_) {
    ui_.lblDestSchema->hide();
    ui_.cbbDestSchema->hide();
  }
  if (dictionary_) {
    std::vector<std::string> schemas;
    ReadBusy(Page(), [&] {
      schema_ = dictionary_->GetDefaultSchema();
      if (hasSchemas_) schemas = dictionary_->GetSchemas();
    });
    if (hasSchemas_) {
      FillCombo(ui_.cbbDestSchema, schemas);
      SelectComboText(ui_.cbbDestSchema, schema_);
    }
  }
  FillGrid();
  // Connected after the first fill, so setting up the combo is not reported as a user change. The
  // handler refills the grid before announcing, which is why the plain Watch helper is not used.
  QObject::connect(ui_.cbbDestSchema, &QComboBox::currentIndexChanged, this, [this] {
    Guarded(Page(), [this] {
      FillGrid();
      DoChange(ui_.cbbDestSchema);
    });
  });
  RegisterEvent(ui_.cbbDestSchema, "OnChange");
}

std::string TDestSchemaView::Schema() const { return hasSchemas_ ? ComboText(ui_.cbbDestSchema) : schema_; }

// Without schemas the name is simply stored. Otherwise a name missing from the list falls back to
// the first entry, if there is one. The grid is refilled explicitly because UpdateView calls this
// with signals blocked, when the combo's handler does not run.
void TDestSchemaView::SelectSchema(const std::string &name) {
  if (!hasSchemas_) {
    schema_ = name;
  } else if (SelectComboText(ui_.cbbDestSchema, name) < 0 && ui_.cbbDestSchema->count() > 0) {
    ui_.cbbDestSchema->setCurrentIndex(0);
  }
  FillGrid();
}

void TDestSchemaView::FillGrid() {
  QTableWidget *grid = ui_.grdTableList;
  if (!grid) return;
  std::vector<std::string> tables;
  if (dictionary_) ReadBusy(Page(), [&] { tables = dictionary_->GetTables(Schema()); });
  // Without a dictionary the list is empty and this removes all rows. The grid takes ownership of
  // the items set below.
  grid->setRowCount(int(tables.size()));
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (size_t r = 0; r < tables.size(); ++r)
    grid->setItem(int(r), 0, new QTableWidgetItem(QString::fromStdString(tables[r])));
}

void TDestSchemaController::InitUI() {
  SetView(
      std::make_unique<TDestSchemaView>(*PackageAs<TDestSchemaUIPackage>(), ConnectedDictionary(TargetSide(*this))));
}

// A null model gives null options_, which the update methods check for; a model of another class
// raises the cast error.
void TDestSchemaController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TDestSchemaOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TDestSchemaController::UpdateOptions() {
  // A kind without schemas keeps the schema the options hold.
  if (options_ && view() && view()->HasSchemas()) options_->DestSchema = view()->Schema();
}

void TDestSchemaController::UpdateView() {
  if (!options_ || !view()) return;
  // Without this, selecting the stored schema would come back as a user change and be written to
  // the options again.
  TViewEventsOff off(view());
  view()->SelectSchema(options_->DestSchema);
}

// ---- Destination table ----

TDestTableView::TDestTableView(TDestTableUIPackage &ui, TDBDictionary *dictionary)
    : TPartView(ui.Page()), ui_(ui), dictionary_(dictionary) {
  ui_.cbbLoadType->setCurrentIndex(0); // "Append" until a session says otherwise
  if (dictionary_) ReadBusy(Page(), [&] { schema_ = dictionary_->GetDefaultSchema(); });
  FillTables();
  ShowUpdateKey();
  // The handlers are connected after the first fill, so building the view announces nothing. A new
  // table reloads the key choices before the notice goes out, so listeners see the keys of the new
  // table.
  QObject::connect(ui_.cbbDestTable, &QComboBox::currentIndexChanged, this, [this] {
    Guarded(Page(), [this] {
      FillUpdateKeys();
      DoChange(ui_.cbbDestTable);
    });
  });
  RegisterEvent(ui_.cbbDestTable, "OnChange");
  QObject::connect(ui_.cbbLoadType, &QComboBox::currentIndexChanged, this, [this] {
    Guarded(Page(), [this] {
      ShowUpdateKey();
      DoChange(ui_.cbbLoadType);
    });
  });
  RegisterEvent(ui_.cbbLoadType, "OnChange");
  // The key box also accepts typed text, so the text signal is watched; an index signal would miss
  // a typed key.
  WatchGuarded(ui_.cbbUpdateKey.data(), &QComboBox::currentTextChanged, "OnChange");
  // The buttons' click handlers are connected in the controller's InitUI; registering them here
  // lets DisableEvents mute them too.
  RegisterEvent(ui_.btnNewTable, "OnClick");
  RegisterEvent(ui_.btnRefreshTables, "OnClick");
}

std::string TDestTableView::Table() const { return ComboText(ui_.cbbDestTable); }
std::string TDestTableView::LoadType() const { return ComboText(ui_.cbbLoadType); }
std::string TDestTableView::UpdateKey() const { return ComboText(ui_.cbbUpdateKey); }

void TDestTableView::ShowUpdateKey() {
  const bool keyed = IsKeyedLoad(LoadType());
  ui_.lblUpdateKey->setVisible(keyed);
  ui_.cbbUpdateKey->setVisible(keyed);
}

// Rereads the tables of schema_ and tries to select the earlier choice again. Signals are off, so
// neither the key list nor the options follow by themselves; callers that change the choice must
// update those.
void TDestTableView::FillTables() {
  const std::string chosen = Table();
  std::vector<std::string> tables;
  if (dictionary_) ReadBusy(Page(), [&] { tables = dictionary_->GetTables(schema_); });
  TViewEventsOff off(this);
  FillCombo(ui_.cbbDestTable, tables);
  SelectComboText(ui_.cbbDestTable, chosen);
}

void TDestTableView::SetSchema(const std::string &schema) {
  // An unchanged schema returns early and saves another read of the table list.
  if (schema == schema_) return;
  schema_ = schema;
  FillTables();
}

bool TDestTableView::SelectTable(const std::string &name) {
  // Worked out before the selection changes. If "orders" is already chosen and its keys are
  // listed, the key stays; if the key list is still empty, it is loaded even though the table is
  // the same.
  const bool same = Table() == name && ui_.cbbUpdateKey->count() > 0;
  bool found;
  {
    // With signals off the index handler does not run, so the keys are loaded at most once, by the
    // call below.
    TViewEventsOff off(this);
    found = SelectComboText(ui_.cbbDestTable, name) >= 0;
  }
  if (!same) FillUpdateKeys(); // the same table keeps its chosen key
  return found;
}

void TDestTableView::FillUpdateKeys() {
  std::vector<std::string> keys;
  const std::string table = Trim(Table());
  if (dictionary_ && !table.empty())
    ReadBusy(Page(), [&] {
      // Fields of unique indexes come first as the likeliest keys, then the other columns without
      // repeats. With unique field id and columns name, id, qty the list becomes id, name, qty.
      keys = dictionary_->GetUniqueIndexFields(schema_, table);
      for (const std::string &column : dictionary_->GetFieldNames(schema_, table))
        if (std::none_of(keys.begin(), keys.end(), [&](const std::string &k) { return SameText(k, column); }))
          keys.push_back(column);
    });
  TViewEventsOff off(this);
  FillCombo(ui_.cbbUpdateKey, keys);
  // Leaves the key blank so that it has to be chosen; ValidateView rejects a blank key for Update
  // and Upsert.
  ui_.cbbUpdateKey->setEditText(QString());
}

// MatchFixedString ignores case, so "append" finds "Append". An unknown mode gives index -1, which
// clears the choice, and ValidateView then asks for a load type. The key controls are updated
// explicitly because signals may be blocked here.
void TDestTableView::SelectLoadType(const std::string &mode) {
  // A session without a load type appends.
  ui_.cbbLoadType->setCurrentIndex(
      mode.empty() ? 0 : ui_.cbbLoadType->findText(QString::fromStdString(mode), Qt::MatchFixedString));
  ShowUpdateKey();
}

void TDestTableView::SelectUpdateKey(const std::string &key) {
  const int index = ui_.cbbUpdateKey->findText(QString::fromStdString(key), Qt::MatchFixedString);
  ui_.cbbUpdateKey->setCurrentIndex(index);
  // A key that is not in the list is kept as typed text. This comes after setCurrentIndex, because
  // index -1 clears the edit text.
  if (index < 0) ui_.cbbUpdateKey->setEditText(QString::fromStdString(key));
}

// Checks table, load type and key in that order and stops at the first gap, showing one message
// and moving the focus to that control. The key counts only for the keyed load types.
bool TDestTableView::ValidateView() {
  auto fail = [this](QWidget *control, const char *message) {
    ShowError(Page(), message);
    control->setFocus();
    return false;
  };
  if (Trim(Table()).empty()) return fail(ui_.cbbDestTable, "select table name");
  if (Trim(LoadType()).empty()) return fail(ui_.cbbLoadType, "select load type");
  if (IsKeyedLoad(Trim(LoadType())) && Trim(UpdateKey()).empty()) return fail(ui_.cbbUpdateKey, "select update key");
  return true;
}

void TDestTableController::InitUI() {
  auto *ui = PackageAs<TDestTableUIPackage>();
  auto view = std::make_unique<TDestTableView>(*ui, ConnectedDictionary(TargetSide(*this)));
  // The raw pointer stays valid after the view is moved into SetView. As the context object of the
  // connections it also ends them when the view is destroyed.
  TDestTableView *v = view.get();
  QObject::connect(ui->btnNewTable, &QAbstractButton::clicked, v,
                   [this, v] { Guarded(v->Page(), [this] { NewTable(); }); });
  QObject::connect(ui->btnRefreshTables, &QAbstractButton::clicked, v,
                   [this, v] { Guarded(v->Page(), [this] { RefreshTables(); }); });
  // The two buttons share one handler and differ only in the flag: false lists the rows, true
  // counts them. Either button may be absent. The flag is copied with count = count because a
  // C++17 lambda cannot capture a structured binding by name.
  for (auto [button, count] : {std::pair{ui->btnShowTableData.data(), false}, {ui->btnShowTableCount.data(), true}})
    if (button)
      QObject::connect(button, &QAbstractButton::clicked, v, [this, v, count = count] {
        // The target side is looked up at each click, so nothing is held from the time of binding.
        TDBObjectFactory *side = TargetSide(*this);
        if (!side || !side->GetDictionary() || v->Table().empty()) return;
        TDBDictionary &d = *side->GetDictionary();
        const std::string qualified = d.QualifiedName(v->SchemaName(), v->Table());
        Guarded(v->Page(), [&] {
          TViewDataForm::Show(v->Page(), *side, (count ? "select count(1) from " : "select * from ") + qualified);
        });
      });
  SetView(std::move(view));
}

void TDestTableController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TDestTableOptions>(model);
  TDataConvertController::SetOptions(model);
}

// The schema is not written here; it comes from the schema part, and SchemaChanged passes it on to
// the table options.
void TDestTableController::UpdateOptions() {
  if (!options_ || !view()) return;
  options_->DestTable = view()->Table();
  options_->WriteMode = view()->LoadType();
  options_->UpdateKey = view()->UpdateKey();
}

void TDestTableController::UpdateView() {
  if (!options_ || !view()) return;
  TViewEventsOff off(view());
  // The order matters: the schema decides which tables are listed, and choosing a table may reload
  // the keys and blank the key box, so the stored key goes in last.
  view()->SetSchema(options_->DestSchema);
  view()->SelectTable(options_->DestTable);
  view()->SelectLoadType(options_->WriteMode);
  view()->SelectUpdateKey(options_->UpdateKey);
}

void TDestTableController::NewTable() {
  TDBObjectFactory *target = TargetSide(*this);
  if (!target) return;
  const TDBConvertObjectFactory *convert = ObjectFactory()->Context().targetConvertFactory;
  // Without a convert factory the source constraints are not kept.
  TDestTableCreator creator(*target, SourceSide(*this), convert && convert->Settings().KeepSourceConstraints);
  creator.SetSourceOptions(sourceOptions_);
  creator.SetSchema(view()->SchemaName());
  if (!creator.Execute(view()->Page())) return;
  // The new table can be selected only after the list has been read again. Both steps run with
  // signals off, so ViewChanged is called by hand to write the options and tell the listeners.
  view()->FillTables();
  view()->SelectTable(creator.GetCreatedTableName());
  ViewChanged(view()->UI().cbbDestTable);
}

void TDestTableController::RefreshTables() { view()->FillTables(); }

// The members own the two parts; the base only lists them by raw pointer. The schema part is added
// first, so it is loaded, saved and checked before the table part.
TTableDestController::TTableDestController()
    : schema_(std::make_unique<TDestSchemaController>()), table_(std::make_unique<TDestTableController>()) {
  AddSubController(schema_.get());
  AddSubController(table_.get());
}

TTableDestController::~TTableDestController() = default;

// Model() stays null here, so the base DoChange refreshes nothing and TableChanged has to refresh
// the options itself.
void TTableDestController::SetOptions(TDataConvertModel *model) {
  // Kept apart from the base's model: reading the table's structure runs off the window's thread.
  options_ = ModelAs<TTableDestOptions>(model);
  schema_->SetOptions(options_ ? &options_->SchemaOptions() : nullptr);
  table_->SetOptions(options_ ? &options_->TableOptions() : nullptr);
}

void TTableDestController::SetSourceOptions(TSourceOptions *options) {
  TDestController::SetSourceOptions(options);
  // The table part needs the source to prefill the dialog for a new table.
  table_->SetSourceOptions(options);
}

bool TTableDestController::InitUIForSubControllers() {
  auto *ui = PackageAs<TTableDestUIPackage>();
  schema_->BindUIPackage(&ui->Schema);
  table_->BindUIPackage(&ui->Table);
  table_->SetSourceOptions(sourceOptions_);
  // Replaces plain forwarding with handlers that keep the two parts in step. They are set after
  // binding, so notices raised by the binding itself do not reach them.
  schema_->OnChange = [this](QObject *sender) { SchemaChanged(sender); };
  table_->OnChange = [this](QObject *sender) { TableChanged(sender); };
  // Starts the table list on the schema the schema view shows, which may differ from the default
  // the table view read for itself.
  table_->view()->SetSchema(schema_->view()->Schema());
  return true;
}

QWidget *TTableDestController::Page() const { return UIPackage() ? UIPackage()->Page() : nullptr; }

// By now the schema part has written its own options, so DestSchema there is current. The table
// view refills silently, so its choice is copied to the options by hand before TableChanged
// refreshes and announces it.
void TTableDestController::SchemaChanged(QObject *sender) {
  if (!options_) return;
  options_->SetDestSchema(options_->SchemaOptions().DestSchema);
  table_->view()->SetSchema(options_->DestSchema());
  table_->UpdateOptions();
  TableChanged(sender);
}

void TTableDestController::TableChanged(QObject *sender) {
  if (!options_) return;
  ReadBusy(Page(), [this] { options_->Refresh(); });
  DoChange(sender);
}

// Reads the table list afresh, since a table may have been dropped after the combo was filled. If
// the chosen one is gone, the user is told, the list is refilled and the check fails. With no
// connected dictionary there is nothing to compare with, so the check passes.
bool TTableDestController::CheckValid() {
  if (!options_ || !table_->view()) return true;
  const std::string table = Trim(table_->view()->Table());
  TDBDictionary *dictionary = ConnectedDictionary(TargetSide(*this));
  if (table.empty() || !dictionary) return true; // an empty name is the table view's message
  std::vector<std::string> tables;
  ReadBusy(Page(), [&] { tables = dictionary->GetTables(table_->view()->SchemaName()); });
  if (std::any_of(tables.begin(), tables.end(), [&](const std::string &t) { return SameText(t, table); })) return true;
  ShowError(Page(), "The table \"" + table +
                        "\" is no longer in the target database; choose another table, or make it with \"Create "
                        "New Table\".");
  table_->RefreshTables();
  table_->view()->UI().cbbDestTable->setFocus();
  return false;
}

// Preselects the target table named like the source item. The match is exact in case: for a source
// "orders", a list holding only "Orders" leaves the choice alone. SelectTable is silent, so the
// options are updated and the change announced by hand.
void TTableDestController::SourceChanged() {
  if (!options_ || !sourceOptions_ || !table_->view()) return;
  Guarded(Page(), [this] {
    const std::string name = sourceOptions_->GetItemName();
    QComboBox *list = table_->view()->UI().cbbDestTable;
    if (name.empty() || table_->view()->Table() == name ||
        list->findText(QString::fromStdString(name), Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
      return; // no table of that name: the choice stays
    table_->view()->SelectTable(name);
    table_->UpdateOptions();
    TableChanged(nullptr);
  });
}

void TTableDestController::ViewDestination() {
  TDBObjectFactory *target = TargetSide(*this);
  if (!target || !options_ || Trim(options_->DestTable()).empty()) return;
  // A window of its own, not the main window's child.
  ViewTableData(nullptr, *target, options_->DestSchema(), options_->DestTable());
}

// ---- Import type ----

TDestBatchDBView::TDestBatchDBView(TDestBatchDBUIPackage &ui) : TPartView(ui.Page()), ui_(ui) {
  // When the choice moves, the old and the new button both emit toggled, so one click can give two
  // notices.
  for (QRadioButton *b : ui_.rgConvertType->findChildren<QRadioButton *>())
    WatchGuarded(b, &QRadioButton::toggled, "OnClick");
}

// The button's caption without its "&" shortcut mark is the value itself: "&Append" gives
// "Append". Changing a caption therefore changes what goes into WriteMode. With no button checked
// the result is empty.
std::string TDestBatchDBView::ImportType() const {
  for (QRadioButton *b : ui_.rgConvertType->findChildren<QRadioButton *>())
    if (b->isChecked()) return b->text().remove('&').toStdString();
  return {};
}

// A text that matches no caption leaves the buttons as they were.
void TDestBatchDBView::SelectImportType(const std::string &text) {
  for (QRadioButton *b : ui_.rgConvertType->findChildren<QRadioButton *>())
    if (SameText(b->text().remove('&').toStdString(), text)) b->setChecked(true);
}

void TDestBatchDBController::InitUI() {
  SetView(std::make_unique<TDestBatchDBView>(*PackageAs<TDestBatchDBUIPackage>()));
}

void TDestBatchDBController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TDestBatchDBOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TDestBatchDBController::UpdateOptions() {
  if (options_ && view()) options_->WriteMode = view()->ImportType();
}

void TDestBatchDBController::UpdateView() {
  if (!options_ || !view()) return;
  TViewEventsOff off(view());
  view()->SelectImportType(options_->WriteMode);
}

TSchemaContainController::TSchemaContainController()
    : schema_(std::make_unique<TDestSchemaController>()), batch_(std::make_unique<TDestBatchDBController>()) {
  AddSubController(schema_.get());
  AddSubController(batch_.get());
}

TSchemaContainController::~TSchemaContainController() = default;

void TSchemaContainController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TSchemaContainOptions>(model);
  // Unlike in TTableDestController, the base gets the model here, so DoChange refreshes it before
  // passing a notice on.
  TDataConvertController::SetOptions(model);
  schema_->SetOptions(options_ ? &options_->SchemaOptions() : nullptr);
  batch_->SetOptions(options_ ? &options_->BatchOptions() : nullptr);
}

bool TSchemaContainController::InitUIForSubControllers() {
  auto *ui = PackageAs<TSchemaContainUIPackage>();
  schema_->BindUIPackage(&ui->Schema);
  batch_->BindUIPackage(&ui->Batch);
  // Goes through ViewChanged, so this controller's UpdateOptions runs before the notice moves up.
  schema_->OnChange = [this](QObject *sender) { ViewChanged(sender); };
  batch_->OnChange = [this](QObject *sender) { ViewChanged(sender); };
  return true;
}

// ---- Destination-set roles ----

T1ItemDestSetController::~T1ItemDestSetController() = default;

// The inner part is made once, on the first call, with the class chosen by the factory from the
// type argument, so SetTypeArgs has to come earlier. Later calls keep the part and only hand it
// the new factory.
void T1ItemDestSetController::SetObjectFactory(TConvertSessionObjectFactory *factory) {
  TDestSetControllerBase::SetObjectFactory(factory);
  if (!inner_) {
    inner_ = MakePart<TDestController>(FactoryOf(*this).NewDestController(TypeArg(typeArgs_, ClassName())),
                                       "TDestController");
    AddSubController(inner_.get());
  }
  // On the first call the base had no sub-controller yet to pass the factory to, so it is given
  // here.
  inner_->SetObjectFactory(factory);
}

void T1ItemDestSetController::SetOptions(TDataConvertModel *model) {
  auto *set = ModelAs<T1ItemDestSetOptions>(model);
  TDestSetControllerBase::SetOptions(model);
  // Raised even for a null model, because without the inner part the options would have nowhere to
  // go.
  if (!inner_) throw Error(ClassName() + " needs the session object factory");
  inner_->SetOptions(set ? &set->ItemOptions() : nullptr);
}

void T1ItemDestSetController::SetSourceSet(TSourceSetOptions *sourceSet) {
  if (inner_) inner_->SetSourceOptions(sourceSet ? &sourceSet->ItemOptions() : nullptr);
}

bool T1ItemDestSetController::InitUIForSubControllers() {
  if (!inner_) throw Error(ClassName() + " needs the session object factory");
  inner_->OnChange = [this](QObject *sender) { DoChange(sender); };
  // The inner part works on this controller's own package, which must therefore be a
  // TTableDestUIPackage; another class raises the cast error.
  return inner_->BindUIPackage(PackageAs<TTableDestUIPackage>());
}

void T1ItemDestSetController::SourceChanged() {
  if (inner_) inner_->SourceChanged();
}

void T1ItemDestSetController::ViewDestination() {
  if (inner_) inner_->ViewDestination();
}

TNItemDestSetController::~TNItemDestSetController() = default;

// Works as in T1ItemDestSetController, but the factory chooses a container part that serves the
// whole set.
void TNItemDestSetController::SetObjectFactory(TConvertSessionObjectFactory *factory) {
  TDestSetControllerBase::SetObjectFactory(factory);
  if (!container_) {
    container_ = MakePart<TDataConvertController>(
        FactoryOf(*this).NewDestSetContainController(TypeArg(typeArgs_, ClassName())), "TDataConvertController");
    AddSubController(container_.get());
  }
  container_->SetObjectFactory(factory);
}

void TNItemDestSetController::SetOptions(TDataConvertModel *model) {
  auto *set = ModelAs<TNItemDestSetOptions>(model);
  TDestSetControllerBase::SetOptions(model);
  if (!container_) throw Error(ClassName() + " needs the session object factory");
  container_->SetOptions(set ? &set->Container() : nullptr);
}

bool TNItemDestSetController::InitUIForSubControllers() {
  if (!container_) throw Error(ClassName() + " needs the session object factory");
  container_->OnChange = [this](QObject *sender) { DoChange(sender); };
  // The container binds to the nested Container package, not to the outer one.
  return container_->BindUIPackage(&PackageAs<TNItemDestSetUIPackage>()->Container);
}

// A set has many destinations, so the one the options hold as current is shown. Nothing happens
// when it is not a table, its name is blank or there is no target side.
void TNItemDestSetController::ViewDestination() {
  auto *set = dynamic_cast<TNItemDestSetOptions *>(Model());
  auto *dest = set ? dynamic_cast<TTableDestOptions *>(&set->CurrentDestOptions()) : nullptr;
  TDBObjectFactory *target = TargetSide(*this);
  if (!dest || !target || Trim(dest->DestTable()).empty()) return;
  ViewTableData(nullptr, *target, dest->DestSchema(), dest->DestTable());
}

// ---- Registration ----

void RegisterSourceDestParts() {
  // Registers the source parts along with the destination parts, packages as well as controllers.
  // It has to run before parts are made from the class names the factory supplies.
  TRttiUtil::RegisterClass<TSourceSchemaUIPackage>();
  TRttiUtil::RegisterClass<TSourceTableUIPackage>();
  TRttiUtil::RegisterClass<TTableSourceUIPackage>();
  TRttiUtil::RegisterClass<TSourceQueryUIPackage>();
  TRttiUtil::RegisterClass<TQuerySourceUIPackage>();
  TRttiUtil::RegisterClass<TShowDataSourceUIPackage>();
  TRttiUtil::RegisterClass<TSourceItemsUIPackage>();
  TRttiUtil::RegisterClass<TSchemaChoiceUIPackage>();
  TRttiUtil::RegisterClass<TNItemSourceSetUIPackage>();
  TRttiUtil::RegisterClass<TTableSourceController>();
  TRttiUtil::RegisterClass<TQuerySourceController>();
  TRttiUtil::RegisterClass<TShowDataSourceController>();
  TRttiUtil::RegisterClass<TSchemaChoiceController>();
  TRttiUtil::RegisterClass<T1ItemSourceSetController>();
  TRttiUtil::RegisterClass<TNItemSourceSetController>();
  TRttiUtil::RegisterClass<TDestSchemaUIPackage>();
  TRttiUtil::RegisterClass<TDestTableUIPackage>();
  TRttiUtil::RegisterClass<TTableDestUIPackage>();
  TRttiUtil::RegisterClass<TDestBatchDBUIPackage>();
  TRttiUtil::RegisterClass<TSchemaContainUIPackage>();
  TRttiUtil::RegisterClass<TNItemDestSetUIPackage>();
  TRttiUtil::RegisterClass<TTableDestController>();
  TRttiUtil::RegisterClass<TSchemaContainController>();
  TRttiUtil::RegisterClass<T1ItemDestSetController>();
  TRttiUtil::RegisterClass<TNItemDestSetController>();
}

} // namespace tabuvert
