#pragma once
// The object tree of one side: the database, its tables and its views, the schema row above
// it, and the tree's own context actions (refresh, create, drop, structure, data).
#include <QObject>

#include <functional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QStandardItemModel;
class QTreeView;

namespace tabuvert {

class TDBObjectFactory;
class TDBDictionary;

class TDBObjectView : public QObject {
  Q_OBJECT
public:
  // The controls belong to the main window; viewData is the side's "View Table Data".
  TDBObjectView(QTreeView *tree, QLabel *schemaLabel, QComboBox *schemaList, QMenu *contextMenu, QAction *viewData,
                QObject *parent = nullptr);

  // What "Create Table" and "View Table Struct" open (the create-table dialog).
  std::function<bool(TDBObjectFactory &side)> createTable;
  std::function<void(TDBObjectFactory &side, const std::string &schema, const std::string &table)> showStructure;

  void LoadObjects(TDBObjectFactory &factory);
  void ClearObjects();
  void ReloadObjects();
  // The selected table (a node under "Tables"), or empty.
  std::string GetSelectedTable() const;
  // The selected table or view, or empty.
  std::string GetSelectedObject() const;
  std::string SchemaText() const;
  void DropTable();
  void ViewTableStruct();
  void CreateTable();
  QAction &Item(int position) const; // 0 Refresh .. 4 View Table Data
  QStandardItemModel &Model() const { return *model_; }

private:
  void SchemaChanged();
  void SelectionChanged();

  QTreeView *tree_;
  QLabel *schemaLabel_;
  QComboBox *schemaList_;
  QMenu *menu_;
  QAction *viewData_;
  QStandardItemModel *model_;
  QAction *items_[5] = {};
  TDBObjectFactory *factory_ = nullptr;
  TDBDictionary *dictionary_ = nullptr;
};

} // namespace tabuvert
