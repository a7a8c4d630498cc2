/*
 * Exercises the application object from creation to release, its splitting of kind pairs, its
 * program name, version texts and error log, and the stored launch setting. The tests set the
 * command line, the kind pair and the plug-in table first and only then create the application,
 * because creation reads them. Fake layers write their creation and release into one event list,
 * which the tests compare with the expected order. Application, plug-in table, report hook and
 * command line are process-wide, so the fixture resets them around its tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "FakePlugins.h"
#include "app/AppSettings.h"
#include "app/TabuvertApp.h"
#include "db/access/DBConnection.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/KnownFolders.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace tabuvert {
// An application whose kind pair and kind sharing a test chooses.
class TPairApp : public TDBToDB {
public:
  // Static, since the application is built inside Create and a test has no object to configure
  // beforehand. A test assigns pair and same first, then calls Create.
  static inline std::string pair = "MysqlToSqlite";
  static inline bool same = false;
  static TPairApp &Create() { return CreateInstance<TPairApp>(); }
  bool IsSameDBType() const override { return same; }

protected:
  std::string DBTypePair() const override { return pair; }

private:
  friend class TApp;
};
} // namespace tabuvert

namespace {

class AppTest : public ::testing::Test {
protected:
  // The command line and the two TPairApp statics keep what the previous test set, for example the
  // Renamed.exe path, so they get their defaults here. The empty plug-in table means that no
  // database factories are made unless a test installs FakeLayers.
  void SetUp() override {
    AppPlugins() = TAppPlugins{};
    TPairApp::pair = "MysqlToSqlite";
    TPairApp::same = false;
    TApp::SetCommandLine("/usr/bin/tabuvert", {});
  }
  // Report hooks set by the tests capture locals of the test body by reference, so a hook must not
  // survive into the next test. Where a test uses FakeLayers, its destructor has already freed the
  // application, while the event list still existed.
  void TearDown() override {
    TApp::FreeInstance();
    AppPlugins() = TAppPlugins{};
    TExceptionStat::SetReportHook(nullptr);
  }
  TempConfigHome home;
};

// Runs f and gives the message of what it throws. A call that does not throw yields "(no error)",
// so a missing exception shows up as a plain text mismatch.
template <class F> std::string ErrorText(F f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "(no error)";
}

TEST_F(AppTest, AccessorsWithoutApplicationRaise) {
  EXPECT_EQ(ErrorText([] { TApp::GetInstance(); }), "TApp not create.");
  EXPECT_EQ(ErrorText([] { TConvertApp::GetConvertApp(); }), "TConvertApp not create.");
  EXPECT_EQ(ErrorText([] { TDBConvertApp::GetDBConvertApp(); }), "TDBConvertApp not create.");
  EXPECT_FALSE(TApp::IsGUI());
}

// With an empty plug-in table the application still comes up: the kinds are known from the pair
// and both convert factories exist, but the database factories, connections and logon options are
// null and the description is empty.
TEST_F(AppTest, SingletonWithoutDatabaseLayers) {
  TTabuvertApp &app = TTabuvertApp::GetInstance();
  EXPECT_EQ(&TTabuvertApp::GetInstance(), &app);
  EXPECT_EQ(&TApp::GetInstance(), &app);
  EXPECT_EQ(&TDBConvertApp::GetDBConvertApp(), &app);
  EXPECT_EQ(app.SourceDBType(), "Mysql");
  EXPECT_EQ(app.TargetDBType(), "Sqlite");
  EXPECT_EQ(app.AppName(), "tabuvert");
  EXPECT_TRUE(app.IsDBToDB());
  EXPECT_EQ(app.SourceDBFactory(), nullptr);
  EXPECT_EQ(app.TargetDBFactory(), nullptr);
  ASSERT_NE(app.SourceConvertFactory(), nullptr);
  EXPECT_EQ(app.SourceConvertFactory()->GetConnection(), nullptr);
  EXPECT_EQ(app.MakeSessionContext().targetConvertFactory, app.TargetConvertFactory());
  EXPECT_EQ(app.GetSourceLogonOption(), nullptr);
  EXPECT_EQ(app.GetSourceDBDescription(), "");

  // A second application object while one exists is abandoned without a message.
  std::string reported;
  TExceptionStat::SetReportHook([&](const std::string &m) { reported = m; });
  EXPECT_THROW(TPairApp::Create(), AbortError);
  EXPECT_EQ(TApp::Instance(), &app);
  EXPECT_EQ(reported, "");

  TApp::FreeInstance();
  EXPECT_EQ(TApp::Instance(), nullptr);
}

// Release is not simply creation reversed: the session factory goes first, then the two database
// factories, then the session manager, and last the batch creator whose pointer the manager was
// given.
TEST_F(AppTest, ConstructionAndDestructionOrder) {
  FakeLayers layers;
  layers.Install();
  TPairApp &app = TPairApp::Create();
  EXPECT_EQ(layers.events,
            (std::vector<std::string>{"create session factory", "create db Mysql", "create db Sqlite",
                                      "create batch Mysql Sqlite", "create session manager with batch"}));
  EXPECT_EQ(app.SourceConvertFactory()->GetConnection(), &app.SourceDBFactory()->GetConnection());
  EXPECT_EQ(app.TargetConvertFactory()->GetConnection(), &app.TargetDBFactory()->GetConnection());
  // The session object factory's models are bound to the application's factories.
  ASSERT_TRUE(layers.boundContext);
  const TSessionContext &cur = *layers.boundContext;
  EXPECT_EQ(layers.boundFactory, app.SessionObjectFactory());
  EXPECT_FALSE(cur.windowFace);
  EXPECT_EQ(cur.sourceDBFactory, app.SourceDBFactory());
  EXPECT_EQ(cur.targetDBFactory, app.TargetDBFactory());
  EXPECT_EQ(cur.sourceConvertFactory, app.SourceConvertFactory());
  EXPECT_EQ(cur.targetConvertFactory, app.TargetConvertFactory());
  // The comparisons above would also hold if both sides were null; this rules that out for the
  // target.
  EXPECT_NE(cur.targetDBFactory, nullptr);
  // Drops the creation events so that the next comparison sees only the releases.
  layers.events.clear();
  TApp::FreeInstance();
  EXPECT_EQ(layers.events, (std::vector<std::string>{"free session factory", "free db Mysql", "free db Sqlite",
                                                     "free session manager", "free batch"}));
}

// An empty side of the pair gets no database factory and no logon option, and the batch creator
// receives null for it ("none" in the event). When both sides share a kind, one factory serves
// both, so "create db Mysql" appears once.
TEST_F(AppTest, EmptyKindNamesAndSharedFactory) {
  struct Case {
    std::string pair;
    bool same;
    std::vector<std::string> created;
    bool source, target, shared;
  } cases[] = {
      {"MyTo",
       false,
       {"create session factory", "create db Mysql", "create batch Mysql none", "create session manager with batch"},
       true,
       false,
       false},
      {"ToSqlite",
       false,
       {"create session factory", "create db Sqlite", "create batch none Sqlite", "create session manager with batch"},
       false,
       true,
       false},
      {"MysqlToMysql",
       true,
       {"create session factory", "create db Mysql", "create batch Mysql Mysql", "create session manager with batch"},
       true,
       true,
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pair);
    // Made anew in each round: its destructor frees the application and empties the plug-in table,
    // so the next row can create its own application even after a failed check.
    FakeLayers layers;
    layers.Install();
    TPairApp::pair = c.pair;
    TPairApp::same = c.same;
    TPairApp &app = TPairApp::Create();
    EXPECT_EQ(layers.events, c.created);
    EXPECT_EQ(app.SourceDBFactory() != nullptr, c.source);
    EXPECT_EQ(app.TargetDBFactory() != nullptr, c.target);
    EXPECT_EQ(app.GetSourceLogonOption() != nullptr, c.source);
    EXPECT_EQ(app.GetTargetLogonOption() != nullptr, c.target);
    // The pointers are equal when the factory is shared, or when both are null. The "MyTo" row has
    // one null side, so there they must differ.
    EXPECT_EQ(app.SourceDBFactory() == app.TargetDBFactory(), c.shared || (!c.source && !c.target));
    // Both convert factories exist; a side without a factory has no connection.
    EXPECT_EQ(app.SourceConvertFactory()->GetConnection() != nullptr, c.source);
    EXPECT_EQ(app.TargetConvertFactory()->GetConnection() != nullptr, c.target);
    layers.events.clear();
    TApp::FreeInstance();
    // A shared factory is freed once.
    EXPECT_EQ(std::count(layers.events.begin(), layers.events.end(), "free db Mysql"), c.source ? 1 : 0);
  }
}

// The last creation step throws, and everything built before it must be released, the instance
// pointer cleared and the message reported once creation is abandoned with AbortError.
TEST_F(AppTest, FailedConstructionIsReportedAndFreed) {
  FakeLayers layers;
  layers.Install();
  layers.failOn = "create session manager with batch";
  std::string reported;
  TExceptionStat::SetReportHook([&](const std::string &m) { reported = m; });
  EXPECT_THROW(TPairApp::Create(), AbortError);
  EXPECT_EQ(reported, "boom");
  EXPECT_EQ(TApp::Instance(), nullptr);
  // The failing step is recorded before it throws, so five creation events come before the four
  // releases. No "free session manager" is among them, as that object never came to exist.
  std::vector<std::string> frees(layers.events.end() - 4, layers.events.end());
  EXPECT_EQ(frees, (std::vector<std::string>{"free session factory", "free db Mysql", "free db Sqlite", "free batch"}));
}

// The short names My, PG, Mdb, Sql and Ora are turned into full kind names, while a side may be
// empty. A text without "To", such as "Mysql", gives two empty kinds rather than a source alone.
TEST(AppKinds, SplitDBTypePair) {
  struct {
    const char *text, *source, *target;
  } cases[] = {
      {"MysqlToSqlite", "Mysql", "Sqlite"},
      {"MyToSqlite", "Mysql", "Sqlite"},
      {"PGToMdb", "Postgres", "Access"},
      {"SqlToOra", "MsSql", "Oracle"},
      {"SqliteTo", "Sqlite", ""},
      {"ToSqlite", "", "Sqlite"},
      {"Mysql", "", ""},
      {"", "", ""},
  };
  for (const auto &c : cases) {
    auto [s, t] = SplitDBTypePair(c.text);
    EXPECT_EQ(s, c.source) << c.text;
    EXPECT_EQ(t, c.target) << c.text;
  }
}

// The folder and one lower-case ".exe" are removed: "a.exe.exe" keeps its inner "a.exe", and
// "Prog.EXE" stays whole because the match is case-sensitive.
TEST(AppName, FromProgramPath) {
  EXPECT_EQ(ApplicationNameOf("/usr/bin/tabuvert"), "tabuvert");
  EXPECT_EQ(ApplicationNameOf("C:/Tools/Renamed.exe"), "Renamed");
  EXPECT_EQ(ApplicationNameOf("a.exe.exe"), "a.exe");
  EXPECT_EQ(ApplicationNameOf("Prog.EXE"), "Prog.EXE");
}

TEST_F(AppTest, SystemInfoAndDatabaseVersions) {
  FakeLayers layers;
  layers.Install();
  TPairApp::pair = "SqliteToSqlite";
  TPairApp &app = TPairApp::Create();
  // Matched against the whole text, so before any connection is open no version line may follow
  // the separator, which must be a single character.
  std::regex base(R"([^\r\n]+\r\nSystem Language: [^\r\n]+\r\nSystem Decimal Separator: .)");
  std::string info = app.GetSystemInfo();
  EXPECT_TRUE(std::regex_match(info, base)) << info;
  EXPECT_EQ(app.GetSourceDBDescription(), "");
  TempDir d;
  TDBConnection &source = app.SourceDBFactory()->GetConnection();
  source.SetDatabase(d.File("s.db"));
  source.Connect();
  std::string version = source.ServerVersion();
  info = app.GetSystemInfo();
  // Only a connected side adds its version. The target is still closed here, so the text must end
  // with the source's line.
  EXPECT_TRUE(info.ends_with("\r\nSource DB Version: " + version)) << info;
  EXPECT_EQ(app.GetSourceDBDescription(), "DB Type: Sqlite\r\nVersion: " + version);
  EXPECT_EQ(app.GetTargetDBDescription(), "");
  TDBConnection &target = app.TargetDBFactory()->GetConnection();
  target.SetDatabase(d.File("t.db"));
  target.Connect();
  info = app.GetSystemInfo();
  EXPECT_TRUE(info.ends_with("\r\nSource DB Version: " + version + "\r\nDest DB Version: " + version)) << info;
  source.Disconnect();
  target.Disconnect();
}

// Without parameters, Run opens the main window callback, and the error log lies in a folder named
// after the program, here "Renamed", not after the application.
TEST_F(AppTest, WindowFaceLogsErrorsBesideTheProgramName) {
  TApp::SetCommandLine("/opt/x/Renamed.exe", {});
  std::vector<std::string> reported;
  TExceptionStat::SetReportHook([&](const std::string &m) { reported.push_back(m); });
  bool guiSeen = false;
  AppPlugins().runMainWindow = [&] {
    guiSeen = TApp::IsGUI();
    TApp::HandleException("Access violation at address 0");
    GlobalLog().Info("not an error");
    // Neither the handled exception, which is reported at once, nor the info line is held in the
    // error memory. Only the logged "second" is, and ReportIfErrors then reports its own text and
    // empties the memory.
    EXPECT_FALSE(TExceptionStat::ErrorMemory()->HasText());
    GlobalLog().Error("second");
    TExceptionStat::ReportIfErrors("Convert Has Exception.");
    EXPECT_FALSE(TExceptionStat::ErrorMemory()->HasText());
  };
  TTabuvertApp::GetInstance().Run();
  EXPECT_TRUE(guiSeen);
  EXPECT_EQ(TApp::Instance(), nullptr); // the run frees the application
  // The error memory exists only while the window face runs, which is why the checks on its text
  // sit inside the callback.
  EXPECT_EQ(TExceptionStat::ErrorMemory(), nullptr);
  EXPECT_EQ(reported, (std::vector<std::string>{"Access violation at address 0", "Convert Has Exception."}));
  std::string log = ReadFileBytes(home.Dir().File("Renamed/exception.log"));
  std::regex lines(R"(\[[^\]]+\] \[error\]\tAccess violation at address 0\r\n\[[^\]]+\] \[error\]\tsecond\r\n)");
  EXPECT_TRUE(std::regex_match(log, lines)) << log;
  // Once the run is over, a logged error must leave the file as it was.
  GlobalLog().Error("after the window face");
  EXPECT_EQ(ReadFileBytes(home.Dir().File("Renamed/exception.log")), log);
}

// A single parameter is enough to choose the unattended face: the window callback is skipped and
// no folder for the window's error log is made.
TEST_F(AppTest, CommandLineFaceWritesNoWindowErrorLog) {
  TApp::SetCommandLine("/usr/bin/tabuvert", {"anything"});
  bool windowRan = false;
  AppPlugins().runMainWindow = [&] { windowRan = true; };
  TTabuvertApp::GetInstance().Run();
  EXPECT_FALSE(windowRan);
  EXPECT_FALSE(DirectoryExists(home.Dir().File("tabuvert")));
  EXPECT_EQ(TApp::Instance(), nullptr);
}

class AppSettingsTest : public ::testing::Test {
protected:
  TempConfigHome home;
  // The "=" prefix tells a key stored with an empty value ("=") from a key that is absent
  // ("(missing)").
  std::string Stored() {
    IniFile ini(RegistryIniPath());
    return ini.ValueExists(TAppSettings::Key, "NotShowLaunch")
               ? "=" + ini.ReadString(TAppSettings::Key, "NotShowLaunch")
               : "(missing)";
  }
};

// The stored flag is the opposite of ShowLaunch. Any nonzero number or "True" hides the launch,
// while zero, empty and unreadable text such as "yes please" show it. Saving writes -1 for hidden
// and 0 for shown.
TEST_F(AppSettingsTest, NotShowLaunchIsCreatedEmptyAndReadNegated) {
  TAppSettings::Load();
  EXPECT_TRUE(TAppSettings::ShowLaunch());
  EXPECT_EQ(Stored(), "=");
  struct {
    const char *stored;
    bool show;
  } cases[] = {{"1", false}, {"-1", false},   {"True", false}, {"7", false},
               {"0", true},  {"false", true}, {"", true},      {"yes please", true}};
  for (const auto &c : cases) {
    IniFile(RegistryIniPath()).WriteString(TAppSettings::Key, "NotShowLaunch", c.stored);
    TAppSettings::Load();
    EXPECT_EQ(TAppSettings::ShowLaunch(), c.show) << c.stored;
  }
  TAppSettings::SetShowLaunch(false);
  TAppSettings::Save();
  EXPECT_EQ(Stored(), "=-1");
  TAppSettings::SetShowLaunch(true);
  TAppSettings::Save();
  EXPECT_EQ(Stored(), "=0");
}

} // namespace
