/*
 * Drives a tree of one database's tables and views, along with its schema list and context menu,
 * using widgets handed in by the caller. LoadObjects takes a factory, fills the schema list and
 * builds the fixed root with its two categories; ReloadObjects then refills only the categories.
 * Menu commands read the tree's current index, act through the factory or through callbacks, and
 * reload where the set of objects may have changed. ClearObjects returns to the empty state, in
 * which there is no factory, no dictionary and no tree row. Database calls run through
 * RunInBackground and fill local variables, which go into the widgets afterwards.
 */
#include "gui/main/DBObjectView.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/access/DBConnection.h"
#include "gui/Ask.h"
#include "gui/Background.h"

namespace tabuvert {

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
} // namespace

TDBObjectView::TDBObjectView(QTreeView *tree, QLabel *schemaLabel, QComboBox *schemaList, QMenu *contextMenu,
                             QAction *viewData, QObject *parent)
    : QObject(parent), tree_(tree), schemaLabel_(schemaLabel), schemaList_(schemaList), menu_(contextMenu),
      viewData_(viewData), model_(new QStandardItemModel(this)) {
  // Must come before the currentChanged connection below, because setting a model gives the view a
  // new selection model.
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { menu_->exec(tree_->viewport()->mapToGlobal(pos)); });
  connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex &) {
    if (viewData_->isEnabled()) viewData_->trigger();
  });
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TDBObjectView::SelectionChanged);
  connect(schemaList_, QOverload<int>::of(&QComboBox::activated), this, &TDBObjectView::SchemaChanged);

  const std::pair<const char *, const char *> items[] = {{"Refresh", "Refresh Object Tree"},
                                                         {"Create Table", "Create New Table"},
                                                         {"Drop Table", "Drop Table"},
                                                         {"View Table Struct", "View Table Struct"},
                                                         {"View Table Data", "View Table Data"}};
  // The new items go ahead of the entries the menu already has. Each is inserted before the same
  // first action, which keeps their order; with an empty menu the null pointer makes insertAction
  // append.
  QAction *first = menu_->actions().isEmpty() ? nullptr : menu_->actions().front();
  // Positions are fixed from here on: 0 refresh, 1 create, 2 drop, 3 structure, 4 data. The
  // connections below and SelectionChanged rely on them.
  for (int i = 0; i < 5; ++i) {
    items_[i] = new QAction(items[i].first, menu_);
    items_[i]->setToolTip(items[i].second);
    items_[i]->setEnabled(false);
    menu_->insertAction(first, items_[i]);
  }
  if (first) menu_->insertSeparator(first);
  connect(items_[0], &QAction::triggered, this, &TDBObjectView::ReloadObjects);
  connect(items_[1], &QAction::triggered, this, &TDBObjectView::CreateTable);
  connect(items_[2], &QAction::triggered, this, &TDBObjectView::DropTable);
  connect(items_[3], &QAction::triggered, this, &TDBObjectView::ViewTableStruct);
  connect(items_[4], &QAction::triggered, viewData_, &QAction::trigger);
  ClearObjects();
}

QAction &TDBObjectView::Item(int position) const { return *items_[position]; }

// Empty for a database without schemas: its list is hidden and, after ClearObjects, disabled.
// Testing the enabled state as well keeps the schema available while the list is merely not on
// screen, for example because its window is hidden.
std::string TDBObjectView::SchemaText() const {
  return schemaList_->isVisible() || schemaList_->isEnabled() ? schemaList_->currentText().toStdString()
                                                              : std::string();
}

// The factory is kept as a pointer, so it must stay alive until ClearObjects or the next load.
void TDBObjectView::LoadObjects(TDBObjectFactory &factory) {
  factory_ = &factory;
  dictionary_ = factory.GetDictionary();
  {
    QSignalBlocker block(schemaList_);
    schemaList_->clear();
    const bool server = dictionary_->IsServerDatabase();
    schemaLabel_->setVisible(server);
    schemaList_->setVisible(server);
    if (server) {
      std::vector<std::string> schemas;
      std::string current;
      RunInBackground(tree_, [&] {
        schemas = dictionary_->GetSchemas();
        current = dictionary_->GetDefaultSchema();
      });
      for (const auto &s : schemas)
        schemaList_->addItem(Q(s));
      // findText gives -1 when the default schema is not in the list, which leaves no entry
      // selected.
      schemaList_->setCurrentIndex(schemaList_->findText(Q(current)));
      schemaList_->setEnabled(true);
      dictionary_->SetChosenSchema(schemaList_->currentText().toStdString());
    }
  }
  model_->clear();
  auto *root =
      new QStandardItem(tree_->style()->standardIcon(QStyle::SP_DriveHDIcon), Q(dictionary_->GetDatabaseName()));
  root->setEditable(false);
  // The texts "Tables" and "Views" also serve as keys: ReloadObjects and GetSelectedTable compare
  // against them, so a changed caption must be changed there too.
  auto *tables = new QStandardItem(tree_->style()->standardIcon(QStyle::SP_DirIcon), "Tables");
  auto *views = new QStandardItem(tree_->style()->standardIcon(QStyle::SP_DirLinkIcon), "Views");
  tables->setEditable(false);
  views->setEditable(false);
  root->appendRow(tables);
  root->appendRow(views);
  model_->appendRow(root);
  // Needs the root row in place, since ReloadObjects returns at once on an empty model.
  ReloadObjects();
  // Drop and structure are enabled even before a table is selected; their handlers check the
  // selection themselves, and SelectionChanged adjusts both when the current row changes.
  for (QAction *a : items_)
    a->setEnabled(true);
}

void TDBObjectView::ClearObjects() {
  {
    QSignalBlocker block(schemaList_);
    schemaList_->clear();
    schemaList_->setEnabled(false);
  }
  model_->clear();
  for (QAction *a : items_)
    a->setEnabled(false);
  factory_ = nullptr;
  dictionary_ = nullptr;
}

// Keeps the root and category items and replaces only their children. Both name lists are fetched
// before any row is removed, so the old rows stay in place during the queries.
void TDBObjectView::ReloadObjects() {
  if (!dictionary_ || model_->rowCount() == 0) return;
  const std::string schema = dictionary_->IsServerDatabase() ? schemaList_->currentText().toStdString() : "";
  std::vector<std::string> tables, views;
  RunInBackground(tree_, [&] {
    tables = dictionary_->GetTables(schema);
    views = dictionary_->GetViews(schema);
  });
  QStandardItem *root = model_->item(0);
  for (int i = 0; i < root->rowCount(); ++i) {
    QStandardItem *category = root->child(i);
    const bool isTables = category->text() == "Tables";
    if (!isTables && category->text() != "Views") continue;
    category->removeRows(0, category->rowCount());
    const QIcon icon = tree_->style()->standardIcon(isTables ? QStyle::SP_FileIcon : QStyle::SP_FileDialogContentsView);
    for (const auto &name : isTables ? tables : views) {
      auto *item = new QStandardItem(icon, Q(name));
      item->setEditable(false);
      category->appendRow(item);
    }
  }
  tree_->expandAll();
  tree_->scrollToTop();
}

// Connected to activated, which fires on a user's pick and not when code sets the index. The
// root's caption changes from the database name to the schema.
void TDBObjectView::SchemaChanged() {
  if (!dictionary_ || model_->rowCount() == 0) return;
  model_->item(0)->setText(schemaList_->currentText());
  ReloadObjects();
  dictionary_->SetChosenSchema(schemaList_->currentText().toStdString());
}

void TDBObjectView::SelectionChanged() {
  const bool table = !GetSelectedTable().empty();
  items_[2]->setEnabled(table);
  items_[3]->setEnabled(table);
}

// Accepts only the third level, by requiring a parent and a grandparent but no great-grandparent.
// For "orders" under "Tables" under the root it returns "orders"; for "Tables" itself the
// grandparent is invalid and the result is empty.
std::string TDBObjectView::GetSelectedObject() const {
  const QModelIndex index = tree_->currentIndex();
  if (!index.isValid() || !index.parent().isValid() || !index.parent().parent().isValid() ||
      index.parent().parent().parent().isValid())
    return {};
  return index.data().toString().toStdString();
}

std::string TDBObjectView::GetSelectedTable() const {
  const QModelIndex index = tree_->currentIndex();
  if (GetSelectedObject().empty() || index.parent().data().toString() != "Tables") return {};
  return index.data().toString().toStdString();
}

// Reloads whether or not the callback created anything, as it reports no result here.
void TDBObjectView::CreateTable() {
  if (!factory_) return;
  if (createTable) createTable(*factory_);
  ReloadObjects();
}

// A selected table implies a loaded tree, and ClearObjects empties the tree together with the
// pointers, so factory_ and dictionary_ are set once the first check passes.
void TDBObjectView::DropTable() {
  const std::string table = GetSelectedTable();
  if (table.empty()) {
    ShowInfo(tree_, "Please select a table.");
    return;
  }
  if (!Confirm(tree_, "Drop table " + table + "?")) return;
  const std::string sql = dictionary_->GetDropTableStatement(SchemaText(), table);
  try {
    RunInBackground(tree_, [&] {
      TUniSqlExecutor executor;
      executor.SetConnection(&factory_->GetConnection());
      executor.ExecuteSql(sql);
    });
  } catch (const std::exception &e) {
    // On failure the error is shown and the tree is left as it was, without a reload.
    ShowError(tree_, e.what());
    return;
  }
  ReloadObjects();
}

// Only passes the selection on; the showStructure callback does the display, and nothing happens
// when it is not set.
void TDBObjectView::ViewTableStruct() {
  const std::string table = GetSelectedTable();
  if (table.empty()) {
    ShowInfo(tree_, "Please select a table.");
    return;
  }
  if (showStructure) showStructure(*factory_, SchemaText(), table);
}

} // namespace tabuvert
