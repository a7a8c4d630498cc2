#pragma once
// Proposes a date format for a destination field from sample rows of the source.
#include <functional>
#include <string>
#include <vector>

#include "db/access/FieldType.h"
#include "parsing/DateFormatParser.h"

namespace tabuvert {

class TDateFormatMatcher {
public:
  explicit TDateFormatMatcher(TDateFormatParser *parser = nullptr) : parser_(parser) {}
  virtual ~TDateFormatMatcher() = default;

  virtual TDateFormatParser *Parser() const { return parser_; }
  virtual std::string DetectFromSamples(size_t column, const TSampleRows &rows);
  virtual bool IsEnabled() const { return false; }
  virtual bool IsDateField(const std::string &) const { return false; }

  // The proposed format, or empty when disabled, not a date field or without a parser.
  std::string MatchFormat(const std::string &fieldName, size_t column, const TSampleRows &rows);
  // The parser's format choices, or an empty list without a parser.
  std::vector<std::string> FormatChoices() const;

private:
  TDateFormatParser *parser_;
};

// Bound to a destination table structure, which it reaches through two functions:
// the structure's current parser and the field kind of a field name.
class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
  using ParserSource = std::function<TDateFormatParser *()>;
  using FieldKindSource = std::function<TFieldType(const std::string &)>;
  TTableDateFormatMatcher(ParserSource parser, FieldKindSource fieldKind)
      : parser_(std::move(parser)), fieldKind_(std::move(fieldKind)) {}

  TDateFormatParser *Parser() const override { return parser_ ? parser_() : nullptr; }
  bool IsEnabled() const override { return true; }
  // Date, time, date-time, time stamp and time stamp with offset fields.
  bool IsDateField(const std::string &fieldName) const override;

private:
  ParserSource parser_;
  FieldKindSource fieldKind_;
};

// For file destinations: every field is a date field; only real date formats are proposed.
class TFileDateFormatMatcher : public TDateFormatMatcher {
public:
  using TDateFormatMatcher::TDateFormatMatcher;
  bool IsEnabled() const override { return true; }
  bool IsDateField(const std::string &) const override { return true; }
  std::string DetectFromSamples(size_t column, const TSampleRows &rows) override;
};

} // namespace tabuvert
