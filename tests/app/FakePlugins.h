#pragma once
// Stand-ins for the layers that join the application later (logon, session objects,
// batch files), filled into the plug-in table. Database factories are the real ones;
// the stand-ins that have no class yet are plain objects handed over through a pointer
// cast and cast back by their deleters.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppPlugins.h"
#include "base/Log.h"
#include "db/DBObjectFactory.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "options/SessionContext.h"
#include "platform/Error.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

namespace tabuvert::test {

// Records what the app asks of the layers, in order.
struct FakeLayers {
  std::vector<std::string> events;
  // What start-up bound the session object factory's models to.
  std::optional<TSessionContext> boundContext;
  TDBToDBSessionObjectFactory *boundFactory = nullptr;
  std::string failOn;                            // event whose creation raises Error("boom")
  std::map<std::string, bool> logonResult;       // by kind; true when missing
  std::map<std::string, std::string> logonError; // by kind: raised by a logon

  // A real factory that reports its end.
  class RecordingFactory : public TDBObjectFactory {
  public:
    RecordingFactory(const std::string &kind, FakeLayers *layers) : TDBObjectFactory(kind), layers_(layers) {}
    ~RecordingFactory() override { layers_->events.push_back("free db " + GetDBType()); }

  private:
    FakeLayers *layers_;
  };

  FakeLayers() = default;
  FakeLayers(const FakeLayers &) = delete;
  // The deleters report here, so the application goes first.
  ~FakeLayers() {
    TApp::FreeInstance();
    AppPlugins() = TAppPlugins{};
  }

  // Stands for the logon settings object of a factory; compared, never used.
  static TDBLogonOption *OptionOf(TDBObjectFactory &f) { return reinterpret_cast<TDBLogonOption *>(&f); }

  template <class T> static TPluginPtr<T> Own(int *fake, void (*destroy)(T *)) {
    return TPluginPtr<T>(reinterpret_cast<T *>(fake), TPluginDeleter<T>{destroy});
  }

  void Check(const std::string &event) {
    events.push_back(event);
    if (event == failOn) throw Error("boom");
  }

  bool Logon(TDBObjectFactory &f, const std::string &event) {
    events.push_back(event);
    auto e = logonError.find(f.GetDBType());
    if (e != logonError.end()) throw Error(e->second);
    auto r = logonResult.find(f.GetDBType());
    return r == logonResult.end() || r->second;
  }

  // Fills every entry but the session run and the window face.
  void Install() {
    RegisterMysqlClasses();
    RegisterSqliteClasses();
    static FakeLayers *self;
    self = this;
    auto &p = AppPlugins();
    p = TAppPlugins{};
    p.createDBObjectFactory = [this](const std::string &kind) -> std::unique_ptr<TDBObjectFactory> {
      Check("create db " + kind);
      return std::make_unique<RecordingFactory>(kind, this);
    };
    p.logonOption = [](TDBObjectFactory &f) { return OptionOf(f); };
    p.logonFromParams = [this](TDBObjectFactory &f, const std::vector<std::string> &params) {
      return Logon(f, "logon params " + f.GetDBType() + " " + std::to_string(params.size()));
    };
    p.logonFromIni = [this](TDBObjectFactory &f, const std::string &, const std::string &section) {
      return Logon(f, "logon ini " + f.GetDBType() + " " + section);
    };
    p.createSessionObjectFactory = [this] {
      Check("create session factory");
      return Own<TDBToDBSessionObjectFactory>(new int(1), [](TDBToDBSessionObjectFactory *q) {
        self->events.push_back("free session factory");
        delete reinterpret_cast<int *>(q);
      });
    };
    p.bindSessionContext = [this](TDBToDBSessionObjectFactory *f, const TSessionContext &context) {
      boundFactory = f;
      boundContext = context;
    };
    p.createBatchFileCreator = [this](TDBLogonOption *source, TDBLogonOption *target) {
      auto name = [](TDBLogonOption *o) {
        if (!o) return std::string("none");
        return reinterpret_cast<TDBObjectFactory *>(o)->GetDBType();
      };
      Check("create batch " + name(source) + " " + name(target));
      return Own<TLogonBatchFileCreator>(new int(2), [](TLogonBatchFileCreator *q) {
        self->events.push_back("free batch");
        delete reinterpret_cast<int *>(q);
      });
    };
    p.createSessionManager = [this](TLogonBatchFileCreator *batch) {
      Check(std::string("create session manager") + (batch ? " with batch" : ""));
      return Own<TSessionManager>(new int(3), [](TSessionManager *q) {
        self->events.push_back("free session manager");
        delete reinterpret_cast<int *>(q);
      });
    };
  }
};

} // namespace tabuvert::test
