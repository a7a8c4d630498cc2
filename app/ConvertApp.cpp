#include "app/ConvertApp.h"

namespace tabuvert {

namespace {
TCurrentObjects g_current;
} // namespace

const TCurrentObjects &CurrentObjects() { return g_current; }
TCurrentObjects &TConvertApp::Published() { return g_current; }

TScopedCurrentObjects::TScopedCurrentObjects(const TCurrentObjects &objects) : previous_(g_current) {
  g_current = objects;
}
TScopedCurrentObjects::~TScopedCurrentObjects() { g_current = previous_; }

TConvertApp &TConvertApp::GetConvertApp() {
  auto *app = dynamic_cast<TConvertApp *>(TApp::Instance());
  if (!app) throw Error("TConvertApp not create.");
  return *app;
}

void TConvertApp::Run() {
  TApp::Run();
  FreeInstance(); // this object is gone now
}

void TConvertApp::Construct() {
  CreateSessionObjectFactory();
  CreateDBFactories();
  g_current.sessionObjectFactory = sessionObjectFactory_.get();
  g_current.isDBToDB = IsDBToDB();
  if (auto &create = AppPlugins().createBatchFileCreator)
    batchFileCreator_ = create(GetSourceLogonOption(), GetTargetLogonOption());
  if (auto &create = AppPlugins().createSessionManager) sessionManager_ = create(batchFileCreator_.get());
}

void TConvertApp::Teardown() {
  g_current.sessionObjectFactory = nullptr;
  sessionObjectFactory_.reset();
  FreeDBFactories();
  sessionManager_.reset();
  batchFileCreator_.reset();
  g_current = TCurrentObjects{};
}

} // namespace tabuvert
