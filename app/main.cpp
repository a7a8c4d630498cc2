/*
 * Passes the command line to RunTabuvert and returns its exit code.
 */
#include "app/TabuvertApp.h"

int main(int argc, char **argv) { return tabuvert::RunTabuvert(argc, argv); }
