#include "platform/StopSignal.h"

#include <csignal>

namespace tabuvert {

namespace {

volatile std::sig_atomic_t g_received = 0;
bool g_installed = false;

void OnStopSignal(int signal) {
  if (g_received != 0) {
    // Asked twice: no more waiting for the run.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  g_received = signal;
}

void Install() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART; // reads and writes in progress go on; the flag is read between records
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

} // namespace

void InstallStopSignals() {
  if (g_installed) return;
  g_installed = true;
  Install();
}

int StopSignalReceived() { return int(g_received); }

const char *StopSignalName(int signal) {
  switch (signal) {
  case SIGINT: return "SIGINT";
  case SIGTERM: return "SIGTERM";
  default: return "signal";
  }
}

void ResetStopSignal() {
  g_received = 0;
  if (g_installed) Install();
}

} // namespace tabuvert
