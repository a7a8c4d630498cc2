#pragma once
// MySQL converts date texts itself: a value is sent with a %-format for
// str_to_date, after the parts the server cannot read (locale names, time-zone
// offsets, weekdays, wrappers) are rewritten or removed.
#include "parsing/DateFormatParser.h"

namespace tabuvert {

class TMysqlDateFormatParser : public TDateFormatParser {
public:
  void InitPreparedFormats() override;
  void PrepareValue() override;
  void FinishValue() override;
  // "yyyy-mm-dd hh24:mi:ss.fff" -> "%Y-%m-%d %H:%i:%s.%f".
  std::string ToKindFormat(const std::string &formatName) const override;
  std::string ToSqlFormat(const std::string &format, TFieldType kind) const override;

private:
  void ZoneStep();
  bool zoneRemoved_ = false; // PrepareValue already removed the offset of the current value
};

// Makes the class creatable as "UMysqlDateFormatParser.TMysqlDateFormatParser".
void RegisterMysqlDateFormatParser();

} // namespace tabuvert
