#pragma once
// The item map of a many-tables-to-many-tables session (the "Map" page): one row per chosen
// source table with its destination table (an existing one or "To Be Created") and its
// column map, kept per source table in the item map options.
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "gui/wizards/PartBases.h"

class QPushButton;
class QTableWidget;

namespace tabuvert {

class TConvertSessionObjectFactory;
class TNToNItemMapOptions;
class TNItemSourceSetOptions;
class TTableItemMapDestColumnOptions;

class TItemMapUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QTableWidget> grdTables;
  QPointer<QPushButton> btnSelectAll;
  QPointer<QPushButton> btnSelectNone;
};

// The grid the three column controllers share.
class TItemMapView : public TDataConvertView {
  Q_OBJECT
public:
  enum { ColInclude, ColSource, ColDest, ColFields, ColResult, ColRows };
  explicit TItemMapView(TItemMapUIPackage &ui);

  std::function<void(int row)> OnFieldsClicked;
  std::function<void(int row)> OnViewSource;

  // One included row per name, without destination.
  void SetSourceNames(const std::vector<std::string> &names);
  int RowCount() const;
  std::string SourceName(int row) const;
  bool Included(int row) const;
  void SetIncluded(int row, bool on);
  // The destination list of every row; rows keep their choice where the list has it.
  void SetDestList(const std::vector<std::string> &list);
  const std::vector<std::string> &DestList() const { return destList_; }
  std::string DestName(int row) const;
  // Selects the list entry of that name (case-insensitive); false when there is none.
  bool SetDestName(int row, const std::string &name);
  void CheckAll(bool on);
  void Fail(const std::string &message, int row);
  void SetResult(int row, const std::string &result, int64_t rows);
  TItemMapUIPackage &UI() const { return ui_; }

private:
  void Changed(QObject *sender);
  void FillRow(int row, const std::string &name);
  int RowOf(QWidget *cell, int column) const;

  TItemMapUIPackage &ui_;
  std::vector<std::string> destList_;
};

// Base of the three column controllers: they share the item map's grid and options.
class TItemMapColumnController : public TDataConvertController {
public:
  void SetGrid(TItemMapView *grid, TNToNItemMapOptions *options, const TConvertSessionObjectFactory *factory) {
    grid_ = grid;
    options_ = options;
    factory_ = factory;
  }
  virtual void RunEnded() {}

protected:
  TNItemSourceSetOptions *SourceSet() const;
  TTableItemMapDestColumnOptions *DestColumns() const;

  bool ShowsNullIf() const;

  TItemMapView *grid_ = nullptr;
  TNToNItemMapOptions *options_ = nullptr;
  const TConvertSessionObjectFactory *factory_ = nullptr;
};

class TItemMapSourceColumnController : public TItemMapColumnController {
public:
  // The source set's chosen tables, one included row each.
  void SourceChanged() override;
  void UpdateView() override;
  bool CheckValid() override;
  // "...": the data viewer on the row's source table.
  void ViewSource(int row);
};
class TTableItemMapSourceColumnController : public TItemMapSourceColumnController {};

class TTableItemMapDestColumnController : public TItemMapColumnController {
public:
  void SourceChanged() override;
  void DestChanged() override;
  void UpdateOptions() override;
  void UpdateView() override;
  bool CheckValid() override;
  // Rows still on "To Be Created" take the table the run made for them.
  void RunEnded() override;

private:
  void RefillList();
  // The existing table for a source name, or "To Be Created".
  std::string MatchedDest(const std::string &sourceName) const;
  void Match();
};

class TTableItemMapFiledsConfigColumnController : public TItemMapColumnController {
public:
  void SourceChanged() override { StoreAutomaticMaps(); }
  void DestChanged() override { StoreAutomaticMaps(); }
  void UpdateView() override { StoreAutomaticMaps(); }
  bool CheckValid() override;
  // The "Map Fields" dialog of a row; false when it was not shown or cancelled.
  bool ConfigFields(int row);

private:
  bool PointAt(int row);
  void StoreAutomaticMaps();
};

class TNToNItemMapController : public TItemMapControllerBase {
public:
  TNToNItemMapController();
  ~TNToNItemMapController() override;

  void SetOptions(TDataConvertModel *model) override;
  void SetObjectFactory(TConvertSessionObjectFactory *factory) override {
    TItemMapControllerBase::SetObjectFactory(factory);
    factory_ = factory;
  }
  // Shows the "Result" and "Rows" columns with the item's values.
  void ShowItemResult(const std::string &sourceName, const std::string &result, int64_t rows) override;
  void InitUI() override;
  bool InitUIForSubControllers() override;
  void UpdateOptions() override;
  void SourceChanged() override;
  void DestChanged() override;
  void RunEnded() override;

  TItemMapView *view() const { return static_cast<TItemMapView *>(View()); }
  TTableItemMapFiledsConfigColumnController &FieldsColumn() const { return *fields_; }

private:
  std::unique_ptr<TItemMapColumnController> source_, dest_;
  std::unique_ptr<TTableItemMapFiledsConfigColumnController> fields_;
  TNToNItemMapOptions *options_ = nullptr;
  const TConvertSessionObjectFactory *factory_ = nullptr;
};

void RegisterItemMapParts();

} // namespace tabuvert
