#pragma once
// Creating a new table from the object tree: the create-table dialog in design mode with an
// empty column grid, for one side, creating the table when the user confirms.
#include <string>

class QWidget;

namespace tabuvert {

class TDBObjectFactory;

class TNewTableCreator {
public:
  explicit TNewTableCreator(TDBObjectFactory &side) : side_(side) {}

  // Shows the dialog modally (through ExecDialog) with the side's dictionary and a table
  // creator of the side's kind bound to the side's SQL executor; true when a table was
  // created. Statement errors are shown in the dialog, which stays open.
  bool Run(QWidget *parent = nullptr);
  // The table name of the last run's dialog.
  const std::string &GetCreatedTableName() const { return createdTableName_; }

private:
  TDBObjectFactory &side_;
  std::string createdTableName_;
};

// One run of a TNewTableCreator for the side.
bool RunNewTableCreator(QWidget *parent, TDBObjectFactory &side);

} // namespace tabuvert
