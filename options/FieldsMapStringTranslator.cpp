/*
 * Converts between field map texts, lists of segments, and the column selection of a source paired
 * with the entries of a destination. Encoding walks the source columns and looks up the entry of
 * each selected one; decoding parses the text, empties both sides and rebuilds them in step. A
 * segment's position is its source column's position, so segments of excluded columns have to stay
 * in the list. AutoColumnMap builds the same kind of list from column names alone, without
 * touching the options.
 */
#include "options/FieldsMapStringTranslator.h"

#include "options/DestOptions.h"
#include "options/SourceOptions.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

bool MapTextToBool(std::string_view text) {
  std::string t = Trim(text);
  if (SameText(t, "True")) return true;
  if (SameText(t, "False")) return false;
  // One leading sign is allowed and at least one digit must follow: "-" and the empty text fail,
  // "-1" passes.
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  bool digits = i < t.size();
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') digits = false;
  if (!digits) throw Error("'" + std::string(text) + "' is not a valid boolean value");
  // The digits are scanned as text, so a long number cannot overflow. "-1" holds a character
  // outside the set and is true; "-00" holds none and is false.
  return t.find_first_not_of("0+-") != std::string::npos;
}

std::vector<TFieldMapSegment> ParseFieldMap(std::string_view text) {
  std::string t(text);
  // A single ";" anywhere turns the replacement off, and "#" is then part of a name. "-1#ID#Id" is
  // read as "-1;ID;Id".
  if (t.find(';') == std::string::npos) t = ReplaceAll(t, "#", ";");
  std::vector<TFieldMapSegment> segments;
  for (const std::string &part : Split(t, '|')) {
    std::vector<std::string> f = Split(part, ';');
    TFieldMapSegment s;
    s.Include = MapTextToBool(f[0]);
    if (f.size() > 1) s.SourceColumn = f[1];
    if (f.size() > 2) s.DestField = f[2];
    if (f.size() > 3) s.DateFormat = f[3];
    if (f.size() > 4) s.Flag = MapTextToBool(f[4]);
    segments.push_back(std::move(s));
  }
  return segments;
}

std::string FormatFieldMap(const std::vector<TFieldMapSegment> &segments) {
  std::string out;
  for (size_t i = 0; i < segments.size(); ++i) {
    const TFieldMapSegment &s = segments[i];
    if (i) out += "|";
    out += BoolToListStr(s.Include) + ";" + s.SourceColumn + ";" + s.DestField + ";" + s.DateFormat + ";" +
           BoolToListStr(s.Flag);
  }
  return out;
}

std::vector<TFieldMapSegment> AutoColumnMap(const std::vector<std::string> &sourceColumns,
                                            const std::vector<std::string> &destColumns) {
  auto find = [&](const std::string &name) -> int {
    for (size_t j = 0; j < destColumns.size(); ++j)
      if (SameText(Trim(destColumns[j]), name)) return int(j);
    return -1;
  };
  std::vector<int> chosen(sourceColumns.size(), -1);
  std::vector<bool> taken(destColumns.size(), false);
  for (size_t i = 0; i < sourceColumns.size(); ++i) {
    const std::string name = Trim(sourceColumns[i]);
    int j = find(name);
    if (j < 0) {
      std::string cleaned = name;
      for (char &c : cleaned)
        if (c == '.' || c == ':' || c == '\\') c = '_';
      j = find(cleaned);
    }
    // A destination column is handed out once: a second source column of the same name finds it
    // taken and is left to the pass by position.
    if (j >= 0 && !taken[size_t(j)]) {
      chosen[i] = j;
      taken[size_t(j)] = true;
    }
  }
  // By position last, so that a name match elsewhere keeps its column.
  if (sourceColumns.size() == destColumns.size())
    for (size_t i = 0; i < sourceColumns.size(); ++i)
      if (chosen[i] < 0 && !taken[i]) {
        // Source {A, X} with destination {a, Y}: A takes 0 by name and X takes 1 here. With source
        // {X, A}, position 0 already belongs to A, so X stays out.
        chosen[i] = int(i);
        taken[i] = true;
      }
  std::vector<TFieldMapSegment> segments;
  for (size_t i = 0; i < sourceColumns.size(); ++i) {
    TFieldMapSegment s;
    s.SourceColumn = sourceColumns[i];
    s.Include = chosen[i] >= 0;
    if (s.Include) s.DestField = destColumns[size_t(chosen[i])];
    segments.push_back(std::move(s));
  }
  return segments;
}

void TFieldsMapStringTranslator::Check() const {
  if (!source_ || !dest_) throw Error("The field map translator has no source or destination options");
}

std::string TFieldsMapStringTranslator::EncodeFieldMap() const {
  Check();
  std::vector<TFieldMapSegment> segments;
  const std::vector<std::string> &columns = source_->OriginColumns();
  for (size_t i = 0; i < columns.size(); ++i) {
    TFieldMapSegment s;
    s.SourceColumn = columns[i];
    s.Include = source_->IsColumnSelected(int(i));
    // The entries follow the selection: the k-th selected column goes to entry k.
    int entry = s.Include ? source_->SelectionIndexOf(int(i)) : -1;
    // A selected column without an entry is still written as included, with an empty destination
    // and date format and a false flag.
    if (entry >= 0 && entry < dest_->EntryCount()) {
      s.DestField = dest_->EntryFieldName(entry);
      s.DateFormat = dest_->EntryDateFormat(entry);
      s.Flag = dest_->EntryFlag(entry);
    }
    segments.push_back(std::move(s));
  }
  return FormatFieldMap(segments);
}

void TFieldsMapStringTranslator::DecodeFieldMap(const std::string &text) {
  Check();
  // Parsed before anything is cleared, so a bad boolean throws with the selection and the entries
  // untouched.
  std::vector<TFieldMapSegment> segments = ParseFieldMap(text);
  source_->ClearSelection();
  dest_->ClearEntries();
  for (size_t i = 0; i < segments.size(); ++i) {
    const TFieldMapSegment &s = segments[i];
    if (!s.Include) continue;
    // i counts excluded segments too, being the column's position in the source. Adding selection
    // and entry together keeps the k-th selected column on entry k, as EncodeFieldMap expects.
    source_->AddSelectedColumn(int(i), s.SourceColumn);
    dest_->AddEntry(TDestItemInfo{s.DestField, s.DateFormat, "", s.Flag});
  }
}

} // namespace tabuvert
