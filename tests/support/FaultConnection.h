#pragma once
// Fault injection at the data-access layer: a wrapper around a real connection that forwards
// everything to it and to its queries, and fails a chosen call with Error(message), the error
// the real providers raise. What a real server cannot be made to do on cue (a commit that
// fails, a row fetch that breaks off mid-stream) becomes a test case:
//
//   TScopedFaultInjection faults("SQLite"); // every SQLite connection made from here on is wrapped
//   ... log on, load the session ...
//   faults.FailAt(TFaultPoint::Commit, 3, "database or disk is full");
//   ... run: the third commit from now raises ...
//
// The wrapper is only there while a TScopedFaultInjection lives; the connections it made keep
// working (and keep their faults) after it is gone.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/access/ProviderRegistry.h"
#include "platform/Error.h"

namespace tabuvert {
class TDBConnection;
}

namespace tabuvert::test {

enum class TFaultPoint {
  Execute,  // TDBQuery::Execute and TDBConnection::ExecSQL (the statement is not run)
  Fetch,    // a row read from a result: the first row of Open, and each Next
  Commit,   // TDBConnection::Commit (nothing is committed; the transaction stays open)
  Rollback, // TDBConnection::Rollback (nothing is rolled back; the transaction stays open)
};

// The faults and call counts that wrapped connections share.
class TFaultState {
public:
  // The n-th call (1-based, counted from now) at the point raises Error(message) once; an
  // insert of several rows at once counts as a call per row (the call that reaches n raises).
  // With sqlContains, only statements whose text holds it (any case) count, for Execute and
  // Fetch; a commit has no text. The error raised is of the given kind (ErrorKind::Target for
  // what SQLite reports about the database itself: a full disk, a locked or read-only file).
  void FailAt(TFaultPoint point, int64_t n, std::string message, std::string sqlContains = {},
              ErrorKind kind = ErrorKind::General);
  // Disarms every fault not yet fired.
  void Clear();
  // Calls at the point since the state was made (all statements), and faults fired so far.
  int64_t Calls(TFaultPoint point) const;
  int Fired() const;

  // The wrapper's side: counts the call and raises when an armed fault is due.
  void Check(TFaultPoint point, const std::string &sql);

private:
  struct Fault {
    TFaultPoint point;
    int64_t remaining;
    std::string message;
    std::string sqlContains;
    ErrorKind kind;
  };
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  int64_t calls_[4] = {0, 0, 0, 0};
  int fired_ = 0;
};

// Wraps a connection: every operation goes to `inner`, through `state`'s checks.
std::unique_ptr<TDBConnection> MakeFaultConnection(std::unique_ptr<TDBConnection> inner,
                                                   std::shared_ptr<TFaultState> state);

// Wraps every connection of a provider that TDBConnection::Create makes while it lives.
class TScopedFaultInjection {
public:
  explicit TScopedFaultInjection(const std::string &providerName);

  void FailAt(TFaultPoint point, int64_t n, std::string message, std::string sqlContains = {},
              ErrorKind kind = ErrorKind::General) {
    state_->FailAt(point, n, std::move(message), std::move(sqlContains), kind);
  }
  void Clear() { state_->Clear(); }
  int64_t Calls(TFaultPoint point) const { return state_->Calls(point); }
  int Fired() const { return state_->Fired(); }

private:
  std::shared_ptr<TFaultState> state_;
  TScopedConnectionDecorator decorator_;
};

} // namespace tabuvert::test
