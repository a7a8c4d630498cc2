/*
 * Shows the field map of a transfer as a grid with one row per source column, and carries it
 * between that grid and the source and destination options. The controller loads the grid from the
 * models or proposes a map by column name, and writes it back as a selection of source columns
 * with parallel destination entries. The view keeps a touched flag, set by user edits and by a
 * rebuilt map, and the models are rewritten only while it is set. Programmatic fills run with view
 * events off, so they don't count as edits. Destination columns must be loaded before rows are
 * mapped, because rows hold indexes into that list.
 */
#include "gui/wizards/FieldMapParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "gui/Ask.h"
#include "gui/wizards/ItemGrid.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/FieldsMapStringTranslator.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "parsing/DateFormatMatcher.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// Starting NULLIF text of a freshly listed row and of a row mapped automatically.
const char *const kNullIfDefault = "NULL";

// Gives the first match, or -1. Only the list side is trimmed here, so callers pass a name that is
// already trimmed.
int IndexOfName(const std::vector<std::string> &names, const std::string &name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(Trim(names[i]), name)) return int(i);
  return -1;
}

} // namespace

// Tries three matches per row: the exact name, the name with separators replaced, then the
// position. Earlier mapping values are overwritten, but Include and Flag stay. Two rows may end up
// on one destination; ValidateView reports that when both are included.
void AutoMapRows(std::vector<TFieldMapRow> &rows, const std::vector<std::string> &destColumns) {
  for (size_t i = 0; i < rows.size(); ++i) {
    TFieldMapRow &r = rows[i];
    r.DestIndex = -1;
    r.Format.clear();
    r.NullIf.clear();
    const std::string name = Trim(r.Source);
    int j = IndexOfName(destColumns, name);
    if (j < 0) {
      std::string cleaned = name;
      // Covers destinations whose names use an underscore where the source has a separator: "a.b"
      // finds "a_b" when no column is called "a.b".
      for (char &c : cleaned)
        if (c == '.' || c == ':' || c == '\\') c = '_';
      j = IndexOfName(destColumns, cleaned);
    }
    // Position counts only when both lists are equally long: with 3 source and 3 destination
    // columns an unmatched row 1 takes column 1, while with 3 and 4 it stays at -1.
    if (j < 0 && destColumns.size() == rows.size()) j = int(i);
    r.DestIndex = j;
    r.NullIf = kNullIfDefault;
  }
}

// ---- Package ----

void TFieldMapUIPackage::Bind(QWidget *page) {
  grdFields = Find<QTableWidget>(page, "grdFields");
  btnSelectAll = Find<QPushButton>(page, "btnSelectAll");
  btnSelectNone = Find<QPushButton>(page, "btnSelectNone");
  // The box is optional. Where a page lacks it the pointer is null, and the view treats mapping as
  // permanently on.
  cbMapColumns = Find<QCheckBox>(page, "cbMapColumns", false);
}

// ---- View ----

TTableFieldMapView::TTableFieldMapView(TFieldMapUIPackage &ui) : ui_(ui) {
  QTableWidget *g = ui_.grdFields;
  QHeaderView *h = SetUpItemGrid(g, 5, ColInclude, ColSource, ColDest);
  h->setSectionResizeMode(ColFormat, QHeaderView::Interactive);
  h->setSectionResizeMode(ColNullIf, QHeaderView::Interactive);
  h->resizeSection(ColFormat, 150);
  h->resizeSection(ColNullIf, 80);
  // Stays hidden until SetFormatChoices receives a list that isn't empty.
  g->setColumnHidden(ColFormat, true);
  // Only the check box and NULLIF cells report through the item signal. Destination and format are
  // combo boxes with connections of their own, made in FillRow.
  connect(g, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (item->column() == ColInclude || item->column() == ColNullIf) Changed(ui_.grdFields);
  });
  RegisterEvent(g, "OnChange");
  connect(ui_.btnSelectAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(ui_.btnSelectNone, &QPushButton::clicked, this, [this] { CheckAll(false); });
  if (ui_.cbMapColumns) {
    connect(ui_.cbMapColumns, &QCheckBox::toggled, this, [this] {
      ShowMapping();
      Changed(ui_.cbMapColumns);
    });
    RegisterEvent(ui_.cbMapColumns, "OnClick");
    // Brings the grid and the buttons in line with the box's initial state, for which no toggled
    // signal arrives.
    ShowMapping();
  }
}

// Common exit for user edits. With events off it neither marks the grid as touched nor raises the
// change, which is what lets a programmatic fill go unnoticed.
void TTableFieldMapView::Changed(QObject *sender) {
  if (EventsDisabled()) return;
  touched_ = true;
  DoChange(sender);
}

void TTableFieldMapView::SetMappingOn(bool on) {
  if (!ui_.cbMapColumns) return;
  ui_.cbMapColumns->setChecked(on);
  // setChecked emits toggled only when the state changes, so visibility is applied here for the
  // unchanged case as well.
  ShowMapping();
}

void TTableFieldMapView::ShowMapping() {
  const bool on = MappingOn();
  ui_.grdFields->setVisible(on);
  ui_.btnSelectAll->setVisible(on);
  ui_.btnSelectNone->setVisible(on);
}

bool TTableFieldMapView::MappingOn() const { return !ui_.cbMapColumns || ui_.cbMapColumns->isChecked(); }

// Replaces the list that DestIndex refers to. Indexes are turned into names with the old list
// first, then looked up in the new one: with {id, name} replaced by {name, id}, a row on index 1
// moves to index 0. A name that is gone leaves the row without a destination.
void TTableFieldMapView::SetDestColumns(const std::vector<std::string> &columns) {
  const std::vector<TFieldMapRow> rows = Rows();
  std::vector<std::string> names;
  for (const TFieldMapRow &r : rows)
    names.push_back(r.DestIndex >= 0 && size_t(r.DestIndex) < destColumns_.size() ? destColumns_[size_t(r.DestIndex)]
                                                                                  : std::string());
  destColumns_ = columns;
  // Rows keep their destination by name where the new list has it.
  TViewEventsOff off(this);
  for (size_t i = 0; i < rows.size(); ++i) {
    TFieldMapRow r = rows[i];
    r.DestIndex = names[i].empty() ? -1 : IndexOfName(destColumns_, Trim(names[i]));
    FillRow(int(i), r);
  }
}

// An empty list hides the format column. Rows are read and refilled so that each combo offers the
// new choices while keeping its current text, even if that text isn't among them.
void TTableFieldMapView::SetFormatChoices(const std::vector<std::string> &choices) {
  formatChoices_ = choices;
  ui_.grdFields->setColumnHidden(ColFormat, choices.empty());
  TViewEventsOff off(this);
  for (int i = 0; i < RowCount(); ++i)
    FillRow(i, Row(i));
}

void TTableFieldMapView::SetShowNullIf(bool show) {
  showNullIf_ = show;
  ui_.grdFields->setColumnHidden(ColNullIf, !show);
}

int TTableFieldMapView::RowCount() const { return ui_.grdFields->rowCount(); }

// Replaces the whole grid content. Rows that already exist keep their combo boxes, which FillRow
// loads with the new values.
void TTableFieldMapView::SetRows(const std::vector<TFieldMapRow> &rows) {
  TViewEventsOff off(this);
  ui_.grdFields->setRowCount(int(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i)
    FillRow(int(i), rows[i]);
  ui_.grdFields->setCurrentCell(-1, -1);
  Fit();
}

void TTableFieldMapView::SetRow(int row, const TFieldMapRow &value) {
  TViewEventsOff off(this);
  FillRow(row, value);
}

// Writes one row into its cells, creating the combo boxes on first use. Callers hold
// TViewEventsOff, since the format combo's text change would otherwise be taken for a user edit.
void TTableFieldMapView::FillRow(int row, const TFieldMapRow &value) {
  QTableWidget *g = ui_.grdFields;
  auto *include = new QTableWidgetItem();
  include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  include->setCheckState(value.Include ? Qt::Checked : Qt::Unchecked);
  g->setItem(row, ColInclude, include);
  auto *source = new QTableWidgetItem(QString::fromStdString(value.Source));
  source->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  g->setItem(row, ColSource, source);
  // The flag has no column of its own; it rides on the source cell.
  source->setData(Qt::UserRole, value.Flag);

  // Cell widgets are kept and refilled: a replaced one lingers until the event loop runs.
  auto *dest = qobject_cast<QComboBox *>(g->cellWidget(row, ColDest));
  if (!dest) {
    dest = new QComboBox();
    dest->setObjectName(QString("cbbDest%1").arg(row));
    // The row is found by searching for the combo itself. OnDestPicked runs before Changed, so the
    // proposed format is already in place when listeners hear of the new destination.
    connect(dest, &QComboBox::currentIndexChanged, this, [this, dest] {
      if (EventsDisabled()) return;
      for (int r = 0; r < RowCount(); ++r)
        if (ui_.grdFields->cellWidget(r, ColDest) == dest) {
          if (OnDestPicked) OnDestPicked(r);
          break;
        }
      Changed(dest);
    });
    g->setCellWidget(row, ColDest, dest);
  }
  {
    // Clearing and refilling moves the current index several times; without the blocker each move
    // would emit a signal.
    const QSignalBlocker block(dest);
    dest->clear();
    dest->addItem(QString());
    for (const std::string &c : destColumns_)
      dest->addItem(QString::fromStdString(c));
    // Item 0 is the blank choice, so destination 2 sits at combo index 3. An index of -1 or one
    // beyond the list shows the blank.
    dest->setCurrentIndex(value.DestIndex >= 0 && size_t(value.DestIndex) < destColumns_.size() ? value.DestIndex + 1
                                                                                                : 0);
  }

  auto *format = qobject_cast<QComboBox *>(g->cellWidget(row, ColFormat));
  if (!format) {
    format = new QComboBox();
    format->setObjectName(QString("cbbFormat%1").arg(row));
    format->setEditable(true);
    connect(format, &QComboBox::editTextChanged, this, [this, format] { Changed(format); });
    g->setCellWidget(row, ColFormat, format);
  }
  {
    const QSignalBlocker block(format);
    format->clear();
    format->addItem(QString());
    for (const std::string &c : formatChoices_)
      format->addItem(QString::fromStdString(c));
    // Set as edit text instead of by index, so a stored format that isn't among the choices is
    // still shown.
    format->setEditText(QString::fromStdString(value.Format));
  }

  g->setItem(row, ColNullIf, new QTableWidgetItem(QString::fromStdString(value.NullIf)));
  g->setRowHeight(row, dest->sizeHint().height());
}

// Events are off so that a proposed format doesn't raise a change of its own; the destination pick
// that led to it raises one.
void TTableFieldMapView::SetFormat(int row, const std::string &format) {
  TViewEventsOff off(this);
  if (auto *c = qobject_cast<QComboBox *>(ui_.grdFields->cellWidget(row, ColFormat)))
    c->setEditText(QString::fromStdString(format));
}

// Inverse of FillRow: the blank destination at combo index 0 reads back as -1. A cell that doesn't
// exist leaves its field at the default.
TFieldMapRow TTableFieldMapView::Row(int row) const {
  QTableWidget *g = ui_.grdFields;
  TFieldMapRow r;
  if (QTableWidgetItem *i = g->item(row, ColInclude)) r.Include = i->checkState() == Qt::Checked;
  if (QTableWidgetItem *i = g->item(row, ColSource)) {
    r.Source = i->text().toStdString();
    r.Flag = i->data(Qt::UserRole).toBool();
  }
  if (auto *c = qobject_cast<QComboBox *>(g->cellWidget(row, ColDest))) r.DestIndex = c->currentIndex() - 1;
  if (auto *c = qobject_cast<QComboBox *>(g->cellWidget(row, ColFormat))) r.Format = c->currentText().toStdString();
  if (QTableWidgetItem *i = g->item(row, ColNullIf)) r.NullIf = i->text().toStdString();
  return r;
}

std::vector<TFieldMapRow> TTableFieldMapView::Rows() const {
  std::vector<TFieldMapRow> rows;
  for (int i = 0; i < RowCount(); ++i)
    rows.push_back(Row(i));
  return rows;
}

// Events are off only inside the inner block, so the many check changes end in one change notice.
// Calling Changed within that block would drop the notice.
void TTableFieldMapView::CheckAll(bool on) {
  {
    TViewEventsOff off(this);
    for (int i = 0; i < RowCount(); ++i)
      if (QTableWidgetItem *item = ui_.grdFields->item(i, ColInclude))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  Changed(on ? ui_.btnSelectAll : ui_.btnSelectNone);
}

void TTableFieldMapView::Fit() { ui_.grdFields->resizeColumnToContents(ColInclude); }

// Stops at the first problem, in this order: nothing included, an included row without a
// destination, then two included rows sharing one. Excluded rows may have any destination, and a
// grid with mapping off is accepted as it is.
bool TTableFieldMapView::ValidateView() {
  if (!MappingOn()) return true;
  QTableWidget *g = ui_.grdFields;
  const std::vector<TFieldMapRow> rows = Rows();
  // Without source columns there is nothing to map yet; the source page says why.
  if (rows.empty()) return true;
  // Messages count fields from 1 while rows count from 0. A row of -1 means the problem belongs to
  // no single row, and the selection is left alone.
  auto fail = [&](const std::string &message, int row) {
    if (row >= 0) g->selectRow(row);
    g->setFocus();
    ShowError(g->window(), message);
    return false;
  };
  if (std::none_of(rows.begin(), rows.end(), [](const TFieldMapRow &r) { return r.Include; }))
    return fail("please select table fields.", -1);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Include && rows[i].DestIndex < 0) return fail("please config field #" + std::to_string(i + 1), int(i));
  // Each included row is compared with those below it, and the later one is blamed: if rows 0 and
  // 2 share a destination, the message names field #3 against field #1 and row 2 is selected.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].Include) continue;
    for (size_t j = i + 1; j < rows.size(); ++j)
      if (rows[j].Include && rows[j].DestIndex == rows[i].DestIndex)
        return fail("field #" + std::to_string(j + 1) + " should not same as field #" + std::to_string(i + 1) +
                        " please change it.",
                    int(j));
  }
  return true;
}

// ---- Controller ----

void TTableFieldMapController::InitUI() {
  auto *ui = PackageAs<TFieldMapUIPackage>();
  if (!ui) return;
  auto view = std::make_unique<TTableFieldMapView>(*ui);
  // The setting may arrive before the view exists, so the stored value is applied here; later
  // changes reach the view through SetShowsNullIf.
  view->SetShowNullIf(showsNullIf_);
  view->OnDestPicked = [this](int row) {
    TFieldMapRow r = this->view()->Row(row);
    this->view()->SetFormat(row, ProposeFormat(row, r.DestIndex));
  };
  SetView(std::move(view));
}

// Without a factory the NULLIF column is shown.
void TTableFieldMapController::SetObjectFactory(TConvertSessionObjectFactory *factory) {
  TSourceDestControllerBase::SetObjectFactory(factory);
  SetShowsNullIf(!factory || factory->ShowsNullIf());
}

void TTableFieldMapController::SetShowsNullIf(bool show) {
  showsNullIf_ = show;
  if (view()) view()->SetShowNullIf(show);
}

TSourceOptions *TTableFieldMapController::Source() const {
  return sourceSet_ ? &sourceSet_->CurrentSourceOptions() : nullptr;
}

// Null when there is no destination set, or when its current options aren't of the one-table kind.
// Callers treat both as having no destination columns.
TTableDestOptions *TTableFieldMapController::Dest() const {
  return destSet_ ? dynamic_cast<TTableDestOptions *>(&destSet_->CurrentDestOptions()) : nullptr;
}

// Needs a view. With no table destination both lists become empty, which also hides the format
// column.
void TTableFieldMapController::RefillDestColumns() {
  TTableDestOptions *dest = Dest();
  view()->SetDestColumns(dest ? dest->TableFieldNames() : std::vector<std::string>{});
  view()->SetFormatChoices(dest ? dest->DateFormatMatcher().FormatChoices() : std::vector<std::string>{});
}

// Rows follow the order of the source's columns, so a row number doubles as the column position in
// ProposeFormat and UpdateOptions.
std::vector<TFieldMapRow> TTableFieldMapController::SourceRows() const {
  std::vector<TFieldMapRow> rows;
  if (TSourceOptions *source = Source())
    for (const std::string &name : source->OriginColumns()) {
      TFieldMapRow r;
      r.Source = name;
      r.NullIf = kNullIfDefault;
      rows.push_back(std::move(r));
    }
  return rows;
}

// Gives an empty format when either side is absent or the row has no destination. Otherwise the
// matcher decides from the destination column's name and the source's sample rows.
std::string TTableFieldMapController::ProposeFormat(int row, int destIndex) const {
  TTableDestOptions *dest = Dest();
  TSourceOptions *source = Source();
  const std::vector<std::string> &columns = view()->DestColumns();
  if (!dest || !source || destIndex < 0 || size_t(destIndex) >= columns.size()) return {};
  return dest->DateFormatMatcher().MatchFormat(columns[size_t(destIndex)], size_t(row), source->SampleRows());
}

// Reads the destination columns from the view, so RefillDestColumns must have run. If either list
// is empty, or the source reports fewer columns than there are rows, the rows are left exactly as
// passed in.
void TTableFieldMapController::AutoMap(std::vector<TFieldMapRow> &rows) const {
  const std::vector<std::string> &columns = view()->DestColumns();
  TSourceOptions *source = Source();
  if (columns.empty() || rows.empty() || !source || source->OriginColumnCount() < int(rows.size())) return;
  AutoMapRows(rows, columns);
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i].Format = ProposeFormat(int(i), rows[i].DestIndex);
}

// Discards the shown map. Destination columns are refilled before the automatic map because it
// looks names up in the view's list.
void TTableFieldMapController::Rebuild(bool autoMap) {
  if (!view()) return;
  TViewEventsOff off(view());
  RefillDestColumns();
  std::vector<TFieldMapRow> rows = SourceRows();
  if (autoMap) AutoMap(rows);
  view()->SetRows(rows);
}

void TTableFieldMapController::BuildAutomaticMap() { Rebuild(true); }

void TTableFieldMapController::SourceChanged() {
  if (!view()) return;
  // A change that leaves both column lists as they are (the load type, the update key)
  // keeps the user's map.
  TTableDestOptions *dest = Dest();
  const std::vector<std::string> destColumns = dest ? dest->TableFieldNames() : std::vector<std::string>{};
  std::vector<std::string> sourceColumns, shown;
  for (const TFieldMapRow &r : SourceRows())
    sourceColumns.push_back(r.Source);
  for (const TFieldMapRow &r : view()->Rows())
    shown.push_back(r.Source);
  // An empty grid is rebuilt in any case. Otherwise names and order must be identical on both
  // sides for the map to survive, so a mere reordering of columns triggers a new map.
  if (!shown.empty() && shown == sourceColumns && destColumns == view()->DestColumns()) return;
  Rebuild(true);
  // Rebuild works with events off and so doesn't mark the grid; without this line UpdateOptions
  // would skip the new map.
  view()->SetTouched(true);
}

// The comparison there covers both column lists, so one method serves a change on either side.
void TTableFieldMapController::DestChanged() { SourceChanged(); }

void TTableFieldMapController::UpdateOptions() {
  // The models are rewritten only from a grid the user (or a new source or destination)
  // changed, so that a session opened and saved untouched keeps its keys.
  if (!view() || !view()->Touched()) return;
  TSourceOptions *source = Source();
  TTableDestOptions *dest = Dest();
  if (!source || !dest) return;
  // Without the box mapping is always on, and the flag (which keeps a many-table
  // session's selection from item to item) stays as the session has it.
  if (view()->UI().cbMapColumns) source->MapColumns = view()->MappingOn();
  // With mapping off, the stored selection and entries remain in the models untouched.
  if (!view()->MappingOn()) return;
  // Both lists are emptied together and then filled in step, so the nth selected column belongs to
  // the nth entry. With rows 0 and 2 included, positions 0 and 2 pair with entries 0 and 1.
  source->ClearSelection();
  dest->ClearEntries();
  const std::vector<std::string> &columns = view()->DestColumns();
  const std::vector<TFieldMapRow> rows = view()->Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const TFieldMapRow &r = rows[i];
    if (!r.Include) continue;
    source->AddSelectedColumn(int(i), r.Source);
    TDestItemInfo entry;
    // An included row without a destination still adds an entry, with an empty field name;
    // skipping it would shift every later pair.
    if (r.DestIndex >= 0 && size_t(r.DestIndex) < columns.size()) entry.FieldName = columns[size_t(r.DestIndex)];
    entry.DateFormat = r.Format;
    // A hidden NULLIF column holds no setting.
    if (showsNullIf_) entry.NullIf = r.NullIf;
    entry.Flag = r.Flag;
    dest->AddEntry(entry);
  }
}

// Loads the grid from the models and leaves it untouched, so showing a session doesn't by itself
// cause it to be rewritten. Source columns are listed unmapped first, then the stored selection
// and entries are laid over them.
void TTableFieldMapController::UpdateView() {
  if (!view()) return;
  TViewEventsOff off(view());
  view()->SetTouched(false);
  TSourceOptions *source = Source();
  TTableDestOptions *dest = Dest();
  if (view()->UI().cbMapColumns && source) view()->SetMappingOn(source->MapColumns);
  if (!view()->MappingOn()) return;
  Rebuild(false);
  if (!source || !dest) return;
  std::vector<TFieldMapRow> rows = view()->Rows();
  const std::vector<std::string> &columns = view()->DestColumns();
  const bool hasSelection = !source->SelectedPositions().empty() || !source->SelectedColumnNames().empty();
  // Without entries the run maps the columns by name; the grid shows that map.
  std::vector<TFieldMapRow> automatic = rows;
  if (dest->EntryCount() == 0) AutoMap(automatic);
  if (!hasSelection && dest->EntryCount() == 0) {
    view()->SetRows(automatic);
    return;
  }
  // Stored positions take precedence over stored names. When the session has neither, every source
  // column counts as selected.
  auto selected = [&](int j) {
    if (!source->SelectedPositions().empty()) return source->IsColumnSelected(j);
    if (!source->SelectedColumnNames().empty())
      return IndexOfName(source->SelectedColumnNames(), Trim(rows[size_t(j)].Source)) >= 0;
    return true;
  };
  // Counts the selected rows passed so far, which is the entry number when entries were stored for
  // selected columns only.
  int k = 0;
  for (size_t j = 0; j < rows.size(); ++j) {
    TFieldMapRow &r = rows[j];
    if (!selected(int(j))) {
      r.Include = false;
      r.DestIndex = -1;
      continue;
    }
    r.Include = true;
    if (dest->EntryCount() == 0) {
      r.DestIndex = automatic[j].DestIndex;
      r.Format = automatic[j].Format;
      r.NullIf = automatic[j].NullIf;
    } else {
      // With 4 rows and 2 entries, selected rows 1 and 3 take entries 0 and 1 by counting. With at
      // least as many entries as rows, the column's place in the stored selection decides, and the
      // count steps in if it has none.
      int entry = dest->EntryCount() < int(rows.size()) ? k : source->SelectionIndexOf(int(j));
      if (entry < 0) entry = k;
      if (entry < dest->EntryCount()) {
        const TDestItemInfo info = dest->Entry(entry);
        // A stored field that the target no longer has gives -1: the row stays included with a
        // blank destination, and ValidateView asks for one.
        r.DestIndex = IndexOfName(columns, Trim(info.FieldName));
        r.Format = info.DateFormat;
        r.NullIf = info.NullIf;
        r.Flag = info.Flag;
      }
    }
    ++k;
  }
  view()->SetRows(rows);
}

// Applies to load types 2 and 3 with a key set: some included row must write to the key column.
// The load type and key come from the destination options while the map comes from the grid, so
// the options need to be current when this runs.
bool TTableFieldMapController::CheckValid() {
  TTableDestOptions *dest = Dest();
  if (!view() || !dest || !view()->MappingOn() || view()->RowCount() == 0) return true;
  const int loadType = TDestTableOptions::LoadTypeOf(dest->WriteMode());
  const std::string &key = dest->UpdateKey();
  if (key.empty() || (loadType != 2 && loadType != 3)) return true;
  const std::vector<std::string> &columns = view()->DestColumns();
  for (const TFieldMapRow &r : view()->Rows())
    if (r.Include && r.DestIndex >= 0 && size_t(r.DestIndex) < columns.size() && columns[size_t(r.DestIndex)] == key)
      return true;
  ShowError(view()->UI().grdFields->window(), "Please check Update Key: " + key);
  return false;
}

// Excluded rows are written too, with Include false, so the text describes the whole grid. A row
// without a destination gets an empty field name.
std::string TTableFieldMapController::FieldMapText() const {
  std::vector<TFieldMapSegment> segments;
  if (!view()) return {};
  const std::vector<std::string> &columns = view()->DestColumns();
  for (const TFieldMapRow &r : view()->Rows()) {
    TFieldMapSegment s;
    s.Include = r.Include;
    s.SourceColumn = r.Source;
    if (r.DestIndex >= 0 && size_t(r.DestIndex) < columns.size()) s.DestField = columns[size_t(r.DestIndex)];
    s.DateFormat = r.Format;
    s.Flag = r.Flag;
    segments.push_back(std::move(s));
  }
  return FormatFieldMap(segments);
}

// Rows come from the text alone, not from the source's column list. Destination columns are
// refilled first because the text holds names that must be turned into indexes; an empty or
// unknown name becomes -1.
void TTableFieldMapController::SetFieldMapText(const std::string &text) {
  if (!view()) return;
  const std::vector<TFieldMapSegment> segments = ParseFieldMap(text);
  TViewEventsOff off(view());
  RefillDestColumns();
  std::vector<TFieldMapRow> rows;
  for (const TFieldMapSegment &s : segments) {
    TFieldMapRow r;
    r.Include = s.Include;
    r.Source = s.SourceColumn;
    r.DestIndex = s.DestField.empty() ? -1 : IndexOfName(view()->DestColumns(), Trim(s.DestField));
    r.Format = s.DateFormat;
    r.Flag = s.Flag;
    rows.push_back(std::move(r));
  }
  view()->SetRows(rows);
}

void RegisterFieldMapParts() {
  TRttiUtil::RegisterClass<TFieldMapUIPackage>();
  TRttiUtil::RegisterClass<TTableFieldMapController>();
}

} // namespace tabuvert
