#pragma once
// Helpers for tests that read the unattended run's log file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "support/TestSupport.h"

namespace tabuvert::test {

// "{d}" in a text becomes the test folder.
inline std::string Expand(const std::string &s, const TempDir &d) { return ReplaceAll(s, "{d}", d.Path()); }

// The lines of a log file without their time stamps; every line must be well formed.
inline std::vector<std::string> LogLines(const std::string &file) {
  std::vector<std::string> r;
  std::string text;
  if (!TryReadFile(file, text)) return r;
  static const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] (\[(info|error)\]\t[^\r\n]*)\r\n)");
  auto begin = std::sregex_iterator(text.begin(), text.end(), line);
  size_t covered = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(size_t(it->position()), covered) << "malformed log text: " << text;
    covered = size_t(it->position() + it->length());
    r.push_back((*it)[1]);
  }
  EXPECT_EQ(covered, text.size()) << "malformed log text: " << text;
  return r;
}

inline std::string E(const std::string &t) { return "[error]\t" + t; }
inline std::string I(const std::string &t) { return "[info]\t" + t; }

} // namespace tabuvert::test
