#pragma once
// The window face's settings in config.ini, section [App]:
//   HelpUrl=          help page ("Content"); default: the README shipped with the program
//   Homepage=         product web page
//   SupportEmail=     address for "Support Email"
//   UpdateUrl=        answers "Check Update" with the newest version number as plain text
//   ReportUrl=        receives error reports (multipart form post); empty: "Send" is disabled
//   ConnectTimeout=10 seconds a logon waits for a database server
// Empty addresses make their menu items say that nothing is set.
#include <string>

namespace tabuvert {

struct TGuiConfig {
  std::string HelpUrl;
  std::string Homepage;
  std::string SupportEmail;
  std::string UpdateUrl;
  std::string ReportUrl;
  int ConnectTimeout = 10;

  static constexpr const char *Section = "App";

  // Defaults for a missing file or key; a ConnectTimeout outside 1..600 becomes 10.
  static TGuiConfig Load(const std::string &configIniPath);
  // Read from ConfigIniPath() each time (a user may edit the file while the program runs).
  static TGuiConfig Current();
};

// The README shipped with the program (installed beside it or in ../share/doc/tabuvert),
// else the one of the source tree the program was built from; empty when none exists.
std::string ShippedReadme();

} // namespace tabuvert
