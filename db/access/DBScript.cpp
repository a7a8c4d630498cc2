/*
 * Cuts SQL text into statements in one left-to-right scan and runs them in order. SplitSqlScript
 * does the scan; SingleSqlStatement and TDBScript::Execute both work on its finished list, so the
 * whole text is split before a statement runs. The scan's state for the current statement
 * (content, leading words, block depth) is cleared by finish at each boundary, while the delimiter
 * carries over to the next statement.
 */
#include "db/access/DBScript.h"

#include <cctype>

#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

bool IsWordChar(char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '$'; }

// Reads a "DELIMITER x" line starting at pos (blanks before it allowed). On success sets the
// new delimiter and the position after the line.
bool ReadDelimiterLine(std::string_view s, size_t pos, std::string &delim, size_t &next) {
  size_t i = pos;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
    ++i;
  if (s.size() - i < 10 || !SameText(s.substr(i, 9), "DELIMITER") || (s[i + 9] != ' ' && s[i + 9] != '\t'))
    return false;
  size_t e = s.find('\n', i);
  if (e == std::string_view::npos) e = s.size();
  std::string d = Trim(s.substr(i + 9, e - i - 9));
  size_t blank = d.find_first_of(" \t");
  if (blank != std::string::npos) d = d.substr(0, blank);
  if (d.empty()) return false;
  delim = d;
  // Resumes on the newline itself, so the scan steps over it and sees a line start again for a
  // DELIMITER line directly below.
  next = e;
  return true;
}

} // namespace

std::vector<std::string> SplitSqlScript(std::string_view s, TSqlDialect dialect) {
  const bool mysql = dialect == TSqlDialect::MySQL;
  std::vector<std::string> out;
  std::string delim = ";";
  size_t start = 0, i = 0, n = s.size();
  bool content = false;           // the statement holds more than blanks and comments
  std::vector<std::string> words; // leading words of the statement, upper case
  bool block = false;             // a CREATE TRIGGER/PROCEDURE/FUNCTION/EVENT statement
  int depth = 0;                  // open BEGIN / CASE blocks inside such a statement
  std::string prevWord;

  // Comments ahead of a statement stay in its text, since skipping them moves i but not start.
  auto finish = [&](size_t end, size_t resume) {
    if (content) out.push_back(Trim(s.substr(start, end - start)));
    start = i = resume;
    content = false;
    words.clear();
    block = false;
    depth = 0;
    prevWord.clear();
  };

  while (i < n) {
    // A DELIMITER line at the start of a statement (MySQL client syntax).
    if (mysql && !content && (i == 0 || s[i - 1] == '\n')) {
      size_t next;
      if (ReadDelimiterLine(s, i, delim, next)) {
        start = i = next;
        continue;
      }
    }
    char c = s[i];
    if (c == '\'' || c == '"' || c == '`' || (c == '[' && !mysql)) {
      char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      while (j < n) {
        // A backslash hides the next character except inside backticks; j may then pass the end,
        // which the min below caps.
        if (mysql && s[j] == '\\' && close != '`') {
          j += 2;
          continue;
        }
        if (s[j] == close) {
          if (close != ']' && j + 1 < n && s[j + 1] == close) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      content = true;
      i = std::min(n, j + 1);
      continue;
    }
    if ((c == '-' && i + 1 < n && s[i + 1] == '-') || (c == '#' && mysql)) {
      size_t e = s.find('\n', i);
      i = e == std::string_view::npos ? n : e;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? n : e + 2;
      continue;
    }
    // Tested before words are read, because a delimiter such as $$ consists of word characters.
    if (depth == 0 && s.compare(i, delim.size(), delim) == 0) {
      finish(i, i + delim.size());
      continue;
    }
    if (IsWordChar(c) && (i == 0 || !IsWordChar(s[i - 1]))) {
      size_t j = i;
      // Stops at the delimiter, so with $$ the text END$$ gives the word END and then a boundary.
      while (j < n && IsWordChar(s[j]) && s.compare(j, delim.size(), delim) != 0)
        ++j;
      if (j == i) {
        content = true;
        ++i;
        continue;
      }
      std::string w = UpperCase(s.substr(i, j - i));
      // Only the first eight words can mark a block, which leaves room for words between CREATE
      // and TRIGGER; quoted names are not counted.
      if (words.size() < 8) {
        words.push_back(w);
        if (words[0] == "CREATE" && (w == "TRIGGER" || w == "PROCEDURE" || w == "FUNCTION" || w == "EVENT"))
          block = true;
      }
      // Under another delimiter depth stays 0 and that delimiter alone ends the statement. With
      // ";", BEGIN IF a THEN b; END IF; END; goes to 1 at BEGIN, 0 at END, back to 1 at IF and 0
      // at the last END, so only the final semicolon splits.
      if (block && delim == ";") {
        if (w == "BEGIN" || w == "CASE") {
          if (!(w == "CASE" && prevWord == "END")) ++depth;
        } else if (w == "END") {
          if (depth > 0) --depth;
        } else if (prevWord == "END" && (w == "IF" || w == "LOOP" || w == "WHILE" || w == "REPEAT")) {
          ++depth; // "END IF" and the like close no BEGIN
        }
      }
      prevWord = w;
      content = true;
      i = j;
      continue;
    }
    if (!std::isspace((unsigned char)c)) content = true;
    ++i;
  }
  // The last statement may lack a delimiter.
  finish(n, n);
  return out;
}

std::string SingleSqlStatement(std::string_view text, TSqlDialect dialect) {
  std::vector<std::string> statements = SplitSqlScript(text, dialect);
  if (statements.empty()) return "";
  if (statements.size() > 1) {
    std::string next = statements[1];
    for (char &c : next)
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (next.size() > 40) next = next.substr(0, 40) + "...";
    throw Error("The query holds more than one statement; only a single statement can be read (the next one "
                "begins \"" +
                next + "\")");
  }
  return statements[0];
}

TSqlDialect TDBScript::DialectOf(const TDBConnection &conn) {
  return SameText(conn.ProviderName(), "MySQL") ? TSqlDialect::MySQL : TSqlDialect::SQLite;
}

void TDBScript::Execute() {
  executed_ = 0;
  if (!conn_) throw Error("The script has no connection");
  std::vector<std::string> statements = SplitSqlScript(sql_, DialectOf(*conn_));
  std::unique_ptr<TDBQuery> q = conn_->CreateQuery();
  // Has to come before SetSQL, which applies the flag; the data set keeps its own setting.
  q->SetParamCheck(false);
  for (size_t k = 0; k < statements.size(); ++k) {
    int64_t affected = -1;
    if (k + 1 == statements.size() && dataSet_) {
      dataSet_->SetSQL(statements[k]);
      dataSet_->Open();
    } else {
      q->SetSQL(statements[k]);
      affected = q->Execute();
    }
    // Counted before the callback, so a statement at which the callback stops the script is
    // included.
    ++executed_;
    if (statementDone_ && !statementDone_(k, statements[k], affected)) break;
  }
}

} // namespace tabuvert
