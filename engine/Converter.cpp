#include "engine/Converter.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

#include "base/Log.h"
#include "engine/BadFileCreator.h"
#include "engine/ConvertItem.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "engine/RowPipe.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

constexpr int kErrorsLogged = 5;      // record failures logged at error level per item
constexpr int64_t kWritesLogged = 20; // write failures described at debug level per item

// Characters of a UTF-8 text.
size_t CharCount(std::string_view text) {
  return size_t(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

// ---- TIterativeConverter ----

TIterativeConverter::TIterativeConverter() : status_(std::make_unique<TConvertStatus>()) {}
TIterativeConverter::~TIterativeConverter() = default;

void TIterativeConverter::Execute() {
  stageName_.clear();
  loopCounter_ = 0;
  dataEnded_ = false;
  started_ = false;
  try {
    Init();
    StartConvert();
    BeginRecords();
    RunRecords();
    EndRecords();
    EndConvert();
  } catch (...) {
    EndRecords();
    EndedByError();
    try {
      Finalize();
    } catch (const std::exception &e) {
      GlobalLog().Debug("Finalize after an error: " + std::string(e.what()));
    }
    throw;
  }
  Finalize();
}

void TIterativeConverter::StartConvert() {
  stopped_ = false;
  loggedErrors_ = 0;
  CalcTotalRows();
  status_->Reset();
  started_ = true;
  status_->ConvertBegin();
}

// The records run until the reader has no more, whatever it counted at the start: a count
// that failed (-1) or that rows added or removed meanwhile made wrong neither ends the item
// early nor makes it wait for rows that are gone.
void TIterativeConverter::RunRecords() {
  loopCounter_ = 0;
  stageName_ = "HasNext";
  for (;;) {
    if (!HasNext()) {
      dataEnded_ = true;
      break;
    }
    if (!WrittenBefore() && ShouldStop()) break;
    stageName_ = "ConvertOneRecord";
    ConvertOneRecord();
    stageName_ = "DoAfterConvertOneRecord";
    status_->Converted = std::max<int64_t>(0, GetIndex() - status_->Errors);
    if (totalPending_) UpdateTotal(false);
    status_->RecordDone();
    if (processMessages_) processMessages_();
    stageName_ = "Next";
    Next();
    ++loopCounter_;
  }
}

bool TIterativeConverter::ShouldStop() {
  if (stopped_) return true;
  if (errorsToAllow_ > 0 && status_->Errors > errorsToAllow_) {
    status_->MessageText = "Maxinum error count (" + std::to_string(errorsToAllow_) + ") exceeded. ";
    status_->ConvertStopped();
    GlobalLog().Info(status_->MessageText);
    return true;
  }
  return false;
}

void TIterativeConverter::EndConvert() {
  // The reader ran to its end: the total is what was read. A count still running is waited
  // for, except after a stop request.
  if (dataEnded_)
    status_->Total = loopCounter_;
  else if (totalPending_ && !stopped_)
    UpdateTotal(true);
  status_->EndTime = TConvertStatus::TickCount();
  status_->ConvertEnd();
}

// ---- TGridDataConverter ----

namespace {

// An error about the target database as a whole: no later record can be written either.
bool IsTargetError(const std::exception &e) {
  auto *error = dynamic_cast<const Error *>(&e);
  return error && error->kind() == ErrorKind::Target;
}

} // namespace

TGridDataConverter::TGridDataConverter() = default;
TGridDataConverter::~TGridDataConverter() = default;

void TGridDataConverter::Init() {
  TLogger &log = GlobalLog();
  if (!item_) throw Error("The record loop has no conversion item.");
  pipe_.reset();
  preparer_.reset();
  endIndex_ = -1;
  totalPending_ = false;
  reader_ = nullptr;
  writer_ = nullptr;
  badFile_ = nullptr;
  columnCount_ = 0;
  groups_ = false;
  groupLeft_ = 0;
  writing_ = false;
  committedBefore_ = -1;

  log.Debug("TGridDataConverter.Init ConvertItem.Prepare");
  item_->Prepare();
  log.Debug("TGridDataConverter.Init DataReader");
  reader_ = item_->DataReader();
  log.Debug("TGridDataConverter.Init DataWriter");
  writer_ = item_->DataWriter();
  assert(reader_ && writer_); // the item's Prepare made both
  log.Debug("TGridDataConverter.Init BadFileCreator");
  errorsToAllow_ = item_->GetErrorsToAllow();
  writer_->SetNoticeSink([this](const std::string &text) {
    status_->NoticeText = text;
    status_->ConvertNotice();
    GlobalLog().Info(text);
  });
  status_->SourceText = reader_->GetSourceText();
  status_->TargetText = writer_->GetDescription();

  log.Debug("TGridDataConverter.Init DataReader.Open");
  if (totalShown_)
    reader_->AllowLateRecordCount();
  else
    reader_->SkipRecordCount();
  reader_->Open();
  log.Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  item_->DoAfterDataReaderOpen();
  log.Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  item_->BadFileCreator().StartCreate();
  badFile_ = &item_->BadFileCreator(); // from here on Finalize finishes it
  columnCount_ = reader_->GetColumnCount();
  assert(columnCount_ >= 0);
}

void TGridDataConverter::StartConvert() {
  TIterativeConverter::StartConvert();
  TLogger &log = GlobalLog();
  try {
    if (!item_->IsLaterOfManyToOne()) {
      log.Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      writer_->BeforeWork();
    }
    writing_ = true;
    committedBefore_ = writer_->CommittedRows();
    log.Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    // A reader read ahead stands on its first row already.
    if (!pipe_ && !IgnoreTotalRows() && status_->Total > 0) reader_->GotoIndex(1);
    log.Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception &e) {
    RecordStepError(e.what());
    throw;
  }
}

void TGridDataConverter::EndConvert() {
  TLogger &log = GlobalLog();
  try {
    if (!item_->IsNotLastOfManyToOne()) {
      log.Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      writer_->AfterWork();
    } else {
      // The next item writes on into the same table; what this one wrote is its own.
      writer_->CommitWork();
    }
    writing_ = false;
    log.Debug("TGridDataConverter.EndConvert Done");
  } catch (const std::exception &e) {
    // AfterWork has discarded what it could not commit; an open writer does so now.
    if (writing_ && item_->IsNotLastOfManyToOne()) writer_->AbortWork(false);
    writing_ = false;
    CountCommitted();
    RecordStepError(e.what());
    return;
  }
  CountCommitted();
  if (badFile_->HasRows()) {
    status_->ErrorText = "On record index " + std::to_string(GetIndex()) + ", " +
                         "Please see the Bad File: " + badFile_->FileName() + ".";
    status_->ConvertError();
    log.Error(status_->ErrorText);
  }
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::Finalize() {
  pipe_.reset(); // ends the reading thread before the reader closes
  preparer_.reset();
  if (writer_) writer_->SetNoticeSink(nullptr);
  if (badFile_) badFile_->Finish();
  badFile_ = nullptr;
  if (reader_) reader_->Close();
}

void TGridDataConverter::EndedByError() {
  if (!writing_) return;
  writing_ = false;
  writer_->AbortWork(!item_->IsNotLastOfManyToOne());
  CountCommitted();
}

void TGridDataConverter::AddBadRecord() {
  if (pipe_)
    badFile_->AddRecord([this](int column) { return pipe_->Value(column); });
  else
    badFile_->AddRecord();
}

void TGridDataConverter::CountCommitted() {
  int64_t committed = writer_ ? writer_->CommittedRows() : -1;
  if (committed >= 0 && committedBefore_ >= 0) status_->Converted = committed - committedBefore_;
}

// While the rows are read ahead, a wait for them lets the pending messages through and
// ends at a stop request; HasNext then gives true, so that the stop ends the records.
bool TGridDataConverter::HasNext() {
  if (!pipe_) return reader_->HasNext();
  for (;;) {
    switch (pipe_->Wait(std::chrono::milliseconds(50))) {
    case TRowPipe::TAt::Row: return true;
    case TRowPipe::TAt::End: return false;
    case TRowPipe::TAt::Failed: pipe_->Rethrow();
    case TRowPipe::TAt::Waiting: break;
    }
    if (stopped_) return true;
    if (totalPending_) UpdateTotal(false);
    ProcessMessages();
    if (stopped_) return true;
  }
}

void TGridDataConverter::Next() {
  if (pipe_)
    pipe_->Advance();
  else
    reader_->Next();
}

int64_t TGridDataConverter::GetIndex() {
  if (pipe_) return pipe_->Index();
  if (endIndex_ >= 0) return endIndex_;
  return reader_ ? reader_->GetIndex() : 0;
}

bool TGridDataConverter::IgnoreTotalRows() { return reader_->IgnoreTotalRows(); }

// A count that runs beside the rows is waited for while the rows are read ahead, until every
// block is full: a source smaller than that has its total at the start, as when it was counted
// first; for a larger one the total stays unknown until the count arrives.
void TGridDataConverter::CalcTotalRows() {
  if (!reader_->RecordCountReady()) StartReadingAhead();
  if (pipe_) {
    while (!reader_->RecordCountReady() && !pipe_->Full() && !stopped_)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!reader_->RecordCountReady()) {
      status_->Total = -1;
      totalPending_ = true;
      GlobalLog().Debug("CalcTotalRows: counted beside the rows");
      return;
    }
  }
  status_->Total = reader_->GetRecordCount();
  GlobalLog().Debug("CalcTotalRows: " + std::to_string(status_->Total));
}

void TGridDataConverter::UpdateTotal(bool wait) {
  if (!totalPending_ || !reader_ || (!wait && !reader_->RecordCountReady())) return;
  totalPending_ = false;
  status_->Total = reader_->GetRecordCount();
  GlobalLog().Debug("CalcTotalRows: " + std::to_string(status_->Total));
}

void TGridDataConverter::BeginRecords() { StartReadingAhead(); }

void TGridDataConverter::StartReadingAhead() {
  if (pipe_ || readAheadBlocks_ <= 0 || !reader_->CanReadAhead()) return;
  endIndex_ = -1;
  pipe_ = std::make_unique<TRowPipe>(*reader_, columnCount_, readAheadBlocks_, readAheadRows_);
  // Once the writer is started, the reading thread also converts the values for it.
  preparer_ = writing_ ? writer_->CreateValuePreparer() : nullptr;
  groups_ = preparer_ && writer_->GetWriteColumnCount() == columnCount_;
  groupLeft_ = 0;
  pipe_->SetPreparer(preparer_.get());
  pipe_->Start();
}

void TGridDataConverter::EndRecords() {
  if (!pipe_) return;
  pipe_->Stop();
  endIndex_ = pipe_->Index();
  pipe_.reset();
  preparer_.reset();
  groups_ = false;
  groupLeft_ = 0;
}

std::string TGridDataConverter::PositionText() const {
  return pipe_ ? std::string(pipe_->PositionText()) : reader_->GetPositionText();
}

// One record: each column's value from valueOf(i, value), which reports a failed read and
// gives false; a failure ends the record at once, the columns after it are not read.
// A row read ahead may come with its values converted for the writer (prepared).
template <class ValueOf> void TGridDataConverter::ConvertRecordWith(ValueOf valueOf) {
  try {
    writer_->BeginRecord();
  } catch (const std::exception &e) {
    WriteFailed(e);
    return;
  }
  TPreparedValue prepared;
  for (int i = 0; i < columnCount_; ++i) {
    TFieldValue value;
    bool isPrepared = false;
    if (!valueOf(i, value, prepared, isPrepared)) return;
    try {
      if (isPrepared)
        writer_->SetPreparedValue(i, value, prepared);
      else
        writer_->SetValue(i, value);
    } catch (const std::exception &e) {
      if (IsTargetError(e)) throw;
      SetValueFailed(i, value.ToString(), e);
      return;
    }
  }
  try {
    writer_->Write();
  } catch (const std::exception &e) {
    if (IsTargetError(e)) throw;
    WriteFailed(e);
  }
}

void TGridDataConverter::ConvertOneRecord() {
  // Records are converted only between Init and Finalize, where a failure has its bad file.
  assert(reader_ && writer_ && badFile_);
  if (pipe_) {
    if (groupLeft_ > 0) {
      --groupLeft_;
      return;
    }
    if (groups_ && WriteGroup()) return;
    // A row read ahead: the reading thread has read its values, or the columns up to the one
    // whose read failed.
    const int failed = pipe_->FailedColumn();
    ConvertRecordWith([&](int i, TFieldValue &value, TPreparedValue &prepared, bool &isPrepared) {
      if (i == failed) {
        ReadFailed(i, std::string(pipe_->FailureText()));
        return false;
      }
      value = pipe_->Value(i);
      isPrepared = pipe_->Prepared(i, prepared);
      return true;
    });
    return;
  }
  ConvertRecordWith([&](int i, TFieldValue &value, TPreparedValue &, bool &) {
    try {
      value = reader_->FilteredValue(i);
    } catch (const std::exception &e) {
      ReadFailed(i, e.what());
      return false;
    }
    return true;
  });
}

bool TGridDataConverter::WriteGroup() {
  const int n = writer_->GroupRows();
  if (n < 2 || pipe_->RowsInBlock() < size_t(n)) return false;
  for (int r = 0; r < n; ++r)
    if (!pipe_->PreparedWhole(size_t(r))) return false;
  struct TAhead : TPreparedRows {
    explicit TAhead(const TRowPipe &p) : pipe(p) {}
    void Get(int row, int column, TPreparedValue &out) const override { pipe.PreparedAhead(size_t(row), column, out); }
    const TRowPipe &pipe;
  } rows(*pipe_);
  try {
    if (!writer_->WriteRows(rows)) return false;
  } catch (const std::exception &e) {
    // Nothing of a group is written unless all of it is: its rows then go one by one.
    if (IsTargetError(e)) throw;
    return false;
  }
  groupLeft_ = n - 1;
  return true;
}

void TGridDataConverter::RecordError(const std::string &text, const std::string &message) {
  status_->ErrorText = text + "\r\n" + message;
  status_->ConvertError();
  if (loggedErrors_ < kErrorsLogged) {
    GlobalLog().Error(message);
    ++loggedErrors_;
  }
}

void TGridDataConverter::RecordStepError(const std::string &message) {
  status_->ErrorText = "On record index " + std::to_string(GetIndex()) + ", " + message;
  status_->ConvertError();
  GlobalLog().Error(status_->ErrorText);
}

void TGridDataConverter::ReadFailed(int column, const std::string &message) {
  GlobalLog().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(column) + ")");
  ++status_->Errors;
  RecordError("Read Data Error, at: " + PositionText(), message);
}

void TGridDataConverter::SetValueFailed(int column, const std::string &value, const std::exception &e) {
  assert(column >= 0 && column < columnCount_);
  GlobalLog().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(column) + ")");
  ++status_->Errors;
  AddBadRecord();
  const std::vector<std::string> &names = writer_->FieldNames();
  std::string name = size_t(column) < names.size() ? names[size_t(column)] : std::string();
  RecordError("Set Value Error, at " + PositionText() + ", Col: " + std::to_string(column) + " [" + name + "]" +
                  ", Value: " + value,
              e.what());
}

void TGridDataConverter::WriteFailed(const std::exception &e) {
  std::string position = PositionText();
  if (status_->Errors < kWritesLogged)
    GlobalLog().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + position + ": " + e.what());
  else if (status_->Errors == kWritesLogged)
    GlobalLog().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
  ++status_->Errors;
  AddBadRecord();
  std::string text = "Write Data Error, at: " + position + "\r\n";
  for (int i = 0; i < columnCount_; ++i) {
    std::string value;
    try {
      value = Trim(pipe_ ? pipe_->Value(i).Text() : reader_->GetValue(i).Text());
    } catch (const std::exception &) {
    }
    text +=
        "Col: " + std::to_string(i) + "  Value: " + value + "  Length: " + std::to_string(CharCount(value)) + "\r\n";
  }
  RecordError(text, e.what());
}

} // namespace tabuvert
