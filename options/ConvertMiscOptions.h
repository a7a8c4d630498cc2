#pragma once
// Error tolerance and log file of a conversion.
#include <string>

#include "engine/ConvertItem.h"
#include "options/DataConvertModel.h"

namespace tabuvert {

class TMyIniFile;

class TConvertMiscOptions : public TDataConvertModel, public TErrorTolerance {
public:
  std::string LogFile; // empty: none

  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

} // namespace tabuvert
