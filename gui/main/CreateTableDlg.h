#pragma once
// The create-table dialog: designs a table for one database kind (schema, name, columns with
// type, default, not-null, key and auto-increment settings, indexes), shows the statements the
// kind's table creator would run, and on OK creates the table through that creator. In
// show-only mode it shows an existing table's structure and OK only closes.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TCreateTableDlg;
}

class QTableWidget;
class QTableWidgetItem;

namespace tabuvert {

class NameValueList;
class TDBDictionary;
class TSqlMessageForm;
class TTableCreator;
class TTableInfo;

class TCreateTableDlg : public QDialog {
  Q_OBJECT
public:
  // Column grid columns and index grid columns, in order.
  enum TColumnCol { colName, colType, colDefault, colNotNull, colPrimaryKey, colAutoIncrement };
  enum TIndexCol { idxName, idxColumns, idxType };

  explicit TCreateTableDlg(QWidget *parent = nullptr);
  ~TCreateTableDlg() override;
  Ui::TCreateTableDlg &UI() { return *ui_; }

  // Hides the insert and delete buttons; OK then only closes.
  void SetShowOnly();
  bool ShowOnly() const { return showOnly_; }
  // The kind's creator (not owned): type choices, name rules, which settings the kind has.
  void SetTableCreator(TTableCreator *creator);
  // The schema row (shown for server databases), selecting the chosen or default schema.
  void SetDictionary(TDBDictionary *dictionary);
  // Shows the creator's cleaned form of the name.
  void SetTableName(const std::string &name);
  std::string GetTableName() const; // the box's text, untrimmed
  // Selects the schema list's entry equal to the name; none when there is no such entry.
  void SelectSchema(const std::string &name);
  // name=type lines to fill the column grid from (not owned).
  void SetColumnList(const NameValueList *list);
  void FillFromColumnList();
  // Fills the table name, schema and both grids from a structure.
  void ShowTableInfo(const TTableInfo &info);
  // Whether the last OK created the table.
  bool Created() const { return created_; }

  // The structure the grids describe (what "View SQL" and OK hand to the creator).
  std::unique_ptr<TTableInfo> BuildTableInfo() const;
  // Empty when the design is valid; else the message shown (the cell at fault is selected).
  std::string Validate();

  // The button and menu actions.
  void OkClicked();
  void CancelClicked();
  void reject() override; // Cancel, Escape or closing the window: nothing created
  void ViewSql();
  void ViewForm();
  void InsertRow(QTableWidget &grid);
  void DeleteRow(QTableWidget &grid);

  // A name not yet in taken (compared without regard to case): the name, or its first
  // maxLength - 4 characters + "_" + a counter of at least three digits, one above the
  // number such a name ends with already.
  static std::string UniqueColumnName(const std::string &name, const std::vector<std::string> &taken, int maxLength);

private:
  void ClearGrids();
  void AddColumnRow(int row, const std::string &name, const std::string &type, const std::string &defaultValue,
                    bool notNull, bool primaryKey, bool autoIncrement);
  void AddIndexRow(int row, const std::string &name, const std::string &columns, const std::string &type);
  void ShowColumnsPageLast();
  void ColumnItemChanged(QTableWidgetItem *item);
  std::string Fail(QTableWidget &grid, int row, int column, const std::string &message);
  std::string CellText(const QTableWidget &grid, int row, int column) const;
  bool CellChecked(const QTableWidget &grid, int row, int column) const;
  const TTableCreator &Creator() const;

  std::unique_ptr<Ui::TCreateTableDlg> ui_;
  std::unique_ptr<TSqlMessageForm> messageForm_;
  TTableCreator *creator_ = nullptr;
  TDBDictionary *dictionary_ = nullptr;
  const NameValueList *columnList_ = nullptr;
  bool showOnly_ = false;
  bool created_ = false;
};

} // namespace tabuvert
