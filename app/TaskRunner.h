#pragma once
// The task wrapper that a scheduled task's crontab line runs:
//
//   tabuvert --run-task NAME [--when SCHEDULE] [--dir FOLDER] -- PROGRAM [ARGUMENTS...]
//
// With --when it runs only on the days the schedule names (cron's fields chose the time)
// and a one-time task removes itself from the crontab after its run. While the program runs
// the wrapper holds the task's lock file (the task shows as "Running"); afterwards it records
// the start time and the exit code (the task's "Last Run Time"). Its exit code is the
// program's, 0 when the task is not due or still running from an earlier start.
#include <string>
#include <vector>

namespace tabuvert {

bool IsRunTaskCommand(const std::vector<std::string> &params);
int RunTaskCommand(const std::vector<std::string> &params);

} // namespace tabuvert
