#include "options/DataConvertModel.h"

#include "platform/Error.h"

namespace tabuvert {

std::string TDataConvertModel::GetDescription() const { return "DataConvertModel class " + ClassName(); }

void TDataConvertModel::RaiseClassMismatch(const TDataConvertModel &other) const {
  throw Error(ClassName() + ".IsSame: cannot compare with a " + other.ClassName(), ErrorKind::Cast);
}

} // namespace tabuvert
