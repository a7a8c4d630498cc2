#pragma once
// Shared test helpers: temporary folders, and the addresses of the test servers.
#include <string>

namespace tabuvert::test {

// A fresh folder under the system temp folder, removed by the destructor.
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::string &Path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

} // namespace tabuvert::test
