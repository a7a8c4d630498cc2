/*
 * Hands out one process-wide table, built on the first call and shared by all callers.
 */
#include "app/AppPlugins.h"

namespace tabuvert {

TAppPlugins &AppPlugins() {
  static TAppPlugins plugins;
  return plugins;
}

} // namespace tabuvert
