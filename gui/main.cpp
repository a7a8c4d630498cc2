/*
 * Registers the window's parts first, so that RunTabuvert finds them installed.
 */
#include "app/TabuvertApp.h"
#include "gui/GuiModule.h"

int main(int argc, char **argv) {
  tabuvert::InstallGuiModule();
  return tabuvert::RunTabuvert(argc, argv);
}
