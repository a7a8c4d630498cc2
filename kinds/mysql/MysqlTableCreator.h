#pragma once
// The MySQL table creator: lower-case names of at most 64 characters, AUTO_INCREMENT,
// current-time defaults for time columns, and a UTF-8 table character set.
#include "schema/TableCreator.h"

namespace tabuvert {

class TMysqlTableCreator final : public TTableCreator {
public:
  TMysqlTableCreator();

  std::string GetDefaultClause() const override;
  std::string GetAutoIncrementClause() const override { return " AUTO_INCREMENT"; }
  std::string GetTableOptions() const override;
  int MaxTableNameLength() const override { return 64; }
  int MaxFieldNameLength() const override { return 64; }
  std::string AdjustName(const std::string &name) const override;
  bool SupportsAutoIncrement() const override { return true; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void FillTypeNames(std::vector<std::string> &names) const override;
  void FillLobTypeNames(std::vector<std::string> &names) const override;
};

// Makes the MySQL table creator creatable by name.
void RegisterMysqlTableCreator();

} // namespace tabuvert
