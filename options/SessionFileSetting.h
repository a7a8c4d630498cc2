#pragma once
// File settings of one session kind, filled by the session object factory.
#include <string>

namespace tabuvert {

struct TSessionFileSetting {
  std::string RegistryKey; // recent-files subkey below "Software\Quenlor\Tabuvert\" ("TableSessions")
  std::string FileFilter;  // open/save dialog filter ("Import From Table Session(*.uld)|*.uld")
  std::string DefaultExt;  // without the dot ("uld")
  std::string SectionName; // section of the options models ("Load")

  // The section the models use: SectionName, or "Convert" when it is empty.
  std::string ModelSection() const { return SectionName.empty() ? std::string("Convert") : SectionName; }
};

} // namespace tabuvert
