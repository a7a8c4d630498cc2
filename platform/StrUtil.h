#pragma once
// Small text helpers shared by every layer. Texts are UTF-8 std::string;
// "without regard to case" means ASCII case folding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);        // ASCII case-insensitive equality
int CompareText(std::string_view a, std::string_view b);      // <0, 0, >0, case-insensitive
bool StartsText(std::string_view prefix, std::string_view s); // case-insensitive prefix test
bool EndsText(std::string_view suffix, std::string_view s);
bool ContainsText(std::string_view s, std::string_view part); // case-insensitive
std::string Trim(std::string_view s);                         // blanks, tabs, CR, LF
std::string_view TrimView(std::string_view s);                // the same, as a view into s
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::vector<std::string> Split(std::string_view s, char sep); // keeps empty fields
// Split, where a field that starts with '"' runs to its closing quote ("" inside stands for
// one quote) and may hold sep; the quotes are removed. Fields without a leading quote are
// taken as written.
std::vector<std::string> SplitQuotedFields(std::string_view s, char sep);
// Reads a double-quoted field starting at s[i] (the opening quote): returns its text with ""
// read as one quote and leaves i after the closing quote (or at the end when there is none).
std::string ReadQuotedField(std::string_view s, size_t &i);
// A field for SplitQuotedFields: quoted (inner quotes doubled) when it holds any of specials
// or a double quote, else as it is.
std::string QuoteFieldIf(std::string_view field, std::string_view specials);
// Split at sep outside double-quoted fields, each part kept as written (quotes included).
std::vector<std::string> SplitOutsideQuotes(std::string_view s, char sep);
// Whether c occurs in s outside double-quoted fields (as SplitQuotedFields reads them).
bool ContainsOutsideQuotes(std::string_view s, char c);
std::string Join(const std::vector<std::string> &parts, std::string_view sep);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);
std::string ReplaceAllText(std::string_view s, std::string_view from, std::string_view to); // case-insensitive

// Reads a boolean as the name=value lists store it: "-1"/"0" written, "True"/"False"
// (any case) and any integer accepted (non-zero is true). Unreadable gives def.
bool StrToBoolDef(std::string_view s, bool def);
std::string BoolToListStr(bool b);                        // "-1" / "0"
std::string BoolToIniStr(bool b);                         // "1" / "0"
std::optional<int64_t> TryStrToInt64(std::string_view s); // whole text, optional sign, blanks trimmed
int StrToIntDef(std::string_view s, int def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
std::string IntToStr(int64_t v);

// Splits text into lines at CR LF, LF or CR. A final line break does not add an empty line.
std::vector<std::string> SplitLines(std::string_view text);
// The text with each control character (below 0x20, and 0x7F) as \xNN, so that a name
// from outside (a file path) cannot break or forge a line of a log or message.
std::string EscapeControls(std::string_view text);

} // namespace tabuvert
