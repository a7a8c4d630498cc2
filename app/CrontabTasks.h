#pragma once
// Scheduled tasks kept in the user's crontab. Each task is a block of lines between two
// marker comments that carry its name; inside are its comment, creator and schedule as
// comments and one crontab line whose command runs the task through this program's task
// wrapper (TaskRunner.h):
//
//   # >>> tabuvert task: nightly
//   # comment: Copies the shop
//   # creator: anna
//   # trigger: daily 02:30 start=2026-12-16 every=1
//   30 2 * * * /usr/bin/tabuvert --run-task nightly --when 'daily ...' -- /home/anna/shop.sh
//   # <<< tabuvert task: nightly
//
// A disabled task has its crontab line behind "#disabled# "; a logon task has no crontab
// line but "#logon# <command>", run at logon by an XDG autostart entry. Lines outside the
// blocks are never changed. A crontab whose blocks cannot be read is never written; the
// error names the line.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/TaskTrigger.h"

namespace tabuvert {

struct TScheduledTask {
  std::string Name;
  std::string ApplicationName;         // the program the task starts
  std::vector<std::string> Parameters; // its arguments, one word each
  std::string WorkingDirectory;        // empty: the user's home folder (cron's)
  std::string Comment;
  std::string Creator;
  TTaskTrigger Trigger;
  bool Enabled = true;

  friend bool operator==(const TScheduledTask &, const TScheduledTask &) = default;
};

// In the order of the task list's status texts.
enum class TTaskStatus { Ready, Running, Disabled, HasNotRun, NoMoreRuns };
std::string TaskStatusText(TTaskStatus status); // "Ready", "Running", ...

// What the task wrapper recorded.
struct TTaskRunInfo {
  std::optional<std::time_t> LastRun;
  int LastResult = 0; // the program's exit code
  bool Running = false;
};

// ---- the crontab text ---------------------------------------------------------

// The tasks of a crontab text in their order. Raises Error "Cannot read the crontab: line N:
// ..." when a block is broken (no end marker, an unknown line inside, a bad schedule).
std::vector<TScheduledTask> ParseCrontabTasks(const std::string &text);

// The text with the block of task `name` replaced by the block of `task` (appended when no
// task has that name; removed when task is null). Every other line stays byte for byte.
std::string CrontabWithTask(const std::string &text, const std::string &name, const TScheduledTask *task,
                            const std::string &programPath);

// The words that run the task through the wrapper of programPath; withDateTest adds the
// schedule for the wrapper's date test (cron's own runs), without it the task runs at once.
std::vector<std::string> TaskCommandWords(const TScheduledTask &task, const std::string &programPath,
                                          bool withDateTest = true);
// The task's crontab line (without the disabled marker).
std::string TaskCronLine(const TScheduledTask &task, const std::string &programPath);

// The Exec value of a desktop entry that runs the words.
std::string DesktopExec(const std::vector<std::string> &words);

// ---- the crontab itself --------------------------------------------------------

// Reads and writes the user's crontab through a crontab command ("crontab", or another one
// for tests and for root editing another user's table: "crontab -u anna").
class TCrontab {
public:
  explicit TCrontab(std::vector<std::string> command = {"crontab"}) : command_(std::move(command)) {}
  // From config.ini, [Tasks] CrontabCommand (default "crontab").
  static TCrontab FromSettings();

  // The crontab text; empty when the user has none. Raises Error when the command is
  // missing or fails.
  std::string Read() const;
  // Installs the text as the user's crontab. Raises Error with the command's message.
  void Write(const std::string &text) const;
  const std::vector<std::string> &Command() const { return command_; }

private:
  std::vector<std::string> command_;
};

class TCrontabTasks {
public:
  // The user's crontab from the settings; the wrapper is the running program.
  TCrontabTasks();
  TCrontabTasks(TCrontab crontab, std::string programPath);

  std::vector<TScheduledTask> List() const;
  std::optional<TScheduledTask> Find(const std::string &name) const;
  // Raises "A task with the name X already exists." when the name is used, and the
  // reason when the task cannot be scheduled (CheckTask).
  void Create(const TScheduledTask &task);
  // Replaces task `name` (which may be renamed, as long as the new name is free).
  void Change(const std::string &name, const TScheduledTask &task);
  void Delete(const std::string &name);
  void SetEnabled(const std::string &name, bool enabled);
  // Starts the task now, in the background through the wrapper (the date test left out).
  void RunNow(const std::string &name);

  TTaskRunInfo RunInfo(const std::string &name) const;
  TTaskStatus Status(const TScheduledTask &task, std::time_t now) const;

  const std::string &ProgramPath() const { return programPath_; }
  const TCrontab &Crontab() const { return crontab_; }

  // Raises Error when the task cannot be scheduled: no name, a line break in a text that
  // goes into the crontab line, a missing or non-executable program, a missing working
  // folder, a schedule that never runs.
  static void CheckTask(const TScheduledTask &task);

  // Where the wrapper keeps a task's lock file and last run: <app data>/tasks/<key>.*
  static std::string StateFile(const std::string &name, const std::string &suffix);
  // The autostart entry of a logon task: $XDG_CONFIG_HOME/autostart/tabuvert-task-<key>.desktop
  static std::string AutostartFile(const std::string &name);

private:
  void Replace(const std::string &name, const TScheduledTask *task, bool mustExist);
  void SyncAutostart(const std::string &oldName, const TScheduledTask *task) const;

  TCrontab crontab_;
  std::string programPath_;
};

// The running program's file ("/usr/bin/tabuvert").
std::string RunningProgramPath();
// The user the program runs as.
std::string CurrentUserName();

} // namespace tabuvert
