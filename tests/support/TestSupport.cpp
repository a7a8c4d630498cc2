/*
 * Creates and removes temporary folders, and counts open descriptors through /proc.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tabuvert::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tabuvert-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int OpenDescriptorCount() {
  int n = 0;
  // The iterator's own descriptor is counted too, so compare two counts rather than trusting one
  // alone.
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

} // namespace tabuvert::test
