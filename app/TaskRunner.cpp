/*
 * Runs a scheduled task's program as a child process and reports its exit code. The parameters are
 * parsed first, then the date is tested, then the task's lock is taken, so a start that is not due
 * touches no file. After the child ends, the result is recorded while the lock is still held, and
 * a one-time task is removed from the crontab last.
 */
#include "app/TaskRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CrontabTasks.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"

namespace tabuvert {

bool IsRunTaskCommand(const std::vector<std::string> &params) { return !params.empty() && params[0] == "--run-task"; }

int RunTaskCommand(const std::vector<std::string> &params) {
  auto usage = [] {
    std::fprintf(stderr, "usage: --run-task NAME [--when SCHEDULE] [--dir FOLDER] -- PROGRAM [ARGUMENTS...]\n");
    return 2;
  };
  if (params.size() < 2) return usage();
  const std::string name = params[1];
  std::optional<TTaskTrigger> when;
  std::string dir;
  size_t i = 2;
  try {
    // Options come in pairs up to "--". For NAME --dir /x -- prog a, i goes from 2 to 4 and the
    // command begins at 5.
    for (; i < params.size() && params[i] != "--"; i += 2) {
      if (i + 1 >= params.size()) return usage();
      if (params[i] == "--when")
        when = TTaskTrigger::FromText(params[i + 1]);
      else if (params[i] == "--dir")
        dir = params[i + 1];
      else
        return usage();
    }
  } catch (const Error &e) {
    std::fprintf(stderr, "task %s: %s\n", name.c_str(), e.what());
    return 2;
  }
  // Catches both a missing "--" and one with nothing after it.
  if (i + 1 >= params.size()) return usage();
  const std::vector<std::string> command(params.begin() + long(i) + 1, params.end());

  const std::time_t start = std::time(nullptr);
  // Startup and logon triggers fire on no date, so with one of them after --when the program is
  // not run.
  if (when && !when->FiresOn(TDate::Today(start))) return 0;

  std::string lockFile;
  int lock = -1;
  try {
    lockFile = TCrontabTasks::StateFile(name, ".lock");
    ForceDirectories(ExtractFileDir(lockFile));
    // O_CLOEXEC keeps the started program from inheriting the lock, which a background process it
    // leaves behind would otherwise go on holding.
    lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  } catch (const Error &e) {
    std::fprintf(stderr, "task %s: %s\n", name.c_str(), e.what());
  }
  if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "task %s is still running; this start is skipped\n", name.c_str());
    close(lock);
    return 0;
  }

  pid_t pid = fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      std::fprintf(stderr, "task %s: cannot enter %s: %s\n", name.c_str(), dir.c_str(), std::strerror(errno));
      _exit(126);
    }
    std::vector<char *> argv;
    for (const auto &a : command)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, and a relative program path is resolved from the folder entered
    // above.
    execv(argv[0], argv.data());
    std::fprintf(stderr, "task %s: cannot run %s: %s\n", name.c_str(), command[0].c_str(), std::strerror(errno));
    _exit(127);
  }
  int code = 127;
  if (pid > 0) {
    int status = 0;
    // A signal can interrupt the wait; without the retry, status would stay 0 and read as success.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by signal 9 gives 137.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  try {
    WriteFileText(TCrontabTasks::StateFile(name, ".last"), std::to_string(start) + " " + std::to_string(code) + "\n");
  } catch (const Error &e) {
    std::fprintf(stderr, "task %s: %s\n", name.c_str(), e.what());
  }
  if (lock >= 0) close(lock);
  // The exit code does not matter here: a one-time task that failed is removed too.
  if (when && when->Kind == TTriggerKind::Once) {
    try {
      TCrontabTasks().Delete(name);
    } catch (const Error &e) {
      std::fprintf(stderr, "task %s ran once but stays in the crontab: %s\n", name.c_str(), e.what());
    }
  }
  return code;
}

} // namespace tabuvert
