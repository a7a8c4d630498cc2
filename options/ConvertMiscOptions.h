#pragma once
// Error tolerance and log file of a conversion.
#include <string>

#include "options/DataConvertModel.h"

namespace tabuvert {

class TConvertMiscOptions : public TDataConvertModel {
public:
  static constexpr int kDefaultErrorsToAllow = 50;

  int ErrorsToAllow = kDefaultErrorsToAllow; // failed rows an item tolerates; 0 or less: no limit
  std::string LogFile;                       // empty: none

  void SaveToFile(const std::string &fileName, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

} // namespace tabuvert
