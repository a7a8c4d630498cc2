#pragma once
// One per connection (source and target side): makes the conversion engine's readers and
// writers for that connection, and hands them the config.ini settings it was given.
#include <memory>
#include <string>
#include <utility>

#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"
#include "platform/ConvertSettings.h"

namespace tabuvert {

class TDBConnection;
class TDBReader;

class TUniDBWriter;
class TDateFormatParser;

class TDBConvertObjectFactory : public TObject {
public:
  // With the default settings until SetSettings.
  TDBConvertObjectFactory() = default;
  explicit TDBConvertObjectFactory(TConvertSettings settings) : settings_(std::move(settings)) {}

  // The settings given to the readers and writers made from now on.
  void SetSettings(TConvertSettings settings) { settings_ = std::move(settings); }
  const TConvertSettings &Settings() const { return settings_; }
  void SetConnection(TDBConnection *connection) { connection_ = connection; } // not owned
  TDBConnection *GetConnection() const { return connection_; }
  // NormalizeDBType of the connection's provider name.
  std::string GetDBType() const;

  // A reader's fetch size for a ReadBuffer value: the value when it lies in 1..65535, else 50.
  static int FetchRowsFor(int readBuffer) { return readBuffer >= 1 && readBuffer <= 65535 ? readBuffer : 50; }
  int GetFetchRows() const { return FetchRowsFor(settings_.ReadBuffer); }

  // A new database reader (owned by the caller) bound to this connection, fetching GetFetchRows
  // rows at a time and counting rows as the CountRows setting says. A kind that registers a
  // reader class of its own ("Reader") reads with it; the others with TUniDBReader.
  std::unique_ptr<TDBReader> CreateReader() const;
  // A new writer of this connection's kind ("Writer": TMysqlWriter, TSqliteWriter), bound to
  // the connection, committing at the commit interval set for the kind; owned by the caller.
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
  TConvertSettings settings_;
};

} // namespace tabuvert
