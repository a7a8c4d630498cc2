#pragma once
// Shared test helpers: temporary folders, open descriptors.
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

// The file descriptors this process has open now (to show that a path leaves none behind).
int OpenDescriptorCount();

} // namespace tabuvert::test
