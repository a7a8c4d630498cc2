#pragma once
// What the writer of a database kind adds to the write strategy that runs one item's rows.
// The strategy calls these once per item or per commit, never per row; the defaults change
// nothing.
#include <string>

namespace tabuvert {

class TDBConnection;

class TWriteHooks {
public:
  virtual ~TWriteHooks() = default;

  // The multi-row insert statement of the "values_array" strategy, made from the write
  // statement ("insert into t (...) values (...)").
  virtual std::string ValuesInsertStatement(std::string writeStatement) { return writeStatement; }
  // A strategy that commits between rows ("one_by_one") calls this before it begins the
  // item's first transaction, with no transaction open and its statement not yet prepared.
  // commitInterval: rows between two commits; 0 commits once, when the item ends.
  virtual void BeforeTransactions(TDBConnection &connection, int commitInterval) {
    (void)connection;
    (void)commitInterval;
  }
  // That strategy calls this at each commit point, after the commit and before it begins the
  // next transaction.
  virtual void BetweenTransactions(TDBConnection &connection) { (void)connection; }
  // That strategy calls this after the item's last commit, or after the rollback of an item
  // that ended by an error, with its statement released; never while a transaction is open.
  virtual void AfterTransactions(TDBConnection &connection) { (void)connection; }
};

} // namespace tabuvert
