#pragma once
// One conversion item: one source read into one target, with the settings that shape the
// run (row window, error limit) and the file that keeps failing records.
//
// The item gets its reader from a source and its writer from a destination. The options
// models of a session are such a source and destination; TReaderSource and TWriterDest
// hand over a reader or writer prepared by the caller.
#include <memory>
#include <string>

#include "db/TableStruct.h"

namespace tabuvert {

class TBadFileCreator;
class TDataReader;
class TDataWriter;
class TPartRowDataReader;

// Where an item's rows come from.
class TConvertSource {
public:
  virtual ~TConvertSource() = default;
  // Sets the reader up for the item (reads columns and sample rows, builds the structure).
  virtual void PrepareConvert() = 0;
  // The reader to read from (owned by the source), possibly a column subset.
  virtual TDataReader *DataReader() = 0;
  // The source's table structure, for writers that want it.
  virtual const TTableStruct &SourceTableStruct() = 0;
  // Up to ten rows of column texts in source order.
  virtual const TSampleRows &SampleRows() = 0;
  virtual int SelectedColumnCount() = 0;
  virtual int OriginColumnCount() = 0;
  // For the log.
  virtual std::string GetDescription() = 0;
};

// Where an item's rows go. For sessions of many sources written into one table, the
// session sets the three flags: the writer is prepared and started by the first of these
// items only and finished by the last.
class TConvertDest {
public:
  virtual ~TConvertDest() = default;
  virtual void PrepareConvert() = 0;
  // The writer to write to (owned by the destination).
  virtual TDataWriter *DataWriter() = 0;
  // False when the destination writes structure only and no rows.
  virtual bool WritesRows() { return true; }
  // For the log.
  virtual std::string GetDescription() = 0;

  bool manyToOne = false;
  bool firstItem = false;
  bool lastItem = false;
};

// A source whose reader the caller has set up (not owned). The selected and full column
// counts are the reader's column count.
class TReaderSource : public TConvertSource {
public:
  explicit TReaderSource(TDataReader *reader, TTableStruct tableStruct = TTableStruct(),
                         TSampleRows sampleRows = TSampleRows())
      : reader_(reader), tableStruct_(std::move(tableStruct)), sampleRows_(std::move(sampleRows)) {}
  void PrepareConvert() override {}
  TDataReader *DataReader() override { return reader_; }
  const TTableStruct &SourceTableStruct() override { return tableStruct_; }
  const TSampleRows &SampleRows() override { return sampleRows_; }
  int SelectedColumnCount() override;
  int OriginColumnCount() override;
  std::string GetDescription() override { return "Source: given reader"; }

private:
  TDataReader *reader_;
  TTableStruct tableStruct_;
  TSampleRows sampleRows_;
};

// A destination whose writer the caller has set up (not owned).
class TWriterDest : public TConvertDest {
public:
  explicit TWriterDest(TDataWriter *writer) : writer_(writer) {}
  void PrepareConvert() override {}
  TDataWriter *DataWriter() override { return writer_; }
  std::string GetDescription() override { return "Destination: given writer"; }

private:
  TDataWriter *writer_;
};

// Which source rows an item takes; the rows-select options model holds one.
struct TRowsSelection {
  std::string LoadRowsType; // "All" or "Part" (compared without regard to case)
  int LoadRows = 0;         // rows to convert when "Part"
  int SkipRows = 0;         // leading rows to skip when "Part"

  // True when only a part of the rows is converted (LoadRowsType is "Part", any case).
  bool IsPart() const;
};

// How many failed rows an item tolerates; the misc options model holds one.
struct TErrorTolerance {
  static constexpr int kDefaultErrorsToAllow = 50;
  int ErrorsToAllow = kDefaultErrorsToAllow; // 0 or less: no limit
};

class TConvertItem {
public:
  TConvertItem();
  ~TConvertItem();

  // The parts of the item; none is owned. Rows-select and misc options may be absent
  // (all rows, no error limit).
  void SetSource(TConvertSource *source) { source_ = source; }
  void SetDest(TConvertDest *dest) { dest_ = dest; }
  void SetRowsSelection(const TRowsSelection *selection) { rowsSelect_ = selection; }
  void SetErrorTolerance(const TErrorTolerance *tolerance) { misc_ = tolerance; }
  // The session has more than one item.
  void SetSeveralItems(bool on) { severalItems_ = on; }

  TConvertSource *Source() const { return source_; }
  TConvertDest *Dest() const { return dest_; }
  bool SeveralItems() const { return severalItems_; }

  // Prepares reader and writer for a run: see the steps in the source.
  void Prepare();
  // After the reader opened: binds the bad-record file to it and checks the column counts.
  void DoAfterDataReaderOpen();
  bool WritesData() const;
  // 0: no limit.
  int GetErrorsToAllow() const;

  // A later item of a many-into-one session: it keeps the first item's writer, which is
  // already started.
  bool IsLaterOfManyToOne() const;
  // An item of a many-into-one session that is not the last: the writer stays open.
  bool IsNotLastOfManyToOne() const;

  TDataReader *DataReader() const { return reader_; }
  TDataWriter *DataWriter() const { return writer_; }
  TBadFileCreator &BadFileCreator() { return *badFile_; }

private:
  void ConfigDataReaderWithConvertRowsSelectOptions();
  void CheckSkipRows(int64_t total) const;

  TConvertSource *source_ = nullptr;
  TConvertDest *dest_ = nullptr;
  const TRowsSelection *rowsSelect_ = nullptr;
  const TErrorTolerance *misc_ = nullptr;
  bool severalItems_ = false;
  TDataReader *reader_ = nullptr;
  TDataWriter *writer_ = nullptr;
  std::unique_ptr<TPartRowDataReader> rowWindow_; // the row window over the source's reader
  std::unique_ptr<TBadFileCreator> badFile_;
};

} // namespace tabuvert
