#pragma once
// Where the program keeps its files. The application-data folder is
// $XDG_CONFIG_HOME/Tabuvert (default ~/.config/Tabuvert); the documents folder is
// $XDG_DOCUMENTS_DIR, else ~/Documents. Both are created when missing.
#include <string>

namespace tabuvert {

std::string HomeDir();
// The user's application-data root ($XDG_CONFIG_HOME, else ~/.config); not created.
std::string UserAppDataRoot();
std::string AppDataDir();      // ".../Tabuvert", created when missing (raises "Cannot create \"...\"")
std::string DocumentsDir();    // created when missing
std::string ConfigIniPath();   // AppDataDir() + "/config.ini"
std::string RegistryIniPath(); // AppDataDir() + "/registry.ini"
std::string KnownHostsPath();  // AppDataDir() + "/known_hosts"

} // namespace tabuvert
