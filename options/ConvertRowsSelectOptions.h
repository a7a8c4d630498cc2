#pragma once
// Which source rows a conversion takes: all of them, or a part after skipping some.
#include <string>

#include "options/DataConvertModel.h"

namespace tabuvert {

class TConvertRowsSelectOptions : public TDataConvertModel {
public:
  std::string LoadRowsType; // "All" or "Part" (compared without regard to case)
  int LoadRows = 0;         // rows to convert when "Part"
  int SkipRows = 0;         // leading rows to skip when "Part"

  // True when only a part of the rows is converted (LoadRowsType is "Part", any case).
  bool IsPart() const;

  void SaveToFile(const std::string &fileName, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;
};

} // namespace tabuvert
