/*
 * Fills a grid that pairs source tables with destination tables, and keeps grid and item map
 * options in step. One view holds the widgets; three column controllers work on it, for the source
 * names, the destination choice and the column maps. The main controller passes each change
 * through them in that order, because destinations are matched by source name and column maps need
 * a destination. Programmatic changes are made with view events off, so that only user edits come
 * back as change reports. After a run, the names of newly made tables flow from the options back
 * into the grid.
 */
#include "gui/wizards/ItemMapParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "gui/Ask.h"
#include "gui/main/ViewDataForm.h"
#include "gui/wizards/ItemGrid.h"
#include "gui/wizards/MapFieldsDlg.h"
#include "options/DestSetOptions.h"
#include "options/FieldsMapStringTranslator.h"
#include "options/ItemMapOptions.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// A list entry that stands where a table name would: it is stored in DestName and compared with
// SameText like a real name.
const std::string &ToBeCreated() { return TItemMapItem::kToBeCreated; }

// First match, ignoring case, or -1. Callers hand the result straight to
// QComboBox::setCurrentIndex, where -1 means no selection.
int IndexOfText(const std::vector<std::string> &list, const std::string &name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (SameText(list[i], name)) return int(i);
  return -1;
}

// The result points into rows, so it is good only until that vector is changed or replaced.
const TItemMapItem *FindItem(const TItemMapItems &rows, const std::string &sourceName) {
  for (const TItemMapItem &item : rows)
    if (SameText(item.SourceName, sourceName)) return &item;
  return nullptr;
}

} // namespace

// ---- Package and grid ----

void TItemMapUIPackage::Bind(QWidget *page) {
  grdTables = Find<QTableWidget>(page, "grdTables");
  btnSelectAll = Find<QPushButton>(page, "btnSelectAll");
  btnSelectNone = Find<QPushButton>(page, "btnSelectNone");
}

// Bind must have run before: the grid and both buttons are used here without a null check.
TItemMapView::TItemMapView(TItemMapUIPackage &ui) : ui_(ui) {
  QTableWidget *g = ui_.grdTables;
  QHeaderView *h = SetUpItemGrid(g, 6, ColInclude, ColSource, ColDest);
  h->setSectionResizeMode(ColFields, QHeaderView::ResizeToContents);
  // itemChanged also fires when code sets an item, such as the texts written by SetResult. The
  // column test lets only the check boxes through; the destination lists report through their own
  // signal.
  connect(g, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (item->column() == ColInclude) Changed(ui_.grdTables);
  });
  RegisterEvent(g, "OnChange");
  connect(ui_.btnSelectAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(ui_.btnSelectNone, &QPushButton::clicked, this, [this] { CheckAll(false); });
}

// The one gate for change reports: anything done under TViewEventsOff stops here.
void TItemMapView::Changed(QObject *sender) {
  if (!EventsDisabled()) DoChange(sender);
}

int TItemMapView::RowCount() const { return ui_.grdTables->rowCount(); }

// Finds the row at the time of the click by comparing widget pointers, so the click handlers need
// not keep a row number that could go stale. -1 when the widget is no longer in the grid.
int TItemMapView::RowOf(QWidget *cell, int column) const {
  for (int r = 0; r < RowCount(); ++r)
    if (ui_.grdTables->cellWidget(r, column) == cell) return r;
  return -1;
}

// Resizes the grid and resets every row, so earlier check marks and destinations are lost. Callers
// have to set the destinations again afterwards.
void TItemMapView::SetSourceNames(const std::vector<std::string> &names) {
  TViewEventsOff off(this);
  ui_.grdTables->setRowCount(int(names.size()));
  for (size_t i = 0; i < names.size(); ++i)
    FillRow(int(i), names[i]);
}

// Sets one row to its starting state: checked, named, no destination. The two items are replaced
// on each call, while the cell widgets are made once and then reused, so their signals are
// connected only once.
void TItemMapView::FillRow(int row, const std::string &name) {
  QTableWidget *g = ui_.grdTables;
  auto *include = new QTableWidgetItem();
  include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  include->setCheckState(Qt::Checked);
  g->setItem(row, ColInclude, include);
  auto *source = new QTableWidgetItem(QString::fromStdString(name));
  // Without ItemIsEditable the name can not be typed over; it is the key by which options and
  // column maps are found.
  source->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  g->setItem(row, ColSource, source);
  if (!g->cellWidget(row, ColSource)) {
    // "..." at the right end of the name's cell; the name shows through.
    auto *cell = new QWidget();
    auto *lay = new QHBoxLayout(cell);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addStretch();
    auto *view = new QToolButton();
    view->setObjectName(QString("btnViewSource%1").arg(row));
    view->setText("...");
    view->setToolTip("View Data");
    lay->addWidget(view);
    connect(view, &QToolButton::clicked, this, [this, cell] {
      const int r = RowOf(cell, ColSource);
      if (r >= 0 && OnViewSource) OnViewSource(r);
    });
    g->setCellWidget(row, ColSource, cell);
  }

  // Cell widgets are kept and refilled: a replaced one lingers until the event loop runs.
  auto *dest = qobject_cast<QComboBox *>(g->cellWidget(row, ColDest));
  if (!dest) {
    dest = new QComboBox();
    dest->setObjectName(QString("cbbDestItem%1").arg(row));
    connect(dest, &QComboBox::currentIndexChanged, this, [this, dest] { Changed(dest); });
    g->setCellWidget(row, ColDest, dest);
  }
  {
    // Filling an empty combo box makes its first entry current. The blocker hides that from the
    // change handler, and the -1 afterwards leaves the row without a choice.
    const QSignalBlocker block(dest);
    dest->clear();
    for (const std::string &t : destList_)
      dest->addItem(QString::fromStdString(t));
    dest->setCurrentIndex(-1);
  }
  if (!g->cellWidget(row, ColFields)) {
    auto *fields = new QPushButton("Map...");
    fields->setObjectName(QString("btnFields%1").arg(row));
    fields->setToolTip("Map Fields");
    connect(fields, &QPushButton::clicked, this, [this, fields] {
      const int r = RowOf(fields, ColFields);
      if (r >= 0 && OnFieldsClicked) OnFieldsClicked(r);
    });
    g->setCellWidget(row, ColFields, fields);
  }
  // Rows are made as high as the combo box wants to be, so that it is not cut off.
  g->setRowHeight(row, dest->sizeHint().height());
}

std::string TItemMapView::SourceName(int row) const {
  QTableWidgetItem *i = ui_.grdTables->item(row, ColSource);
  return i ? i->text().toStdString() : std::string();
}

bool TItemMapView::Included(int row) const {
  QTableWidgetItem *i = ui_.grdTables->item(row, ColInclude);
  return i && i->checkState() == Qt::Checked;
}

// Silent by design: a caller that wants the change reported calls Changed itself, as CheckAll
// does.
void TItemMapView::SetIncluded(int row, bool on) {
  TViewEventsOff off(this);
  if (QTableWidgetItem *i = ui_.grdTables->item(row, ColInclude)) i->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Choices are remembered as text, not as index, since positions shift with the new list. With "b"
// chosen in {a, b}, index 1, a new list {b, c} selects index 0. A name missing from the new list
// leaves the row with no choice, and DestName then returns an empty string.
void TItemMapView::SetDestList(const std::vector<std::string> &list) {
  std::vector<std::string> chosen;
  for (int r = 0; r < RowCount(); ++r)
    chosen.push_back(DestName(r));
  destList_ = list;
  TViewEventsOff off(this);
  for (int r = 0; r < RowCount(); ++r)
    if (auto *c = qobject_cast<QComboBox *>(ui_.grdTables->cellWidget(r, ColDest))) {
      const QSignalBlocker block(c);
      c->clear();
      for (const std::string &t : destList_)
        c->addItem(QString::fromStdString(t));
      c->setCurrentIndex(IndexOfText(destList_, chosen[size_t(r)]));
    }
}

std::string TItemMapView::DestName(int row) const {
  auto *c = qobject_cast<QComboBox *>(ui_.grdTables->cellWidget(row, ColDest));
  return c && c->currentIndex() >= 0 ? c->currentText().toStdString() : std::string();
}

// Searches destList_ instead of the combo box; both hold the same entries in the same order, so
// the index fits both. An unknown name clears the row's selection as well as returning false. No
// change is reported.
bool TItemMapView::SetDestName(int row, const std::string &name) {
  auto *c = qobject_cast<QComboBox *>(ui_.grdTables->cellWidget(row, ColDest));
  if (!c) return false;
  const int index = IndexOfText(destList_, name);
  const QSignalBlocker block(c);
  c->setCurrentIndex(index);
  return index >= 0;
}

// The rows are set silently and one change is reported at the end, so the options are rewritten
// once and not once per row.
void TItemMapView::CheckAll(bool on) {
  for (int r = 0; r < RowCount(); ++r)
    SetIncluded(r, on);
  Changed(on ? ui_.btnSelectAll : ui_.btnSelectNone);
}

// Can be called again for the same row: setItem deletes the item it replaces. Both columns are
// made visible on each call, which costs nothing when they already are.
void TItemMapView::SetResult(int row, const std::string &result, int64_t rows) {
  QTableWidget *g = ui_.grdTables;
  g->setColumnHidden(ColResult, false);
  g->setColumnHidden(ColRows, false);
  for (auto [column, text] : {std::pair{int(ColResult), result}, std::pair{int(ColRows), std::to_string(rows)}}) {
    auto *item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (column == ColRows) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(row, column, item);
  }
}

// A negative row means that the message concerns the grid as a whole; the selection then stays as
// it is.
void TItemMapView::Fail(const std::string &message, int row) {
  if (row >= 0) ui_.grdTables->selectRow(row);
  ui_.grdTables->setFocus();
  ShowError(ui_.grdTables->window(), message);
}

// ---- Column controllers ----

bool TItemMapColumnController::ShowsNullIf() const { return !factory_ || factory_->ShowsNullIf(); }

// Null without options or when the source set is of another kind, so callers have to check.
TNItemSourceSetOptions *TItemMapColumnController::SourceSet() const {
  return options_ ? dynamic_cast<TNItemSourceSetOptions *>(options_->SourceSet()) : nullptr;
}

TTableItemMapDestColumnOptions *TItemMapColumnController::DestColumns() const {
  return options_ ? dynamic_cast<TTableItemMapDestColumnOptions *>(&options_->DestColumns()) : nullptr;
}

// Without a fitting source set the grid is emptied. New rows have no destination yet; the
// destination column has to match them next.
void TItemMapSourceColumnController::SourceChanged() {
  if (!grid_) return;
  TNItemSourceSetOptions *set = SourceSet();
  grid_->SetSourceNames(set ? set->GetItems() : std::vector<std::string>{});
}

// Brings saved check marks into the grid. Rows are built only when the grid is empty, from the
// source set or, when that names no tables, from the saved rows. With A, B and C chosen and A and
// C saved as included, B appears unchecked.
void TItemMapSourceColumnController::UpdateView() {
  if (!grid_ || !options_) return;
  std::vector<std::string> saved;
  for (const TItemMapItem &item : options_->Rows())
    if (item.Include) saved.push_back(item.SourceName);
  if (grid_->RowCount() == 0) {
    // The chosen tables, so that a table left out of the map can be taken in again.
    TNItemSourceSetOptions *set = SourceSet();
    std::vector<std::string> names = set ? set->GetItems() : std::vector<std::string>{};
    grid_->SetSourceNames(names.empty() ? saved : names);
  }
  for (int r = 0; r < grid_->RowCount(); ++r)
    grid_->SetIncluded(r, IndexOfText(saved, grid_->SourceName(r)) >= 0);
}

void TItemMapSourceColumnController::ViewSource(int row) {
  TDBObjectFactory *db = factory_ ? factory_->Context().sourceDBFactory : nullptr;
  if (!grid_ || !db || row < 0 || row >= grid_->RowCount()) return;
  // The helper of the source's own database type puts the table name into the query.
  const std::unique_ptr<TDBHelper> helper = TDBObjectFactory::CreateDBHelper(db->GetDBType());
  TViewDataForm::Show(grid_->UI().grdTables->window(), *db,
                      "select * from " + helper->QualifiedName("", grid_->SourceName(row)));
}

// One checked row is enough. The row argument -1 in the message marks it as a problem of the whole
// grid.
bool TItemMapSourceColumnController::CheckValid() {
  if (!grid_ || grid_->RowCount() == 0) return true; // nothing chosen yet: the source page says so
  for (int r = 0; r < grid_->RowCount(); ++r)
    if (grid_->Included(r)) return true;
  grid_->Fail("please select items", -1);
  return false;
}

// Reads the destination's tables anew and appends the "To Be Created" entry. That entry must stay
// last, as RunEnded inserts new names just before it. A destination set without a schema container
// offers this entry alone.
void TTableItemMapDestColumnController::RefillList() {
  std::vector<std::string> list;
  if (auto *set = options_ ? dynamic_cast<TNItemDestSetOptions *>(options_->DestSet()) : nullptr)
    if (auto *schema = dynamic_cast<TSchemaContainOptions *>(&set->Container())) {
      schema->Refresh();
      list = schema->Tables();
    }
  list.push_back(ToBeCreated());
  grid_->SetDestList(list);
}

// Tries the source name without its extension, then the same name as the destination's container
// would write it. "Orders.csv" gives "Orders", which finds a table "ORDERS"; the list's spelling
// is returned, not the source's. With no match the table is to be created, so the result is never
// empty.
std::string TTableItemMapDestColumnController::MatchedDest(const std::string &sourceName) const {
  const std::vector<std::string> &list = grid_->DestList();
  const std::string base = std::filesystem::path(sourceName).stem().string();
  if (IndexOfText(list, base) >= 0) return list[size_t(IndexOfText(list, base))];
  if (auto *set = options_ ? dynamic_cast<TNItemDestSetOptions *>(options_->DestSet()) : nullptr) {
    const std::string converted = set->Container().SafeTableName(base);
    if (IndexOfText(list, converted) >= 0) return list[size_t(IndexOfText(list, converted))];
  }
  return ToBeCreated();
}

// Overwrites each row's check mark and destination, including those the user has set. It is
// therefore used when source or destination change, not when saved options are shown.
void TTableItemMapDestColumnController::Match() {
  for (int r = 0; r < grid_->RowCount(); ++r) {
    grid_->SetIncluded(r, true);
    grid_->SetDestName(r, MatchedDest(grid_->SourceName(r)));
  }
}

void TTableItemMapDestColumnController::SourceChanged() {
  if (!grid_) return;
  // The list depends on the destination alone, so a change of source reads it only if that has not
  // happened yet.
  if (grid_->DestList().empty()) RefillList();
  Match();
}

void TTableItemMapDestColumnController::DestChanged() {
  if (!grid_) return;
  RefillList();
  Match();
}

// Shows the saved rows against the tables that exist now. RefillList comes first, since both the
// matching and the test for vanished tables use the fresh list.
void TTableItemMapDestColumnController::UpdateView() {
  if (!grid_ || !options_) return;
  RefillList();
  const std::vector<std::string> &list = grid_->DestList();
  for (int r = 0; r < grid_->RowCount(); ++r) {
    const std::string name = grid_->SourceName(r);
    const TItemMapItem *item = FindItem(options_->Rows(), name);
    // A source table without a saved row is left unchecked but still gets a proposed destination,
    // so that ticking it is enough to take it in.
    if (!item) {
      grid_->SetIncluded(r, false);
      grid_->SetDestName(r, MatchedDest(name));
      continue;
    }
    grid_->SetIncluded(r, item->Include);
    std::string dest = item->DestName;
    // A table asked for earlier may exist by now; a vanished one is to be created again.
    if (SameText(dest, ToBeCreated())) {
      const std::string matched = MatchedDest(name);
      if (!SameText(matched, ToBeCreated())) dest = matched;
    } else if (IndexOfText(list, dest) < 0) {
      dest = ToBeCreated();
    }
    grid_->SetDestName(r, dest);
  }
}

// Replaces all saved rows with those of the grid. Unchecked rows are written as well, with Include
// off, so their destination is kept.
void TTableItemMapDestColumnController::UpdateOptions() {
  if (!grid_ || !options_) return;
  TItemMapItems rows;
  for (int r = 0; r < grid_->RowCount(); ++r)
    rows.push_back(TItemMapItem{grid_->Included(r), grid_->SourceName(r), grid_->DestName(r)});
  options_->Rows() = std::move(rows);
}

// Only checked rows need a destination, and "To Be Created" counts as one. Messages count rows
// from 1. An empty grid passes, as in the source column.
bool TTableItemMapDestColumnController::CheckValid() {
  if (!grid_ || grid_->RowCount() == 0) return true;
  bool any = false;
  for (int r = 0; r < grid_->RowCount(); ++r) {
    if (!grid_->Included(r)) continue;
    any = true;
    if (grid_->DestName(r).empty()) {
      grid_->Fail("please config dest table #" + std::to_string(r + 1), r);
      return false;
    }
  }
  if (!any) {
    grid_->Fail("please select tables", -1);
    return false;
  }
  return true;
}

// The grid still says "To Be Created" where the options already hold the name of the table made by
// the run. Names are collected first, then the list is replaced, and only then are rows set,
// because SetDestName finds only names in the list.
void TTableItemMapDestColumnController::RunEnded() {
  if (!grid_ || !options_) return;
  std::vector<std::string> list = grid_->DestList();
  std::vector<std::pair<int, std::string>> created;
  for (int r = 0; r < grid_->RowCount(); ++r) {
    if (!grid_->Included(r) || !SameText(grid_->DestName(r), ToBeCreated())) continue;
    const TItemMapItem *item = FindItem(options_->Rows(), grid_->SourceName(r));
    if (!item || item->DestName.empty() || SameText(item->DestName, ToBeCreated())) continue;
    // The list can not be empty here, as this row has its last entry selected. {a, To Be Created}
    // with a new "orders" becomes {a, orders, To Be Created}. The search avoids a second entry
    // when two rows share a name.
    if (IndexOfText(list, item->DestName) < 0) list.insert(list.end() - 1, item->DestName);
    created.emplace_back(r, item->DestName);
  }
  if (created.empty()) return;
  grid_->SetDestList(list);
  for (const auto &[row, name] : created)
    grid_->SetDestName(row, name);
}

// Makes the row's tables the current items of the source and destination sets, which is what the
// field map dialog works on. This changes shared state, so callers hold a TKeepCurrentSource
// around it. False when a set is missing or the source table is no longer among the chosen ones.
// The grid must be present.
bool TTableItemMapFiledsConfigColumnController::PointAt(int row) {
  TNItemSourceSetOptions *source = SourceSet();
  TDestSetOptions *dest = options_ ? options_->DestSet() : nullptr;
  if (!source || !dest) return false;
  const int position = source->IndexOfItem(grid_->SourceName(row));
  if (position < 0) return false;
  source->PrepareItem(position);
  const std::string table = grid_->DestName(row);
  dest->PrepareItem(TReferableItems(table, table));
  return true;
}

namespace {

// Keeps the source set's current item (its table and column selection, both stored in
// session files) across the rows' maps, which point the set at each row's table.
class TKeepCurrentSource {
public:
  explicit TKeepCurrentSource(TNItemSourceSetOptions *set) : set_(set) {
    if (!set_) return;
    TSourceOptions &item = set_->CurrentSourceOptions();
    name_ = item.GetItemName();
    positions_ = item.SelectedPositions();
    names_ = item.SelectedColumnNames();
  }
  // Puts the remembered table back only if another one is current now. Errors are swallowed
  // because an exception leaving a destructor ends the program.
  ~TKeepCurrentSource() {
    if (!set_ || SameText(set_->CurrentSourceOptions().GetItemName(), name_)) return;
    try {
      TSourceOptions &item = set_->CurrentSourceOptions();
      item.SetItemName(name_);
      item.Refresh();
      // The selection goes in last, once the set is back on the table it belongs to.
      item.SetSelection(positions_, names_);
    } catch (const std::exception &) {
      // The table vanished: the source page reads it again.
    }
  }
  TKeepCurrentSource(const TKeepCurrentSource &) = delete;
  TKeepCurrentSource &operator=(const TKeepCurrentSource &) = delete;

private:
  // Not owned; may be null, and then nothing is kept or restored.
  TNItemSourceSetOptions *set_;
  std::string name_;
  std::vector<int> positions_;
  std::vector<std::string> names_;
};

} // namespace

// Gives each row with an existing destination table a column map, unless one is stored for its
// source name; a map edited by the user is thus not overwritten. Unchecked rows are included.
void TTableItemMapFiledsConfigColumnController::StoreAutomaticMaps() {
  TTableItemMapDestColumnOptions *maps = DestColumns();
  if (!grid_ || !maps) return;
  // Outside the loop, so the current source is restored once, after the last row, and not between
  // rows.
  TKeepCurrentSource keep(SourceSet());
  for (int r = 0; r < grid_->RowCount(); ++r) {
    const std::string dest = grid_->DestName(r);
    std::string text;
    if (dest.empty() || SameText(dest, ToBeCreated()) || maps->FindFieldMap(grid_->SourceName(r), text)) continue;
    // Caught per row, so that one unreadable table does not keep the following rows from getting
    // their maps.
    try {
      if (!PointAt(r)) continue;
      // The dialog is never shown here; it only serves to build the map text from the two current
      // tables.
      TMapFieldsDlg dlg(options_->SourceSet(), options_->DestSet(), ShowsNullIf());
      dlg.SetFieldMapText({});
      maps->SetFieldMap(grid_->SourceName(r), dlg.FieldMapText());
    } catch (const std::exception &) {
      // A table that can not be read now keeps no map; Next asks for one.
    }
  }
}

// Edits the row's stored map, or starts from an empty text when there is none. The options change
// only when the dialog is accepted; cancelling or an error leaves the stored map as it was.
bool TTableItemMapFiledsConfigColumnController::ConfigFields(int row) {
  TTableItemMapDestColumnOptions *maps = DestColumns();
  if (!grid_ || !maps || row < 0 || row >= grid_->RowCount()) return false;
  QWidget *window = grid_->UI().grdTables->window();
  const std::string dest = grid_->DestName(row);
  if (dest.empty() || SameText(dest, ToBeCreated())) {
    ShowError(window, "You need choice a destination item before config fields.");
    return false;
  }
  const std::string source = grid_->SourceName(row);
  // Declared before the dialog and so destroyed after it: the source set is switched back only
  // when the dialog no longer uses it.
  TKeepCurrentSource keep(SourceSet());
  try {
    if (!PointAt(row)) return false;
    TMapFieldsDlg dlg(options_->SourceSet(), options_->DestSet(), ShowsNullIf(), window);
    std::string text;
    dlg.SetFieldMapText(maps->FindFieldMap(source, text) ? text : std::string());
    if (ExecDialog(dlg) != QDialog::Accepted) return false;
    maps->SetFieldMap(source, dlg.FieldMapText());
  } catch (const std::exception &e) {
    ShowError(window, e.what());
    return false;
  }
  return true;
}

// Checks the stored map texts, not the dialog. Rows that are unchecked, have no destination or are
// to be created need no map and are skipped.
bool TTableItemMapFiledsConfigColumnController::CheckValid() {
  TTableItemMapDestColumnOptions *maps = DestColumns();
  if (!grid_ || !maps) return true;
  for (int r = 0; r < grid_->RowCount(); ++r) {
    const std::string dest = grid_->DestName(r);
    if (!grid_->Included(r) || dest.empty() || SameText(dest, ToBeCreated())) continue;
    const std::string source = grid_->SourceName(r);
    const std::string table = "please config table #" + std::to_string(r + 1) + " " + source;
    std::string text;
    if (!maps->FindFieldMap(source, text)) {
      grid_->Fail(table + " fields", r);
      return false;
    }
    std::vector<TFieldMapSegment> segments;
    try {
      // A text that can not be parsed is reported like a missing map.
      segments = ParseFieldMap(text);
    } catch (const std::exception &) {
      grid_->Fail(table + " fields", r);
      return false;
    }
    // Segments switched off may be incomplete. If the third segment of row 2, "orders", has source
    // column "qty" but no destination, the message reads "please config table #2 orders field #3
    // qty".
    for (size_t s = 0; s < segments.size(); ++s)
      if (segments[s].Include && (segments[s].SourceColumn.empty() || segments[s].DestField.empty())) {
        grid_->Fail(table + " field #" + std::to_string(s + 1) + " " + segments[s].SourceColumn, r);
        return false;
      }
  }
  return true;
}

// ---- The item map ----

TNToNItemMapController::TNToNItemMapController() {
  // The columns are created by class name, so RegisterItemMapParts must have run before the first
  // item map is built.
  source_ = TRttiUtil::CreateObjectAs<TItemMapColumnController>(
      TRttiUtil::QualifiedName("TTableItemMapSourceColumnController"));
  dest_ = TRttiUtil::CreateObjectAs<TItemMapColumnController>(
      TRttiUtil::QualifiedName("TTableItemMapDestColumnController"));
  fields_ = TRttiUtil::CreateObjectAs<TTableItemMapFiledsConfigColumnController>(
      TRttiUtil::QualifiedName("TTableItemMapFiledsConfigColumnController"));
  // The base gets plain pointers; the columns stay owned by the unique_ptr members.
  AddSubController(source_.get());
  AddSubController(dest_.get());
  AddSubController(fields_.get());
}

TNToNItemMapController::~TNToNItemMapController() = default;

// The typed pointer is kept for InitUIForSubControllers, which hands it on to the columns.
void TNToNItemMapController::SetOptions(TDataConvertModel *model) {
  options_ = ModelAs<TNToNItemMapOptions>(model);
  TItemMapControllerBase::SetOptions(model);
  for (TDataConvertController *c : SubControllers())
    c->SetOptions(model);
}

// Without a package no view is made, and the reactions below then do nothing.
void TNToNItemMapController::InitUI() {
  auto *ui = PackageAs<TItemMapUIPackage>();
  if (!ui) return;
  auto view = std::make_unique<TItemMapView>(*ui);
  view->OnFieldsClicked = [this](int row) { fields_->ConfigFields(row); };
  view->OnViewSource = [this](int row) {
    // source_ is held as the common base type, which has no ViewSource, hence the cast.
    if (auto *source = dynamic_cast<TItemMapSourceColumnController *>(source_.get())) source->ViewSource(row);
  };
  SetView(std::move(view));
}

// The columns receive copies of the pointers as they are now, so view, options and factory have to
// be set before this runs.
bool TNToNItemMapController::InitUIForSubControllers() {
  for (TItemMapColumnController *c :
       {source_.get(), dest_.get(), static_cast<TItemMapColumnController *>(fields_.get())}) {
    c->SetGrid(view(), options_, factory_);
    c->BindUIPackage(UIPackage());
  }
  return true;
}

void TNToNItemMapController::UpdateOptions() {
  // A change of the grid: the rows go into the model at once (the page's Next only validates).
  dest_->UpdateOptions();
  fields_->DestChanged(); // a row given an existing table gets its automatic map
}

// The order matters: the source column builds the rows, the destination column matches them, the
// result is stored, and only then can column maps be made for rows with an existing table. Events
// are off so that half-filled rows are not reported as user edits.
void TNToNItemMapController::SourceChanged() {
  if (!view()) return;
  TViewEventsOff off(view());
  source_->SourceChanged();
  dest_->SourceChanged();
  dest_->UpdateOptions();
  fields_->SourceChanged();
}

// The rows stay, but all are checked and matched again, so destinations chosen by hand are
// replaced.
void TNToNItemMapController::DestChanged() {
  if (!view()) return;
  TViewEventsOff off(view());
  dest_->DestChanged();
  dest_->UpdateOptions();
  fields_->DestChanged();
}

// Nothing is written back to the options: the new names came from there.
void TNToNItemMapController::RunEnded() {
  if (!view()) return;
  TViewEventsOff off(view());
  dest_->RunEnded();
}

// Goes by source name, ignoring case, and does not stop at the first hit, so rows with the same
// name all show the result. An unknown name is ignored.
void TNToNItemMapController::ShowItemResult(const std::string &sourceName, const std::string &result, int64_t rows) {
  if (!view()) return;
  for (int r = 0; r < view()->RowCount(); ++r)
    if (SameText(view()->SourceName(r), sourceName)) view()->SetResult(r, result, rows);
}

// Has to run before a TNToNItemMapController is created, since its constructor asks for the three
// column classes by name.
void RegisterItemMapParts() {
  TRttiUtil::RegisterClass<TItemMapUIPackage>();
  TRttiUtil::RegisterClass<TNToNItemMapController>();
  TRttiUtil::RegisterClass<TTableItemMapSourceColumnController>();
  TRttiUtil::RegisterClass<TTableItemMapDestColumnController>();
  TRttiUtil::RegisterClass<TTableItemMapFiledsConfigColumnController>();
}

} // namespace tabuvert
