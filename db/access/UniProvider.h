#pragma once
// Provider components: one per connection provider, registered under the name
// word + "UniProvider" + ".T" + word + "UniProvider" and kept by a logon for its life.
#include <string>

#include "base/RttiUtil.h"

namespace tabuvert {

class TUniProvider : public TObject {
public:
  virtual std::string ProviderName() const = 0;
};

class TMySQLUniProvider : public TUniProvider {
public:
  std::string ProviderName() const override { return "MySQL"; }
};

class TSQLiteUniProvider : public TUniProvider {
public:
  std::string ProviderName() const override { return "SQLite"; }
};

// "MySQL" -> "MySQLUniProvider.TMySQLUniProvider"; blanks are dropped ("SQL Server" -> "SQLServer...").
std::string ProviderClassName(const std::string &providerName);

} // namespace tabuvert
