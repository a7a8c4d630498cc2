#pragma once
// Stand-ins for the database and session layers, filled into the plug-in table.
// The app code only holds pointers to the declared classes, so each fake is its
// own struct handed over through a pointer cast and cast back by its deleter.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppPlugins.h"
#include "app/Log.h"
#include "support/TestSupport.h"

namespace tabuvert::test {

struct FakeDB {
  explicit FakeDB(std::string k) : kind(std::move(k)) {}
  std::string kind;
  std::optional<std::string> version; // nullopt: connection closed
  bool logonResult = true;
  std::string logonError; // raised by a logon when not empty
  int option = 0;         // the address stands for its logon settings object
};

struct FakeConvert {
  std::string side; // kind of the bound factory, "unbound" without one
};

// Records what the app asks of the layers, in order.
struct FakeLayers {
  std::vector<std::string> events;
  std::vector<FakeDB *> dbs;
  std::string failOn; // event name whose creation raises Error("boom")

  FakeLayers() = default;
  FakeLayers(const FakeLayers &) = delete;
  // The fakes' deleters report here, so the application goes first.
  ~FakeLayers() {
    TApp::FreeInstance();
    AppPlugins() = TAppPlugins{};
  }

  static TDBObjectFactory *AsFactory(FakeDB *f) { return reinterpret_cast<TDBObjectFactory *>(f); }
  static FakeDB *Db(TDBObjectFactory *f) { return reinterpret_cast<FakeDB *>(f); }
  static FakeDB &Db(TDBObjectFactory &f) { return *reinterpret_cast<FakeDB *>(&f); }

  template <class T, class F> static TPluginPtr<T> Own(F *fake, void (*destroy)(T *)) {
    return TPluginPtr<T>(reinterpret_cast<T *>(fake), TPluginDeleter<T>{destroy});
  }

  void Check(const std::string &event) {
    events.push_back(event);
    if (event == failOn) throw Error("boom");
  }

  // Fills every database and session entry of the plug-in table.
  void Install() {
    static FakeLayers *self;
    self = this;
    auto &p = AppPlugins();
    p = TAppPlugins{};
    p.createDBObjectFactory = [this](const std::string &kind) {
      Check("create db " + kind);
      auto *f = new FakeDB{kind};
      dbs.push_back(f);
      return Own<TDBObjectFactory>(f, [](TDBObjectFactory *q) {
        self->events.push_back("free db " + Db(q)->kind);
        delete Db(q);
      });
    };
    p.createConvertObjectFactory = [this](TDBObjectFactory *side) {
      std::string name = side ? Db(side)->kind : std::string("unbound");
      Check("create convert " + name);
      return Own<TDBConvertObjectFactory>(new FakeConvert{name}, [](TDBConvertObjectFactory *q) {
        auto *c = reinterpret_cast<FakeConvert *>(q);
        self->events.push_back("free convert " + c->side);
        delete c;
      });
    };
    p.dbType = [](TDBObjectFactory &f) { return Db(f).kind; };
    p.logonOption = [](TDBObjectFactory &f) { return reinterpret_cast<TDBLogonOption *>(&Db(f).option); };
    p.serverVersion = [](TDBObjectFactory &f) { return Db(f).version; };
    p.logonFromParams = [this](TDBObjectFactory &f, const std::vector<std::string> &params) {
      events.push_back("logon params " + Db(f).kind + " " + std::to_string(params.size()));
      if (!Db(f).logonError.empty()) throw Error(Db(f).logonError);
      return Db(f).logonResult;
    };
    p.logonFromIni = [this](TDBObjectFactory &f, const std::string &, const std::string &section) {
      events.push_back("logon ini " + Db(f).kind + " " + section);
      if (!Db(f).logonError.empty()) throw Error(Db(f).logonError);
      return Db(f).logonResult;
    };
    p.executeSqlScript = [this](TDBObjectFactory &f, const std::string &script) {
      events.push_back("sql " + Db(f).kind + " " + script);
      if (script.find("fail") != std::string::npos) throw Error("near \"fail\": syntax error");
    };
    p.createSessionObjectFactory = [this] {
      Check("create session factory");
      return Own<TDBToDBSessionObjectFactory>(new int(1), [](TDBToDBSessionObjectFactory *q) {
        self->events.push_back("free session factory");
        delete reinterpret_cast<int *>(q);
      });
    };
    p.createBatchFileCreator = [this](TDBLogonOption *source, TDBLogonOption *target) {
      auto name = [this](TDBLogonOption *o) {
        for (auto *d : dbs)
          if (reinterpret_cast<TDBLogonOption *>(&d->option) == o) return d->kind;
        return std::string(o ? "?" : "none");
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

// XDG_CONFIG_HOME points into a temporary folder while an object lives.
class TempConfigHome {
public:
  TempConfigHome() {
    if (const char *old = getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  }
  ~TempConfigHome() {
    if (old_)
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  const TempDir &Dir() const { return dir_; }

private:
  TempDir dir_;
  std::optional<std::string> old_;
};

} // namespace tabuvert::test
