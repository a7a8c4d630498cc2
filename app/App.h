#pragma once
// The application object: one singleton per process that owns the long-lived
// factories, picks the face (command line with any parameter, else the window)
// and tears everything down at the end.
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace tabuvert {

class TFileLogAppender;
class TMemoryLogAppender;

// Raised to abandon an operation without a message.
class AbortError : public Error {
public:
  AbortError() : Error("Operation aborted") {}
};

class TApp {
public:
  virtual ~TApp();
  TApp(const TApp &) = delete;
  TApp &operator=(const TApp &) = delete;

  // The program path and its parameters (without the program name), as the entry got them.
  static void SetCommandLine(std::string programPath, std::vector<std::string> params);
  static const std::string &ProgramPath();
  static const std::vector<std::string> &CommandLineParams();
  // The process exit code that the run decided (0 until a run sets another).
  static void SetExitCode(int code);
  static int ExitCode();

  // The singleton; raises "TApp not create." when there is none.
  static TApp &GetInstance();
  static TApp *Instance(); // nullptr when none
  // Runs the destruction sequence and clears the singleton; nothing when there is none.
  static void FreeInstance();
  // True while the window face runs; false when no application exists.
  static bool IsGUI();
  // For exceptions that escape window event handlers: logs the message at error level
  // on the global logger, shows the error report while the window face runs, then
  // clears the error memory.
  static void HandleException(const std::string &message);

  // The program file's name without directory and without its first ".exe".
  const std::string &AppName() const { return appName_; }
  // The folder of the window face's "exception.log": the application name inside the
  // user's application-data root.
  std::string GuiErrorLogDir() const;

  virtual bool IsCommandLine() const;
  virtual void Run();
  virtual bool RunCommandLine();
  virtual void RunGUI() = 0;
  virtual std::string GetSystemInfo() const;

protected:
  TApp();
  // The construction steps that follow the TApp part; runs while this is the singleton.
  virtual void Construct() {}
  // Frees what Construct made, in the destruction order; each member only when present.
  virtual void Teardown() {}

  // Makes T the singleton: abandons silently (AbortError) when one exists; when a
  // construction step fails, shows the error report, frees the partly built object
  // and raises AbortError. T declares TApp a friend.
  template <class T> static T &CreateInstance() {
    if (Instance()) throw AbortError();
    std::unique_ptr<TApp> app(new T());
    T &ref = static_cast<T &>(*app);
    Install(std::move(app));
    return ref;
  }

private:
  static void Install(std::unique_ptr<TApp> app);
  void DetachGuiAppenders();

  bool gui_ = false;
  std::unique_ptr<TFileLogAppender> guiErrorFile_;
  std::unique_ptr<TMemoryLogAppender> errorMemory_;
  std::string appName_;
};

// Name of a program file as the application sees it: "dir/Prog.exe" -> "Prog".
std::string ApplicationNameOf(const std::string &programPath);

} // namespace tabuvert
