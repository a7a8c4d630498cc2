#pragma once
// Program entry of both faces.
namespace tabuvert {
int RunTabuvert(int argc, char **argv);
}
