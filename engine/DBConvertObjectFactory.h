#pragma once
// One per connection (source and target side): makes the conversion engine's readers and
// writers for that connection, and holds the configured read buffer.
#include <memory>
#include <string>

#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"

namespace tabuvert {

class TDBConnection;
class TDBReader;

class TUniDBWriter;
class TDateFormatParser;

class TDBConvertObjectFactory : public TObject {
public:
  void SetConnection(TDBConnection *connection) { connection_ = connection; } // not owned
  TDBConnection *GetConnection() const { return connection_; }
  // NormalizeDBType of the connection's provider name.
  std::string GetDBType() const;

  // The "ReadBuffer" setting: rows a database reader fetches at a time. Read once from
  // config.ini in the application-data folder on first use.
  static int ReadBuffer();
  static void SetReadBuffer(int rows); // start-up or tests
  // Section "DBRead", key "ReadBuffer", default 50; a value of 50 defers to section "Unload".
  // 50 when the file does not exist.
  static int LoadReadBuffer(const std::string &iniPath);
  // A reader's fetch size for a ReadBuffer value: the value when it lies in 1..65535, else 50.
  static int FetchRowsFor(int readBuffer) { return readBuffer >= 1 && readBuffer <= 65535 ? readBuffer : 50; }
  int GetFetchRows() const { return FetchRowsFor(ReadBuffer()); }

  // A new database reader (owned by the caller) bound to this connection, fetching GetFetchRows
  // rows at a time. Kind "DB2" would take its reader class by name ("Reader"); every other kind
  // reads with TUniDBReader.
  std::unique_ptr<TDBReader> CreateReader() const;
  // A new writer of this connection's kind ("Writer": TMysqlWriter, TSqliteWriter), bound to
  // the connection; owned by the caller.
  std::unique_ptr<TUniDBWriter> CreateWriter() const;
  // A new date parser of the kind ("DateFormatParser"); owned by the caller.
  static std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string &kind);

  // A kind object for this connection's kind, created by the composed name (writers,
  // kind-specific readers); the caller binds it to the connection.
  template <class T> std::unique_ptr<T> CreateKindObject(const std::string &role) const {
    return TDBObjectFactory::CreateKindObject<T>(GetDBType(), role);
  }

private:
  TDBConnection *connection_ = nullptr;
};

} // namespace tabuvert
