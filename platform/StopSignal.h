#pragma once
// Stop requests from the operating system. SIGINT and SIGTERM only record the signal; a run
// reads it between records and stops there as a stop button would, so that the open batch
// is committed and the target file is left in its own journal mode. A second signal of
// either kind ends the process at once (the system's default action).
namespace tabuvert {

// Installs the handlers; calling it again changes nothing.
void InstallStopSignals();
// The signal that asked to stop (SIGINT or SIGTERM); 0 when none came.
int StopSignalReceived();
// The name of a stop signal ("SIGINT", "SIGTERM").
const char *StopSignalName(int signal);
// Forgets a received signal and re-arms the handlers (for tests).
void ResetStopSignal();

} // namespace tabuvert
