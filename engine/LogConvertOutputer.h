#pragma once
// The output of an unattended run: every report becomes a line of the log file.
#include "engine/Outputer.h"

namespace tabuvert {

class TLogConvertOutputer : public TConvertOutputer {
public:
  TLogConvertOutputer() = default;
  explicit TLogConvertOutputer(std::string logFileName) { SetLogFileName(std::move(logFileName)); }

  // The error text of the failure.
  void OnConvertError(TConvertStatus &status) override;
  // Why the item stopped.
  void OnConvertStopped(TConvertStatus &status) override;
  // The source and destination descriptions (when both are set), then
  // processed + " records" + "    Elapsed: " + hh:mm:ss, with ".  " + failed +
  // " rows can not convert." when records failed.
  void OnConvertEnd(TConvertStatus &status) override;

  // The closing line of OnConvertEnd.
  static std::string ResultText(const TConvertStatus &status);
};

} // namespace tabuvert
