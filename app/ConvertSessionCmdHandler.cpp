#include "app/ConvertSessionCmdHandler.h"

#include "app/AppPlugins.h"
#include "platform/Error.h"

namespace tabuvert {

bool TConvertSessionCmdHandler::IsAvailable() { return bool(AppPlugins().runSession); }

bool TConvertSessionCmdHandler::RunSession(const std::string &sessionFile, const std::string &logFile) {
  if (!IsAvailable()) throw Error("running session files is not available in this build.");
  return AppPlugins().runSession(factory_, sessionFile, logFile);
}

} // namespace tabuvert
