/*
 * Moves logon settings between memory and their stores, and between memory and a live connection
 * with its tunnel. The public load and save methods locate the section or key and then call the
 * virtual ReadIni, WriteIni, ReadRegistry or WriteRegistry, where a derived class first lets its
 * base handle the shared fields. Passwords are deciphered on the way in and enciphered on the way
 * out, steered by a flag stored beside each one. The two stores differ on purpose: an INI section
 * receives the password regardless of the save flags, while a saved logon keeps it only when the
 * matching flag is set.
 */
#include "db/LogonOption.h"

#include "platform/Error.h"

#include <filesystem>

#include "db/PasswordCipher.h"
#include "db/SSHConnection.h"
#include "db/access/DBConnection.h"
#include "platform/IniFile.h"
#include "platform/NameValueList.h"
#include "platform/SettingsStore.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
// A stored password: deciphered when it was written enciphered and is not empty.
std::string StoredToClear(const std::string &stored, bool encrypted) {
  return (encrypted && !stored.empty()) ? DecryptPassword(stored) : stored;
}

// Empty stays empty instead of becoming cipher text, which matches StoredToClear leaving empty
// text alone.
std::string ClearToStored(const std::string &clear) { return clear.empty() ? std::string() : EncryptPassword(clear); }

bool ReadStoreBool(const SettingsStore &store, const std::string &key, const char *name, bool def) {
  return StrToBoolDef(store.ReadString(key, name), def);
}
} // namespace

// ---- TLogonOption ----------------------------------------------------------

template <class F> void TLogonOption::WithStore(F &&f) const {
  // A borrowed store takes precedence and stays open afterwards; otherwise the store opened below
  // lives only for this one call of f.
  if (store_) {
    f(*store_);
    return;
  }
  auto store = SettingsStore::OpenUserStore();
  f(*store);
}

bool TLogonOption::Validate() {
  // Clears the message of an earlier failure, so a derived check can start from here.
  ErrorMessage.clear();
  return true;
}

void TLogonOption::LoadFromRegistry(const std::string &name) {
  std::string key = GetLogonKey(name);
  WithStore([&](SettingsStore &store) {
    // When the key is missing, the fields keep the values they had before the call.
    if (store.KeyExists(key)) ReadRegistry(store, key);
  });
}

void TLogonOption::SaveToRegistry(const std::string &name) {
  std::string key = GetLogonKey(name);
  WithStore([&](SettingsStore &store) {
    store.CreateKey(key);
    WriteRegistry(store, key);
  });
}

void TLogonOption::LoadFromIni(const std::string &fileName, const std::string &section) {
  std::error_code ec;
  // The error_code form does not raise when the path cannot be resolved; the name is then used as
  // given. Otherwise "." and ".." parts are folded, so "/a/./b/../c.ini" becomes "/a/c.ini".
  std::filesystem::path full = std::filesystem::absolute(fileName, ec);
  IniFile ini(ec ? fileName : full.lexically_normal().string());
  ReadIni(ini, section);
}

void TLogonOption::SaveToIni(const std::string &fileName, const std::string &section) {
  IniFile ini(fileName, false);
  // Has to be set before UpdateFile, so that it is in force when the file is written.
  ini.SetPrivate(true);
  WriteIni(ini, section);
  ini.UpdateFile();
}

void TLogonOption::LoadFromParams(const NameValueList &) {}

// A password of a logon section; one marked enciphered that is not says where it is and
// how to make one.
static std::string IniPassword(const IniFile &ini, const std::string &section, const std::string &key, bool encrypted) {
  try {
    return StoredToClear(ini.ReadString(section, key, ""), encrypted);
  } catch (const Error &e) {
    // Names the exact entry to correct: for key "SSHPassword" the text suggests
    // "SSHPasswordEncrypted=0".
    throw Error("The " + key + " of section [" + section + "] is marked enciphered but is not (" + e.message() +
                "); put the output of `tabuvert --encipher-password` there, or the password in clear with " + key +
                "Encrypted=0");
  }
}

void TLogonOption::ReadIni(const IniFile &ini, const std::string &section) {
  SavePassword = ini.ReadBool(section, "SavePassword", false);
  // Read before the password, because it decides whether the stored text is deciphered. It keeps
  // describing the stored form even though Password is in clear afterwards.
  PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
  Password = IniPassword(ini, section, "Password", PasswordEncrypted);
}

void TLogonOption::WriteIni(IniFile &ini, const std::string &section) const {
  // An unattended run logs on from this section, so the password goes in whatever
  // SavePassword says; enciphered, in a file only its owner can read.
  ini.WriteBool(section, "SavePassword", SavePassword);
  // Written as true whatever the PasswordEncrypted field says, because ClearToStored enciphers any
  // password that is not empty. An empty one under this flag still loads, as empty text is never
  // deciphered.
  ini.WriteBool(section, "PasswordEncrypted", true);
  ini.WriteString(section, "Password", ClearToStored(Password));
}

void TLogonOption::ReadRegistry(const SettingsStore &store, const std::string &key) {
  SavePassword = ReadStoreBool(store, key, "Save Password", false);
  PasswordEncrypted = ReadStoreBool(store, key, "PasswordEncrypted", false);
  Password = StoredToClear(store.ReadString(key, "Password"), PasswordEncrypted);
}

void TLogonOption::WriteRegistry(SettingsStore &store, const std::string &key) const {
  store.WriteString(key, "Save Password", BoolToIniStr(SavePassword));
  store.WriteString(key, "PasswordEncrypted", BoolToIniStr(true));
  // Without SavePassword an empty text is written, which also overwrites a password saved earlier
  // under the same name.
  store.WriteString(key, "Password", SavePassword ? ClearToStored(Password) : std::string());
}

std::string TLogonOption::GetLogonKey(const std::string &name) const {
  return GetRegistryKey() + "\\" + ReplaceAll(name, "\\", "//");
}

void TLogonOption::GetSavedLogonNames(std::vector<std::string> &list) const {
  list.clear();
  std::string key = GetRegistryKey();
  WithStore([&](SettingsStore &store) {
    for (const auto &sub : store.SubKeys(key)) {
      // This entry is not a logon, so it is left out whatever its case.
      if (SameText(sub, "LastTime")) continue;
      list.push_back(ReplaceAll(ReplaceAll(sub, "//", "\\"), "_$slash$_", "\\"));
    }
  });
}

std::string TLogonOption::GetLastLogonName(const std::string &role) const {
  std::string name;
  std::string key = GetRegistryKey();
  // The value sits on the list key itself, not under a logon, so it does not appear among the
  // saved names. Role "Source" gives "LastSourceServer", an empty role "LastServer".
  WithStore([&](SettingsStore &store) { name = store.ReadString(key, "Last" + role + "Server"); });
  return name;
}

void TLogonOption::SetLastLogonName(const std::string &name, const std::string &role) {
  std::string key = GetRegistryKey();
  WithStore([&](SettingsStore &store) { store.WriteString(key, "Last" + role + "Server", name); });
}

std::string TLogonOption::ParamValue(const NameValueList &params, std::string_view prefixed, std::string_view plain) {
  std::string v = Trim(params.Value(prefixed));
  // A prefixed value made up only of blanks counts as absent. An empty plain name switches the
  // fallback off.
  if (v.empty() && !plain.empty()) v = Trim(params.Value(plain));
  return v;
}

std::string TLogonOption::BatchItem(std::string_view name, std::string_view value) {
  // Inside double quotes a shell still reads \ " $ and `; escape them so that a value
  // can never end the word or expand to something else.
  std::string r = " ";
  r += name;
  r += "=\"";
  for (char c : value) {
    // With name "Database" and value "a$b" the result is ' Database="a\$b"'.
    if (c == '\\' || c == '"' || c == '$' || c == '`') r += '\\';
    r += c;
  }
  r += '"';
  return r;
}

// The mask has a fixed length, so it does not reveal how long the password is, only that there is
// one.
std::string TLogonOption::ShownPassword(const std::string &password) {
  return password.empty() ? std::string() : std::string(MaskedPassword);
}

// ---- TDBLogonOption --------------------------------------------------------

std::string TDBLogonOption::ListWord(const std::string &dbType) {
  // Expects product-style names: "PostgreSQL" gives a list key ending in "PostgresList", while
  // "Mysql" passes through and gives "MysqlList".
  if (SameText(dbType, "PostgreSQL")) return "Postgres";
  if (SameText(dbType, "SQL Server")) return "SqlServer";
  return dbType;
}

std::string TDBLogonOption::GetRegistryKey() const { return "Software\\Quenlor\\" + ListWord(GetDBType()) + "List"; }

std::string TDBLogonOption::GetDescription() const {
  return "DBType: " + GetDBType() + ", UseSSH: " + BoolToListStr(UseSSH) + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::ReadConnection(const TDBConnection &connection) {
  UseUnicode = connection.SpecificOptions().Value("UseUnicode");
}

void TDBLogonOption::WriteConnection(TDBConnection &connection) const {
  connection.SpecificOptions().SetValue("UseUnicode", UseUnicode);
}

void TDBLogonOption::ReadConnectionAndTunnel(const TDBConnection &connection, const TSSHConnection &tunnel) {
  // Reflects the tunnel's present state, not what was loaded: a tunnel that has been closed reads
  // back as no SSH. The save and encryption flags are not held by the tunnel and stay as they
  // were.
  UseSSH = tunnel.IsOpen();
  SSHOption.SSHHost = tunnel.SSHHost();
  SSHOption.SSHPort = tunnel.SSHPort();
  SSHOption.SSHUserName = tunnel.SSHUserName();
  SSHOption.SSHPassword = tunnel.SSHPassword();
  ReadConnection(connection);
}

void TDBLogonOption::WriteConnectionAndTunnel(TDBConnection &connection, TSSHConnection &tunnel) const {
  // Copied even when UseSSH is false, so the tunnel never keeps the host or password of an earlier
  // logon. Whether to open it is left to the caller.
  tunnel.SetSSHHost(SSHOption.SSHHost);
  tunnel.SetSSHPort(SSHOption.SSHPort);
  tunnel.SetSSHUserName(SSHOption.SSHUserName);
  tunnel.SetSSHPassword(SSHOption.SSHPassword);
  WriteConnection(connection);
}

void TDBLogonOption::ReadIni(const IniFile &ini, const std::string &section) {
  TLogonOption::ReadIni(ini, section);
  // Brings the different ways of writing a boolean down to two texts, since UseUnicode is handed
  // to the connection as text.
  UseUnicode = ini.ReadBool(section, "UseUnicode", false) ? "True" : "False";
  UseSSH = ini.ReadBool(section, "UseSSH", false);
  SSHOption.SSHHost = ini.ReadString(section, "SSHHost", "");
  SSHOption.SSHPort = ini.ReadInteger(section, "SSHPort", 22);
  SSHOption.SSHUserName = ini.ReadString(section, "SSHUserName", "");
  SSHOption.SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
  SSHOption.SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
  SSHOption.SSHPassword = IniPassword(ini, section, "SSHPassword", SSHOption.SSHPasswordEncrypted);
}

void TDBLogonOption::WriteIni(IniFile &ini, const std::string &section) const {
  TLogonOption::WriteIni(ini, section);
  ini.WriteBool(section, "UseUnicode", StrToBoolDef(UseUnicode, false));
  ini.WriteBool(section, "UseSSH", UseSSH);
  ini.WriteString(section, "DBType", GetDBType());
  // UseSSH is already written at this point, so a section without SSH entries still states that no
  // tunnel is used.
  if (!UseSSH) return;
  ini.WriteString(section, "SSHHost", SSHOption.SSHHost);
  ini.WriteInteger(section, "SSHPort", SSHOption.SSHPort);
  ini.WriteString(section, "SSHUserName", SSHOption.SSHUserName);
  ini.WriteBool(section, "SSHSavePassword", SSHOption.SSHSavePassword);
  ini.WriteBool(section, "SSHPasswordEncrypted", true);
  // Like the main password, this one is written whatever SSHSavePassword says.
  ini.WriteString(section, "SSHPassword", ClearToStored(SSHOption.SSHPassword));
}

void TDBLogonOption::ReadRegistry(const SettingsStore &store, const std::string &key) {
  TLogonOption::ReadRegistry(store, key);
  // Three outcomes: a missing value gives "0", a present one "True" or "False".
  UseUnicode =
      store.ValueExists(key, "UseUnicode") ? (ReadStoreBool(store, key, "UseUnicode", false) ? "True" : "False") : "0";
  UseSSH = ReadStoreBool(store, key, "UseSSH", false);
  // Returning here leaves SSHOption with its earlier values, while UseSSH has already been
  // updated.
  if (!store.ValueExists(key, "SSHHost")) return; // saved without a tunnel
  SSHOption.SSHHost = store.ReadString(key, "SSHHost");
  // A port that is missing or not a number falls back to 22.
  SSHOption.SSHPort = StrToIntDef(store.ReadString(key, "SSHPort"), 22);
  SSHOption.SSHUserName = store.ReadString(key, "SSHUserName");
  SSHOption.SSHSavePassword = ReadStoreBool(store, key, "SSHSavePassword", false);
  SSHOption.SSHPasswordEncrypted = ReadStoreBool(store, key, "SSHPasswordEncrypted", false);
  SSHOption.SSHPassword = StoredToClear(store.ReadString(key, "SSHPassword"), SSHOption.SSHPasswordEncrypted);
}

void TDBLogonOption::WriteRegistry(SettingsStore &store, const std::string &key) const {
  TLogonOption::WriteRegistry(store, key);
  store.WriteString(key, "UseUnicode", BoolToIniStr(StrToBoolDef(UseUnicode, false)));
  store.WriteString(key, "UseSSH", BoolToIniStr(UseSSH));
  // Leaves SSHHost unwritten for a logon without a tunnel; ReadRegistry uses the presence of that
  // value to decide whether to read the rest.
  if (!UseSSH) return;
  store.WriteString(key, "SSHHost", SSHOption.SSHHost);
  store.WriteString(key, "SSHPort", IntToStr(SSHOption.SSHPort));
  store.WriteString(key, "SSHUserName", SSHOption.SSHUserName);
  store.WriteString(key, "SSHSavePassword", BoolToIniStr(SSHOption.SSHSavePassword));
  store.WriteString(key, "SSHPasswordEncrypted", BoolToIniStr(true));
  // Unlike in the INI section, the tunnel password is kept only when SSHSavePassword is set,
  // independently of SavePassword.
  store.WriteString(key, "SSHPassword",
                    SSHOption.SSHSavePassword ? ClearToStored(SSHOption.SSHPassword) : std::string());
}

} // namespace tabuvert
