/*
 * Turns the bound connection into engine objects: its normalized provider name picks the class,
 * and each reader or writer leaves with the connection and settings already applied. Both makers
 * ask GetDBType before building anything, so without a connection they throw.
 * CreateDateFormatParser is static and takes its kind from the caller instead.
 */
#include "engine/DBConvertObjectFactory.h"

#include "engine/DBWriter.h"
#include "parsing/DateFormatParser.h"

#include "db/access/DBConnection.h"
#include "engine/DBReader.h"
#include "platform/Error.h"

namespace tabuvert {

std::string TDBConvertObjectFactory::GetDBType() const {
  if (!connection_) throw Error("The convert object factory has no connection");
  return NormalizeDBType(connection_->ProviderName());
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::CreateReader() const {
  // A kind with no registered reader falls back to the general one; CreateWriter has no such
  // fallback.
  std::unique_ptr<TUniDBReader> reader = TRttiUtil::IsRegistered(GetKindClassName(GetDBType(), "Reader"))
                                             ? CreateKindObject<TUniDBReader>("Reader")
                                             : std::make_unique<TUniDBReader>();
  reader->SetConnection(connection_);
  reader->SetFetchRows(GetFetchRows());
  reader->SetCountRows(settings_.CountRows);
  return reader;
}

std::unique_ptr<TUniDBWriter> TDBConvertObjectFactory::CreateWriter() const {
  auto writer = CreateKindObject<TUniDBWriter>("Writer");
  writer->SetConnection(connection_);
  writer->SetCommitCount(settings_.CommitCount(GetDBType()));
  writer->SetBusyTimeout(settings_.BusyTimeout);
  return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const std::string &kind) {
  return TDBObjectFactory::CreateKindObject<TDateFormatParser>(kind, "DateFormatParser");
}

} // namespace tabuvert
