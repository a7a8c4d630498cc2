#pragma once
// The MySQL dialect: backquoted names, backslash escapes, INSERT ... ON DUPLICATE KEY UPDATE.
#include "db/DBHelper.h"

namespace tabuvert {

class TMysqlDBHelper : public TDBHelper {
public:
  std::string QuoteName(const std::string &name) const override;
  std::string EscapeString(const std::string &text) const override;
  int GetCommitCount() const override { return 50; }
  std::string BuildUpsertStatement(const std::string &schema, const std::string &table, const TValueSource &values,
                                   const std::vector<std::string> &fieldNames,
                                   const std::string &keyFieldName) const override;
  bool HasStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType) const override { return "str_to_date"; }
  std::string GetTestStatement() const override { return "select now()"; }
  std::string AddLimit(const std::string &query, int n) const override;
  std::string GetClobTypeName() const override { return "TEXT"; }
  // True when the query holds the text "select" fewer than two times (also inside words).
  bool CanCountFromResult(TDBConnection *connection, const std::string &query) const override;
  // When the varchar lengths add up to more than 20000, every varchar longer than 250 becomes text.
  void AdjustColumnTypes(NameValueList &types) const override;
};

} // namespace tabuvert
