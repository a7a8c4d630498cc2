/*
 * Checks how logon settings travel between the option objects and their outside forms: sections of
 * a session file, the saved-logon list in the settings store, command-line parameters and the text
 * used for display or batch commands. Most storage tests fill an option, save it, look at the raw
 * stored values and then load them into a fresh option, so both directions are tested apart.
 * Passwords get special care: enciphered in files, left out of the list unless asked for, masked
 * in batch text. The tests on the list use the user store, except for one that injects its own.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "LogonTestEnv.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/KnownFolders.h"
#include "platform/NameValueList.h"
#include "platform/SettingsStore.h"

using namespace tabuvert;
using tabuvert::test::Params;

namespace {
// The tests compare with this fixed text for the logon and the SSH password alike, so enciphering
// must give the same result each time.
const char *kSecretHex = "f7cae3e4a661cee2"; // "secret" under the default pass phrase

// Returns the permission bits alone: a regular file's 0100600 & 0777 gives 0600. A file that
// cannot be examined gives 0, which fails a comparison with 0600.
unsigned FileMode(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// Port 3307 and UseUnicode "True" differ from what a section without these keys loads (3306 and
// "False"), so a value lost on the way shows up in the comparisons.
TMysqlDBLogonOption SampleMysql() {
  TMysqlDBLogonOption o;
  o.Username = "root";
  o.Password = "secret";
  o.Server = "db.example";
  o.Database = "shop";
  o.Port = "3307";
  o.UseUnicode = "True";
  return o;
}

class LogonOptionTest : public test::AppDataTest {};
} // namespace

// ---- INI sections ----------------------------------------------------------

TEST_F(LogonOptionTest, IniSectionHoldsEncipheredPasswordEvenWithoutSavePassword) {
  std::string f = dir_.File("copy.uld");
  WriteFileText(f, "[Options]\r\nKeep=1\r\n"); // a session file written earlier, world-readable
  chmod(f.c_str(), 0644);
  TMysqlDBLogonOption src = SampleMysql();
  // SavePassword governs the saved-logon list. A session file needs its password to log on later,
  // so it is written, enciphered, even with the flag off.
  src.SavePassword = false;
  src.SaveToIni(f, "SourceDB");
  TSqliteDBLogonOption dst;
  dst.Database = "/data/out.db";
  dst.UseUnicode = "False";
  // The second save goes into the same file and must leave the first section and [Options] as they
  // were.
  dst.SaveToIni(f, "TargetDB");

  // Saving narrows the mode from 0644 to 0600, even for a file that existed before.
  EXPECT_EQ(FileMode(f), 0600u);
  IniFile ini(f);
  EXPECT_EQ(ini.ReadString("Options", "Keep"), "1");
  // The list comparison fixes the order of the keys as well as their values. The text "True" is
  // stored as 1 and comes back as "True" on loading.
  EXPECT_EQ(ini.ReadSectionValues("SourceDB"),
            (std::vector<std::string>{"SavePassword=0", "PasswordEncrypted=1", std::string("Password=") + kSecretHex,
                                      "UseUnicode=1", "UseSSH=0", "DBType=Mysql", "Server=db.example", "Port=3307",
                                      "Username=root", "Database=shop"}));
  // An empty password stays empty in the file but still carries PasswordEncrypted=1, so loading
  // has to accept that pair.
  EXPECT_EQ(ini.ReadSectionValues("TargetDB"),
            (std::vector<std::string>{"SavePassword=0", "PasswordEncrypted=1", "Password=", "UseUnicode=0", "UseSSH=0",
                                      "DBType=Sqlite", "Database=/data/out.db"}));

  TMysqlDBLogonOption back;
  // The section was written as "SourceDB"; reading it in lower case shows that section names
  // ignore case.
  back.LoadFromIni(f, "sourcedb");
  EXPECT_EQ(back.Password, "secret");
  EXPECT_TRUE(back.PasswordEncrypted);
  EXPECT_EQ(back.GetConnectionDescription(), "root@db.example:3307:shop");
  EXPECT_EQ(back.UseUnicode, "True");
  TSqliteDBLogonOption dback;
  dback.LoadFromIni(f, "TargetDB");
  EXPECT_EQ(dback.Database, "/data/out.db");
  EXPECT_EQ(dback.Password, "");
}

TEST_F(LogonOptionTest, IniSectionReadDefaultsAndClearPasswords) {
  std::string f = dir_.File("hand.uld");
  // Three hand-written sections: one with a clear password and few keys, one marked enciphered
  // with no password, and one whose mark does not fit its text.
  WriteFileText(f, "[SourceDB]\r\nPassword=plain pw\r\nServer=h\r\n"
                   "[TargetDB]\r\nPasswordEncrypted=1\r\nPassword=\r\nDatabase=rel.db\r\n"
                   "[Bad]\r\nPasswordEncrypted=1\r\nPassword=plain pw\r\n");
  TMysqlDBLogonOption m;
  // Set beforehand to show that loading a section without the UseSSH key turns it off rather than
  // keeping the old value.
  m.UseSSH = true;
  m.LoadFromIni(f, "SourceDB");
  EXPECT_EQ(m.Password, "plain pw"); // no PasswordEncrypted key: taken as clear text
  EXPECT_FALSE(m.PasswordEncrypted);
  // Keys missing from the section get defaults: port 3306, no Unicode and SSH port 22.
  EXPECT_EQ(m.Port, "3306");
  EXPECT_EQ(m.UseUnicode, "False");
  EXPECT_FALSE(m.UseSSH);
  EXPECT_EQ(m.SSHOption.SSHPort, 22);

  TSqliteDBLogonOption s;
  s.LoadFromIni(f, "TargetDB");
  EXPECT_EQ(s.Password, ""); // enciphered flag with an empty text: nothing to decipher
  EXPECT_EQ(s.Database, "rel.db");

  try {
    m.LoadFromIni(f, "Bad");
    ADD_FAILURE() << "a clear password marked enciphered must not load";
  } catch (const Error &e) {
    // "plain pw" is not hexadecimal, so deciphering fails. The message names the section and both
    // ways to repair it, and does not repeat the password.
    EXPECT_STREQ(e.what(), "The Password of section [Bad] is marked enciphered but is not (Error: not a Hex String); "
                           "put the output of `tabuvert --encipher-password` there, or the password in clear with "
                           "PasswordEncrypted=0");
  }
}

TEST_F(LogonOptionTest, IniSshKeysOnlyWithTunnel) {
  std::string f = dir_.File("ssh.uld");
  TMysqlDBLogonOption m = SampleMysql();
  m.UseSSH = true;
  m.SSHOption.SSHHost = "gate.example";
  m.SSHOption.SSHPort = 2222;
  m.SSHOption.SSHUserName = "tunnel";
  m.SSHOption.SSHPassword = "secret";
  m.SaveToIni(f, "SourceDB");
  IniFile ini(f);
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHPassword"), kSecretHex);
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHPasswordEncrypted"), "1");
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHPort"), "2222");

  TMysqlDBLogonOption back;
  back.LoadFromIni(f, "SourceDB");
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.SSHOption.SSHHost, "gate.example");
  EXPECT_EQ(back.SSHOption.SSHPort, 2222);
  EXPECT_EQ(back.SSHOption.SSHUserName, "tunnel");
  EXPECT_EQ(back.SSHOption.SSHPassword, "secret");
  // With a tunnel the description shows the SSH host in place of the server, yet the port is still
  // the database's 3307, not the SSH port 2222.
  EXPECT_EQ(back.GetConnectionDescription(), "SSH root@gate.example:3307:shop");

  m.UseSSH = false;
  m.SaveToIni(dir_.File("plain.uld"), "SourceDB");
  // The option still holds the SSH values, but with UseSSH off they are not written. The new file
  // makes sure no keys from the first save are found.
  EXPECT_FALSE(IniFile(dir_.File("plain.uld")).ValueExists("SourceDB", "SSHHost"));
}

TEST_F(LogonOptionTest, LoadFromIniExpandsARelativeName) {
  std::string f = dir_.File("rel.uld");
  WriteFileText(f, "[SourceDB]\r\nServer=fromfile\r\n");
  // The working directory belongs to the whole process, so it is remembered here and put back
  // before the check.
  std::string old = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.Path());
  TMysqlDBLogonOption m;
  // The folder "sub" is not created by this test. The name can work if "sub/.." is removed from
  // the text first; a POSIX file system would look for "sub" and fail.
  m.LoadFromIni("./sub/../rel.uld", "SourceDB");
  std::filesystem::current_path(old);
  EXPECT_EQ(m.Server, "fromfile");
}

// ---- Saved-logon list ------------------------------------------------------

TEST_F(LogonOptionTest, SavedLogonKeepsPasswordOnlyWhenAsked) {
  TMysqlDBLogonOption m = SampleMysql();
  std::string name = m.GetConnectionDescription();
  m.SavePassword = false;
  m.SaveToRegistry(name);
  auto store = SettingsStore::OpenUserStore();
  // A saved logon is a key below the kind's list, named by its connection description.
  std::string key = "Software\\Quenlor\\MysqlList\\root@db.example:3307:shop";
  // The default "absent" tells a stored empty value from a missing one: the password value is
  // written, but empty.
  EXPECT_EQ(store->ReadString(key, "Password", "absent"), "");
  EXPECT_EQ(store->ReadString(key, "Save Password"), "0");
  EXPECT_EQ(store->ReadString(key, "Port"), "3307");
  EXPECT_EQ(FileMode(RegistryIniPath()), 0600u);

  m.SavePassword = true;
  m.SaveToRegistry(name);
  // The store is opened again so that the check reads what the second save wrote.
  store = SettingsStore::OpenUserStore();
  EXPECT_EQ(store->ReadString(key, "Password"), kSecretHex);
  EXPECT_EQ(store->ReadString(key, "PasswordEncrypted"), "1");

  TMysqlDBLogonOption back;
  back.LoadFromRegistry(name);
  EXPECT_EQ(back.Password, "secret");
  EXPECT_TRUE(back.SavePassword);
  EXPECT_EQ(back.Username, "root");
  EXPECT_EQ(back.Server, "db.example");
  EXPECT_EQ(back.Port, "3307");
  EXPECT_EQ(back.Database, "shop");
  EXPECT_EQ(back.UseUnicode, "True");

  // A name that was never saved leaves the settings alone.
  back.LoadFromRegistry("nobody@nowhere");
  EXPECT_EQ(back.Server, "db.example");
}

TEST_F(LogonOptionTest, SavedLogonSshSettings) {
  TMysqlDBLogonOption m = SampleMysql();
  m.UseSSH = true;
  // The values follow the declaration order of the struct's fields, so a field added or moved
  // there changes what they mean here.
  m.SSHOption = {"gate.example", 2200, "tunnel", true, "secret", false};
  m.SaveToRegistry("via gate");
  // Turning off SSHSavePassword drops the SSH password alone; both entries are saved from the same
  // object under different names.
  m.SSHOption.SSHSavePassword = false;
  m.SaveToRegistry("via gate, no ssh password");

  TMysqlDBLogonOption a, b;
  a.LoadFromRegistry("via gate");
  EXPECT_TRUE(a.UseSSH);
  EXPECT_EQ(a.SSHOption.SSHHost, "gate.example");
  EXPECT_EQ(a.SSHOption.SSHPort, 2200);
  EXPECT_EQ(a.SSHOption.SSHUserName, "tunnel");
  EXPECT_EQ(a.SSHOption.SSHPassword, "secret");
  b.LoadFromRegistry("via gate, no ssh password");
  EXPECT_EQ(b.SSHOption.SSHPassword, "");
  EXPECT_EQ(SettingsStore::OpenUserStore()->ReadString("Software\\Quenlor\\MysqlList\\via gate, no ssh password",
                                                       "SSHPassword", "absent"),
            "");
}

TEST_F(LogonOptionTest, SavedLogonNamesAndLastUsed) {
  TSqliteDBLogonOption s;
  s.Database = "C:\\data\\a.db";
  s.UseUnicode = "True";
  s.SaveToRegistry(s.GetConnectionDescription());
  s.SetLastLogonName(s.GetConnectionDescription(), "Dest");
  auto store = SettingsStore::OpenUserStore();
  EXPECT_TRUE(store->KeyExists("Software\\Quenlor\\SqliteList\\C://data//a.db"));
  // This key lies beside the saved logons but is not one, so the list of names must leave it out.
  store->CreateKey("Software\\Quenlor\\SqliteList\\LastTime");
  // The list also reads this second spelling of a backslash: "D:_$slash$_b.db" comes out as
  // "D:\b.db".
  store->CreateKey("Software\\Quenlor\\SqliteList\\D:_$slash$_b.db");
  store->WriteString("Software\\Quenlor\\SqliteList\\bare", "Database", "/x.db"); // no UseUnicode value

  // The old entry must vanish: the call replaces the list rather than adding to it.
  std::vector<std::string> names{"stale"};
  s.GetSavedLogonNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"C:\\data\\a.db", "D:\\b.db", "bare"}));
  // The last used name is kept separately for each role. Setting it for "Dest" leaves "Source"
  // empty.
  EXPECT_EQ(s.GetLastLogonName("Dest"), "C:\\data\\a.db");
  EXPECT_EQ(s.GetLastLogonName("Source"), "");
  // Here the name is a value, not a key, so its backslashes are stored unchanged.
  EXPECT_EQ(store->ReadString("Software\\Quenlor\\SqliteList", "LastDestServer"), "C:\\data\\a.db");

  TSqliteDBLogonOption back;
  back.LoadFromRegistry("C:\\data\\a.db");
  EXPECT_EQ(back.Database, "C:\\data\\a.db");
  EXPECT_EQ(back.UseUnicode, "True");
  back.LoadFromRegistry("bare");
  // A saved logon without this value loads as "0", whereas a session-file section without it loads
  // as "False".
  EXPECT_EQ(back.UseUnicode, "0");
  EXPECT_EQ(back.Database, "/x.db");
}

TEST_F(LogonOptionTest, InjectedStoreAndListWords) {
  SettingsStore store(dir_.File("other.ini"));
  TMysqlDBLogonOption m = SampleMysql();
  // The option is given the address of the store, so the store is declared first and outlives it.
  m.SetSettingsStore(&store);
  m.SaveToRegistry("x");
  EXPECT_TRUE(store.KeyExists("Software\\Quenlor\\MysqlList\\x"));
  // With a store injected, saving must not touch the user's settings file.
  EXPECT_FALSE(FileExists(RegistryIniPath()));
  EXPECT_EQ(m.GetLogonKey("a\\b"), "Software\\Quenlor\\MysqlList\\a//b");
  // The word in the list's key can differ from the kind's name: "PostgreSQL" is shortened and "SQL
  // Server" loses its blank.
  EXPECT_EQ(TDBLogonOption::ListWord("PostgreSQL"), "Postgres");
  EXPECT_EQ(TDBLogonOption::ListWord("SQL Server"), "SqlServer");
  EXPECT_EQ(TSqliteDBLogonOption().GetRegistryKey(), "Software\\Quenlor\\SqliteList");
}

// ---- Command-line parameters -----------------------------------------------

TEST(LogonParams, PrefixedNamesFirstThenPlain) {
  // One parameter list is loaded into both kinds. The row then gives the six values expected for
  // MySQL and the three for SQLite.
  struct Case {
    NameValueList params;
    const char *user, *password, *server, *database, *port, *myUnicode;
    const char *liteDatabase, *litePassword, *liteUnicode;
  };
  // In the first row each plain name has the value x, so an x in a result would mean that the
  // prefixed name lost. The blanks around " u1 " are trimmed, and "True" and "TRUE" both become
  // "true".
  const Case cases[] = {
      {Params({"mysql_username= u1 ", "mysql_password=p1", "mysql_server=s1", "mysql_database=d1", "mysql_port=3310",
               "mysql_unicode=True", "sqlite_database=/f.db", "sqlite_password=lp", "sqlite_unicode=TRUE", "username=x",
               "password=x", "server=x", "database=x", "port=x", "unicode=x"}),
       "u1", "p1", "s1", "d1", "3310", "true", "/f.db", "lp", "true"},
      // Plain names reach both kinds; the SQLite character handling has no plain name.
      {Params({"username=u2", "password=p2", "server=s2", "database=d2", "port=1", "unicode=False"}), "u2", "p2", "s2",
       "d2", "1", "false", "d2", "p2", "False"},
      // An empty prefixed value falls back to the plain name.
      {Params({"mysql_server=  ", "server=s3", "logfile=l.log"}), "", "", "s3", "", "", "", "", "", "False"},
  };
  for (const auto &c : cases) {
    TMysqlDBLogonOption m;
    m.UseSSH = true;
    m.LoadFromParams(c.params);
    EXPECT_EQ(m.Username, c.user);
    EXPECT_EQ(m.Password, c.password);
    EXPECT_EQ(m.Server, c.server);
    EXPECT_EQ(m.Database, c.database);
    // Where no port is given, the load leaves it empty and does not keep the option's default of
    // 3306. The empty text becomes 3306 when the settings are written to the connection.
    EXPECT_EQ(m.Port, c.port);
    EXPECT_EQ(m.UseUnicode, c.myUnicode);
    EXPECT_TRUE(m.UseSSH); // parameters leave the tunnel settings alone
    TSqliteDBLogonOption s;
    s.LoadFromParams(c.params);
    EXPECT_EQ(s.Database, c.liteDatabase);
    EXPECT_EQ(s.Password, c.litePassword);
    EXPECT_EQ(s.UseUnicode, c.liteUnicode);
  }
}

// ---- Validate, descriptions, batch parameters ------------------------------

TEST(LogonValidate, MessagesInOrder) {
  struct Case {
    const char *user, *password, *server, *port, *message;
  };
  // Each row fills one field more than the row before, so the message must name the first one
  // still empty. The last row has no database and is still valid.
  const Case cases[] = {
      {"", "", "", "", "Please enter Username."},
      {"u", "", "", "", "Please enter Password."},
      {"u", "p", "", "", "Please enter Server (hostname or ip)."},
      {"u", "p", "s", "", "Please enter Port."},
      {"u", "p", "s", "3306", ""},
  };
  for (const auto &c : cases) {
    TMysqlDBLogonOption m;
    m.Username = c.user;
    m.Password = c.password;
    m.Server = c.server;
    m.Port = c.port;
    // An empty expected message stands for valid settings, so the result of Validate follows from
    // the message column.
    EXPECT_EQ(m.Validate(), std::string(c.message).empty());
    EXPECT_EQ(m.ErrorMessage, c.message);
  }
  test::TempDir d;
  TSqliteDBLogonOption s;
  EXPECT_FALSE(s.Validate());
  EXPECT_EQ(s.ErrorMessage, "Please choose Sqlite file.");
  s.Database = d.File("none.db");
  EXPECT_FALSE(s.Validate());
  EXPECT_EQ(s.ErrorMessage, "File " + d.File("none.db") + " not exists.");
  // An empty file is enough, because validation looks for the file and not for its content.
  WriteFileText(s.Database, "");
  EXPECT_TRUE(s.Validate());
  // The message of the earlier failure must be cleared by a successful check.
  EXPECT_EQ(s.ErrorMessage, "");
}

TEST(LogonDescription, ConnectionNames) {
  struct Case {
    const char *user, *server, *port, *database, *expected;
  };
  // Parts that are empty are left out together with their separators, and a port that is not a
  // number counts as empty: "abc" gives "root@h".
  const Case cases[] = {
      {"root", "h", "3306", "db", "root@h:3306:db"}, {"", "h", "", "db", "h:db"},        {"", "", "", "db", "db"},
      {"root", "h", "3306", "", "root@h:3306"},      {"root", "h", "abc", "", "root@h"}, {"", "", "", "", ""},
  };
  for (const auto &c : cases) {
    TMysqlDBLogonOption m;
    m.Username = c.user;
    m.Server = c.server;
    m.Port = c.port;
    m.Database = c.database;
    // A password is set so that the exact comparison would reveal it in the description.
    m.Password = "secret";
    EXPECT_EQ(m.GetConnectionDescription(), c.expected);
  }
  TMysqlDBLogonOption m = SampleMysql();
  m.UseSSH = true;
  // A flag that is on is printed as -1 and one that is off as 0, while UseUnicode appears exactly
  // as it was entered.
  EXPECT_EQ(m.GetDescription(), "DBType: Mysql, UseSSH: -1, UseUnicode: True");
  TSqliteDBLogonOption s;
  s.Database = "/d/x.db";
  s.UseUnicode = "false";
  EXPECT_EQ(s.GetDescription(), "DBType: Sqlite, UseSSH: 0, UseUnicode: false");
  EXPECT_EQ(s.GetConnectionDescription(), "/d/x.db");
  EXPECT_EQ(s.GetLogonType(), "Sqlite");
}

TEST(LogonBatchParams, ItemsInOrderWithPasswordHidden) {
  TMysqlDBLogonOption m = SampleMysql();
  // The text starts with a blank so that it can be appended to a command. The password is replaced
  // by six stars.
  EXPECT_EQ(m.GetBatchParams(), " mysql_username=\"root\" mysql_password=\"******\" mysql_server=\"db.example\""
                                " mysql_database=\"shop\" mysql_port=\"3307\" mysql_unicode=\"True\"");
  TSqliteDBLogonOption s;
  // Inside double quotes a shell still acts on the dollar sign, the quote, the backquote and the
  // backslash. The expected text has a backslash before each, so the file name arrives unchanged.
  s.Database = "/home/me/$HOME/\"q\"`id`\\.db";
  s.UseUnicode = "False";
  EXPECT_EQ(
      s.GetBatchParams(),
      " sqlite_database=\"/home/me/\\$HOME/\\\"q\\\"\\`id\\`\\\\.db\" sqlite_password=\"\" sqlite_unicode=\"False\"");
  // The password now has ten characters and still shows six stars, so its length is not given
  // away. An empty one, as above, stays empty.
  s.Password = "top\"secret";
  EXPECT_EQ(s.GetBatchParams().find("secret"), std::string::npos);
  EXPECT_NE(s.GetBatchParams().find("sqlite_password=\"******\""), std::string::npos);
}

TEST(LogonRegistry, CreatedByName) {
  // Creation by name works from a registry, so both classes must be registered before the calls
  // below.
  RegisterMysqlDBLogonOption();
  RegisterSqliteDBLogonOption();
  auto m = TRttiUtil::CreateObjectAs<TDBLogonOption>("UMysqlDBLogonOption.TMysqlDBLogonOption");
  EXPECT_EQ(m->GetDBType(), "Mysql");
  EXPECT_EQ(dynamic_cast<TMysqlDBLogonOption &>(*m).Port, "3306");
  auto s = TRttiUtil::CreateObjectAs<TDBLogonOption>("USqliteDBLogonOption.TSqliteDBLogonOption");
  EXPECT_EQ(s->GetRegistryKey(), "Software\\Quenlor\\SqliteList");
}

TEST_F(LogonOptionTest, SavedLogonNameWithBrackets) {
  TSqliteDBLogonOption s;
  // Brackets enclose section names in an INI file such as the one behind the store. A name
  // containing them must survive both loading by name and listing.
  s.Database = "/data/[2024] sales.db";
  s.SaveToRegistry(s.GetConnectionDescription());
  TSqliteDBLogonOption back;
  back.LoadFromRegistry("/data/[2024] sales.db");
  EXPECT_EQ(back.Database, "/data/[2024] sales.db");
  std::vector<std::string> names;
  back.GetSavedLogonNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"/data/[2024] sales.db"}));
}
