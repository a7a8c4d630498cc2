#pragma once
// Points the application-data folder (config.ini, registry.ini) at a fresh temporary
// folder for the life of a test, so tests never touch the user's own settings.
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace tabuvert::test {

class AppDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char *old = getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::string AppData() const { return dir_.Path() + "/Tabuvert"; }
  TempDir dir_;

private:
  std::optional<std::string> saved_;
};

} // namespace tabuvert::test
