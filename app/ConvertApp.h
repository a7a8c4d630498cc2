#pragma once
// The application object of a conversion program: owns the session object
// factory, the session manager and the logon batch-file creator, and frees the
// singleton when its run ends.
#include "app/App.h"
#include "app/AppPlugins.h"
#include "options/SessionContext.h"

namespace tabuvert {

class TConvertApp : public TApp {
public:
  // The singleton as a TConvertApp; raises "TConvertApp not create." when there is none.
  static TConvertApp &GetConvertApp();

  void Run() override; // the inherited run, then the singleton is freed

  virtual void CreateDBFactories() = 0;
  virtual void FreeDBFactories() = 0;
  virtual void CreateSessionObjectFactory() = 0;
  virtual bool IsDBToDB() const { return false; }
  virtual TDBLogonOption *GetSourceLogonOption() const = 0;
  virtual TDBLogonOption *GetTargetLogonOption() const = 0;

  // What the session object factory's models are bound to; no factories without database
  // layers.
  virtual TSessionContext MakeSessionContext() const { return {}; }

  TDBToDBSessionObjectFactory *SessionObjectFactory() const { return sessionObjectFactory_.get(); }
  TSessionManager *SessionManager() const { return sessionManager_.get(); }
  TLogonBatchFileCreator *BatchFileCreator() const { return batchFileCreator_.get(); }

protected:
  TConvertApp() = default;
  void Construct() override;
  void Teardown() override;

  TPluginPtr<TDBToDBSessionObjectFactory> sessionObjectFactory_;
  TPluginPtr<TSessionManager> sessionManager_;
  TPluginPtr<TLogonBatchFileCreator> batchFileCreator_;
};

} // namespace tabuvert
