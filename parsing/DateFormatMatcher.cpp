/*
 * MatchFormat checks that a proposal is wanted and possible, then leaves the sample column to the
 * virtual DetectFromSamples; an empty string means no proposal.
 */
#include "parsing/DateFormatMatcher.h"

#include "platform/StrUtil.h"

namespace tabuvert {

std::string TDateFormatMatcher::DetectFromSamples(size_t column, const TSampleRows &rows) {
  TDateFormatParser *p = Parser();
  return p ? p->DetectColumnFormat(rows, column) : std::string();
}

std::string TDateFormatMatcher::MatchFormat(const std::string &fieldName, size_t column, const TSampleRows &rows) {
  if (!IsEnabled() || !IsDateField(fieldName) || !Parser()) return {};
  return DetectFromSamples(column, rows);
}

std::vector<std::string> TDateFormatMatcher::FormatChoices() const {
  TDateFormatParser *p = Parser();
  return p ? p->FormatChoices() : std::vector<std::string>{};
}

bool TTableDateFormatMatcher::IsDateField(const std::string &fieldName) const {
  // Without a lookup function no field counts as a date field.
  if (!fieldKind_) return false;
  switch (fieldKind_(fieldName)) {
  case TFieldType::ftDate:
  case TFieldType::ftTime:
  case TFieldType::ftDateTime:
  case TFieldType::ftTimeStamp:
  case TFieldType::ftTimeStampOffset: return true;
  default: return false;
  }
}

std::string TFileDateFormatMatcher::DetectFromSamples(size_t column, const TSampleRows &rows) {
  TDateFormatParser *p = Parser();
  if (!p) return {};
  std::string raw = p->DetectRawColumnFormat(rows, column);
  // The tests need the raw name, before ToKindFormat can change it. An undetectable column ends as
  // no proposal here, where the base method returns the parser's default format.
  if (SameText(raw, "CANNOT DETECT") || UpperCase(raw).find("EXCEL") != std::string::npos || raw == "yyyymm") return {};
  return p->ToKindFormat(raw);
}

} // namespace tabuvert
