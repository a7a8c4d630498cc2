/*
 * Keeps the error limit and the log file name in one section of an ini file and compares them
 * between two models. Loading passes the default limit for a missing ErrorsToAllow, and log names
 * that differ in case count as different.
 */
#include "options/ConvertMiscOptions.h"

#include "options/MyIniFile.h"

namespace tabuvert {

void TConvertMiscOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteInteger(sectionName, "ErrorsToAllow", ErrorsToAllow);
  ini.WriteString(sectionName, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  ErrorsToAllow = ini.ReadNumber(sectionName, "ErrorsToAllow", kDefaultErrorsToAllow);
  LogFile = ini.ReadString(sectionName, "LogFile");
}

bool TConvertMiscOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TConvertMiscOptions>(other);
  return ErrorsToAllow == o.ErrorsToAllow && LogFile == o.LogFile;
}

} // namespace tabuvert
