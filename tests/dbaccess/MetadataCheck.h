#pragma once
// The metadata reads of a connection checked against a table of expectations, one entry per
// GetMetaData call: its row count when that matters, and chosen cells by row and column
// name. Shared by the data-access tests of both providers, whose test tables differ.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/access/DBConnection.h"
#include "platform/NameValueList.h"

namespace tabuvert::test {

// Chosen cells of one row: column name and value, nullopt where the cell is null.
struct MetaRow {
  size_t row;
  std::vector<std::pair<std::string, std::optional<std::string>>> cells;
};

struct MetaCheck {
  std::string kind;                      // "Tables", "Columns", "Indexes", "IndexColumns"
  std::vector<std::string> restrictions; // name=value lines
  std::optional<size_t> rows;            // nullopt: not checked
  std::vector<MetaRow> expected;
};

inline void ExpectMetadata(TDBConnection &conn, const std::vector<MetaCheck> &checks) {
  for (const MetaCheck &c : checks) {
    std::string call = c.kind;
    for (const auto &r : c.restrictions)
      call += " " + r;
    SCOPED_TRACE(call);
    TDBMetaData m = conn.GetMetaData(c.kind, NameValueList(c.restrictions));
    if (c.rows) {
      EXPECT_EQ(m.RowCount(), *c.rows);
    }
    for (const MetaRow &want : c.expected) {
      if (want.row >= m.RowCount()) {
        ADD_FAILURE() << "no row " << want.row;
        continue;
      }
      for (const auto &[column, value] : want.cells) {
        if (value) {
          EXPECT_EQ(m.Value(want.row, column), *value) << "row " << want.row << ", " << column;
        } else {
          EXPECT_TRUE(m.IsNull(want.row, column)) << "row " << want.row << ", " << column;
        }
      }
    }
  }
}

} // namespace tabuvert::test
