#include "gui/GuiConfig.h"

#include "app/App.h"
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
  std::string program = TApp::ProgramPath();
  std::string dir = program.empty() ? std::string() : ExtractFileDir(program);
  for (const std::string &candidate :
       {CombinePath(dir, "README.md"), CombinePath(dir, "../share/doc/tabuvert/README.md"),
        std::string(TABUVERT_SOURCE_DIR) + "/README.md"}) {
    if (!candidate.empty() && FileExists(candidate)) return candidate;
  }
  return {};
}

} // namespace tabuvert
