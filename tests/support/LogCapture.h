#pragma once
// Collects what the global logger writes at a level and above, from construction to
// destruction.
#include <string>

#include "base/Log.h"

namespace tabuvert::test {

class LogCapture {
public:
  explicit LogCapture(LogLevel level = LogLevel::Debug) : memory_(1 << 20, level) { GlobalLog().AddAppender(&memory_); }
  ~LogCapture() { GlobalLog().RemoveAppender(&memory_); }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  // The lines so far, each with its time stamp, joined by CR LF.
  std::string Text() const { return memory_.Text(); }
  bool Has(const std::string &part) const { return Text().find(part) != std::string::npos; }
  // How many times the text holds part.
  size_t Count(const std::string &part) const {
    std::string text = Text();
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }
  void Clear() { memory_.Clear(); }

private:
  TMemoryLogAppender memory_;
};

} // namespace tabuvert::test
