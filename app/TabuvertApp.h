#pragma once
// The Tabuvert program: copies from the source kind Mysql into the target kind Sqlite.
#include "app/DBToDB.h"

namespace tabuvert {

class TTabuvertApp : public TDBToDB {
public:
  // The singleton, created on the first call. Raises AbortError when it cannot be built.
  static TTabuvertApp &GetInstance();

protected:
  TTabuvertApp() = default;
  std::string DBTypePair() const override { return "MysqlToSqlite"; }

private:
  friend class TApp;
};

// Registers the classes of every module and fills the plug-in table.
void InstallModules();

// Program entry of both faces; returns the process exit code.
int RunTabuvert(int argc, char **argv);

} // namespace tabuvert
