#pragma once
// Keeps the records of a conversion item that could not be written: one line per record,
// every value quoted, UTF-8 with a byte-order mark. The file is created at the first
// failing record; an item without failing records leaves no file behind (an older one of
// the same name is removed).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/access/FieldValue.h"

namespace tabuvert {

class TDataReader;
class TTxtWriter;

class TBadFileCreator {
public:
  TBadFileCreator();
  ~TBadFileCreator();

  // Takes the file name, the column count and the column names from the reader (not owned).
  void Init(TDataReader *reader);
  // Starts an item: no rows yet.
  void StartCreate();
  // Writes the reader's current record (its plain values). Creates the file first when
  // needed: in the reader's folder, or, when that cannot be written, under the same name
  // in <documents>/Tabuvert. Raises Error naming the file when the record cannot be
  // kept (the file cannot be created or written), so the item fails rather than losing it.
  void AddRecord();
  // The same with the record's values given by column.
  void AddRecord(const std::function<TFieldValue(int)> &value);
  // Closes the file; deletes it when this item wrote no row. Raises Error when a file
  // holding rows cannot be completed.
  void Finish();

  // The file written, or to be written.
  const std::string &FileName() const { return fileName_; }
  bool HasRows() const { return hasRows_; }
  bool IsOpen() const { return open_; }

private:
  void Open();
  // The file's place when the reader's folder cannot be written.
  std::string FallbackName() const;

  std::string fileName_;
  std::string readerFileName_; // the name the reader gave
  bool hasRows_ = false;
  TDataReader *reader_ = nullptr;
  std::unique_ptr<TTxtWriter> writer_;
  int columnCount_ = 0;
  bool open_ = false;
  bool openFailed_ = false; // creating the file failed in this item; not retried per record
};

} // namespace tabuvert
