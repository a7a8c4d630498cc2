#pragma once
// A TDBConnection of the data-access layer to the test MariaDB (the server's own database).
#include <memory>

#include "db/access/DBConnection.h"
#include "support/TestServers.h"

namespace tabuvert::test {

inline std::unique_ptr<TDBConnection> ConnectMysql(const MysqlServer &server) {
  auto conn = TDBConnection::Create("MySQL");
  conn->SetServer(server.host);
  conn->SetPort(int(server.port));
  conn->SetUsername(server.user);
  conn->SetPassword(server.password);
  conn->SetDatabase(server.database);
  conn->Connect();
  return conn;
}

} // namespace tabuvert::test
