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
  // Loads the session file, runs it through a session executor with a log output on
  // logFile (and, when standard error is a terminal, the progress line), frees them. True
  // when every item converted completely. Raises the error that kept the session from
  // running (loading it, creating its executor or output).
  static bool RunWithSessionLayer(TDBToDBSessionObjectFactory *factory, const std::string &sessionFile,
                                  const std::string &logFile);
  // True when every item of the session converted completely. Raises Error when the
  // session could not be loaded or run.
  bool RunSession(const std::string &sessionFile, const std::string &logFile);

private:
  TDBToDBSessionObjectFactory *factory_; // not owned
};

} // namespace tabuvert
