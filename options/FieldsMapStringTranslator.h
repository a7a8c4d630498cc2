#pragma once
// Field maps of a many-to-many session as texts. The field map of one source table holds
// one segment per source column, in source order, joined by "|"; each segment is five
// fields joined by ";": include ("-1"/"0"), source column, destination field (empty when
// not included), date format, flag ("0" in database sessions). Nothing is escaped.
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

class TDestOptions;
class TSourceOptions;

struct TFieldMapSegment {
  bool Include = false;
  std::string SourceColumn;
  std::string DestField;
  std::string DateFormat;
  bool Flag = false;
};

// A boolean of a map text: "True", "False" (any case) or an integer, non-zero true.
// Anything else raises "'" + text + "' is not a valid boolean value".
bool MapTextToBool(std::string_view text);

// Reads "#" as ";" when the text has no ";". A segment of fewer than four fields has an
// empty date format, of fewer than five a false flag. The empty text is one segment
// without an include value, and raises the boolean error.
std::vector<TFieldMapSegment> ParseFieldMap(std::string_view text);
std::string FormatFieldMap(const std::vector<TFieldMapSegment> &segments);

// The automatic column map: one segment per source column, in source order. A column goes
// to the destination column of the same name (trimmed, without regard to case), else to
// the one named as it with ".", ":" and "\\" as "_"; failing both, and only when both sides
// have as many columns, to the destination column at its position unless another column
// took that one. A column that finds none is not included.
std::vector<TFieldMapSegment> AutoColumnMap(const std::vector<std::string> &sourceColumns,
                                            const std::vector<std::string> &destColumns);

// Moves a field map between its text and the current source and destination options
// (not owned).
class TFieldsMapStringTranslator {
public:
  void SetSourceOptions(TSourceOptions *source) { source_ = source; }
  void SetDestOptions(TDestOptions *dest) { dest_ = dest; }

  // One segment per source column: included columns carry the destination entry that
  // receives them.
  std::string EncodeFieldMap() const;
  // Replaces the source selection and the destination entries by the included segments.
  void DecodeFieldMap(const std::string &text);

private:
  void Check() const;
  TSourceOptions *source_ = nullptr;
  TDestOptions *dest_ = nullptr;
};

} // namespace tabuvert
