#pragma once
// What the session executor needs of a session. The engine runs sessions only through this
// interface; the sessions of the options layer implement it, and tests fake it.
#include <string>

namespace tabuvert {

class TConvertItem;

class TExecutableSession {
public:
  virtual ~TExecutableSession() = default;

  // Items the run takes, in order.
  virtual int GetItemCount() const = 0;
  // Points the session at item i and fills the convert item for it; raises Error when the
  // item cannot be set up (the executor reports it failed and goes on).
  virtual void ConfigOne(int i) = 0;
  // False when the current item's destination takes structure only (no rows are read).
  virtual bool WritesData() const = 0;
  // After item i ran, whatever its result.
  virtual void AfterConvertOne(int i) = 0;
  // Names of the current source and destination items, and the text that lists the item.
  virtual std::string GetSourceItemName() const = 0;
  virtual std::string GetDestItemName() const = 0;
  virtual std::string GetItemText() const = 0;
  // The source name of item i as the session lists it, without setting the item up (for
  // an item that could not be); empty when the session cannot tell.
  virtual std::string GetItemSourceName(int) const { return ""; }
  // The plural noun of the items ("tables").
  virtual std::string ItemNoun() const = 0;
  // The item the record loop runs; it lives as long as the session.
  virtual TConvertItem &ConvertItem() const = 0;
  // Writes the session's settings into fileName, as a session file of its kind would hold
  // them, and the extension such files take ("uld"); for the copy of the last run.
  virtual void SaveModels(const std::string &fileName) const = 0;
  virtual std::string SessionFileExt() const = 0;
};

} // namespace tabuvert
