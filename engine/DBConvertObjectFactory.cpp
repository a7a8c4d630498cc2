#include "engine/DBConvertObjectFactory.h"

#include "engine/DBWriter.h"
#include "parsing/DateFormatParser.h"

#include <optional>

#include "db/access/DBConnection.h"
#include "engine/DBReader.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/KnownFolders.h"

namespace tabuvert {

namespace {
std::optional<int> &ReadBufferValue() {
  static std::optional<int> value;
  return value;
}
} // namespace

std::string TDBConvertObjectFactory::GetDBType() const {
  if (!connection_) throw Error("The convert object factory has no connection");
  return NormalizeDBType(connection_->ProviderName());
}

int TDBConvertObjectFactory::LoadReadBuffer(const std::string &iniPath) {
  if (!FileExists(iniPath)) return 50;
  IniFile ini(iniPath, false);
  int v = ini.ReadInteger("DBRead", "ReadBuffer", 50);
  if (v == 50) v = ini.ReadInteger("Unload", "ReadBuffer", 50);
  return v;
}

int TDBConvertObjectFactory::ReadBuffer() {
  std::optional<int> &v = ReadBufferValue();
  if (!v) v = LoadReadBuffer(ConfigIniPath());
  return *v;
}

void TDBConvertObjectFactory::SetReadBuffer(int rows) { ReadBufferValue() = rows; }

std::unique_ptr<TDBReader> TDBConvertObjectFactory::CreateReader() const {
  std::unique_ptr<TUniDBReader> reader =
      GetDBType() == "DB2" ? CreateKindObject<TUniDBReader>("Reader") : std::make_unique<TUniDBReader>();
  reader->SetConnection(connection_);
  reader->SetFetchRows(GetFetchRows());
  return reader;
}

std::unique_ptr<TUniDBWriter> TDBConvertObjectFactory::CreateWriter() const {
  auto writer = CreateKindObject<TUniDBWriter>("Writer");
  writer->SetConnection(connection_);
  return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const std::string &kind) {
  return TDBObjectFactory::CreateKindObject<TDateFormatParser>(kind, "DateFormatParser");
}

} // namespace tabuvert
