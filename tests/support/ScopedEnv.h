#pragma once
// Environment variables set for the life of an object: the folders the program finds through
// XDG_* variables are pointed into temporary folders, so tests never touch the user's own.
#include <cstdlib>
#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace tabuvert::test {

// Sets a variable; the destructor restores its earlier value, or removes it when it had none.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const std::string &value) : name_(name) {
    if (const char *old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
  const char *name_;
  std::optional<std::string> old_;
};

// XDG_CONFIG_HOME points into a fresh temporary folder while the object lives.
class TempConfigHome {
public:
  const TempDir &Dir() const { return dir_; }

private:
  TempDir dir_;
  ScopedEnv env_{"XDG_CONFIG_HOME", dir_.Path()};
};

} // namespace tabuvert::test
