#pragma once
// The source area of the wizards: a table (schema, table, "Show Views") or a query, shown
// with a sample of its rows, for the one-item kinds; a schema and a chosen list of its
// tables for the set kinds. Every setting lives in the source options models; the views
// only show them.
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/wizards/PartBases.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QAbstractButton;

namespace tabuvert {

class TConvertSessionObjectFactory;
class TDBDictionary;
class TDBObjectFactory;
class TQuerySourceOptions;
class TSchemaChoiceOptions;
class TSourceItemsOptions;
class TSourceOptions;
class TSourceQueryOptions;
class TSourceSchemaOptions;
class TSourceTableOptions;
class TTableSourceOptions;

// ---- Shared by the source and destination parts ----

// The source or target side of the wizard's session object factory; nullptr when it has none.
TDBObjectFactory *SourceSide(const TDataConvertController &c);
TDBObjectFactory *TargetSide(const TDataConvertController &c);
// The side's dictionary when the side is connected, else nullptr.
TDBDictionary *ConnectedDictionary(TDBObjectFactory *side);
// Runs a database read off the window's thread while the page is on show (a busy cursor
// meanwhile); at once while it is hidden.
void ReadBusy(QWidget *page, const std::function<void()> &work);
// Runs a control's handler; an error is shown to the user instead of leaving the handler.
void Guarded(QWidget *page, const std::function<void()> &handler);
// A view whose control events reach OnChange through Guarded.
class TPartView : public TDataConvertView {
  Q_OBJECT
public:
  explicit TPartView(QWidget *page) : page_(page) {}
  QWidget *Page() const { return page_; }
  template <class C, class Signal> void WatchGuarded(C *control, Signal signal, const std::string &eventName) {
    if (!control) return;
    QObject::connect(control, signal, this, [this, control] { Guarded(page_, [&] { DoChange(control); }); });
    RegisterEvent(control, eventName);
  }

private:
  QPointer<QWidget> page_;
};
// Selects the entry of that text (exactly); -1 when there is none. Gives the index.
int SelectComboText(QComboBox *combo, const std::string &text);
std::string ComboText(const QComboBox *combo);
// "select * from " + the side's quoted schema and table, in the data viewer, modal.
void ViewTableData(QWidget *parent, TDBObjectFactory &side, const std::string &schema, const std::string &table);
// Fills the combo box with the items, none chosen.
void FillCombo(QComboBox *combo, const std::vector<std::string> &items);
// The controller's session object factory; raises when it has none.
TConvertSessionObjectFactory &FactoryOf(const TDataConvertController &c);
// The item type among a part's type arguments; raises "<owner> needs its item type".
const std::string &TypeArg(const std::vector<std::string> &args, const std::string &owner);
// A wrapped controller made through the session object factory's role table, as T; a class
// of another kind raises the wizards' cast error.
template <class T> std::unique_ptr<T> MakePart(std::unique_ptr<TObject> object, const char *expected) {
  if (auto *t = dynamic_cast<T *>(object.get())) {
    object.release();
    return std::unique_ptr<T>(t);
  }
  RaiseWizardCastError("TObject", expected, object ? object->ClassName() : std::string("nil"));
}

// ---- Packages ----

class TSourceSchemaUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QLabel> lblSourceSchema;
  QPointer<QComboBox> cbbSourceSchema;
  QPointer<QCheckBox> chkShowViews;
};

class TSourceTableUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QLabel> lblSourceTable;
  QPointer<QComboBox> cbbSourceTable;
  QPointer<QAbstractButton> btnShowSourceTableData; // optional
};

class TTableSourceUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  TSourceSchemaUIPackage Schema;
  TSourceTableUIPackage Table;
};

class TSourceQueryUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QPlainTextEdit> edtSql;
  QPointer<QAbstractButton> btnGetFields; // optional
};

class TQuerySourceUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  TSourceQueryUIPackage Query;
};

// The source package of the item type named by the first type text ("Table", "Query"),
// and the sample grid.
class TShowDataSourceUIPackage : public TPartUIPackage {
public:
  void SetTypeArgs(const std::vector<std::string> &args) override;
  void Bind(QWidget *page) override;
  TPartUIPackage *Inner() const { return inner_.get(); }
  QPointer<QTableWidget> grdData; // optional

private:
  std::unique_ptr<TPartUIPackage> inner_;
};

class TSourceItemsUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  QPointer<QTableWidget> grdTableList; // or grdCollectionList
  QPointer<QPushButton> btnSelectAll;
  QPointer<QPushButton> btnSelectNone;
};

class TSchemaChoiceUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override;
  TSourceSchemaUIPackage Schema;
  TSourceItemsUIPackage Items;
};

class TNItemSourceSetUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget *page) override { Choice.Bind(page); }
  TSchemaChoiceUIPackage Choice;
};

// ---- Views ----

class TSourceSchemaView : public TPartView {
  Q_OBJECT
public:
  TSourceSchemaView(TSourceSchemaUIPackage &ui, TDBDictionary *dictionary);
  bool HasSchemas() const { return hasSchemas_; }
  std::string Schema() const;
  bool ShowViews() const;
  void SetShowViews(bool on);
  // Selects the schema; an unknown one is reported and leaves no selection.
  void SelectSchema(const std::string &name);
  bool ValidateView() override;

private:
  TSourceSchemaUIPackage &ui_;
  bool hasSchemas_ = false;
};

class TSourceTableView : public TPartView {
  Q_OBJECT
public:
  TSourceTableView(TSourceTableUIPackage &ui, TDBDictionary *dictionary);
  std::string Table() const;
  bool ShowViews() const { return showViews_; }
  // Refill the list when the value differs.
  void SetSchema(const std::string &schema);
  void SetShowViews(bool on);
  // Selects the table; an unknown one is reported and leaves no selection.
  void SelectTable(const std::string &name);
  void Fill();
  bool ValidateView() override;
  const std::string &SchemaName() const { return schema_; }

private:
  TSourceTableUIPackage &ui_;
  TDBDictionary *dictionary_;
  std::string schema_;
  bool schemaSet_ = false;
  bool showViews_ = false;
};

class TSourceQueryView : public TPartView {
  Q_OBJECT
public:
  explicit TSourceQueryView(TSourceQueryUIPackage &ui);
  // The editor's text with CR LF line ends, as the options keep it.
  std::string Sql() const;
  void SetSql(const std::string &sql);
  bool ValidateView() override;
  TSourceQueryUIPackage &UI() const { return ui_; }

private:
  TSourceQueryUIPackage &ui_;
};

class TSourceItemsView : public TPartView {
  Q_OBJECT
public:
  explicit TSourceItemsView(TSourceItemsUIPackage &ui);
  // One row per name, all included.
  void Fill(const std::vector<std::string> &names);
  void CheckAll(bool on);
  void CheckExactly(const std::vector<std::string> &names);
  std::vector<std::string> CheckedNames() const;
  bool ValidateView() override;

private:
  TSourceItemsUIPackage &ui_;
};

// The sample grid: the column names as the header, the row numbers down the side, and each
// column as wide as its texts need up to 200 pixels (a header alone may make it wider).
class TSourceDataGridMapper {
public:
  static constexpr int kMaxDataWidth = 200;
  static void Fill(QTableWidget &grid, const std::vector<std::string> &columns,
                   const std::vector<std::vector<std::string>> &rows);
  // The width a column gets from its header, then from each data cell in turn.
  static int HeaderWidth(const QTableWidget &grid, const std::string &header);
  static int DataWidth(const QTableWidget &grid, int current, const std::string &text);
};

// ---- Controllers ----

class TSourceController : public TDataConvertController {
public:
  virtual void SetSourceItem(const std::string &) {}
};

class TSourceSchemaController : public TDataConvertController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  void UpdateOptions() override;
  void UpdateView() override;
  TSourceSchemaView *view() const { return static_cast<TSourceSchemaView *>(View()); }
  TSourceSchemaOptions *Options() const { return options_; }

private:
  TSourceSchemaOptions *options_ = nullptr;
};

class TSourceTableController : public TDataConvertController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  void UpdateOptions() override;
  void UpdateView() override;
  TSourceTableView *view() const { return static_cast<TSourceTableView *>(View()); }

private:
  TSourceTableOptions *options_ = nullptr;
};

class TTableSourceController : public TSourceController {
public:
  TTableSourceController();
  ~TTableSourceController() override;
  void SetOptions(TDataConvertModel *model) override;
  bool InitUIForSubControllers() override;
  void SetSourceItem(const std::string &name) override;

private:
  void SchemaChanged(QObject *sender);
  void TableChanged(QObject *sender);
  TTableSourceOptions *options_ = nullptr;
  std::unique_ptr<TSourceSchemaController> schema_;
  std::unique_ptr<TSourceTableController> table_;
};

class TSourceQueryController : public TDataConvertController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  void UpdateOptions() override;
  void UpdateView() override;
  TSourceQueryView *view() const { return static_cast<TSourceQueryView *>(View()); }

private:
  TSourceQueryOptions *options_ = nullptr;
};

class TQuerySourceController : public TSourceController {
public:
  TQuerySourceController();
  ~TQuerySourceController() override;
  void SetOptions(TDataConvertModel *model) override;
  bool InitUIForSubControllers() override;
  // Focuses the editor (after the query was refused).
  void FocusQuery();

private:
  TQuerySourceOptions *options_ = nullptr;
  std::unique_ptr<TSourceQueryController> query_;
};

// Wraps the source controller of the item type and shows the sample of the source.
class TShowDataSourceController : public TSourceController {
public:
  ~TShowDataSourceController() override;
  void SetObjectFactory(TConvertSessionObjectFactory *factory) override;
  void SetOptions(TDataConvertModel *model) override;
  void InitUI() override;
  bool InitUIForSubControllers() override;
  void UpdateView() override;
  // Takes the wrapped view's settings; a source not shown yet (a query typed without "Show
  // Data") is read now, and one the database refuses is reported: the page stays.
  bool CheckValid() override;
  void SetSourceItem(const std::string &name) override;
  TSourceController *Inner() const { return inner_.get(); }

private:
  void InnerChanged(QObject *sender);
  // Reads the sample (at most ten rows) and shows it; false and the database's message when
  // the source can't be read.
  bool ShowSample(QObject *sender);
  void FillGrid();
  std::string SourceKey() const;
  TSourceOptions *options_ = nullptr;
  std::unique_ptr<TSourceController> inner_;
  QPointer<QTableWidget> grid_;
  std::string shownKey_;
};

class TSourceItemsController : public TDataConvertController {
public:
  void InitUI() override;
  void SetOptions(TDataConvertModel *model) override;
  // The checked names: those saved keep their order, newly checked ones follow in grid order.
  void UpdateOptions() override;
  void UpdateView() override;
  TSourceItemsView *view() const { return static_cast<TSourceItemsView *>(View()); }

private:
  TSourceItemsOptions *options_ = nullptr;
};

class TSchemaChoiceController : public TDataConvertController {
public:
  TSchemaChoiceController();
  ~TSchemaChoiceController() override;
  void SetOptions(TDataConvertModel *model) override;
  bool InitUIForSubControllers() override;
  // The grid from the schema's current table list, then the saved choice.
  void UpdateView() override;

private:
  void SchemaChanged(QObject *sender);
  void FillItems();
  TSchemaChoiceOptions *options_ = nullptr;
  std::unique_ptr<TSourceSchemaController> schema_;
  std::unique_ptr<TSourceItemsController> items_;
};

// ---- The source-set roles ----

class T1ItemSourceSetController : public TSourceSetControllerBase {
public:
  ~T1ItemSourceSetController() override;
  void SetObjectFactory(TConvertSessionObjectFactory *factory) override;
  void SetOptions(TDataConvertModel *model) override;
  bool InitUIForSubControllers() override;
  TSourceController *Inner() const { return inner_.get(); }

private:
  std::unique_ptr<TSourceController> inner_;
};

class TNItemSourceSetController : public TSourceSetControllerBase {
public:
  ~TNItemSourceSetController() override;
  void SetObjectFactory(TConvertSessionObjectFactory *factory) override;
  void SetOptions(TDataConvertModel *model) override;
  bool InitUIForSubControllers() override;
  void CommitChoice() override;
  // The item options point at the first chosen table and read its columns and sample.
  void PrepareSourceFromChoice() override;

private:
  std::unique_ptr<TDataConvertController> choice_;
};

// Registers the source and destination parts under their qualified names.
void RegisterSourceDestParts();

} // namespace tabuvert
