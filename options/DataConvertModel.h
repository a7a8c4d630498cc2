#pragma once
// Base of the options models: each model knows its own keys in a section of a
// session file, writes and reads them, compares itself with another model of its
// class and describes itself for the log.
#include <string>
#include <typeinfo>

#include "base/RttiUtil.h"

namespace tabuvert {

class TMyIniFile;

class TDataConvertModel : public TObject {
public:
  // Writes the model's keys into the section of an open file; keys it does not write keep
  // their lines. Nothing reaches the disk before the file's UpdateFile.
  virtual void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const = 0;
  // SaveToIni into the file, written at once; raises Error when it cannot be written.
  void SaveToFile(const std::string &fileName, const std::string &sectionName) const;
  // Reads the model's keys from the section; a missing key reads as its default.
  virtual void LoadFromFile(const std::string &fileName, const std::string &sectionName) = 0;
  // True when other holds equal settings. other must be of this model's class
  // (raises Error otherwise).
  virtual bool IsSame(const TDataConvertModel &other) const = 0;
  // Recomputes what derives from the settings, after a load or an edit.
  virtual void Refresh() {}
  // "DataConvertModel class " + class name.
  virtual std::string GetDescription() const;

protected:
  // other seen as this model's class T; raises Error when its class differs.
  template <class T> const T &SameClassAs(const TDataConvertModel &other) const {
    if (typeid(other) != typeid(*this)) RaiseClassMismatch(other);
    return static_cast<const T &>(other);
  }

private:
  [[noreturn]] void RaiseClassMismatch(const TDataConvertModel &other) const;
};

} // namespace tabuvert
