#pragma once
// Shared by the logon tests: a fixture that points the application-data folder
// (config.ini, registry.ini) at a fresh temporary folder for the life of a test, so tests
// never touch the user's own settings; parameter lists; a query's first value.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

#include "db/access/DBConnection.h"
#include "platform/NameValueList.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

namespace tabuvert::test {

// Logon parameters as the command line gives them, one "name=value" line each.
inline NameValueList Params(std::initializer_list<std::string> lines) {
  NameValueList l;
  for (const auto &s : lines)
    l.Add(s);
  return l;
}

// The first column of a query's first row; empty when there is no row.
inline std::string Value(TDBConnection &c, const std::string &sql) {
  auto q = c.CreateQuery();
  q->SetSQL(sql);
  q->Open();
  return q->Eof() ? std::string() : q->Fields(0).AsString();
}

class AppDataTest : public ::testing::Test {
protected:
  std::string AppData() const { return dir_.Path() + "/Tabuvert"; }
  TempDir dir_;

private:
  ScopedEnv configHome_{"XDG_CONFIG_HOME", dir_.Path()};
};

} // namespace tabuvert::test
