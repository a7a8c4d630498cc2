/*
 * Turns the error, stop and end reports of a conversion into log lines through OutputLine, which
 * writes nothing while no log file is named.
 */
#include "engine/LogConvertOutputer.h"

#include "engine/ConvertStatus.h"
#include "platform/StrUtil.h"

namespace tabuvert {

void TLogConvertOutputer::OnConvertError(TConvertStatus &status) { OutputLine(status.ErrorText); }

void TLogConvertOutputer::OnConvertStopped(TConvertStatus &status) { OutputLine(status.MessageText); }

std::string TLogConvertOutputer::ResultText(const TConvertStatus &status) {
  std::string text = IntToStr(status.Converted) + " records" + "    Elapsed: " + ElapsedText(ElapsedMs(status));
  // With 5 converted and 2 failed in 61 s the line reads "5 records    Elapsed: 00:01:01.  2 rows
  // can not convert."
  if (status.Errors > 0) text += ".  " + IntToStr(status.Errors) + " rows can not convert.";
  return text;
}

void TLogConvertOutputer::OnConvertEnd(TConvertStatus &status) {
  // One empty description suppresses both lines; the result line is still written.
  if (!status.SourceText.empty() && !status.TargetText.empty()) {
    OutputLine(status.SourceText);
    OutputLine(status.TargetText);
  }
  OutputLine(ResultText(status));
}

} // namespace tabuvert
