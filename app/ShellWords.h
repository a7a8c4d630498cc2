#pragma once
// Shell words: quoting a text so that sh reads it back unchanged, and splitting a command
// text into its words again.
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

// The word as sh reads it back: unchanged when it holds only characters that need no
// quoting, else in single quotes (a quote inside written as '\''). An empty word is ''.
std::string ShellQuote(std::string_view word);

// The same for the command part of a crontab line, where cron reads an unescaped '%' as the
// end of the command: each '%' is written outside the quotes as \%, which cron and sh both
// read as '%', so the line still runs when pasted into a shell.
std::string CronQuote(std::string_view word);

// The words of a command text as sh splits them: blanks separate; '...' keeps everything,
// "..." keeps everything but \ before $ ` " \; a backslash outside quotes keeps the next
// character. No expansion is done. Raises Error on a quote that is not closed.
std::vector<std::string> SplitShellWords(std::string_view text);

// Words joined by blanks, each ShellQuote'd.
std::string JoinShellWords(const std::vector<std::string> &words);

// True when the text holds a line break or another control character (a cron line and a
// task name must be one line).
bool HasControlChars(std::string_view text);

} // namespace tabuvert
