/*
 * Expands the variables of an SQL script in two stages: references to names set by DEFINE are
 * filled in first, then names behind a single ampersand are asked for. CollectDefinitions has to
 * run before SubstituteDefinitions, which returns at once while the definition list is empty. Both
 * work on a line vector borrowed from the caller, so substitution changes those lines in place.
 * ApplyToScript runs the whole sequence on its own split copy and scans the joined text for what
 * is left to ask.
 */
#include "parsing/DefinedValuesParser.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <map>
#include <pcre2.h>

#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// One compiled pattern with its match data, case-sensitive; empty matches are not taken.
class Regex {
public:
  explicit Regex(const char *pattern) {
    int err = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &err, &offset, nullptr);
    if (!code_) {
      PCRE2_UCHAR msg[256];
      pcre2_get_error_message(err, msg, sizeof msg);
      throw Error(std::string("Cannot compile regular expression ") + pattern + ": " + reinterpret_cast<char *>(msg));
    }
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Regex() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  // The object owns two raw PCRE2 handles, so a copy would free them a second time.
  Regex(const Regex &) = delete;
  Regex &operator=(const Regex &) = delete;

  // Calls f(whole match, group 1) for every match in s, left to right.
  template <class F> void ForEachMatch(const std::string &s, F f) {
    PCRE2_SIZE start = 0;
    while (start <= s.size()) {
      int rc =
          pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), start, PCRE2_NOTEMPTY, data_, nullptr);
      // A negative code is either no further match or a matching error; both end the loop quietly.
      if (rc < 0) break;
      PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data_);
      std::string_view whole(s.data() + ov[0], ov[1] - ov[0]);
      std::string_view group;
      // The code is one more than the highest group that took part, so 1 means group 1 is absent
      // and the callback gets an empty view.
      if (rc > 1 && ov[2] != PCRE2_UNSET) group = std::string_view(s.data() + ov[2], ov[3] - ov[2]);
      f(whole, group);
      start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
  }

private:
  pcre2_code *code_ = nullptr;
  pcre2_match_data *data_ = nullptr;
};

// The cast matters: with a signed char, UTF-8 bytes from 0x80 up would be negative and count as
// blanks.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

struct TDefinedValuesParser::Regexes {
  Regex define{"DEFINE.*"};
  Regex reference{"&&([\\d|\\w]+)"};
};

// The vector is held by reference and must outlive the parser.
TDefinedValuesParser::TDefinedValuesParser(std::vector<std::string> &lines)
    : lines_(lines), re_(std::make_unique<Regexes>()) {}

// Defined here because unique_ptr needs the complete Regexes type to delete it.
TDefinedValuesParser::~TDefinedValuesParser() = default;

std::vector<std::string> TDefinedValuesParser::SplitCommandLine(std::string_view text) {
  std::vector<std::string> tokens;
  size_t i = 0, n = text.size();
  for (;;) {
    for (;;) {
      while (i < n && IsSpace(text[i]))
        ++i;
      // A pair of quotes at the start of a token is skipped, so an empty quoted text yields no
      // token.
      if (i + 1 < n && text[i] == '"' && text[i + 1] == '"')
        i += 2;
      else
        break;
    }
    if (i >= n) break;
    std::string token;
    while (i < n && !IsSpace(text[i])) {
      // Quotes may open in the middle of a token: x="a b" becomes the single token x=a b. An
      // unclosed quote runs to the end of the text.
      if (text[i] == '"') {
        ++i;
        while (i < n && text[i] != '"')
          token.push_back(text[i++]);
        if (i < n) ++i;
      } else {
        token.push_back(text[i++]);
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

void TDefinedValuesParser::CollectDefinitions() {
  definitions_.Clear();
  for (const std::string &line : lines_) {
    re_->define.ForEachMatch(line, [&](std::string_view match, std::string_view) {
      // One blank on each side of "=" is allowed.
      std::string text = ReplaceAll(ReplaceAll(std::string(match), " =", "="), "= ", "=");
      std::vector<std::string> tokens = SplitCommandLine(text);
      // Token 0 is the DEFINE word. "DEFINE a = 1 b=2" arrives as DEFINE, a=1 and b=2 and adds two
      // entries.
      for (size_t i = 1; i < tokens.size(); ++i)
        definitions_.Add(tokens[i]);
    });
  }
}

void TDefinedValuesParser::SubstituteDefinitions() {
  if (definitions_.Empty()) return;
  // Names are copied out before any line changes, since the matches are views into the lines.
  std::vector<std::string> names;
  for (const std::string &line : lines_)
    re_->reference.ForEachMatch(line, [&](std::string_view, std::string_view name) { names.emplace_back(name); });
  // Each reference replaces every occurrence in the current text before the next is
  // handled; a value never holds a line break, so line by line is the same as the whole text.
  for (const std::string &name : names) {
    if (!definitions_.HasName(name)) continue;
    const std::string value = definitions_.Value(name);
    const std::string ref = "&&" + name;
    for (std::string &line : lines_)
      if (line.find(ref) != std::string::npos) line = ReplaceAll(line, ref, value);
  }
}

std::string TDefinedValuesParser::AskValuePrompt(const std::string &name) { return "Enter value for \"" + name + "\""; }

std::string TDefinedValuesParser::AskValue(const std::string &name) const {
  if (!asker_) return "";
  std::optional<std::string> v = asker_("Set Value", AskValuePrompt(name));
  return v ? *v : std::string();
}

std::string TDefinedValuesParser::ApplyToScript(const std::string &script, const ValueAsker &asker) {
  std::vector<std::string> lines = Split(script, '\n');
  TDefinedValuesParser parser(lines);
  parser.SetValueAsker(asker);
  parser.CollectDefinitions();
  parser.SubstituteDefinitions();
  // Lines are emptied rather than removed, so the remaining text keeps its line numbers. The
  // character after the word is tested so that a word such as DEFINED is left alone.
  for (std::string &line : lines) {
    std::string_view t = TrimView(line);
    if (t.substr(0, 6) == "DEFINE" && (t.size() == 6 || IsSpace(t[6]))) line.clear();
  }
  std::string text = Join(lines, "\n");

  auto isNameStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // Answers by name, empty ones included, so a repeated name does not prompt again.
  std::map<std::string, std::string> asked;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      // A reference to a name that is not defined stays as written.
      out.append("&&");
      // Both signs are passed together; otherwise the second would start a macro on the next turn.
      i += 2;
      continue;
    }
    if (text[i] == '&' && i + 1 < text.size() && isNameStart(text[i + 1])) {
      size_t end = i + 1;
      while (end < text.size() && isNameChar(text[end]))
        ++end;
      const std::string name = text.substr(i + 1, end - i - 1);
      auto it = asked.find(name);
      if (it == asked.end()) it = asked.emplace(name, parser.AskValue(name)).first;
      // The answer goes straight to the output and is not scanned, so an ampersand inside it stays
      // as typed.
      out += it->second;
      i = end;
      continue;
    }
    out += text[i++];
  }
  return out;
}

} // namespace tabuvert
