/*
 * Holds the process's one application object, along with the command line and exit code, and
 * drives it from construction through a run to its release. SetCommandLine has to come before
 * construction, because the constructor takes the application name from the stored path. Install
 * publishes the object before calling Construct, and FreeInstance unpublishes it only after
 * Teardown, so both steps can reach it through GetInstance. Run chooses between the unattended
 * face and the window; the window path alone attaches the two error appenders, and it detaches
 * them on return and on an exception.
 */
#include "app/App.h"

#include <cstdio>
#include <sys/utsname.h>
#include <unistd.h>

#include "base/Log.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "platform/Locale.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
std::unique_ptr<TApp> g_app; // owns the singleton
TApp *g_instance = nullptr;  // set from construction step 3 until destruction ends
std::string g_programPath;
std::vector<std::string> g_params;
int g_exitCode = 0;

// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)"
std::string OsVersionText() {
  std::string pretty;
  std::string text;
  if (TryReadFile("/etc/os-release", text)) {
    for (const auto &line : SplitLines(text)) {
      if (!StartsText("PRETTY_NAME=", line)) continue;
      // Twelve is the length of "PRETTY_NAME=". The loop goes on after a match, so the last such
      // line wins.
      pretty = Trim(line.substr(12));
      // The size test keeps a lone quote from counting as both the opening and the closing one.
      if (pretty.size() >= 2 && (pretty.front() == '"' || pretty.front() == '\'') && pretty.back() == pretty.front())
        pretty = pretty.substr(1, pretty.size() - 2);
    }
  }
  struct utsname u {};
  std::string kernel;
  if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
  if (pretty.empty()) return kernel;
  return kernel.empty() ? pretty : pretty + " (" + kernel + ")";
}
} // namespace

std::string ApplicationNameOf(const std::string &programPath) {
  std::string name = ExtractFileName(programPath);
  // Case matters here and the first match is cut wherever it stands: "Tool.exe.bak" gives
  // "Tool.bak", while "Tool.EXE" stays as it is.
  if (size_t p = name.find(".exe"); p != std::string::npos) name.erase(p, 4);
  return name;
}

TApp::TApp() {
  std::string path = g_programPath;
  if (path.empty()) {
    char buf[4096];
    // readlink adds no terminating zero, so the text is taken by its length n. On failure n is -1,
    // the path stays empty and the fixed name below is used.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) path.assign(buf, size_t(n));
  }
  appName_ = ApplicationNameOf(path);
  if (appName_.empty()) appName_ = "tabuvert";
}

TApp::~TApp() {
  DetachGuiAppenders();
  // The comparison keeps the end of some other TApp object from clearing the current singleton.
  if (g_instance == this) g_instance = nullptr;
}

void TApp::SetCommandLine(std::string programPath, std::vector<std::string> params) {
  g_programPath = std::move(programPath);
  g_params = std::move(params);
}

const std::string &TApp::ProgramPath() { return g_programPath; }
const std::vector<std::string> &TApp::CommandLineParams() { return g_params; }
void TApp::SetExitCode(int code) { g_exitCode = code; }
int TApp::ExitCode() { return g_exitCode; }

TApp &TApp::GetInstance() {
  if (!g_instance) throw Error("TApp not create.");
  return *g_instance;
}

TApp *TApp::Instance() { return g_instance; }

void TApp::Install(std::unique_ptr<TApp> app) {
  TApp *p = app.get();
  // Set before Construct, whose steps may ask for the singleton.
  g_instance = p;
  g_app = std::move(app);
  try {
    p->Construct();
  } catch (const AbortError &) {
    FreeInstance();
    throw;
  } catch (const std::exception &e) {
    std::string msg = e.what();
    // A failure to log must not prevent the report and the cleanup that follow.
    try {
      GlobalLog().Error(msg);
    } catch (const std::exception &) {
    }
    TExceptionStat::ShowErrorReport(msg);
    // Without the window face nobody would see why the program did not start.
    if (!IsGUI()) std::fprintf(stderr, "%s: %s\n", p->AppName().c_str(), msg.c_str());
    FreeInstance();
    throw AbortError();
  }
}

void TApp::FreeInstance() {
  if (!g_app) return;
  // Emptying g_app first makes a nested FreeInstance call return at once. Teardown is virtual and
  // so has to run before the destructor, while the derived part still exists.
  std::unique_ptr<TApp> app = std::move(g_app);
  app->Teardown();
  g_instance = nullptr;
  app.reset();
}

bool TApp::IsGUI() { return g_instance && g_instance->gui_; }

void TApp::HandleException(const std::string &message) {
  GlobalLog().Error(message);
  if (IsGUI()) TExceptionStat::ShowErrorReport(message);
  if (auto *memory = TExceptionStat::ErrorMemory()) memory->Clear();
}

std::string TApp::GuiErrorLogDir() const { return CombinePath(UserAppDataRoot(), appName_); }

bool TApp::IsCommandLine() const { return !g_params.empty(); }

bool TApp::RunCommandLine() { return false; }

void TApp::DetachGuiAppenders() {
  // The logger and TExceptionStat were given raw pointers, so these are withdrawn before the
  // appenders are freed. An error memory that someone else has set is left in place. A second call
  // finds both members empty and does nothing.
  if (errorMemory_ && TExceptionStat::ErrorMemory() == errorMemory_.get()) TExceptionStat::SetErrorMemory(nullptr);
  if (guiErrorFile_) TLog::RemoveAppender(guiErrorFile_.get());
  if (errorMemory_) TLog::RemoveAppender(errorMemory_.get());
  guiErrorFile_.reset();
  errorMemory_.reset();
}

void TApp::Run() {
  GlobalLog().Debug("Start " + appName_);
  if (IsCommandLine()) {
    try {
      RunCommandLine();
    } catch (const std::exception &e) {
      GlobalLog().Debug(e.what());
      // Reached only when the report itself failed (for example an unwritable log file).
      std::fprintf(stderr, "%s: %s\n", appName_.c_str(), e.what());
      SetExitCode(2);
    }
    return;
  }
  // HandleException shows its report only while this flag is set, so it has to be true before
  // RunGUI starts.
  gui_ = true;
  std::string dir = GuiErrorLogDir();
  if (!ForceDirectories(dir)) throw Error("Cannot create \"" + dir + "\"", ErrorKind::IO);
  guiErrorFile_ = std::make_unique<TFileLogAppender>(CombinePath(dir, "exception.log"), LogLevel::Error);
  errorMemory_ = std::make_unique<TMemoryLogAppender>(1024, LogLevel::Error);
  GlobalLog().AddAppender(guiErrorFile_.get());
  GlobalLog().AddAppender(errorMemory_.get());
  TExceptionStat::SetErrorMemory(errorMemory_.get());
  try {
    // Blocks until the window face ends; the error appenders must stay attached for that whole
    // time.
    RunGUI();
  } catch (...) {
    DetachGuiAppenders();
    throw;
  }
  DetachGuiAppenders();
}

std::string TApp::GetSystemInfo() const {
  const LocaleInfo &loc = UserLocale();
  return OsVersionText() + "\r\n" + "System Language: " + loc.languageName + "\r\n" +
         "System Decimal Separator: " + std::string(1, loc.decimalSeparator);
}

} // namespace tabuvert
