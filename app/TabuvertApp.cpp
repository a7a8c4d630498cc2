#include "app/TabuvertApp.h"

#include <cstdio>

#include "app/Log.h"

namespace tabuvert {

TTabuvertApp &TTabuvertApp::GetInstance() {
  if (auto *app = dynamic_cast<TTabuvertApp *>(TApp::Instance())) return *app;
  return CreateInstance<TTabuvertApp>();
}

void InstallModules() {
  // Each layer registers its classes and fills its plug-in entries here. The database
  // factories join together with the logon (RegisterMysqlClasses, RegisterSqliteClasses
  // and AppPlugins().createDBObjectFactory); until then no kind has a factory and the
  // unattended face runs without logging on.
}

int RunTabuvert(int argc, char **argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i)
    params.emplace_back(argv[i]);
  TApp::SetCommandLine(argc > 0 && argv[0] ? argv[0] : "", std::move(params));
  try {
    TDebugHelper::Init();
    InstallModules();
    TTabuvertApp::GetInstance().Run();
  } catch (const AbortError &) {
    return 1; // the application object could not be built; the reason was reported
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", ApplicationNameOf(TApp::ProgramPath()).c_str(), e.what());
    TApp::FreeInstance();
    return 1;
  }
  return 0;
}

} // namespace tabuvert
