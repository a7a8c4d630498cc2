#pragma once
// Runs one session file unattended: loads the session, runs it through a session
// executor with a log outputer that appends to the log file, frees them.
#include <string>

namespace tabuvert {

class TDBToDBSessionObjectFactory;

class TConvertSessionCmdHandler {
public:
  explicit TConvertSessionCmdHandler(TDBToDBSessionObjectFactory *factory) : factory_(factory) {}

  // False when running sessions is not part of this build.
  static bool IsAvailable();
  // True when every item of the session converted completely. Raises Error when the
  // session could not be loaded or run.
  bool RunSession(const std::string &sessionFile, const std::string &logFile);

private:
  TDBToDBSessionObjectFactory *factory_; // not owned
};

} // namespace tabuvert
