/*
 * Reads the window's addresses and logon timeout from an ini file, and looks for the README in
 * several places. Current lets no std::exception out: it falls back to the defaults of TGuiConfig.
 */
#include "gui/GuiConfig.h"

#include <unistd.h>

#include <vector>

#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/KnownFolders.h"

namespace tabuvert {

TGuiConfig TGuiConfig::Load(const std::string &configIniPath) {
  TGuiConfig c;
  if (!FileExists(configIniPath)) return c;
  IniFile ini(configIniPath, false);
  c.HelpUrl = ini.ReadString(Section, "HelpUrl");
  c.Homepage = ini.ReadString(Section, "Homepage");
  c.SupportEmail = ini.ReadString(Section, "SupportEmail");
  c.UpdateUrl = ini.ReadString(Section, "UpdateUrl");
  c.ReportUrl = ini.ReadString(Section, "ReportUrl");
  int timeout = ini.ReadInteger(Section, "ConnectTimeout", 10);
  // Values out of range are replaced, not clamped: 0 and 601 both become 10, while 600 stays.
  c.ConnectTimeout = timeout >= 1 && timeout <= 600 ? timeout : 10;
  return c;
}

TGuiConfig TGuiConfig::Current() {
  try {
    return Load(ConfigIniPath());
  } catch (const std::exception &) {
    return TGuiConfig();
  }
}

std::string ShippedReadme() {
  // The program's own folder, also when it was started through PATH.
  std::string dir;
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the returned length; when it
  // fails, the two installed places are skipped.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) dir = ExtractFileDir(std::string(buf, size_t(n)));
  std::vector<std::string> candidates;
  if (!dir.empty()) {
    candidates.push_back(CombinePath(dir, "README.md"));
    candidates.push_back(CombinePath(dir, "../share/doc/tabuvert/README.md"));
  }
  candidates.push_back(std::string(TABUVERT_SOURCE_DIR) + "/README.md");
  for (const std::string &candidate : candidates)
    if (FileExists(candidate)) return candidate;
  return {};
}

} // namespace tabuvert
