#include "app/TabuvertApp.h"

#include <cstdio>

namespace tabuvert {
// Placeholder until the application object chain lands.
int RunTabuvert(int argc, char **) {
  if (argc <= 1) std::fprintf(stderr, "tabuvert: the window face is not built yet\n");
  return 0;
}
} // namespace tabuvert
