/*
 * Routes the command line to one of three ends: the start of a scheduled task, an informational
 * option that is answered at once, or a full run of the application object. The first two return
 * before any class is registered. A full run stores the command line, fills the plug-in table and
 * only then builds and runs the singleton, whose result comes back through TApp's static exit
 * code.
 */
#include "app/TabuvertApp.h"

#include <cstdio>

#include "app/AppPlugins.h"
#include "app/BatchFileCreator.h"
#include "app/CommandLineHelp.h"
#include "app/ConvertSessionCmdHandler.h"
#include "app/SessionManager.h"
#include "app/TaskRunner.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "options/SessionObjectFactory.h"
#include "platform/NameValueList.h"

namespace tabuvert {

// The cast gives null both when there is no application object yet and when the existing one is of
// another type; either way a new one is created.
TTabuvertApp &TTabuvertApp::GetInstance() {
  if (auto *app = dynamic_cast<TTabuvertApp *>(TApp::Instance())) return *app;
  return CreateInstance<TTabuvertApp>();
}

void InstallModules() {
  // Each layer registers its classes and fills its plug-in entries here.
  RegisterMysqlClasses();
  RegisterSqliteClasses();
  TAppPlugins &plugins = AppPlugins();
  plugins.createDBObjectFactory = [](const std::string &kind) { return std::make_unique<TDBObjectFactory>(kind); };
  plugins.logonOption = [](TDBObjectFactory &f) { return &f.GetLogon()->GetLogonOption(); };
  plugins.logonFromParams = [](TDBObjectFactory &f, const std::vector<std::string> &params) {
    return f.GetLogon()->LogonFromParams(NameValueList(params));
  };
  plugins.logonFromIni = [](TDBObjectFactory &f, const std::string &file, const std::string &section) {
    return f.GetLogon()->LogonFromIni(file, section);
  };
  plugins.createSessionObjectFactory = [] { return AdoptPlugin(std::make_unique<TDBToDBSessionObjectFactory>()); };
  plugins.bindSessionContext = [](TDBToDBSessionObjectFactory *f, const TSessionContext &context) {
    // A null factory is accepted: binding then does nothing, and the session file test below
    // answers false.
    if (f) f->SetContext(context);
  };
  plugins.isSessionFile = [](TDBToDBSessionObjectFactory *f, const std::string &file) {
    return f && f->IsSessionFile(file);
  };
  plugins.runSession = &TConvertSessionCmdHandler::RunWithSessionLayer;
  plugins.createSessionManager = [](TLogonBatchFileCreator *batch) {
    return AdoptPlugin(std::make_unique<TSessionManager>(batch));
  };
  plugins.createBatchFileCreator = [](TDBLogonOption *source, TDBLogonOption *target) {
    return AdoptPlugin(std::make_unique<TLogonBatchFileCreator>(source, target));
  };
}

int RunTabuvert(int argc, char **argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i)
    params.emplace_back(argv[i]);
  std::string programPath = argc > 0 && argv[0] ? argv[0] : "";
  // Tested before the informational options, because a task's line also carries the arguments of
  // the program it starts, which are not options of this one.
  if (IsRunTaskCommand(params)) return RunTaskCommand(params); // a scheduled task's start
  if (auto code = RunInformationalOption(params, ApplicationNameOf(programPath), stdin, stdout, stderr)) return *code;
  // params is moved away here, so nothing below may read it.
  TApp::SetCommandLine(programPath, std::move(params));
  try {
    TDebugHelper::Init();
    InstallModules();
    TTabuvertApp::GetInstance().Run();
  } catch (const AbortError &) {
    return 2; // the application object could not be built; the reason was reported
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", ApplicationNameOf(TApp::ProgramPath()).c_str(), e.what());
    // The object may have been built before Run threw, so it is released here.
    TApp::FreeInstance();
    return 2;
  }
  return TApp::ExitCode();
}

} // namespace tabuvert
