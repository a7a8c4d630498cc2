#pragma once
// The config.ini settings of the conversion engine. Start-up reads them once
// (TConvertSettings::Load(ConfigIniPath())) and hands them to the convert object factories,
// which pass each value to the readers and writers they make. A default-constructed object
// holds the defaults, which is also what a missing file gives; readers and writers made
// without a factory use the defaults.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tabuvert {

struct TConvertSettings {
  // [DBRead] ReadBuffer: rows a database reader fetches per round trip. Default 50; the
  // value 50 defers to [Unload] ReadBuffer. Kept as read: values outside 1..65535 become 50
  // where a reader takes them (TDBConvertObjectFactory::FetchRowsFor).
  int ReadBuffer = 50;
  // [DBRead] CountRows: readers count the source rows for an output that shows the total
  // (default on). Off saves the server a pass over the source; the total is then known only
  // at the end, as it is for a run whose outputs show no total.
  bool CountRows = true;
  // [DBWrite] <kind>CommitCount ("SqliteCommitCount=1000"), by kind name in lower case: the
  // rows between two commits of a writer of that kind; 0 commits once, when the item ends.
  // Only values >= 0 are kept; a kind without one commits at its dialect helper's interval
  // (TDBHelper::GetCommitCount: 1000 for SQLite, 50 for MySQL).
  std::map<std::string, int> CommitCounts;
  // [DBWrite] BusyTimeout: seconds a writer waits once for a target file that another
  // program has locked before the item ends (default 5; values below 0 become 5).
  int BusyTimeout = 5;
  // [DBImport] KeepSourceConstraints: tables created from a source table keep its NOT NULL
  // columns, its defaults as declared (NULL stays NULL, '' stays ''), every index and its
  // foreign keys. Off (the default): only key columns are not null, a NULL default of a
  // number column becomes 0, and indexes holding a key column are left out.
  bool KeepSourceConstraints = false;

  // The commit interval set for a kind ("Sqlite", any case); nullopt: the kind's own.
  std::optional<int> CommitCount(std::string_view kind) const;
  // Sets a kind's interval; a negative value returns the kind to its own.
  void SetCommitCount(std::string_view kind, int rows);

  // The settings of the file; defaults for a missing file and for missing, unreadable or
  // (commit counts) negative values.
  static TConvertSettings Load(const std::string &configIniPath);
};

} // namespace tabuvert
