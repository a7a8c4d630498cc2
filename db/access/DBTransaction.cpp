/*
 * Ties a connection's transaction to a guard object: connection_ is set only while a transaction
 * is held, and each way out checks InTransaction first, because the database may have ended it
 * already.
 */
#include "db/access/DBTransaction.h"

#include <exception>
#include <utility>

#include "base/Log.h"
#include "platform/Error.h"

namespace tabuvert {

TDBTransaction::~TDBTransaction() {
  if (!connection_) return;
  try {
    if (connection_->InTransaction()) connection_->Rollback();
  } catch (const std::exception &e) {
    try {
      GlobalLog().Error(std::string("Rollback failed: ") + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

void TDBTransaction::Begin(TDBConnection &connection) {
  if (connection_) throw Error("The transaction has already begun");
  // Started before the pointer is stored, so a failed start leaves the destructor nothing to roll
  // back.
  connection.StartTransaction();
  connection_ = &connection;
}

void TDBTransaction::Adopt(TDBConnection &connection) {
  if (connection_) throw Error("The transaction has already begun");
  if (!connection.InTransaction()) throw Error("No open transaction to take over");
  connection_ = &connection;
}

void TDBTransaction::Commit() {
  if (!connection_) return;
  if (connection_->InTransaction()) connection_->Commit();
  connection_ = nullptr;
}

void TDBTransaction::Rollback() {
  // Let go first, so a rollback that raises is not tried again by the destructor.
  TDBConnection *c = std::exchange(connection_, nullptr);
  if (c && c->InTransaction()) c->Rollback();
}

} // namespace tabuvert
