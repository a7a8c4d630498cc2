/*
 * Caches one flag of the user's settings store, where it is kept negated. ShowLaunch loads it on
 * first use, SetShowLaunch changes the cached copy alone, and Save writes that copy back.
 */
#include "app/AppSettings.h"

#include "platform/SettingsStore.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
constexpr const char *kNotShowLaunch = "NotShowLaunch";
bool g_loaded = false;
bool g_showLaunch = true;
} // namespace

void TAppSettings::Load() {
  auto store = SettingsStore::OpenUserStore();
  store->CreateKey(Key);
  if (!store->ValueExists(Key, kNotShowLaunch)) store->WriteString(Key, kNotShowLaunch, "");
  g_showLaunch = !StrToBoolDef(store->ReadString(Key, kNotShowLaunch), false);
  g_loaded = true;
}

bool TAppSettings::ShowLaunch() {
  if (!g_loaded) Load();
  return g_showLaunch;
}

void TAppSettings::SetShowLaunch(bool show) {
  g_showLaunch = show;
  // Counts as loaded, so that the next ShowLaunch does not replace the new value with the stored
  // one.
  g_loaded = true;
}

void TAppSettings::Save() {
  auto store = SettingsStore::OpenUserStore();
  // Going through ShowLaunch loads a flag not read yet, so Save does not write the built-in
  // default over the stored choice.
  store->WriteString(Key, kNotShowLaunch, BoolToListStr(!ShowLaunch()));
}

} // namespace tabuvert
