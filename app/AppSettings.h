#pragma once
// Per-user application settings kept in the settings store under
// "Software\Quenlor\Tabuvert".
namespace tabuvert {

class TAppSettings {
public:
  static constexpr const char *Key = "Software\\Quenlor\\Tabuvert";

  // True when the start dialog is shown after logon. Read from the store on first use:
  // the value "NotShowLaunch" read as a boolean is the negation (missing, empty or
  // unreadable: shown). Reading creates the key and an empty value when missing.
  static bool ShowLaunch();
  static void SetShowLaunch(bool show);
  // Writes the negation of the flag as "-1" / "0".
  static void Save();
  // Reads the store again (the value is otherwise read once per process).
  static void Load();
};

} // namespace tabuvert
