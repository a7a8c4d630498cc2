/*
 * Lets the user design a table in two grids, columns and indexes, and has a TTableCreator turn the
 * design into SQL or into a real table. Set the creator before setting a table name or filling the
 * grids, as both ask it for cleaned names. The grids hold the design: the fill methods write rows,
 * BuildTableInfo reads them back into a TTableInfo, and that object is lent to the creator for a
 * short while. OkClicked validates before it creates; ViewSql shows the script of the design as it
 * stands, without validating.
 */
#include "gui/main/CreateTableDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>

#include "db/DBDictionary.h"
#include "db/TableInfo.h"
#include "gui/Ask.h"
#include "gui/main/SqlHighlighter.h"
#include "gui/main/SqlMessageForm.h"
#include "platform/Error.h"
#include "platform/NameValueList.h"
#include "platform/StrUtil.h"
#include "schema/TableCreator.h"
#include "ui_CreateTableDlg.h"

namespace tabuvert {

namespace {

QString Q(const std::string &text) { return QString::fromStdString(text); }

// A drop-down editor for a text cell: typing allowed or not, choices from a function so that
// they follow the creator set later.
class TChoiceDelegate : public QStyledItemDelegate {
public:
  TChoiceDelegate(std::function<QStringList()> choices, bool editable, QObject *parent)
      : QStyledItemDelegate(parent), choices_(std::move(choices)), editable_(editable) {}

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
    auto *box = new QComboBox(parent);
    box->setEditable(editable_);
    box->addItems(choices_());
    return box;
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    auto *box = static_cast<QComboBox *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (editable_) {
      box->setEditText(text);
    } else {
      // For an unknown text findText gives -1, so the box starts with nothing chosen instead of a
      // wrong entry.
      box->setCurrentIndex(box->findText(text));
    }
  }
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
  }

private:
  std::function<QStringList()> choices_;
  bool editable_;
};

// A check box drawn in the middle of its cell; a click anywhere in the cell or the space key
// toggles it.
class TCheckDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Paints in two passes: first the cell with the style's own check indicator switched off, which
  // gives background and selection, then one indicator centred in the cell. Without clearing the
  // feature the style would draw a second box in its usual place.
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    QStyleOptionViewItem box(option);
    box.rect = IndicatorRect(option, style);
    box.state = (option.state & QStyle::State_Enabled) |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
  }

  bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                   const QModelIndex &index) override {
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) return false;
    const bool click =
        event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    const bool key = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    if (event->type() == QEvent::MouseButtonDblClick) return true; // no editor, no second toggle
    if (!click && !key) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Setting the role through the model makes the grid emit itemChanged, which ColumnItemChanged
    // relies on to clear dependent ticks.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }

private:
  static QRect IndicatorRect(const QStyleOptionViewItem &option, QStyle *style) {
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget));
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
  }
};

QTableWidgetItem *CheckItem(bool checked) {
  auto *item = new QTableWidgetItem;
  // ItemIsEditable is left out, so no text editor opens over the check box.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

// Compared as QString so that case is ignored beyond ASCII too: "Ä" and "ä" count as the same
// name.
bool SameNameIgnoringCase(const std::string &a, const std::string &b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

TCreateTableDlg::TCreateTableDlg(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TCreateTableDlg>()) {
  ui_->setupUi(this);
  messageForm_ = std::make_unique<TSqlMessageForm>(this);

  QTableWidget &columns = *ui_->grdColumns;
  columns.setColumnCount(6);
  columns.setHorizontalHeaderLabels(
      {"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"});
  // The grid doesn't own its delegates, so the dialog is their parent. The type names are fetched
  // when an editor opens, and the list is empty while no creator is set. Typing is allowed, so a
  // type outside the list can be entered.
  columns.setItemDelegateForColumn(colType, new TChoiceDelegate(
                                                [this] {
                                                  QStringList names;
                                                  if (creator_)
                                                    for (const std::string &t : creator_->TypeNames())
                                                      names << Q(t);
                                                  return names;
                                                },
                                                true, this));
  for (int column : {colNotNull, colPrimaryKey, colAutoIncrement})
    columns.setItemDelegateForColumn(column, new TCheckDelegate(this));
  QTableWidget &indexes = *ui_->grdIndexes;
  indexes.setColumnCount(3);
  indexes.setHorizontalHeaderLabels({"Index Name", "Columns", "Index Type"});
  indexes.setItemDelegateForColumn(idxType, new TChoiceDelegate(
                                                [] {
                                                  return QStringList{Q(TTableInfo::kUnique), Q(TTableInfo::kNonUnique)};
                                                },
                                                false, this));
  for (QTableWidget *grid : {&columns, &indexes}) {
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 10);
    grid->horizontalHeader()->setStretchLastSection(true);
  }

  // Column widths and the dialog's fixed size follow the font, so the texts fit at any scale.
  const QFontMetrics metrics(font());
  const int chars = metrics.horizontalAdvance('x');
  for (auto [column, width] : {std::pair{colName, 22}, {colType, 18}, {colDefault, 14}})
    columns.setColumnWidth(column, chars * width);
  // Check columns hold no text, so their header decides the width, with five x-widths of room
  // added.
  for (int column : {colNotNull, colPrimaryKey, colAutoIncrement})
    columns.setColumnWidth(column, metrics.horizontalAdvance(columns.horizontalHeaderItem(column)->text()) + chars * 5);
  indexes.setColumnWidth(idxName, chars * 24);
  indexes.setColumnWidth(idxColumns, chars * 34);
  indexes.setColumnWidth(idxType, chars * 18);
  // Wide enough for every column, a three-digit row number and the vertical scroll bar.
  const int extra = metrics.horizontalAdvance("0000") + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                    2 * columns.frameWidth() + 4;
  // Measured while all six columns are still shown; SetTableCreator may hide some later, and this
  // minimum stays.
  columns.setMinimumSize(columns.horizontalHeader()->length() + extra, metrics.lineSpacing() * 18);
  indexes.setMinimumWidth(indexes.horizontalHeader()->length() + extra);
  // The layout now holds the dialog at its size hint, so the minimum sizes set above help decide
  // how large it is.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  TSqlHighlighter::Attach(ui_->mmoSql);
  auto *viewMenu = new QMenu(ui_->btnView);
  viewMenu->addAction(ui_->actViewSql);
  viewMenu->addAction(ui_->actViewForm);
  ui_->btnView->setMenu(viewMenu);
  ui_->pnlClient->setCurrentWidget(ui_->pnlDesign);
  ui_->pcTable->setCurrentWidget(ui_->tsColumns);

  connect(ui_->actViewSql, &QAction::triggered, this, &TCreateTableDlg::ViewSql);
  connect(ui_->actViewForm, &QAction::triggered, this, &TCreateTableDlg::ViewForm);
  connect(ui_->btnOK, &QPushButton::clicked, this, &TCreateTableDlg::OkClicked);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &TCreateTableDlg::CancelClicked);
  connect(ui_->btnInsertColumn, &QToolButton::clicked, this, [this] { InsertRow(*ui_->grdColumns); });
  connect(ui_->btnDeleteColumn, &QToolButton::clicked, this, [this] { DeleteRow(*ui_->grdColumns); });
  connect(ui_->btnInsertIndex, &QToolButton::clicked, this, [this] { InsertRow(*ui_->grdIndexes); });
  connect(ui_->btnDeleteIndex, &QToolButton::clicked, this, [this] { DeleteRow(*ui_->grdIndexes); });
  connect(&columns, &QTableWidget::itemChanged, this, &TCreateTableDlg::ColumnItemChanged);
}

TCreateTableDlg::~TCreateTableDlg() = default;

// For the methods that can't work without a creator. OkClicked and ViewSql test creator_
// themselves and return quietly instead of throwing.
const TTableCreator &TCreateTableDlg::Creator() const {
  if (!creator_) throw Error("The create-table dialog has no table creator");
  return *creator_;
}

// Turns the dialog into a viewer: the row buttons go, and OkClicked then closes the dialog without
// validating or creating anything.
void TCreateTableDlg::SetShowOnly() {
  showOnly_ = true;
  for (QWidget *w : {ui_->btnInsertColumn, ui_->btnDeleteColumn, ui_->btnInsertIndex, ui_->btnDeleteIndex})
    w->hide();
}

// The creator is borrowed, not owned, and must stay alive while the dialog uses it. What it
// doesn't support is only hidden: the cells stay in the grid, so BuildTableInfo still reads a tick
// or default value that ShowTableInfo put in a hidden column. A null creator leaves the visibility
// as it was.
void TCreateTableDlg::SetTableCreator(TTableCreator *creator) {
  creator_ = creator;
  if (!creator_) return;
  ui_->grdColumns->setColumnHidden(colAutoIncrement, !creator_->SupportsAutoIncrement());
  ui_->grdColumns->setColumnHidden(colDefault, !creator_->SupportsDefaultValue());
  ui_->grdColumns->setColumnHidden(colNotNull, !creator_->SupportsNotNull());
  ui_->pcTable->setTabVisible(ui_->pcTable->indexOf(ui_->tsIndexes), creator_->SupportsIndexes());
}

void TCreateTableDlg::SetDictionary(TDBDictionary *dictionary) {
  dictionary_ = dictionary;
  const bool server = dictionary_ && dictionary_->IsServerDatabase();
  // Emptied before the test below, so no schema of an earlier dictionary stays behind when the new
  // one is null or not a server.
  ui_->cbbSchema->clear();
  ui_->lblSchema->setVisible(server);
  ui_->cbbSchema->setVisible(server);
  if (!server) return;
  for (const std::string &schema : dictionary_->GetSchemas())
    ui_->cbbSchema->addItem(Q(schema));
  const std::string chosen = dictionary_->ChosenSchema();
  SelectSchema(chosen.empty() ? dictionary_->GetDefaultSchema() : chosen);
}

// Shows the name as the creator cleans it, so the edit may differ from what was passed in. Throws
// when no creator is set.
void TCreateTableDlg::SetTableName(const std::string &name) {
  ui_->edtTableName->setText(Q(Creator().CleanTableName(name)));
}

std::string TCreateTableDlg::GetTableName() const { return ui_->edtTableName->text().toStdString(); }

// The match is exact and minds case, so "Sales" doesn't select "sales"; a name that isn't in the
// list gives -1 and leaves no schema selected.
void TCreateTableDlg::SelectSchema(const std::string &name) {
  ui_->cbbSchema->setCurrentIndex(ui_->cbbSchema->findText(Q(name), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Keeps only the pointer, so the list must live until FillFromColumnList has read it.
void TCreateTableDlg::SetColumnList(const NameValueList *list) { columnList_ = list; }

// Appends a counter until the name clashes with none in taken, ignoring case. With maxLength 8,
// keep is 4: a taken "customer" is cut to "cust", its rest "omer" is no counter, and "cust_001" is
// tried. If that is taken too, the rest "_001" is read as counter 1 and the next try is
// "cust_002".
std::string TCreateTableDlg::UniqueColumnName(const std::string &name, const std::vector<std::string> &taken,
                                              int maxLength) {
  auto isTaken = [&](const std::string &candidate) {
    return std::any_of(taken.begin(), taken.end(),
                       [&](const std::string &t) { return SameNameIgnoringCase(t, candidate); });
  };
  // Four characters are set aside for the underscore and three digits; at least one character of
  // the name is kept, even when maxLength is 4 or less.
  const int keep = std::max(maxLength - 4, 1);
  std::string result = name;
  while (isTaken(result)) {
    const std::string kept = CutToChars(result, keep);
    long counter = 1;
    // Relies on kept being the front part of result. A name no longer than keep leaves no rest, so
    // a taken "id_001" with maxLength 64 becomes "id_001_001".
    const std::string rest = result.substr(kept.size());
    // The rest may hold at most nine digits after the underscore, so std::stol can't overflow, not
    // even with a 32-bit long.
    if (rest.size() > 1 && rest.size() <= 10 && rest[0] == '_' &&
        std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
      counter = std::stol(rest.substr(1)) + 1;
    std::string digits = std::to_string(counter);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    result = kept + "_" + digits;
  }
  return result;
}

void TCreateTableDlg::ClearGrids() {
  ui_->grdColumns->setRowCount(0);
  ui_->grdIndexes->setRowCount(0);
}

void TCreateTableDlg::AddColumnRow(int row, const std::string &name, const std::string &type,
                                   const std::string &defaultValue, bool notNull, bool primaryKey, bool autoIncrement) {
  QTableWidget &grid = *ui_->grdColumns;
  // Keeps ColumnItemChanged from running while the row is only half filled. The grid's model still
  // tells its view about the new cells, as only the grid's own signals are blocked.
  const QSignalBlocker blocker(grid);
  grid.insertRow(row);
  grid.setItem(row, colName, new QTableWidgetItem(Q(name)));
  grid.setItem(row, colType, new QTableWidgetItem(Q(type)));
  grid.setItem(row, colDefault, new QTableWidgetItem(Q(defaultValue)));
  grid.setItem(row, colNotNull, CheckItem(notNull));
  grid.setItem(row, colPrimaryKey, CheckItem(primaryKey));
  grid.setItem(row, colAutoIncrement, CheckItem(autoIncrement));
}

void TCreateTableDlg::AddIndexRow(int row, const std::string &name, const std::string &columns,
                                  const std::string &type) {
  QTableWidget &grid = *ui_->grdIndexes;
  const QSignalBlocker blocker(grid);
  grid.insertRow(row);
  grid.setItem(row, idxName, new QTableWidgetItem(Q(name)));
  grid.setItem(row, idxColumns, new QTableWidgetItem(Q(columns)));
  grid.setItem(row, idxType, new QTableWidgetItem(Q(type)));
}

void TCreateTableDlg::ShowColumnsPageLast() {
  ui_->pcTable->setCurrentWidget(ui_->tsIndexes);
  ui_->pcTable->setCurrentWidget(ui_->tsColumns);
}

// Makes one row per entry of the list: the entry's name becomes the field name and its value the
// type, or the creator's default type when the value is empty. Names are made unique after
// cleaning, because cleaning may make two different names alike. An empty or missing list just
// leaves both grids empty.
void TCreateTableDlg::FillFromColumnList() {
  ClearGrids();
  if (!columnList_ || columnList_->Empty()) return;
  const TTableCreator &creator = Creator();
  std::vector<std::string> placed;
  for (size_t i = 0; i < columnList_->Count(); ++i) {
    std::string name =
        UniqueColumnName(creator.CleanFieldName(columnList_->Name(i)), placed, creator.MaxFieldNameLength());
    placed.push_back(name);
    std::string type = columnList_->ValueFromIndex(i);
    AddColumnRow(int(i), name, type.empty() ? creator.DefaultType() : type, "", false, false, false);
  }
  ShowColumnsPageLast();
}

// Loads an existing design: schema and table name first, then one row per field, then the indexes.
// An info without fields leaves both grids empty, even if it lists indexes.
void TCreateTableDlg::ShowTableInfo(const TTableInfo &info) {
  const TTableCreator &creator = Creator();
  SelectSchema(info.Schema);
  SetTableName(info.TableName);
  ClearGrids();
  if (info.FieldNames.empty()) return;
  std::vector<std::string> placed;
  for (const std::string &n : info.FieldNames) {
    std::string name = UniqueColumnName(creator.CleanFieldName(n), placed, creator.MaxFieldNameLength());
    placed.push_back(name);
    // Looked up by the name the info itself uses; the cleaned and perhaps numbered name is only
    // for the grid.
    std::string type = info.FieldType(n);
    AddColumnRow(ui_->grdColumns->rowCount(), name, type.empty() ? creator.DefaultType() : type, info.DefaultValue(n),
                 !info.IsNullable(n), info.IsPrimaryKey(n), info.IsAutoIncrement(n));
  }
  for (size_t i = 0; i < info.Indexes.Count(); ++i) {
    const std::string name = info.Indexes.Name(i);
    const std::string type = info.IndexTypes.Value(name);
    // An index type other than the two known ones is shown as a blank cell, which BuildTableInfo
    // turns into kNonUnique.
    AddIndexRow(ui_->grdIndexes->rowCount(), name, creator.AdjustName(info.Indexes.ValueFromIndex(i)),
                type == TTableInfo::kUnique || type == TTableInfo::kNonUnique ? type : std::string());
  }
  ShowColumnsPageLast();
}

std::string TCreateTableDlg::CellText(const QTableWidget &grid, int row, int column) const {
  const QTableWidgetItem *item = grid.item(row, column);
  return item ? item->text().toStdString() : std::string();
}

bool TCreateTableDlg::CellChecked(const QTableWidget &grid, int row, int column) const {
  const QTableWidgetItem *item = grid.item(row, column);
  return item && item->checkState() == Qt::Checked;
}

// Copies the grids as they are into a new info, which the caller owns. FieldNames keeps the row
// order; the other field data is stored under the trimmed name, so two rows with one name couldn't
// be told apart. Validate rules that out for OkClicked.
std::unique_ptr<TTableInfo> TCreateTableDlg::BuildTableInfo() const {
  auto info = std::make_unique<TTableInfo>();
  info->Schema = ui_->cbbSchema->currentText().toStdString();
  info->TableName = Trim(GetTableName());
  const QTableWidget &columns = *ui_->grdColumns;
  for (int row = 0; row < columns.rowCount(); ++row) {
    const std::string n = Trim(CellText(columns, row, colName));
    info->FieldNames.push_back(n);
    info->FieldTypes.SetValue(n, Trim(CellText(columns, row, colType)));
    info->NullFlags.SetBoolValue(n, CellChecked(columns, row, colNotNull));
    info->PrimaryKeys.SetBoolValue(n, CellChecked(columns, row, colPrimaryKey));
    info->AutoIncrements.SetBoolValue(n, CellChecked(columns, row, colAutoIncrement));
    info->DefaultValues.SetValue(n, Trim(CellText(columns, row, colDefault)));
  }
  const QTableWidget &indexes = *ui_->grdIndexes;
  for (int row = 0; row < indexes.rowCount(); ++row) {
    const std::string x = Trim(CellText(indexes, row, idxName));
    info->Indexes.SetValue(x, Trim(CellText(indexes, row, idxColumns)));
    info->IndexTypes.SetValue(x, CellText(indexes, row, idxType) == TTableInfo::kUnique ? TTableInfo::kUnique
                                                                                        : TTableInfo::kNonUnique);
  }
  return info;
}

// Brings the cell into view before the warning opens: the design page may be hidden behind the SQL
// page, and the grid may be on the other tab. Returning the message lets Validate end with it in
// one statement.
std::string TCreateTableDlg::Fail(QTableWidget &grid, int row, int column, const std::string &message) {
  ui_->pnlClient->setCurrentWidget(ui_->pnlDesign);
  ui_->pcTable->setCurrentWidget(&grid == ui_->grdColumns ? ui_->tsColumns : ui_->tsIndexes);
  grid.setCurrentCell(row, column);
  if (QTableWidgetItem *item = grid.item(row, column)) grid.scrollToItem(item);
  grid.setFocus();
  ShowWarning(this, message);
  return message;
}

// Checks the table name, then the columns, then the indexes, and stops at the first problem after
// showing it; an empty result means nothing was found. Names and types are trimmed as in
// BuildTableInfo, so what is checked is what gets built.
std::string TCreateTableDlg::Validate() {
  const TTableCreator &creator = Creator();
  const std::string tableName = Trim(GetTableName());
  std::string message = tableName.empty() ? "Please input Table Name" : creator.CheckTableName(tableName);
  if (!message.empty()) {
    ui_->edtTableName->setFocus();
    ShowWarning(this, message);
    return message;
  }
  QTableWidget &columns = *ui_->grdColumns;
  if (columns.rowCount() == 0) {
    ui_->pnlClient->setCurrentWidget(ui_->pnlDesign);
    ui_->pcTable->setCurrentWidget(ui_->tsColumns);
    columns.setFocus();
    ShowWarning(this, "No Field, Please add");
    return "No Field, Please add";
  }
  for (int row = 0; row < columns.rowCount(); ++row) {
    const std::string n = std::to_string(row + 1);
    const std::string name = Trim(CellText(columns, row, colName));
    if (name.empty()) return Fail(columns, row, colName, "Please input Field Name, Row: " + n);
    message = creator.CheckFieldName(name);
    if (!message.empty()) return Fail(columns, row, colName, message + " Row: " + n);
    const std::string type = Trim(CellText(columns, row, colType));
    if (type.empty()) return Fail(columns, row, colType, "Please select Data Type, Row: " + n);
    const auto &lobs = creator.LobTypeNames();
    if (CellChecked(columns, row, colPrimaryKey) &&
        std::any_of(lobs.begin(), lobs.end(), [&](const std::string &lob) { return SameText(lob, type); }))
      return Fail(columns, row, colPrimaryKey, "can not set primary key to data type " + type);
    // Only earlier rows are searched, so the later one of a pair is marked: equal names in the
    // first and third row are reported as row 1 and row 3.
    for (int earlier = 0; earlier < row; ++earlier)
      if (Trim(CellText(columns, earlier, colName)) == name)
        return Fail(columns, row, colName,
                    "Duplicate column name \"" + name + "\" at row " + std::to_string(earlier + 1) + " and row " + n);
  }
  QTableWidget &indexes = *ui_->grdIndexes;
  for (int row = 0; row < indexes.rowCount(); ++row) {
    const std::string n = std::to_string(row + 1);
    const std::string name = Trim(CellText(indexes, row, idxName));
    if (name.empty()) return Fail(indexes, row, idxName, "Please input Index Name, Row: " + n);
    message = creator.CheckIndexName(name);
    if (!message.empty()) return Fail(indexes, row, idxName, message + " Row: " + n);
    if (Trim(CellText(indexes, row, idxColumns)).empty())
      return Fail(indexes, row, idxColumns, "Please input Columns, Row: " + n);
    for (int earlier = 0; earlier < row; ++earlier)
      if (Trim(CellText(indexes, earlier, idxName)) == name)
        return Fail(indexes, row, idxName,
                    "Duplicate index name \"" + name + "\" at row " + std::to_string(earlier + 1) + " and row " + n);
  }
  return "";
}

void TCreateTableDlg::OkClicked() {
  if (showOnly_) {
    accept();
    return;
  }
  created_ = false;
  if (!creator_ || !Validate().empty()) return;
  std::unique_ptr<TTableInfo> info = BuildTableInfo();
  TTableCreator &creator = *creator_;
  // Only a raw pointer is handed over. It is taken back after success and in the handler, before
  // info is destroyed at the end of this method.
  creator.SetTableInfo(info.get());
  try {
    creator.CreateTableAndIndexes();
  } catch (const std::exception &e) {
    // The dialog stays open with what the user typed, so the design can be corrected.
    creator.SetTableInfo(nullptr);
    ShowError(this, e.what());
    return;
  }
  creator.SetTableInfo(nullptr);
  // The script is read after the info was taken back, so the creator must hold its text on its
  // own.
  messageForm_->ShowMessage("Table created.", creator.GetScript());
  created_ = true;
  accept();
}

void TCreateTableDlg::CancelClicked() { reject(); }

// Overridden because Esc and the window's close button come here without passing CancelClicked;
// created_ is false after each of these.
void TCreateTableDlg::reject() {
  created_ = false;
  QDialog::reject();
}

void TCreateTableDlg::ViewSql() {
  if (!creator_) return;
  ui_->btnView->setText("View SQL");
  // Switched before the build, so after an error the SQL page stays open with its earlier text.
  ui_->pnlClient->setCurrentWidget(ui_->pnlSql);
  std::unique_ptr<TTableInfo> info = BuildTableInfo();
  TTableCreator &creator = *creator_;
  creator.SetTableInfo(info.get());
  try {
    creator.BuildStatements();
  } catch (const std::exception &e) {
    creator.SetTableInfo(nullptr);
    ShowError(this, e.what());
    return;
  }
  creator.SetTableInfo(nullptr);
  ui_->mmoSql->setPlainText(Q(creator.GetScript()));
}

void TCreateTableDlg::ViewForm() {
  ui_->btnView->setText("View Form");
  ui_->pnlClient->setCurrentWidget(ui_->pnlDesign);
}

// Inserts below the current row: with three rows and the second one current, at is 2. Without rows
// or a current cell the new row goes to the top. A new column starts with the creator's default
// type, a new index as unique.
void TCreateTableDlg::InsertRow(QTableWidget &grid) {
  const bool columnGrid = &grid == ui_->grdColumns;
  int row = std::min(grid.currentRow(), grid.rowCount() - 1);
  const int at = grid.rowCount() == 0 || row < 0 ? 0 : row + 1;
  if (columnGrid)
    AddColumnRow(at, "", creator_ ? creator_->DefaultType() : std::string(), "", false, false, false);
  else
    AddIndexRow(at, "", "", TTableInfo::kUnique);
  grid.setCurrentCell(at, 0);
}

void TCreateTableDlg::DeleteRow(QTableWidget &grid) {
  if (grid.rowCount() == 0) return;
  // A current row past the end is moved to the last row; -1, meaning no current cell, is left for
  // the warning below.
  if (grid.currentRow() >= grid.rowCount()) grid.setCurrentCell(grid.rowCount() - 1, 0);
  const int row = grid.currentRow();
  if (row < 0) {
    ShowWarning(this, &grid == ui_->grdColumns ? "Please select the COLUMN you want to delete."
                                               : "Please select the INDEX you want to delete.");
    return;
  }
  grid.removeRow(row);
}

// Clearing Not Null also clears Primary Key and Auto Increment in that row; ticking one of those
// doesn't tick Not Null. The setCheckState calls come back here as new itemChanged signals, but
// for other columns, so the first test ends them.
void TCreateTableDlg::ColumnItemChanged(QTableWidgetItem *item) {
  if (item->column() != colNotNull || item->checkState() != Qt::Unchecked) return;
  for (int column : {colPrimaryKey, colAutoIncrement})
    if (QTableWidgetItem *other = ui_->grdColumns->item(item->row(), column)) other->setCheckState(Qt::Unchecked);
}

} // namespace tabuvert
