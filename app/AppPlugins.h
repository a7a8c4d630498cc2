#pragma once
// What the application object and the command-line runner need from the layers that
// join the application shell later (logon, session objects, batch files, the window
// face). Each layer fills its entries from InstallModules() in TabuvertApp.cpp. An
// empty entry means the layer is not in this build: no database factory (as with an
// empty kind name), no logon, no session run, no window.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabuvert {

class TDBObjectFactory;
class TDBLogonOption;
class TDBToDBSessionObjectFactory;
class TSessionManager;
class TLogonBatchFileCreator;
struct TSessionContext;

// Owner of an object whose class is only declared here: the deleter comes from
// the code that created it, where the class is complete.
template <class T> struct TPluginDeleter {
  void (*destroy)(T *) = nullptr;
  void operator()(T *p) const {
    if (destroy) destroy(p);
  }
};
template <class T> using TPluginPtr = std::unique_ptr<T, TPluginDeleter<T>>;

// Takes over an object; call it where T is a complete type.
template <class T> TPluginPtr<T> AdoptPlugin(std::unique_ptr<T> p) {
  return TPluginPtr<T>(p.release(), TPluginDeleter<T>{[](T *q) { delete q; }});
}

struct TAppPlugins {
  // Database layer.
  // A new factory for a kind name ("Mysql"), the kind's classes registered. While this
  // entry is empty no kind has a factory, so the unattended logon has nothing to do.
  std::function<std::unique_ptr<TDBObjectFactory>(const std::string &kind)> createDBObjectFactory;
  // The logon settings object of the factory's logon (borrowed).
  std::function<TDBLogonOption *(TDBObjectFactory &)> logonOption;
  // Logon from the whole parameter list / from an INI section; true when connected.
  // Raise Error with a complete message when the connection fails.
  std::function<bool(TDBObjectFactory &, const std::vector<std::string> &params)> logonFromParams;
  std::function<bool(TDBObjectFactory &, const std::string &file, const std::string &section)> logonFromIni;

  // Session layer.
  std::function<TPluginPtr<TDBToDBSessionObjectFactory>()> createSessionObjectFactory;
  // Binds the session object factory's models to the application's factories (after both
  // exist).
  std::function<void(TDBToDBSessionObjectFactory *, const TSessionContext &)> bindSessionContext;
  // True when the file's extension belongs to a session kind.
  std::function<bool(TDBToDBSessionObjectFactory *, const std::string &file)> isSessionFile;
  // Loads the session, runs it with a log outputer on logFile, frees everything. True when
  // every item converted completely; raises Error when the session could not be run.
  std::function<bool(TDBToDBSessionObjectFactory *, const std::string &file, const std::string &logFile)> runSession;
  std::function<TPluginPtr<TLogonBatchFileCreator>(TDBLogonOption *source, TDBLogonOption *target)>
      createBatchFileCreator;
  std::function<TPluginPtr<TSessionManager>(TLogonBatchFileCreator *)> createSessionManager;

  // Window face: runs the main window until it closes.
  std::function<void()> runMainWindow;
};

// The process-wide plug-in table.
TAppPlugins &AppPlugins();

} // namespace tabuvert
