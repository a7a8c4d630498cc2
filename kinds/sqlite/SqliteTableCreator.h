#pragma once
// The SQLite table creator: quoted text defaults (current date and time defaults as
// SQLite's own keywords), PRIMARY KEY AUTOINCREMENT, and index names unique in the file.
#include "schema/TableCreator.h"

namespace tabuvert {

class TSqliteTableCreator final : public TTableCreator {
public:
  TSqliteTableCreator();

  std::string GetDefaultClause() const override;
  std::string GetAutoIncrementClause() const override { return " PRIMARY KEY AUTOINCREMENT"; }
  bool IndexNamesPerTable() const override { return false; }
  bool SupportsAutoIncrement() const override { return true; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  // Index names are shared by every table of the file: asks the file.
  bool IndexNameInUse(const std::string &name) const override;
  void FillTypeNames(std::vector<std::string> &names) const override;
  void FillLobTypeNames(std::vector<std::string> &names) const override;
};

// Makes the SQLite table creator creatable by name.
void RegisterSqliteTableCreator();

} // namespace tabuvert
