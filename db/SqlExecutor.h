#pragma once
// Runs SQL scripts and statements typed by the user on a connection.
#include <string>

#include "base/RttiUtil.h"

namespace tabuvert {

class TDBConnection;

class TSqlExecutor : public TObject {
public:
  // Runs the script; returns true after a complete run. The first failing statement stops
  // the script and raises its error.
  virtual bool ExecuteSql(const std::string &script) = 0;
};

class TUniSqlExecutor : public TSqlExecutor {
public:
  void SetConnection(TDBConnection *connection) { connection_ = connection; } // not owned
  TDBConnection *GetConnection() const { return connection_; }
  bool ExecuteSql(const std::string &script) override;

private:
  TDBConnection *connection_ = nullptr;
};

} // namespace tabuvert
