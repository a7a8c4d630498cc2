/*
 * Runs an unattended job from key=value parameters: Execute sends the logger's output to the
 * chosen log, calls the derived class's Process, and turns an exception from it into a logged
 * problem and a false result.
 */
#include "app/CmdLineProcessor.h"

#include "base/Log.h"
#include "platform/StrUtil.h"

namespace tabuvert {

std::string ParamKey(const std::string &param) {
  size_t p = param.find('=');
  return p == std::string::npos ? std::string() : param.substr(0, p);
}

TCmdLineProcessor::TCmdLineProcessor(std::vector<std::string> params)
    : params_(std::move(params)), logger_(&TLog::GetLogger("cmdline")) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  // The logger holds a raw pointer to the appender, so it is removed before the member is freed.
  if (appender_) TLog::RemoveAppender(appender_.get());
}

std::string TCmdLineProcessor::ParamValue(const std::string &key) const {
  if (key.empty()) return "";
  for (const auto &param : params_) {
    size_t p = param.find('=');
    // Only the first "=" splits, so "sql=a=b" has the value "a=b".
    if (p != std::string::npos && SameText(std::string_view(param).substr(0, p), key)) return Trim(param.substr(p + 1));
  }
  return "";
}

bool TCmdLineProcessor::Execute() {
  if (params_.empty()) return false;
  logFileName_ = ParamValue("logfile");
  // Without a log file the report goes to standard error, so that a run is never silent.
  if (logFileName_.empty()) logFileName_ = "/dev/stderr";
  // Attached once, so a second Execute does not write each message twice. This stands outside the
  // guard below: an error raised here reaches the caller.
  if (!appender_) {
    appender_ = std::make_unique<TFileLogAppender>(logFileName_, LogLevel::Info);
    logger_->AddAppender(appender_.get());
  }
  try {
    return Process();
  } catch (const std::exception &e) {
    outcome_.Problem();
    logger_->Error(e.what());
    return false;
  }
}

} // namespace tabuvert
