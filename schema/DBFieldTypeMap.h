#pragma once
// Column type conversion between database kinds. A source type text (varchar(100),
// decimal(10,2)) goes through the source kind's table to a generic word, then through
// the destination kind's table to a target type word; the source size is carried over
// and adjusted by the destination's size rules.
//
// Tables are keyed by the lower-case kind word ("mysql", "sqlite", ...). Only mysql and
// sqlite (and the dbf source table, which equals sqlite's) have rows; a kind without
// rows behaves as a kind without a table.
#include <functional>
#include <string>
#include <string_view>

#include "platform/NameValueList.h"

namespace tabuvert {

// The lower-case kind word of a kind or provider name: "MySQL" and "Mysql" give
// "mysql", "SQL Server" gives "mssql"; any other text is lower-cased unchanged.
std::string DBTypeWord(std::string_view kindOrProvider);

// The destination kind's column-type adjustment over planned name=type lines (the
// dialect helper's AdjustColumnTypes). Runs the installed adjuster; none is installed
// until the database layer provides one, and then nothing changes.
using TColumnTypeAdjuster = std::function<void(const std::string &kind, NameValueList &types)>;
void SetColumnTypeAdjuster(TColumnTypeAdjuster adjuster);
void AdjustColumnTypes(const std::string &kind, NameValueList &types);

// The server version text of the target side, for SQL Server targets. Without a
// source (no target side) the version reads as 12.
void SetTargetServerVersionSource(std::function<std::string()> source);
// Major version from a version text such as "Microsoft SQL Server 2008 ... 10.50.1600"
// (the text after "Microsoft SQL Server", up to the first "."); 12 when unreadable.
int SqlServerMajorVersion(std::string_view versionText);

class TDBFieldTypeMap {
public:
  void SetSourceDBType(const std::string &kind);
  void SetDestDBType(const std::string &kind);
  const std::string &SourceDBType() const { return sourceKind_; }
  const std::string &DestDBType() const { return destKind_; }
  bool HasSourceTable() const { return HasSource(sourceWord_); }
  bool HasDestTable() const { return HasDest(destWord_); }

  // The target type text; empty when either kind has no table.
  std::string ConvertType(const std::string &typeText) const;
  // A new name=type list. Between different kinds every type is converted and the
  // destination's column-type adjustment runs; within one kind only that kind's fixes apply.
  NameValueList ConvertTypes(const NameValueList &types) const;
  int GetSqlServerVersion() const;

private:
  static bool HasSource(const std::string &word);
  static bool HasDest(const std::string &word);
  std::string FixSameKindType(const std::string &type) const;
  std::string LegacySqlServerType(const std::string &type) const; // MAX types on version 8 or lower

  std::string sourceKind_, sourceWord_;
  std::string destKind_, destWord_;
};

} // namespace tabuvert
