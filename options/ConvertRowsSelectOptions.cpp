/*
 * Keeps the row selection in one section of an ini file, with the same three keys for saving and
 * loading, and compares two selections.
 */
#include "options/ConvertRowsSelectOptions.h"

#include "options/MyIniFile.h"
#include "platform/StrUtil.h"

namespace tabuvert {

void TConvertRowsSelectOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteString(sectionName, "LoadRowsType", LoadRowsType);
  ini.WriteInteger(sectionName, "LoadRows", LoadRows);
  ini.WriteInteger(sectionName, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  LoadRowsType = ini.ReadString(sectionName, "LoadRowsType");
  LoadRows = ini.ReadNumber(sectionName, "LoadRows", 0, 0);
  SkipRows = ini.ReadNumber(sectionName, "SkipRows", 0, 0);
}

bool TConvertRowsSelectOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TConvertRowsSelectOptions>(other);
  // The type is a word compared without regard to case, so "All" and "ALL" are the same selection,
  // while both row numbers must match exactly.
  return SameText(LoadRowsType, o.LoadRowsType) && LoadRows == o.LoadRows && SkipRows == o.SkipRows;
}

} // namespace tabuvert
