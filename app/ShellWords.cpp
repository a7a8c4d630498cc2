/*
 * Quotes words for a POSIX shell or a crontab line and splits such text back into words.
 * ShellQuote is the base of CronQuote and JoinShellWords, and SplitShellWords undoes what they
 * write. Splitting handles quotes and backslashes only; variables and wildcards stay as plain
 * text.
 */
#include "app/ShellWords.h"

#include "platform/Error.h"

namespace tabuvert {

namespace {
bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_@+=:,./-").find(c) != std::string_view::npos;
}
} // namespace

std::string ShellQuote(std::string_view word) {
  if (word.empty()) return "''";
  bool plain = true;
  for (char c : word)
    plain = plain && Plain(c);
  if (plain) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string CronQuote(std::string_view word) {
  // Cron takes a bare percent sign as a line end even inside quotes, so it is escaped outside
  // them: "a%b c" gives a\%'b c'.
  if (word.find('%') == std::string_view::npos) return ShellQuote(word);
  // Each run between percent signs quoted on its own, the signs escaped between them.
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t p = word.find('%', start);
    std::string_view part = word.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
    if (!part.empty()) out += ShellQuote(part);
    if (p == std::string_view::npos) break;
    out += "\\%";
    start = p + 1;
  }
  return out;
}

std::vector<std::string> SplitShellWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from the text collected so far, so that '' yields an empty word rather than none.
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      if (i + 1 < text.size()) word += text[++i];
    } else if (c == '\'') {
      size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) throw Error("A single quote is not closed: " + std::string(text));
      word += text.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        // Within double quotes a backslash escapes only these four characters; before any other it
        // stays in the word.
        if (text[j] == '\\' && j + 1 < text.size() &&
            std::string_view("$`\"\\").find(text[j + 1]) != std::string_view::npos)
          ++j;
        word += text[j];
      }
      if (j >= text.size()) throw Error("A double quote is not closed: " + std::string(text));
      i = j;
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string JoinShellWords(const std::vector<std::string> &words) {
  std::string out;
  for (const auto &w : words) {
    if (!out.empty()) out += ' ';
    out += ShellQuote(w);
  }
  return out;
}

bool HasControlChars(std::string_view text) {
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
  // characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

} // namespace tabuvert
