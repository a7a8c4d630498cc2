#pragma once
// A transaction that ends with its scope: begun on construction or by Begin, kept by Commit,
// rolled back by the destructor otherwise (also when an exception leaves the scope).
#include "db/access/DBConnection.h"

namespace tabuvert {

class TDBTransaction {
public:
  // Holds no transaction until Begin.
  TDBTransaction() = default;
  // Begins at once; raises what the connection raises.
  explicit TDBTransaction(TDBConnection &connection) { Begin(connection); }
  // Rolls back a transaction that is still held and still open on the connection. Never
  // raises: a failing rollback is logged at error level. The connection must still exist.
  ~TDBTransaction();
  TDBTransaction(const TDBTransaction &) = delete;
  TDBTransaction &operator=(const TDBTransaction &) = delete;

  // Begins a transaction on the connection (not owned) and holds it. Raises when this guard
  // holds one already, or what the connection raises (then nothing is held).
  void Begin(TDBConnection &connection);
  // Commits the held transaction; nothing when none is held. A transaction the database has
  // already ended (some failed statements end it) is let go without a commit. When the
  // commit raises, the transaction stays held, so that the destructor rolls it back.
  void Commit();
  // Holds the transaction open on the connection (not owned), begun elsewhere. Raises when
  // this guard holds one already or the connection has none open.
  void Adopt(TDBConnection &connection);
  // Rolls back the held transaction now and lets it go; raises what the connection raises.
  void Rollback();
  bool Active() const { return connection_ != nullptr; }

private:
  TDBConnection *connection_ = nullptr;
};

} // namespace tabuvert
