#pragma once
// SQLite keeps dates as text: values of a known format become the canonical
// "yyyy-mm-dd hh:mm:ss[.fraction]" that SQLite's date functions and ordering read.
#include "parsing/DateFormatParser.h"

namespace tabuvert {

class TSqliteDateFormatParser : public TDateFormatParser {
public:
  void InitPreparedFormats() override;
  // The canonical text: year-month-day, then hour:minute:second and the fraction as
  // matched. Month, day and time parts get two digits; a two-digit year means 20yy.
  // A value that does not fit its format, or names no month, is left unchanged.
  void PrepareValue() override;
  void FinishValue() override;

private:
  bool BuildCanonical(const std::string &value, const TDateFormatInfo &format);
};

// Makes the class creatable as "USqliteDateFormatParser.TSqliteDateFormatParser".
void RegisterSqliteDateFormatParser();

} // namespace tabuvert
