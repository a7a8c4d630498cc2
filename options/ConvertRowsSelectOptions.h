#pragma once
// Which source rows a conversion takes: all of them, or a part after skipping some.
#include <string>

#include "engine/ConvertItem.h"
#include "options/DataConvertModel.h"

namespace tabuvert {

class TMyIniFile;

class TConvertRowsSelectOptions : public TDataConvertModel, public TRowsSelection {
public:
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

} // namespace tabuvert
