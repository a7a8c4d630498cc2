#pragma once
// TDBConnections of the data-access layer, connected: to the test MariaDB (the server's own
// database), and to an SQLite file.
#include <memory>
#include <string>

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

// The file is created when missing.
inline std::unique_ptr<TDBConnection> ConnectSqlite(const std::string &file) {
  auto conn = TDBConnection::Create("SQLite");
  conn->SetDatabase(file);
  conn->Connect();
  return conn;
}

} // namespace tabuvert::test
