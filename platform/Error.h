#pragma once
// The program's one exception type: it carries the complete message text.
// A layer that adds context builds a new Error with the context prepended.
#include <stdexcept>
#include <string>

namespace tabuvert {

// Where an error came from, for code that must tell causes apart. Target: the target
// database as a whole refuses writing (disk full, I/O error, read-only, locked, damaged), or a
// commit failed; no later row can fare better, so the item ends instead of counting the row.
enum class ErrorKind { General, Read, SetValue, Write, Connect, NotFound, Cast, IO, Target };

class Error : public std::runtime_error {
public:
  explicit Error(const std::string &message, ErrorKind kind = ErrorKind::General)
      : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }
  std::string message() const { return what(); }

private:
  ErrorKind kind_;
};

} // namespace tabuvert
