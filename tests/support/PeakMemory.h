#pragma once
// The process's peak resident memory, for the tests that hold memory flat over many rows.
#include <fstream>
#include <string>

namespace tabuvert::test {

// The peak resident memory (VmHWM) in kB; 0 when the system does not tell.
inline long PeakRssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Starts the peak afresh from the present resident memory.
inline void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace tabuvert::test
