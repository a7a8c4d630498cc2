#pragma once
// Helpers of the session tests: the lines an output wrote into its log file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/FileUtil.h"

namespace tabuvert::test {

// The entries of an output's log file without their time stamps. Every entry reads
// "[yyyy-mm-dd hh:mm:ss:zzz] text" CR LF with no level prefix; a text may itself hold line
// breaks (error texts do), so an entry runs up to the next time stamp at a line start.
inline std::vector<std::string> OutputLines(const std::string &file) {
  std::vector<std::string> r;
  std::string text;
  if (!TryReadFile(file, text)) return r;
  static const std::regex stamp(R"((^|\r\n)\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
  std::vector<std::pair<size_t, size_t>> starts; // (entry start, text start)
  for (auto it = std::sregex_iterator(text.begin(), text.end(), stamp); it != std::sregex_iterator(); ++it)
    starts.emplace_back(size_t(it->position() + it->length(1)), size_t(it->position() + it->length()));
  EXPECT_TRUE(starts.empty() || starts.front().first == 0) << "malformed output text: " << text;
  EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "malformed output text: " << text;
  for (size_t i = 0; i < starts.size(); ++i) {
    size_t end = i + 1 < starts.size() ? starts[i + 1].first : text.size();
    r.push_back(text.substr(starts[i].second, end - 2 - starts[i].second));
  }
  return r;
}

} // namespace tabuvert::test
