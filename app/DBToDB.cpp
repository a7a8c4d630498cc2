/*
 * Supplies two steps of the database-to-database program, making the session object factory and
 * running the main window, each through a plugin hook that may be absent.
 */
#include "app/DBToDB.h"

#include <cstdio>

#include "app/AppSettings.h"

namespace tabuvert {

void TDBToDB::CreateSessionObjectFactory() {
  if (auto &create = AppPlugins().createSessionObjectFactory) sessionObjectFactory_ = create();
}

void TDBToDB::RunGUI() {
  if (auto &run = AppPlugins().runMainWindow) {
    TAppSettings::Load();
    run();
    return;
  }
  std::fprintf(stderr,
               "%s: the window face is not available in this build; "
               "run it with key=value parameters (for example logfile=run.log session=file.uld).\n",
               AppName().c_str());
}

} // namespace tabuvert
