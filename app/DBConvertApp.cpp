/*
 * Builds, lends out and frees the objects of a conversion between two databases. CreateDBFactories
 * turns the kind pair into two names, asks the plugin hook for a database factory per kind and
 * gives each side a convert factory tied to that side's connection. MakeSessionContext and
 * RunCommandLine pass these on as plain pointers while this object keeps ownership, so they hold
 * only until FreeDBFactories. A side may have no factory, and the helpers treat that like a closed
 * connection or an absent logon option.
 */
#include "app/DBConvertApp.h"

#include "app/DBConvertCmdLineProcessor.h"

#include <optional>

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "platform/ConvertSettings.h"
#include "platform/KnownFolders.h"
#include "platform/StopSignal.h"

namespace tabuvert {

namespace {
// The server version of the factory's connection; nullopt without a factory or when closed.
std::optional<std::string> OpenServerVersion(TDBObjectFactory *f) {
  if (!f || !f->GetConnection().Connected()) return std::nullopt;
  return f->GetConnection().ServerVersion();
}

std::string Describe(TDBObjectFactory *f) {
  auto version = OpenServerVersion(f);
  if (!version) return "";
  return "DB Type: " + f->GetDBType() + "\r\n" + "Version: " + *version;
}

// The line break leads the text, so a side that is not connected adds nothing at all to the system
// info, not even an empty line.
std::string VersionLine(const char *label, TDBObjectFactory *f) {
  auto version = OpenServerVersion(f);
  return version ? std::string("\r\n") + label + *version : std::string();
}

TDBLogonOption *LogonOptionOf(TDBObjectFactory *f) {
  if (!f || !AppPlugins().logonOption) return nullptr;
  return AppPlugins().logonOption(*f);
}

std::unique_ptr<TDBConvertObjectFactory> CreateConvertFactory(TDBObjectFactory *side,
                                                              const TConvertSettings &settings) {
  auto f = std::make_unique<TDBConvertObjectFactory>(settings);
  // The connection is borrowed from the side's factory; without one the convert factory is still
  // made, only with no connection set.
  if (side) f->SetConnection(&side->GetConnection());
  return f;
}
} // namespace

std::pair<std::string, std::string> SplitDBTypePair(const std::string &pair) {
  // The search is case-sensitive and takes the first match: in "MyToSqlite" it is at 2, so "My" is
  // widened and the text from 4 on is "Sqlite".
  size_t p = pair.find("To");
  if (p == std::string::npos) return {};
  return {ExpandDBTypeAbbreviation(pair.substr(0, p)), ExpandDBTypeAbbreviation(pair.substr(p + 2))};
}

TDBConvertApp &TDBConvertApp::GetDBConvertApp() {
  // A null instance and an application of another class both come out of the cast as null, so both
  // raise the error.
  auto *app = dynamic_cast<TDBConvertApp *>(TApp::Instance());
  if (!app) throw Error("TDBConvertApp not create.");
  return *app;
}

void TDBConvertApp::GetSourceDBType() { sourceDBType_ = SplitDBTypePair(DBTypePair()).first; }
void TDBConvertApp::GetTargetDBType() { targetDBType_ = SplitDBTypePair(DBTypePair()).second; }

void TDBConvertApp::CreateDBFactories() {
  GetSourceDBType();
  GetTargetDBType();
  auto &plugins = AppPlugins();
  if (!sourceDBType_.empty() && plugins.createDBObjectFactory)
    sourceDBFactory_ = plugins.createDBObjectFactory(sourceDBType_);
  // The target pointer is set in both branches, but its owner only in the second; a shared factory
  // also means one shared connection.
  if (IsSameDBType()) {
    targetDBFactory_ = sourceDBFactory_.get();
  } else {
    if (!targetDBType_.empty() && plugins.createDBObjectFactory)
      ownTargetDBFactory_ = plugins.createDBObjectFactory(targetDBType_);
    targetDBFactory_ = ownTargetDBFactory_.get();
  }
  // Read once for the run; without a readable settings folder the defaults hold.
  TConvertSettings settings;
  try {
    settings = TConvertSettings::Load(ConfigIniPath());
  } catch (const std::exception &e) {
    GlobalLog().Warn(std::string("Cannot read the settings, using the defaults: ") + e.what());
  }
  sourceConvertFactory_ = CreateConvertFactory(sourceDBFactory_.get(), settings);
  targetConvertFactory_ = CreateConvertFactory(targetDBFactory_, settings);
}

TSessionContext TDBConvertApp::MakeSessionContext() const {
  TSessionContext context;
  context.sourceDBFactory = sourceDBFactory_.get();
  context.targetDBFactory = targetDBFactory_;
  context.sourceConvertFactory = sourceConvertFactory_.get();
  context.targetConvertFactory = targetConvertFactory_.get();
  context.windowFace = IsGUI();
  return context;
}

void TDBConvertApp::FreeDBFactories() {
  sourceDBFactory_.reset();
  // This pointer may refer to either owner's object, so it is cleared along with them; afterwards
  // the getters return null.
  targetDBFactory_ = nullptr;
  ownTargetDBFactory_.reset();
  sourceConvertFactory_.reset();
  targetConvertFactory_.reset();
}

TDBLogonOption *TDBConvertApp::GetSourceLogonOption() const { return LogonOptionOf(sourceDBFactory_.get()); }
TDBLogonOption *TDBConvertApp::GetTargetLogonOption() const { return LogonOptionOf(targetDBFactory_); }

std::string TDBConvertApp::GetSourceDBDescription() const { return Describe(sourceDBFactory_.get()); }
std::string TDBConvertApp::GetTargetDBDescription() const { return Describe(targetDBFactory_); }

std::string TDBConvertApp::GetSystemInfo() const {
  return TConvertApp::GetSystemInfo() + VersionLine("Source DB Version: ", sourceDBFactory_.get()) +
         VersionLine("Dest DB Version: ", targetDBFactory_);
}

bool TDBConvertApp::RunCommandLine() {
  TDBConvertCmdLineProcessor processor(CommandLineParams());
  processor.SetSessionObjectFactory(SessionObjectFactory());
  processor.SetSourceDBFactory(sourceDBFactory_.get());
  processor.SetTargetDBFactory(targetDBFactory_);
  processor.SetSourceConvertFactory(sourceConvertFactory_.get());
  processor.SetTargetConvertFactory(targetConvertFactory_.get());
  bool result = processor.Execute();
  // Set first so that a stop signal can override it: SIGINT is 2 and gives 130, SIGTERM is 15 and
  // gives 143.
  SetExitCode(int(processor.Outcome().Code()));
  // Stopped by SIGINT or SIGTERM: the shell's code for it (128 + the signal).
  if (int signal = StopSignalReceived()) SetExitCode(128 + signal);
  return result;
}

} // namespace tabuvert
