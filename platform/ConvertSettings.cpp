/*
 * Loads the engine's settings from an ini file over built-in defaults, and keeps commit intervals
 * in a map whose keys are lower-cased on every store and lookup, so a kind is found in any case.
 */
#include "platform/ConvertSettings.h"

#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
constexpr std::string_view kCommitCountKey = "CommitCount";
} // namespace

std::optional<int> TConvertSettings::CommitCount(std::string_view kind) const {
  auto it = CommitCounts.find(LowerCase(kind));
  if (it == CommitCounts.end()) return std::nullopt;
  return it->second;
}

void TConvertSettings::SetCommitCount(std::string_view kind, int rows) {
  if (rows >= 0)
    CommitCounts[LowerCase(kind)] = rows;
  else
    CommitCounts.erase(LowerCase(kind));
}

TConvertSettings TConvertSettings::Load(const std::string &configIniPath) {
  TConvertSettings s;
  if (!FileExists(configIniPath)) return s;
  IniFile ini(configIniPath, false);

  s.ReadBuffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
  // A missing key and a written 50 look alike here, so both fall through to the other section.
  if (s.ReadBuffer == 50) s.ReadBuffer = ini.ReadInteger("Unload", "ReadBuffer", 50);

  s.CountRows = ini.ReadBool("DBRead", "CountRows", true);
  s.BusyTimeout = ini.ReadInteger("DBWrite", "BusyTimeout", 5);
  if (s.BusyTimeout < 0) s.BusyTimeout = 5;
  s.KeepSourceConstraints = ini.ReadBool("DBImport", "KeepSourceConstraints", false);

  // Any kind's key, so that a kind added later needs no change here.
  for (const std::string &key : ini.ReadSection("DBWrite")) {
    // The length test turns away a bare "CommitCount", which would name an empty kind.
    if (key.size() <= kCommitCountKey.size() || !EndsText(kCommitCountKey, key)) continue;
    int rows = ini.ReadInteger("DBWrite", key, -1);
    // Of two keys that differ only in case, the first one read stays.
    if (rows >= 0) s.CommitCounts.try_emplace(LowerCase(key.substr(0, key.size() - kCommitCountKey.size())), rows);
  }
  return s;
}

} // namespace tabuvert
