/*
 * Wires a table creator, the side's dictionary and an empty column list into one create-table
 * dialog, runs it and keeps the entered name.
 */
#include "gui/main/NewTableCreator.h"

#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "gui/Ask.h"
#include "gui/main/CreateTableDlg.h"
#include "platform/NameValueList.h"
#include "schema/TableCreator.h"

namespace tabuvert {

bool TNewTableCreator::Run(QWidget *parent) {
  createdTableName_.clear();
  std::unique_ptr<TTableCreator> creator = TTableCreator::Create(side_.GetDBType());
  creator->SetSqlExecutor(side_.GetSqlExecutor());
  // Declared before the dialog, which gets its address; locals are destroyed in reverse order, so
  // the list outlives the dialog.
  const NameValueList noColumns;
  TCreateTableDlg dialog(parent);
  dialog.SetTableCreator(creator.get());
  dialog.SetDictionary(side_.GetDictionary());
  dialog.SetTableName("");
  dialog.SetColumnList(&noColumns);
  dialog.FillFromColumnList();
  ExecDialog(dialog);
  createdTableName_ = dialog.GetTableName();
  return dialog.Created();
}

bool RunNewTableCreator(QWidget *parent, TDBObjectFactory &side) { return TNewTableCreator(side).Run(parent); }

} // namespace tabuvert
