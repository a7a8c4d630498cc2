#include "engine/BadFileCreator.h"

#include <cerrno>
#include <cstring>

#include "base/Log.h"
#include "engine/DataReader.h"
#include "engine/FileWriter.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "platform/WritableFile.h"

namespace tabuvert {

namespace {

// True when the file can be created or written. An existing file keeps its contents (the
// text writer moves it to ".bak"); a file made only for the test is removed again.
bool CanWriteFile(const std::string &path) {
  bool existed = FileExists(path);
  TWritableFile probe;
  if (probe.TryOpen(path, TWritableFile::OpenMode::Append) != 0) return false;
  probe.Abandon();
  if (!existed) DeleteFile(path);
  return true;
}

} // namespace

TBadFileCreator::TBadFileCreator() = default;

TBadFileCreator::~TBadFileCreator() {
  try {
    if (writer_) writer_->AfterWork();
  } catch (...) {
  }
}

void TBadFileCreator::Init(TDataReader *reader) {
  reader_ = reader;
  readerFileName_ = reader->GetBadFileName();
  fileName_ = readerFileName_;
  columnCount_ = reader->GetColumnCount();
  std::vector<std::string> names;
  names.reserve(size_t(columnCount_));
  for (int i = 0; i < columnCount_; ++i)
    names.push_back(reader->GetColumnName(i));

  writer_ = std::make_unique<TTxtWriter>();
  writer_->SetEncoding("UTF-8 + BOM");
  writer_->SetSeparator(",");
  writer_->SetQuoteChar("\"");
  writer_->SetQuoteAll(true);
  writer_->SetCleanLineBreaks(true);
  writer_->SetTrailingSeparator(false);
  writer_->SetHeader(false); // no reader of this program has a header row
  writer_->SetFieldNames(std::move(names));
  open_ = false;
  openFailed_ = false;
  hasRows_ = false;
}

void TBadFileCreator::StartCreate() {
  hasRows_ = false;
  openFailed_ = false;
}

std::string TBadFileCreator::FallbackName() const {
  return CombinePath(DocumentsDir() + "/Tabuvert", ExtractFileName(readerFileName_));
}

void TBadFileCreator::Open() {
  fileName_ = readerFileName_;
  if (!CanWriteFile(fileName_)) {
    std::string dir = DocumentsDir() + "/Tabuvert";
    if (!ForceDirectories(dir)) throw Error("Cannot create folder \"" + dir + "\". " + std::strerror(errno));
    fileName_ = FallbackName();
  }
  writer_->SetFileName(fileName_);
  writer_->BeforeWork();
  open_ = true;
}

void TBadFileCreator::AddRecord() {
  AddRecord([this](int column) { return reader_->GetValue(column); });
}

void TBadFileCreator::AddRecord(const std::function<TFieldValue(int)> &value) {
  if (!writer_ || !reader_) return;
  if (!open_) {
    if (openFailed_) return;
    try {
      Open();
    } catch (const std::exception &e) {
      openFailed_ = true;
      GlobalLog().Error("Create bad file error: " + std::string(e.what()));
      throw;
    }
  }
  // A rejected record that cannot be kept would be lost without a word: the item fails.
  writer_->BeginRecord();
  for (int i = 0; i < columnCount_; ++i)
    writer_->SetValue(i, value(i));
  writer_->Write();
  hasRows_ = true;
}

void TBadFileCreator::Finish() {
  if (open_) {
    open_ = false;
    try {
      writer_->AfterWork();
    } catch (const std::exception &e) {
      GlobalLog().Error("Close bad file error: " + std::string(e.what()));
      if (hasRows_) throw; // its last records may not have reached the disk
    }
  }
  if (hasRows_ || fileName_.empty()) return;
  DeleteFile(fileName_);
  // A file an earlier run had to place in the documents folder goes as well.
  if (readerFileName_ != fileName_) return;
  try {
    std::string fallback = FallbackName();
    if (fallback != fileName_ && !IsWritableDirectory(ExtractFileDir(readerFileName_))) DeleteFile(fallback);
  } catch (...) {
  }
}

} // namespace tabuvert
