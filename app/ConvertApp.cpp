/*
 * Builds the application's plug-in objects when it is set up and frees them when it is torn down;
 * a hook that is not set leaves its object null.
 */
#include "app/ConvertApp.h"

namespace tabuvert {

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
  if (auto &bind = AppPlugins().bindSessionContext) bind(sessionObjectFactory_.get(), MakeSessionContext());
  if (auto &create = AppPlugins().createBatchFileCreator)
    batchFileCreator_ = create(GetSourceLogonOption(), GetTargetLogonOption());
  // The manager is handed the plain pointer, so Teardown frees it before the creator.
  if (auto &create = AppPlugins().createSessionManager) sessionManager_ = create(batchFileCreator_.get());
}

void TConvertApp::Teardown() {
  sessionObjectFactory_.reset();
  FreeDBFactories();
  sessionManager_.reset();
  batchFileCreator_.reset();
}

} // namespace tabuvert
