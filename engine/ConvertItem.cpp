#include "engine/ConvertItem.h"

#include <algorithm>
#include <cstdio>

#include "base/Log.h"
#include "db/TableStruct.h"
#include "engine/BadFileCreator.h"
#include "engine/DBWriter.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
constexpr size_t kMaxSampleRows = 10;
}

int TReaderSource::SelectedColumnCount() { return reader_ ? reader_->GetColumnCount() : 0; }
int TReaderSource::OriginColumnCount() { return reader_ ? reader_->GetColumnCount() : 0; }

TConvertItem::TConvertItem() : badFile_(std::make_unique<TBadFileCreator>()) {}
TConvertItem::~TConvertItem() = default;

bool TConvertItem::IsLaterOfManyToOne() const { return dest_ && dest_->manyToOne && !dest_->firstItem; }
bool TConvertItem::IsNotLastOfManyToOne() const { return dest_ && dest_->manyToOne && !dest_->lastItem; }

bool TConvertItem::WritesData() const { return dest_ && dest_->WritesRows(); }

bool TRowsSelection::IsPart() const { return SameText(LoadRowsType, "Part"); }

int TConvertItem::GetErrorsToAllow() const { return misc_ ? std::max(0, misc_->ErrorsToAllow) : 0; }

// 1. the source prepares its reader; 2. take the reader; 3. the destination prepares its
// writer (not for later items of a many-into-one session, which keep the first item's);
// 4. the row window; 5./6. hand the writer the source structure and sample rows when it
// wants them; 7. describe everything in the log.
void TConvertItem::Prepare() {
  TLogger &log = GlobalLog();
  if (!source_) throw Error("The conversion item has no source.");
  if (!dest_) throw Error("The conversion item has no destination.");

  log.Debug("SourceOptions.PrepareConvert");
  TLog::GetLogger("cmdline").Info("SourceOptions.PrepareConvert");
  source_->PrepareConvert();
  log.Debug("SourceOptions.DataReader");
  rowWindow_.reset();
  reader_ = source_->DataReader();
  if (!reader_) throw Error("The source of the conversion item has no data reader.");

  if (!IsLaterOfManyToOne()) {
    log.Debug("DestOptions.PrepareConvert");
    dest_->PrepareConvert();
    log.Debug("DestOptions.DataWriter");
    writer_ = dest_->DataWriter();
  }
  if (!writer_)
    throw Error(IsLaterOfManyToOne() ? "The first item of the conversion into one table prepared no data writer."
                                     : "The destination of the conversion item has no data writer.");

  // How the item writes, told before it writes: the same key means Append in a one-table
  // session and Replace in a many-table one, and Replace empties the target first.
  if (auto *db = dynamic_cast<TDBWriter *>(writer_); db && db->TableStruct()) {
    const std::string &mode = db->TableStruct()->WriteMode;
    TLog::GetLogger("cmdline").Info("Load type: " + (mode.empty() ? std::string("Append") : mode));
  }

  log.Debug("ConfigDataReaderWithConvertRowsSelectOptions");
  ConfigDataReaderWithConvertRowsSelectOptions();

  if (writer_->NeedInitBySourceTableStruct()) {
    log.Debug("FDataWriter.InitBySourceTableStruct");
    writer_->InitBySourceTableStruct(source_->SourceTableStruct());
  }
  if (severalItems_ && writer_->NeedReadSourceSample()) {
    log.Debug("FDataWriter.ReadSourceSample");
    const TSampleRows &rows = source_->SampleRows();
    if (rows.size() <= kMaxSampleRows)
      writer_->ReadSourceSample(rows);
    else
      writer_->ReadSourceSample(TSampleRows(rows.begin(), rows.begin() + kMaxSampleRows));
  }

  log.Debug(source_->GetDescription());
  log.Debug(dest_->GetDescription());
  log.Debug(reader_->GetDescription());
  log.Debug(writer_->GetLogDescription());
}

void TConvertItem::CheckSkipRows(int64_t total) const {
  int skip = rowsSelect_->SkipRows;
  if (total > 0 && total < int64_t(skip) + 1)
    throw Error("Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (" + std::to_string(total) + ")");
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
  if (!rowsSelect_ || !rowsSelect_->IsPart()) return;
  CheckSkipRows(reader_->GetRecordCount());
  rowWindow_ =
      std::make_unique<TPartRowDataReader>(reader_, int64_t(rowsSelect_->SkipRows) + 1, int64_t(rowsSelect_->LoadRows));
  reader_ = rowWindow_.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
  badFile_->Init(reader_);
  // Most readers learn their row count only when they open.
  if (rowWindow_) CheckSkipRows(rowWindow_->Inner()->GetRecordCount());
  int readColumns = reader_->GetColumnCount();
  int writeColumns = writer_->GetWriteColumnCount();
  if (writeColumns < readColumns) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                  "SourceOptions.OriginColumnCount: %d. ",
                  readColumns, writeColumns, source_->SelectedColumnCount(), source_->OriginColumnCount());
    throw Error(text);
  }
}

} // namespace tabuvert
