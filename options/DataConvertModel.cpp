/*
 * Saves one model by opening the session file, letting the model's own SaveToIni fill in its keys
 * and writing the file once, and reports comparisons between models of different classes.
 */
#include "options/DataConvertModel.h"

#include "options/MyIniFile.h"
#include "platform/Error.h"

namespace tabuvert {

void TDataConvertModel::SaveToFile(const std::string &fileName, const std::string &sectionName) const {
  TMyIniFile ini(fileName);
  SaveToIni(ini, sectionName);
  ini.UpdateFile();
}

std::string TDataConvertModel::GetDescription() const { return "DataConvertModel class " + ClassName(); }

void TDataConvertModel::RaiseClassMismatch(const TDataConvertModel &other) const {
  throw Error(ClassName() + ".IsSame: cannot compare with a " + other.ClassName(), ErrorKind::Cast);
}

} // namespace tabuvert
