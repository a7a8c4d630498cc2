#pragma once
// The script of the sample shop database (sample/sample.sql of the source tree, whose path
// test programs get as TABUVERT_SOURCE_DIR).
#include <fstream>
#include <sstream>
#include <string>

namespace tabuvert::test {

inline std::string SampleScript() {
  std::ifstream in(std::string(TABUVERT_SOURCE_DIR) + "/sample/sample.sql", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace tabuvert::test
