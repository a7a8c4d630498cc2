/*
 * Lets the user pick what a conversion reads: one table, one query or a set of tables, with a
 * sample grid for a single source. Packages find the page's widgets, views read and write them,
 * and controllers move the values between view and options. A change in a nested view climbs
 * through OnChange callbacks; TShowDataSourceController then reads a new sample and remembers its
 * key, by which CheckValid tells whether another read is due. The wrapping controllers need
 * SetObjectFactory before options or widgets, because it creates their inner controller.
 */
#include "gui/wizards/SourceParts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "gui/Ask.h"
#include "gui/Background.h"
#include "gui/main/ViewDataForm.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// ---- Shared ----

TDBObjectFactory *SourceSide(const TDataConvertController &c) {
  // Null while the controller has no object factory, so callers have to test the result;
  // ConnectedDictionary accepts null too.
  return c.ObjectFactory() ? c.ObjectFactory()->Context().sourceDBFactory : nullptr;
}

TDBObjectFactory *TargetSide(const TDataConvertController &c) {
  return c.ObjectFactory() ? c.ObjectFactory()->Context().targetDBFactory : nullptr;
}

TDBDictionary *ConnectedDictionary(TDBObjectFactory *side) {
  // A side counts only with both a dictionary and an open connection. Given null, the schema and
  // table views start with empty lists instead of reading from a closed database.
  if (!side || !side->GetDictionary() || !side->GetConnection().Connected()) return nullptr;
  return side->GetDictionary();
}

void ReadBusy(QWidget *page, const std::function<void()> &work) {
  // A page on show keeps repainting while the database answers. Building and loading the
  // pages happen before they show: there a local event loop would run the caller's pending
  // events inside the wizard's construction, so the read runs at once.
  if (!page || !page->window()->isVisible()) {
    work();
    return;
  }
  // Callers pass lambdas that fill locals by reference and use them right afterwards, and
  // ShowSample catches the read's exceptions around this call, so it may return only when the work
  // has ended. The work can run off the window's thread and must not touch widgets.
  RunInBackground(page->window(), work);
}

// For handlers started by a Qt signal, since Qt does not support exceptions passing through its
// event loop. Only std::exception and its descendants are caught; the text goes to the log and
// then to a message box.
void Guarded(QWidget *page, const std::function<void()> &handler) {
  try {
    handler();
  } catch (const std::exception &e) {
    GlobalLog().Error(e.what());
    ShowError(page, e.what());
  }
}

// Compares the whole text including its case, so "Orders" does not pick "orders". Without a match
// the index is -1, which also clears the selection; callers test for a result below zero.
int SelectComboText(QComboBox *combo, const std::string &text) {
  const int index = combo->findText(QString::fromStdString(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  combo->setCurrentIndex(index);
  return index;
}

std::string ComboText(const QComboBox *combo) { return combo ? combo->currentText().toStdString() : std::string(); }

void ViewTableData(QWidget *parent, TDBObjectFactory &side, const std::string &schema, const std::string &table) {
  TDBDictionary *dictionary = side.GetDictionary();
  if (!dictionary) return;
  TViewDataForm::Show(parent, side, "select * from " + dictionary->QualifiedName(schema, table));
}

void FillCombo(QComboBox *combo, const std::vector<std::string> &items) {
  combo->clear();
  for (const std::string &item : items)
    combo->addItem(QString::fromStdString(item));
  // Qt makes the first item added to an empty combo box the current one. Taking that away leaves
  // the list unchosen until a caller selects by name.
  combo->setCurrentIndex(-1);
}

// For steps that cannot go on without the factory: it throws with the class name, where SourceSide
// and TargetSide return null instead.
TConvertSessionObjectFactory &FactoryOf(const TDataConvertController &c) {
  if (!c.ObjectFactory()) throw Error(c.ClassName() + " needs the session object factory");
  return *c.ObjectFactory();
}

// The result refers into args, so args must outlive its use. An empty first argument is refused
// like a missing one, because class and role names are built from it.
const std::string &TypeArg(const std::vector<std::string> &args, const std::string &owner) {
  if (args.empty() || args[0].empty()) throw Error(owner + " needs its item type");
  return args[0];
}

namespace {

// The grid layout, at any depth, that holds the widget.
QGridLayout *GridHolding(QLayout *layout, QWidget *widget) {
  // A layout's indexOf sees only its direct items, so nested layouts are searched depth first and
  // the first grid that holds the widget wins. Layouts set on child widgets are not entered,
  // because a widget's item returns no layout.
  if (!layout) return nullptr;
  if (auto *grid = qobject_cast<QGridLayout *>(layout); grid && grid->indexOf(widget) >= 0) return grid;
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout *child = layout->itemAt(i)->layout())
      if (QGridLayout *grid = GridHolding(child, widget)) return grid;
  return nullptr;
}

} // namespace

// ---- Packages ----

void TSourceSchemaUIPackage::Bind(QWidget *page) {
  lblSourceSchema = Find<QLabel>(page, "lblSourceSchema");
  cbbSourceSchema = Find<QComboBox>(page, "cbbSourceSchema");
  chkShowViews = Find<QCheckBox>(page, "chkShowViews");
}

void TSourceTableUIPackage::Bind(QWidget *page) {
  lblSourceTable = Find<QLabel>(page, "lblSourceTable");
  cbbSourceTable = Find<QComboBox>(page, "cbbSourceTable");
  // A page may lack this button; InitUI tests for it before connecting.
  btnShowSourceTableData = Find<QAbstractButton>(page, "btnShowSourceTableData", false);
}

void TTableSourceUIPackage::Bind(QWidget *page) {
  page_ = page;
  Schema.Bind(page);
  Table.Bind(page);
}

void TSourceQueryUIPackage::Bind(QWidget *page) {
  edtSql = Find<QPlainTextEdit>(page, "edtSql");
  btnGetFields = Find<QAbstractButton>(page, "btnGetFields", false);
}

void TQuerySourceUIPackage::Bind(QWidget *page) {
  page_ = page;
  Query.Bind(page);
}

// Has to run before Bind, which throws while there is no inner package. The type argument picks
// the inner class by name at run time.
void TShowDataSourceUIPackage::SetTypeArgs(const std::vector<std::string> &args) {
  TPartUIPackage::SetTypeArgs(args);
  // "Table" -> TTableSourceUIPackage, "Query" -> TQuerySourceUIPackage.
  inner_ = TRttiUtil::CreateObjectAs<TPartUIPackage>(
      TRttiUtil::QualifiedName("T" + TypeArg(args, "TShowDataSourceUIPackage") + "SourceUIPackage"));
}

void TShowDataSourceUIPackage::Bind(QWidget *page) {
  page_ = page;
  if (!inner_) throw Error("TShowDataSourceUIPackage needs its item type");
  inner_->Bind(page);
  grdData = Find<QTableWidget>(page, "grdData", false);
}

void TSourceItemsUIPackage::Bind(QWidget *page) {
  // The list may have either of two names. The first lookup is optional so that the second can
  // follow.
  grdTableList = Find<QTableWidget>(page, "grdTableList", false);
  if (!grdTableList) grdTableList = Find<QTableWidget>(page, "grdCollectionList");
  btnSelectAll = Find<QPushButton>(page, "btnSelectAll");
  btnSelectNone = Find<QPushButton>(page, "btnSelectNone");
}

void TSchemaChoiceUIPackage::Bind(QWidget *page) {
  page_ = page;
  Schema.Bind(page);
  Items.Bind(page);
}

// ---- Source schema ----

TSourceSchemaView::TSourceSchemaView(TSourceSchemaUIPackage &ui, TDBDictionary *dictionary)
    : TPartView(ui.Page()), ui_(ui) {
  // Without a dictionary the schema row stays visible but empty, and ValidateView lets an empty
  // list pass. With one, only a server database offers schemas.
  hasSchemas_ = !dictionary || dictionary->IsServerDatabase();
  if (!hasSchemas_) {
    // "Show Views" takes the place of the schema row.
    ui_.lblSourceSchema->hide();
    ui_.cbbSourceSchema->hide();
    if (QGridLayout *grid = GridHolding(ui_.cbbSourceSchema->parentWidget()->layout(), ui_.cbbSourceSchema)) {
      int row, column, rowSpan, columnSpan;
      // Hiding the combo box leaves it in its layout, so its cell can still be read. The check box
      // then covers that row from column 0 to the combo's right edge: a combo in column 1 spanning
      // 2 columns gives a span of 3.
      grid->getItemPosition(grid->indexOf(ui_.cbbSourceSchema.data()), &row, &column, &rowSpan, &columnSpan);
      grid->removeWidget(ui_.chkShowViews);
      grid->addWidget(ui_.chkShowViews, row, 0, 1, column + columnSpan);
    }
  } else if (dictionary) {
    std::vector<std::string> schemas;
    // A schema already chosen on the dictionary wins; the default is asked for only when there is
    // none.
    std::string chosen = dictionary->ChosenSchema();
    ReadBusy(Page(), [&] {
      schemas = dictionary->GetSchemas();
      if (chosen.empty()) chosen = dictionary->GetDefaultSchema();
    });
    FillCombo(ui_.cbbSourceSchema, schemas);
    SelectComboText(ui_.cbbSourceSchema, chosen);
  }
  // Connected after the list is filled, so that filling it here does not pass for a change by the
  // user.
  WatchGuarded(ui_.cbbSourceSchema.data(), &QComboBox::currentIndexChanged, "OnChange");
  WatchGuarded(ui_.chkShowViews.data(), &QCheckBox::clicked, "OnClick");
}

std::string TSourceSchemaView::Schema() const { return ComboText(ui_.cbbSourceSchema); }
bool TSourceSchemaView::ShowViews() const { return ui_.chkShowViews->isChecked(); }
void TSourceSchemaView::SetShowViews(bool on) { ui_.chkShowViews->setChecked(on); }

void TSourceSchemaView::SelectSchema(const std::string &name) {
  // Without schemas the combo is hidden and empty, and any stored name would be reported as
  // missing.
  if (!hasSchemas_) return;
  if (SelectComboText(ui_.cbbSourceSchema, name) < 0)
    ShowError(Page(), "Source DB Schema: \"" + name + "\" not exists.");
}

bool TSourceSchemaView::ValidateView() {
  // Stops the page only when there are schemas to choose from and none is chosen.
  if (!hasSchemas_ || ui_.cbbSourceSchema->count() == 0 || !Schema().empty()) return true;
  ShowError(Page(), "choice or input schema name");
  ui_.cbbSourceSchema->setFocus();
  return false;
}

void TSourceSchemaController::InitUI() {
  auto *ui = PackageAs<TSourceSchemaUIPackage>();
  // The connection is tested once, here: a source connected later does not fill this view's list.
  SetView(std::make_unique<TSourceSchemaView>(*ui, ConnectedDictionary(SourceSide(*this))));
}

void TSourceSchemaController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TSourceSchemaOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TSourceSchemaController::UpdateOptions() {
  if (!options_ || !view()) return;
  // Without schemas the stored name is left alone, since the hidden combo would overwrite it with
  // an empty text.
  if (view()->HasSchemas()) options_->SourceSchema = view()->Schema();
  options_->ShowViews = view()->ShowViews();
}

void TSourceSchemaController::UpdateView() {
  if (!options_ || !view()) return;
  // Keeps the loading of options into the widgets from being reported as a user's change, which
  // would start the whole change chain.
  TViewEventsOff off(view());
  view()->SelectSchema(options_->SourceSchema);
  view()->SetShowViews(options_->ShowViews);
}

// ---- Source table ----

TSourceTableView::TSourceTableView(TSourceTableUIPackage &ui, TDBDictionary *dictionary)
    : TPartView(ui.Page()), ui_(ui), dictionary_(dictionary) {
  WatchGuarded(ui_.cbbSourceTable.data(), &QComboBox::currentIndexChanged, "OnChange");
  Fill();
}

std::string TSourceTableView::Table() const { return ComboText(ui_.cbbSourceTable); }

void TSourceTableView::Fill() {
  const std::string chosen = Table();
  std::vector<std::string> tables;
  if (dictionary_) {
    // Until SetSchema is called, the schema is the dictionary's chosen one or else its default.
    // After that call even an empty name is taken as given.
    if (!schemaSet_) {
      schema_ = dictionary_->ChosenSchema();
      if (schema_.empty()) ReadBusy(Page(), [&] { schema_ = dictionary_->GetDefaultSchema(); });
    }
    ReadBusy(Page(), [&] {
      tables = dictionary_->GetTables(schema_);
      if (showViews_)
        for (const std::string &v : dictionary_->GetViews(schema_))
          tables.push_back(v);
    });
  }
  // Clearing and refilling the combo is no user's change. The former table is selected again if
  // the new list has it; otherwise the choice ends up empty.
  TViewEventsOff off(this);
  FillCombo(ui_.cbbSourceTable, tables);
  SelectComboText(ui_.cbbSourceTable, chosen);
}

void TSourceTableView::SetSchema(const std::string &schema) {
  // The first call reads the list even if the name equals the schema Fill found by itself. From
  // then on the same name costs no database read.
  if (schemaSet_ && schema == schema_) return;
  schema_ = schema;
  schemaSet_ = true;
  Fill();
}

void TSourceTableView::SetShowViews(bool on) {
  if (on == showViews_) return;
  showViews_ = on;
  Fill();
}

void TSourceTableView::SelectTable(const std::string &name) {
  // An empty name means that no table is chosen yet, so it clears the selection without a message.
  if (SelectComboText(ui_.cbbSourceTable, name) < 0 && !name.empty())
    ShowError(Page(), "Source DB Table: \"" + name + "\" not exists.");
}

bool TSourceTableView::ValidateView() {
  if (!Trim(Table()).empty()) return true;
  ShowError(Page(), "choice or input table name");
  ui_.cbbSourceTable->setFocus();
  return false;
}

void TSourceTableController::InitUI() {
  auto *ui = PackageAs<TSourceTableUIPackage>();
  auto made = std::make_unique<TSourceTableView>(*ui, ConnectedDictionary(SourceSide(*this)));
  TSourceTableView *v = made.get();
  // The view is the connection's context object, so Qt drops the connection when the view is
  // destroyed and the captured pointer is not used after that. Guarded is needed because reading
  // the data may throw inside the click handler.
  if (ui->btnShowSourceTableData)
    QObject::connect(ui->btnShowSourceTableData, &QAbstractButton::clicked, v, [this, v] {
      TDBObjectFactory *side = SourceSide(*this);
      if (side && !v->Table().empty())
        Guarded(v->Page(), [&] { ViewTableData(v->Page(), *side, v->SchemaName(), v->Table()); });
    });
  SetView(std::move(made));
}

void TSourceTableController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TSourceTableOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TSourceTableController::UpdateOptions() {
  if (!options_ || !view()) return;
  options_->SourceTable = view()->Table();
  options_->ShowViews = view()->ShowViews();
}

void TSourceTableController::UpdateView() {
  if (!options_ || !view()) return;
  TViewEventsOff off(view());
  // The order matters: the first two calls may refill the list, and the table can be found only
  // once the list matches its schema and view setting.
  view()->SetSchema(options_->SourceSchema);
  view()->SetShowViews(options_->ShowViews);
  view()->SelectTable(options_->SourceTable);
}

// ---- Table source ----

TTableSourceController::TTableSourceController()
    : schema_(std::make_unique<TSourceSchemaController>()), table_(std::make_unique<TSourceTableController>()) {
  // The base gets plain pointers; the unique_ptr members stay the owners.
  AddSubController(schema_.get());
  AddSubController(table_.get());
}

TTableSourceController::~TTableSourceController() = default;

void TTableSourceController::SetOptions(TDataConvertModel *model) {
  // The options are kept apart from the base's model: its refresh reads the source, which
  // the sample display does off the window's thread.
  options_ = ModelAs<TTableSourceOptions>(model);
  // Both sub-controllers work on parts of the same options object, so what their views save lands
  // there directly. Null is passed on too, which turns their update methods into no-ops.
  schema_->SetOptions(options_ ? &options_->SchemaOptions() : nullptr);
  table_->SetOptions(options_ ? &options_->TableOptions() : nullptr);
}

bool TTableSourceController::InitUIForSubControllers() {
  auto *ui = PackageAs<TTableSourceUIPackage>();
  // Binding comes first, because the views used further down exist only after the sub-controllers
  // have set up their widgets.
  schema_->BindUIPackage(&ui->Schema);
  table_->BindUIPackage(&ui->Table);
  schema_->OnChange = [this](QObject *sender) { SchemaChanged(sender); };
  table_->OnChange = [this](QObject *sender) { TableChanged(sender); };
  // The table list starts in the schema the schema list shows.
  if (schema_->view()->HasSchemas()) table_->view()->SetSchema(schema_->view()->Schema());
  return true;
}

// Carries a new schema over to the table side. With events off, refilling the list does not call
// TableChanged; UpdateOptions then stores the table that is still selected. If "orders" is chosen
// and the new schema has no such table, the stored name becomes empty. DoChange comes last, so
// listeners hear of one change, after options and widgets agree.
void TTableSourceController::SchemaChanged(QObject *sender) {
  if (!options_) return;
  const TSourceSchemaOptions &schema = options_->SchemaOptions();
  options_->SetSourceSchema(schema.SourceSchema);
  options_->SetShowViews(schema.ShowViews);
  {
    TViewEventsOff off(table_->view());
    table_->view()->SetSchema(schema.SourceSchema);
    table_->view()->SetShowViews(schema.ShowViews);
  }
  table_->UpdateOptions();
  options_->SetItemName(options_->TableOptions().SourceTable);
  DoChange(sender);
}

void TTableSourceController::TableChanged(QObject *sender) {
  if (!options_) return;
  options_->SetItemName(options_->TableOptions().SourceTable);
  DoChange(sender);
}

// Sets the table from code: first the options, then the combo with events off, so no change is
// reported back to the caller.
void TTableSourceController::SetSourceItem(const std::string &name) {
  if (!options_) return;
  options_->SetItemName(name);
  TViewEventsOff off(table_->view());
  table_->view()->SelectTable(name);
}

// ---- Query source ----

TSourceQueryView::TSourceQueryView(TSourceQueryUIPackage &ui) : TPartView(ui.Page()), ui_(ui) {
  // Typing in the editor is not watched. The button reports a new query, and CheckValid picks up
  // text typed without pressing it.
  WatchGuarded(ui_.btnGetFields.data(), &QAbstractButton::clicked, "OnClick");
}

// Existing pairs are folded first: "a\r\nb" becomes "a\nb" and then "a\r\nb" again. The second
// replacement alone would turn it into "a\r\r\nb".
std::string TSourceQueryView::Sql() const {
  // The editor keeps LF; session files keep each line end as CR LF.
  return ui_.edtSql->toPlainText().replace("\r\n", "\n").replace("\n", "\r\n").toStdString();
}

void TSourceQueryView::SetSql(const std::string &sql) { ui_.edtSql->setPlainText(QString::fromStdString(sql)); }

bool TSourceQueryView::ValidateView() {
  if (!Trim(Sql()).empty()) return true;
  ShowError(Page(), "Please input query.");
  ui_.edtSql->setFocus();
  return false;
}

void TSourceQueryController::InitUI() {
  SetView(std::make_unique<TSourceQueryView>(*PackageAs<TSourceQueryUIPackage>()));
}

void TSourceQueryController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TSourceQueryOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TSourceQueryController::UpdateOptions() {
  if (options_ && view()) options_->Sql = view()->Sql();
}

void TSourceQueryController::UpdateView() {
  if (!options_ || !view()) return;
  TViewEventsOff off(view());
  view()->SetSql(options_->Sql);
}

TQuerySourceController::TQuerySourceController() : query_(std::make_unique<TSourceQueryController>()) {
  AddSubController(query_.get());
}

TQuerySourceController::~TQuerySourceController() = default;

void TQuerySourceController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TQuerySourceOptions>(model); // kept apart from the base's model, as for tables
  query_->SetOptions(options_ ? &options_->QueryOptions() : nullptr);
}

bool TQuerySourceController::InitUIForSubControllers() {
  query_->BindUIPackage(&PackageAs<TQuerySourceUIPackage>()->Query);
  query_->OnChange = [this](QObject *sender) { DoChange(sender); };
  return true;
}

void TQuerySourceController::FocusQuery() {
  if (query_->view()) query_->view()->UI().edtSql->setFocus();
}

// ---- Sample grid ----

int TSourceDataGridMapper::HeaderWidth(const QTableWidget &grid, const std::string &header) {
  return grid.fontMetrics().horizontalAdvance(QString::fromStdString(header)) + 12;
}

int TSourceDataGridMapper::DataWidth(const QTableWidget &grid, int current, const std::string &text) {
  const int need = grid.fontMetrics().horizontalAdvance(QString::fromStdString(text)) + 12;
  // A column that its header made wider than the limit is set to the limit by its first cell;
  // otherwise the width only grows. With a current width of 50, a text of 70 pixels needs 82, so
  // 82 is returned unless the limit is lower.
  if (current > kMaxDataWidth) return kMaxDataWidth;
  return std::max(current, std::min(need, kMaxDataWidth));
}

void TSourceDataGridMapper::Fill(QTableWidget &grid, const std::vector<std::string> &columns,
                                 const std::vector<std::vector<std::string>> &rows) {
  grid.clear();
  // Clearing removes items and headers but keeps the table's dimensions, so both counts are set
  // anew. They come before the labels, because Qt labels only the columns and rows that exist.
  grid.setColumnCount(int(columns.size()));
  grid.setRowCount(int(rows.size()));
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
  QStringList headers, numbers;
  for (const std::string &c : columns)
    headers << QString::fromStdString(c);
  for (size_t r = 0; r < rows.size(); ++r)
    numbers << QString::number(r + 1);
  grid.setHorizontalHeaderLabels(headers);
  grid.setVerticalHeaderLabels(numbers);
  std::vector<int> widths;
  for (const std::string &c : columns)
    widths.push_back(HeaderWidth(grid, c));
  // A row may differ in length from the column list: missing values leave cells without an item,
  // and surplus ones are dropped. The grid takes ownership of the items.
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < columns.size() && c < rows[r].size(); ++c) {
      grid.setItem(int(r), int(c), new QTableWidgetItem(QString::fromStdString(rows[r][c])));
      widths[c] = DataWidth(grid, widths[c], rows[r][c]);
    }
  for (size_t c = 0; c < widths.size(); ++c)
    grid.setColumnWidth(int(c), widths[c]);
}

// ---- Show data ----

TShowDataSourceController::~TShowDataSourceController() = default;

// The inner controller is created on the first call only; later calls just hand it the factory.
// The type arguments must be set by then, or TypeArg throws.
void TShowDataSourceController::SetObjectFactory(TConvertSessionObjectFactory *factory) {
  TSourceController::SetObjectFactory(factory);
  if (!inner_) {
    // "Table" -> the "Table_Origin" role's controller.
    inner_ = MakePart<TSourceController>(
        FactoryOf(*this).NewSourceController(TypeArg(typeArgs_, ClassName()) + "_Origin"), "TSourceController");
    AddSubController(inner_.get());
  }
  inner_->SetObjectFactory(factory);
}

void TShowDataSourceController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TSourceOptions>(model);
  if (!inner_) throw Error(ClassName() + " needs the session object factory");
  // Both controllers hold the same options: the inner one writes the chosen source, this one reads
  // the key and the sample from them.
  inner_->SetOptions(model);
}

void TShowDataSourceController::InitUI() {
  grid_ = PackageAs<TShowDataSourceUIPackage>()->grdData;
  if (grid_) TSourceDataGridMapper::Fill(*grid_, {}, {});
}

bool TShowDataSourceController::InitUIForSubControllers() {
  if (!inner_) throw Error(ClassName() + " needs the session object factory");
  inner_->OnChange = [this](QObject *sender) { InnerChanged(sender); };
  return inner_->BindUIPackage(PackageAs<TShowDataSourceUIPackage>()->Inner());
}

// Identifies the source whose sample is shown. Schema "sales" and table "orders" with views on
// give "sales\norders\nv"; the line breaks keep "ab" plus "c" apart from "a" plus "bc". A query is
// its trimmed text, so outer blanks cause no new read. An empty key means that nothing is chosen.
std::string TShowDataSourceController::SourceKey() const {
  if (!options_) return {};
  if (auto *query = dynamic_cast<TQuerySourceOptions *>(options_)) return Trim(query->Sql());
  auto *table = dynamic_cast<TTableSourceOptions *>(options_);
  if (!table || Trim(table->SourceTable()).empty()) return {};
  return table->SourceSchema() + "\n" + table->SourceTable() + "\n" + (table->SchemaOptions().ShowViews ? "v" : "");
}

void TShowDataSourceController::FillGrid() {
  if (!grid_) return;
  // Nothing is read when the source becomes empty, so the options' sample rows cannot be relied on
  // and the grid is emptied instead.
  if (!options_ || SourceKey().empty()) {
    TSourceDataGridMapper::Fill(*grid_, {}, {});
    return;
  }
  TSourceDataGridMapper::Fill(*grid_, options_->OriginColumns(), options_->SampleRows());
}

void TShowDataSourceController::UpdateView() {
  // Loading a session has read the sample already.
  FillGrid();
  shownKey_ = SourceKey();
}

// Needs options_ to be set. Both callers come here only with a non-empty key, which SourceKey
// gives only when there are options.
bool TShowDataSourceController::ShowSample(QObject *sender) {
  QWidget *page = UIPackage() ? UIPackage()->Page() : nullptr;
  try {
    ReadBusy(page, [this] { options_->Refresh(); });
  } catch (const std::exception &e) {
    // With the key cleared, the next CheckValid does not take the failed source for the one on
    // show and reads it again.
    shownKey_.clear();
    if (grid_) TSourceDataGridMapper::Fill(*grid_, {}, {});
    ShowError(page, e.what());
    if (auto *query = dynamic_cast<TQuerySourceController *>(inner_.get())) query->FocusQuery();
    return false;
  }
  FillGrid();
  shownKey_ = SourceKey();
  ViewChanged(sender);
  return true;
}

void TShowDataSourceController::InnerChanged(QObject *sender) {
  // This happens, for example, when a schema change dropped the chosen table. The grid is emptied
  // and listeners are told, without a read.
  if (SourceKey().empty()) {
    shownKey_.clear();
    FillGrid();
    ViewChanged(sender);
    return;
  }
  ShowSample(sender);
}

bool TShowDataSourceController::CheckValid() {
  if (!inner_ || !options_) return true;
  // Brings in edits that were not reported yet. If "select 1" is on show and the editor now holds
  // "select 2", the keys differ and a new sample is read; a failed read makes the check fail.
  inner_->SaveSessionOptions();
  const std::string key = SourceKey();
  if (key.empty() || key == shownKey_) return true; // an empty source is the wrapped view's message
  return ShowSample(nullptr);
}

void TShowDataSourceController::SetSourceItem(const std::string &name) {
  if (inner_) inner_->SetSourceItem(name);
}

// ---- Set source ----

TSourceItemsView::TSourceItemsView(TSourceItemsUIPackage &ui) : TPartView(ui.Page()), ui_(ui) {
  QTableWidget *grid = ui_.grdTableList;
  grid->setColumnCount(2);
  grid->setHorizontalHeaderLabels({"Include", "Table"});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Neither button is a change of the model: the page commits its choice on Next.
  connect(ui_.btnSelectAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(ui_.btnSelectNone, &QPushButton::clicked, this, [this] { CheckAll(false); });
}

void TSourceItemsView::Fill(const std::vector<std::string> &names) {
  QTableWidget *grid = ui_.grdTableList;
  grid->setRowCount(int(names.size()));
  for (size_t r = 0; r < names.size(); ++r) {
    auto *include = new QTableWidgetItem();
    include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Each refill starts with every row checked and so discards earlier ticks; CheckExactly puts a
    // stored choice back. The new items replace the row's former ones, which the grid deletes.
    include->setCheckState(Qt::Checked);
    grid->setItem(int(r), 0, include);
    auto *name = new QTableWidgetItem(QString::fromStdString(names[r]));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(int(r), 1, name);
  }
}

void TSourceItemsView::CheckAll(bool on) {
  QTableWidget *grid = ui_.grdTableList;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (QTableWidgetItem *item = grid->item(r, 0)) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// An empty list unchecks all rows, and a name that the grid does not have is passed over without a
// message.
void TSourceItemsView::CheckExactly(const std::vector<std::string> &names) {
  QTableWidget *grid = ui_.grdTableList;
  for (int r = 0; r < grid->rowCount(); ++r) {
    const std::string name = grid->item(r, 1) ? grid->item(r, 1)->text().toStdString() : std::string();
    const bool on = std::find(names.begin(), names.end(), name) != names.end();
    if (QTableWidgetItem *item = grid->item(r, 0)) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

// Gives the names in grid order, not in the order of the stored choice; UpdateOptions merges the
// two.
std::vector<std::string> TSourceItemsView::CheckedNames() const {
  std::vector<std::string> names;
  const QTableWidget *grid = ui_.grdTableList;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0) && grid->item(r, 0)->checkState() == Qt::Checked && grid->item(r, 1))
      names.push_back(grid->item(r, 1)->text().toStdString());
  return names;
}

bool TSourceItemsView::ValidateView() {
  if (!CheckedNames().empty()) return true;
  ShowError(Page(), "Please select items.");
  ui_.grdTableList->setFocus();
  return false;
}

void TSourceItemsController::InitUI() {
  SetView(std::make_unique<TSourceItemsView>(*PackageAs<TSourceItemsUIPackage>()));
}

void TSourceItemsController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TSourceItemsOptions>(model);
  TDataConvertController::SetOptions(model);
}

void TSourceItemsController::UpdateOptions() {
  if (!options_ || !view()) return;
  const std::vector<std::string> checked = view()->CheckedNames();
  // A choice loaded from a file keeps its order, so saving an unchanged choice changes nothing.
  std::vector<std::string> names;
  // Stored names that are still checked come first, in their stored order; the newly checked
  // follow in grid order, and repeats are dropped. Stored C, A with A, B, C checked gives C, A, B.
  for (const std::string &n : options_->SelectedItems)
    if (std::find(checked.begin(), checked.end(), n) != checked.end() &&
        std::find(names.begin(), names.end(), n) == names.end())
      names.push_back(n);
  for (const std::string &n : checked)
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  options_->SelectedItems = names;
}

void TSourceItemsController::UpdateView() {
  if (!options_ || !view()) return;
  TViewEventsOff off(view());
  view()->CheckExactly(options_->SelectedItems);
}

TSchemaChoiceController::TSchemaChoiceController()
    : schema_(std::make_unique<TSourceSchemaController>()), items_(std::make_unique<TSourceItemsController>()) {
  AddSubController(schema_.get());
  AddSubController(items_.get());
}

TSchemaChoiceController::~TSchemaChoiceController() = default;

void TSchemaChoiceController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TSchemaChoiceOptions>(model);
  TDataConvertController::SetOptions(model);
  schema_->SetOptions(options_ ? &options_->SchemaOptions() : nullptr);
  items_->SetOptions(options_ ? &options_->ItemsOptions() : nullptr);
  // Before the page is bound there is no view to fill, and InitUIForSubControllers does it then.
  // Later, new options bring their own table list.
  if (items_->view()) FillItems();
}

bool TSchemaChoiceController::InitUIForSubControllers() {
  auto *ui = PackageAs<TSchemaChoiceUIPackage>();
  schema_->BindUIPackage(&ui->Schema);
  items_->BindUIPackage(&ui->Items);
  schema_->OnChange = [this](QObject *sender) { SchemaChanged(sender); };
  FillItems();
  return true;
}

void TSchemaChoiceController::FillItems() {
  // Only copies the table list that the schema options hold; after a schema change RefreshTables
  // has to run first.
  if (options_ && items_->view()) items_->view()->Fill(options_->SchemaOptions().Tables());
}

void TSchemaChoiceController::UpdateView() { FillItems(); }

void TSchemaChoiceController::SchemaChanged(QObject *) {
  if (!options_) return;
  // The read can run off the window's thread, so the grid is filled only after it, outside the
  // lambda.
  ReadBusy(UIPackage() ? UIPackage()->Page() : nullptr, [this] { options_->SchemaOptions().RefreshTables(); });
  FillItems();
}

// ---- Source-set roles ----

T1ItemSourceSetController::~T1ItemSourceSetController() = default;

void T1ItemSourceSetController::SetObjectFactory(TConvertSessionObjectFactory *factory) {
  TSourceSetControllerBase::SetObjectFactory(factory);
  if (!inner_) {
    inner_ = MakePart<TSourceController>(FactoryOf(*this).NewSourceController(TypeArg(typeArgs_, ClassName())),
                                         "TSourceController");
    // Given before the factory, because a TShowDataSourceController reads its type arguments in
    // SetObjectFactory to create its own inner controller.
    inner_->SetTypeArgs(typeArgs_);
    AddSubController(inner_.get());
  }
  inner_->SetObjectFactory(factory);
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel *model) {
  auto *set = ModelAs<T1ItemSourceSetOptions>(model);
  TSourceSetControllerBase::SetOptions(model);
  if (!inner_) throw Error(ClassName() + " needs the session object factory");
  // The inner controller sees only the options of the single item, not those of the set around it.
  inner_->SetOptions(set ? &set->ItemOptions() : nullptr);
}

bool T1ItemSourceSetController::InitUIForSubControllers() {
  if (!inner_) throw Error(ClassName() + " needs the session object factory");
  inner_->OnChange = [this](QObject *sender) { DoChange(sender); };
  // The whole package goes down one level; TShowDataSourceController then passes its inner package
  // on to the table or query controller.
  return inner_->BindUIPackage(PackageAs<TShowDataSourceUIPackage>());
}

TNItemSourceSetController::~TNItemSourceSetController() = default;

void TNItemSourceSetController::SetObjectFactory(TConvertSessionObjectFactory *factory) {
  TSourceSetControllerBase::SetObjectFactory(factory);
  if (!choice_) {
    // The item type without "Set": "Table" -> TSchemaChoiceController.
    choice_ = MakePart<TDataConvertController>(
        FactoryOf(*this).NewSourceSetChoiceController(TypeArg(typeArgs_, ClassName())), "TDataConvertController");
    AddSubController(choice_.get());
  }
  // The choice controller is made once, but the factory is passed on at each call.
  choice_->SetObjectFactory(factory);
}

void TNItemSourceSetController::SetOptions(TDataConvertModel *model) {
  auto *set = ModelAs<TNItemSourceSetOptions>(model);
  TSourceSetControllerBase::SetOptions(model);
  if (!choice_) throw Error(ClassName() + " needs the session object factory");
  choice_->SetOptions(set ? &set->Choice() : nullptr);
}

bool TNItemSourceSetController::InitUIForSubControllers() {
  if (!choice_) throw Error(ClassName() + " needs the session object factory");
  return choice_->BindUIPackage(&PackageAs<TNItemSourceSetUIPackage>()->Choice);
}

void TNItemSourceSetController::CommitChoice() {
  if (choice_) choice_->Commit();
}

void TNItemSourceSetController::PrepareSourceFromChoice() {
  auto *set = dynamic_cast<TNItemSourceSetOptions *>(Model());
  // Without set options, or with no items in the set, there is no item 0 to prepare.
  if (!set || set->GetItemCount() == 0) return;
  // Prepares just the first item of the set. The lambda copies the pointer and touches no widgets,
  // as ReadBusy requires.
  ReadBusy(UIPackage() ? UIPackage()->Page() : nullptr, [set] { set->PrepareItem(0); });
}

} // namespace tabuvert
