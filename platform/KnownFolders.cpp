/*
 * Builds folder and file paths from environment variables, falling back to places below the home
 * folder. Asking for a path that passes through Ensure may create a folder or raise Error.
 */
#include "platform/KnownFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/FileUtil.h"

namespace tabuvert {

std::string HomeDir() {
  if (const char *h = getenv("HOME"); h && *h) return h;
  if (struct passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

static std::string Ensure(const std::string &dir) {
  if (!ForceDirectories(dir)) throw Error("Cannot create \"" + dir + "\"", ErrorKind::IO);
  return dir;
}

std::string UserAppDataRoot() {
  const char *x = getenv("XDG_CONFIG_HOME");
  // A variable set to the empty text counts as unset; taken as it is, it would turn AppDataDir
  // into "/Tabuvert" at the file system root.
  return (x && *x) ? std::string(x) : HomeDir() + "/.config";
}

std::string AppDataDir() { return Ensure(UserAppDataRoot() + "/Tabuvert"); }

std::string DocumentsDir() {
  const char *x = getenv("XDG_DOCUMENTS_DIR");
  return Ensure((x && *x) ? std::string(x) : HomeDir() + "/Documents");
}

std::string ConfigIniPath() { return AppDataDir() + "/config.ini"; }
std::string RegistryIniPath() { return AppDataDir() + "/registry.ini"; }
std::string KnownHostsPath() { return AppDataDir() + "/known_hosts"; }

} // namespace tabuvert
