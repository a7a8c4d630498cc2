#pragma once
// Logon settings: everything needed to open one database connection of one kind,
// with its three stores (a section of an INI file such as a session file, the
// saved-logon list of the settings store, and command-line parameters).
// Passwords are held in clear in memory only; both files store them enciphered
// (TPasswordCipher) and are written readable by their owner only. No text these
// classes produce for display or logging contains a password.
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"

namespace tabuvert {

class IniFile;
class NameValueList;
class SettingsStore;
class TDBConnection;
class TSSHConnection;

// The SSH tunnel settings a logon carries.
struct TSSHConnectionOption {
  std::string SSHHost;
  int SSHPort = 22;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;           // clear, in memory only
  bool SSHPasswordEncrypted = false; // set while loading: the stored text was enciphered
};

// Password handling and the saved-logon list.
class TLogonOption : public TObject {
public:
  std::string Password;           // clear, in memory only
  bool SavePassword = false;      // whether a saved logon keeps the password
  bool PasswordEncrypted = false; // set while loading: the stored text was enciphered
  std::string ErrorMessage;       // message of the last failed Validate

  // Key path of the kind's saved-logon list: "Software\Quenlor\" + list word + "List".
  virtual std::string GetRegistryKey() const = 0;
  // True when the settings are complete; otherwise sets ErrorMessage.
  virtual bool Validate();
  // A saved logon whose key is missing is skipped silently.
  virtual void LoadFromRegistry(const std::string &name);
  virtual void SaveToRegistry(const std::string &name);
  // Reads a section; fileName is expanded to a full path first. A stored password that
  // is not valid cipher text raises "Error: not a Hex String".
  virtual void LoadFromIni(const std::string &fileName, const std::string &section);
  // Writes a section, the password enciphered whenever it is not empty; the file is
  // created (or set) readable by its owner only.
  virtual void SaveToIni(const std::string &fileName, const std::string &section);
  virtual std::string GetLogonType() const { return std::string(); }
  virtual void LoadFromParams(const NameValueList &params);
  // The logon as command-line parameters, each ' name="value"' (so the text starts
  // with a blank), values escaped for a shell word in double quotes. The password is
  // shown as six asterisks: the text is for display, never for running.
  virtual std::string GetBatchParams() const { return std::string(); }
  // One line for the log, without any secret.
  virtual std::string GetDescription() const { return std::string(); }

  // GetRegistryKey + "\" + name with every "\" written as "//".
  std::string GetLogonKey(const std::string &name) const;
  // The saved logon names (without "LastTime"), "//" and "_$slash$_" read back as "\".
  void GetSavedLogonNames(std::vector<std::string> &list) const;
  // The logon last used on a side; role is "Source", "Dest" or empty.
  std::string GetLastLogonName(const std::string &role) const;
  void SetLastLogonName(const std::string &name, const std::string &role);

  // The settings store used for saved logons (borrowed). Without one, the user's store
  // is opened for each operation.
  void SetSettingsStore(SettingsStore *store) { store_ = store; }

  static constexpr const char *MaskedPassword = "******";

protected:
  // Store hooks: each class reads and writes its own keys after its base's.
  virtual void ReadIni(const IniFile &ini, const std::string &section);
  virtual void WriteIni(IniFile &ini, const std::string &section) const;
  virtual void ReadRegistry(const SettingsStore &store, const std::string &key);
  virtual void WriteRegistry(SettingsStore &store, const std::string &key) const;

  // Helpers for the kind classes.
  static std::string ParamValue(const NameValueList &params, std::string_view prefixed, std::string_view plain);
  static std::string BatchItem(std::string_view name, std::string_view value);
  // The password as GetBatchParams shows it.
  static std::string ShownPassword(const std::string &password);

private:
  template <class F> void WithStore(F &&f) const;
  SettingsStore *store_ = nullptr;
};

// Character handling and the SSH tunnel settings.
class TDBLogonOption : public TLogonOption {
public:
  std::string UseUnicode; // "True"/"False" (or a lower-case form, or "0"), passed on unchanged
  bool UseSSH = false;
  TSSHConnectionOption SSHOption;

  // "Mysql", "Sqlite", ...
  virtual std::string GetDBType() const = 0;
  std::string GetRegistryKey() const override;
  std::string GetLogonType() const override { return GetDBType(); }
  // "DBType: %s, UseSSH: %s, UseUnicode: %s" with UseSSH as "-1"/"0".
  std::string GetDescription() const override;
  // The display name, also the saved-logon name.
  virtual std::string GetConnectionDescription() const = 0;

  // Between the settings and a connection: the kind's fields and the provider option
  // "UseUnicode".
  virtual void ReadConnection(const TDBConnection &connection);
  virtual void WriteConnection(TDBConnection &connection) const;
  // UseSSH := whether the tunnel is open; the SSH settings from the tunnel; then ReadConnection.
  virtual void ReadConnectionAndTunnel(const TDBConnection &connection, const TSSHConnection &tunnel);
  // The SSH settings into the tunnel, then WriteConnection. Opens nothing.
  virtual void WriteConnectionAndTunnel(TDBConnection &connection, TSSHConnection &tunnel) const;
  // Once, when the logon creates its connection.
  virtual void InitConnection(TDBConnection &) {}
  // After a logon from an INI section or from parameters.
  virtual void AfterConnect(TDBConnection &) {}
  // Raises Error (kind Connect) when the settings name something that cannot be
  // connected to as it is (checked before connecting; nothing by default).
  virtual void CheckConnectable() const {}

  // The word of a kind's saved-logon list: the kind name, with "PostgreSQL" and
  // "SQL Server" shortened to "Postgres" and "SqlServer".
  static std::string ListWord(const std::string &dbType);

protected:
  void ReadIni(const IniFile &ini, const std::string &section) override;
  void WriteIni(IniFile &ini, const std::string &section) const override;
  void ReadRegistry(const SettingsStore &store, const std::string &key) override;
  void WriteRegistry(SettingsStore &store, const std::string &key) const override;
};

} // namespace tabuvert
