#pragma once
// The SQLite dialect: names in square brackets, upsert on the update key (ON CONFLICT), numeric columns that
// make a double of a number text.
#include "db/DBHelper.h"

namespace tabuvert {

class TSqliteDBHelper : public TDBHelper {
public:
  std::string QuoteName(const std::string &name) const override;
  std::string BuildUpsertStatement(const std::string &schema, const std::string &table, const TValueSource &values,
                                   const std::vector<std::string> &fieldNames,
                                   const std::string &keyFieldName) const override;
  bool NumericTextBecomesDouble() const override { return true; }
  bool HasStringToDateFunction() const override { return false; }
  int GetGroupInsertRows() const override { return 50; }
  std::string AddLimit(const std::string &query, int n) const override;
};

} // namespace tabuvert
