/*
 * Keeps scheduled tasks as marked blocks in the user's crontab and turns the blocks back into task
 * objects. TCrontab runs the crontab command in a child process, and ParseCrontabTasks reads the
 * text it returns. Create, Change, Delete and SetEnabled all end in Replace, which reads the
 * table, checks it, rewrites one block, installs the whole text and then updates the autostart
 * entry for logon tasks. No task list is cached, so a query reads the crontab afresh. The last run
 * and the running state come from small files kept for each task.
 */
#include "app/CrontabTasks.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ShellWords.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// These strings are both written and matched as exact prefixes, trailing space included, so
// changing one breaks the blocks already in a crontab. The marker lines start with '#', which cron
// skips as a comment.
const std::string kBegin = "# >>> tabuvert task: ";
const std::string kEnd = "# <<< tabuvert task: ";
const std::string kComment = "# comment: ";
const std::string kCreator = "# creator: ";
const std::string kTrigger = "# trigger: ";
const std::string kDisabled = "#disabled# ";
const std::string kLogon = "#logon# ";
const std::string kRunTask = "--run-task";

// Metadata values keep line breaks and backslashes as \n, \r, \t and \\.
std::string EscapeValue(const std::string &s) {
  std::string out;
  for (char c : s) {
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: out += c;
    }
  }
  return out;
}

// Reverses EscapeValue. A backslash is taken together with the character after it, so an escaped
// backslash followed by n gives a backslash and an n, not a line break. An unknown escape yields
// its character alone, and a single backslash at the very end is kept.
std::string UnescapeValue(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return out;
}

// A file-name-safe key for a task name: bytes outside [A-Za-z0-9._-] as %XX.
std::string TaskKey(const std::string &name) {
  // '%' is encoded as well, so two different names cannot share a key: "a b" gives a%20b, while
  // "a%20b" gives a%2520b. A '/' becomes %2F and cannot add a folder level.
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')
      out += char(c);
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A text cut into lines; finalNewline remembers whether the last line was ended, which lets
// JoinText restore the text exactly.
struct TextLines {
  std::vector<std::string> lines;
  bool finalNewline = true;
};

// "a\nb" gives two lines with finalNewline false, "a\nb\n" the same two lines with it true. An
// empty text gives no lines, and a carriage return stays part of its line.
TextLines SplitText(const std::string &text) {
  TextLines t;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      t.lines.push_back(text.substr(start));
      t.finalNewline = false;
      break;
    }
    t.lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return t;
}

std::string JoinText(const TextLines &t) {
  std::string out;
  for (size_t i = 0; i < t.lines.size(); ++i) {
    out += t.lines[i];
    if (i + 1 < t.lines.size() || t.finalNewline) out += '\n';
  }
  return out;
}

bool StartsWith(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Serves only for matching; the stored lines keep their carriage return, so lines outside the
// changed block go back as they came.
std::string WithoutCR(const std::string &s) { return !s.empty() && s.back() == '\r' ? s.substr(0, s.size() - 1) : s; }

// The index counts from 0 and the message from 1. It never returns, which the parser relies on
// when it uses the open block right after a check.
[[noreturn]] void LineError(size_t index, const std::string &what) {
  throw Error("Cannot read the crontab: line " + std::to_string(index + 1) + ": " + what +
              ". The crontab was left as it is; correct it with \"crontab -e\".");
}

// The command part of a schedule line: after "#logon# ", "@reboot " or five time fields.
std::string CommandOf(const std::string &line, bool &logon) {
  logon = StartsWith(line, kLogon);
  if (logon) return line.substr(kLogon.size());
  size_t i = 0;
  // For "30 2 * * * /usr/bin/tabuvert --run-task x" the loop passes 30, 2 and the three stars, and
  // the rest is returned with its leading space. A line that ends before its last field gives an
  // empty command.
  int fields = line.starts_with("@") ? 1 : 5;
  for (int f = 0; f < fields; ++f) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i == line.size()) return "";
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
  }
  return line.substr(i);
}

// Fills the task's program, parameters and folder from the wrapper's words.
bool ReadCommandWords(const std::vector<std::string> &words, TScheduledTask &task) {
  // The shortest valid command has five words: the program, --run-task, the name, "--" and the
  // application. The name in words[2] is not read, since the marker line supplies it.
  if (words.size() < 5 || words[1] != kRunTask) return false;
  size_t i = 3;
  while (i < words.size() && words[i] != "--") {
    if (i + 1 >= words.size()) return false;
    // --when is accepted but its value is dropped here, because the trigger comes from the block's
    // own trigger line.
    if (words[i] == "--dir")
      task.WorkingDirectory = words[i + 1];
    else if (words[i] != "--when")
      return false;
    i += 2;
  }
  if (i + 1 >= words.size()) return false;
  task.ApplicationName = words[i + 1];
  // The loop stopped at the separator, so all words after the application are parameters, even one
  // that reads "--dir".
  task.Parameters.assign(words.begin() + long(i) + 2, words.end());
  return true;
}

std::vector<std::string> BlockLines(const TScheduledTask &task, const std::string &programPath) {
  std::vector<std::string> lines;
  lines.push_back(kBegin + EscapeValue(task.Name));
  lines.push_back(kComment + EscapeValue(task.Comment));
  lines.push_back(kCreator + EscapeValue(task.Creator));
  lines.push_back(kTrigger + task.Trigger.ToText());
  // The disabled marker goes in front of whatever TaskCronLine gives, so a disabled logon task
  // starts with "#disabled# #logon# ". The parser strips the two in the same order.
  lines.push_back((task.Enabled ? "" : kDisabled) + TaskCronLine(task, programPath));
  lines.push_back(kEnd + EscapeValue(task.Name));
  return lines;
}

// Runs argv with the text on its standard input; returns the exit code (127 when the
// program cannot be started: errno in *execErrno).
int RunProcess(const std::vector<std::string> &argv, const std::string &input, std::string &out, std::string &err,
               int *execErrno) {
  // The fourth pipe tells the parent whether the program started. A successful execvp closes its
  // write end through O_CLOEXEC and the parent reads nothing; after a failure the parent reads the
  // child's errno.
  int inPipe[2], outPipe[2], errPipe[2], execPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC) || pipe2(execPipe, O_CLOEXEC))
    throw Error(std::string("Cannot start a program: ") + std::strerror(errno));
  pid_t pid = fork();
  if (pid < 0) throw Error(std::string("Cannot start a program: ") + std::strerror(errno));
  if (pid == 0) {
    // The copies made by dup2 do not carry the close-on-exec flag, so these three stay open in the
    // started program while the original pipe ends are closed.
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    std::vector<char *> args;
    for (const auto &a : argv)
      args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    int e = errno;
    ssize_t ignored = write(execPipe[1], &e, sizeof e);
    (void)ignored;
    // Unlike exit, _exit does not flush stdio buffers or run exit handlers copied from the parent.
    _exit(127);
  }
  // The parent must give up its copies of the child's ends. If it kept a write end open, reading
  // the outputs or execPipe would never reach the end.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  close(execPipe[1]);
  // A program that ends without reading its input must not end this one: SIGPIPE is held
  // back on this thread while writing, and a pending one is taken away afterwards.
  sigset_t pipeSignal, oldMask;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // Blocked only after the fork, so the started program does not inherit a blocked SIGPIPE.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);
  // Feed the input and read both outputs together, so that no pipe fills up.
  size_t written = 0;
  int inFd = inPipe[1];
  // With nothing to send, closing at once gives the program its end of input.
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  int outFd = outPipe[0], errFd = errPipe[0];
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (poll(fds, nfds_t(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < n; ++k) {
      if (!fds[k].revents) continue;
      if (fds[k].fd == inFd) {
        ssize_t w = write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += size_t(w);
        // A failed write, such as EPIPE from a program that no longer reads, ends the sending,
        // while the loop goes on collecting its output.
        if (w < 0 || written == input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[4096];
      // A hang-up sets revents too. read first returns what is left in the pipe and then 0, and
      // that closes this end and lets the loop finish.
      ssize_t r = read(fds[k].fd, buf, sizeof buf);
      if (r > 0) {
        (fds[k].fd == outFd ? out : err).append(buf, size_t(r));
      } else {
        close(fds[k].fd);
        (fds[k].fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  const timespec noWait{0, 0};
  // This must come before the old mask is restored, because unblocking a pending SIGPIPE would
  // deliver it at once.
  while (sigtimedwait(&pipeSignal, nullptr, &noWait) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  int e = 0;
  bool execFailed = read(execPipe[0], &e, sizeof e) == sizeof e;
  close(execPipe[0]);
  int status = 0;
  // The child is waited for even when the exec failed, so no zombie is left behind.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (execFailed) {
    if (execErrno) *execErrno = e;
    return 127;
  }
  // A program ended by a signal gives 128 plus the signal's number, as in a shell: SIGKILL, 9,
  // gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string CommandText(const std::vector<std::string> &command) { return JoinShellWords(command); }

[[noreturn]] void CommandFailed(const std::vector<std::string> &command, int code, int execErrno,
                                const std::string &err) {
  // A program may itself exit with 127; only a set execErrno shows that it was never started.
  if (code == 127 && execErrno)
    throw Error("Cannot run \"" + CommandText(command) + "\": " + std::strerror(execErrno) +
                ". Scheduled tasks need the crontab command (Debian package cron).");
  throw Error("\"" + CommandText(command) + "\" failed (exit code " + std::to_string(code) +
              "): " + EscapeControls(Trim(err)));
}

// A folder can pass the X_OK test as well, hence the test for a regular file. stat follows links,
// so a link to a program is accepted.
bool Executable(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string TaskStatusText(TTaskStatus status) {
  switch (status) {
  case TTaskStatus::Ready: return "Ready";
  case TTaskStatus::Running: return "Running";
  case TTaskStatus::Disabled: return "Disabled";
  case TTaskStatus::HasNotRun: return "Has not run";
  case TTaskStatus::NoMoreRuns: return "No more runs";
  }
  return "Unknown";
}

// Walks the lines with at most one block open. Lines outside a block are skipped, whatever they
// hold. Inside one, a line that is neither a marker nor known metadata must be the single command,
// so a stray note raises an error. The end marker must repeat the name and come after both a
// trigger and a command.
std::vector<TScheduledTask> ParseCrontabTasks(const std::string &text) {
  TextLines t = SplitText(text);
  std::vector<TScheduledTask> tasks;
  std::optional<TScheduledTask> block;
  size_t blockStart = 0;
  bool haveTrigger = false, haveCommand = false;
  for (size_t i = 0; i < t.lines.size(); ++i) {
    const std::string line = WithoutCR(t.lines[i]);
    if (StartsWith(line, kBegin)) {
      if (block) LineError(i, "a task begins inside the block of task \"" + block->Name + "\"");
      block.emplace();
      block->Name = UnescapeValue(line.substr(kBegin.size()));
      blockStart = i;
      haveTrigger = haveCommand = false;
    } else if (StartsWith(line, kEnd)) {
      std::string name = UnescapeValue(line.substr(kEnd.size()));
      if (!block) LineError(i, "the end of task \"" + name + "\" has no beginning");
      if (name != block->Name)
        LineError(i, "the end of task \"" + name + "\" closes the block of task \"" + block->Name + "\"");
      if (!haveTrigger || !haveCommand)
        LineError(i, "the block of task \"" + name + "\" has no " + (haveTrigger ? "command" : "schedule"));
      tasks.push_back(std::move(*block));
      block.reset();
    } else if (block) {
      if (StartsWith(line, kComment)) {
        block->Comment = UnescapeValue(line.substr(kComment.size()));
      } else if (StartsWith(line, kCreator)) {
        block->Creator = UnescapeValue(line.substr(kCreator.size()));
      } else if (StartsWith(line, kTrigger)) {
        try {
          block->Trigger = TTaskTrigger::FromText(line.substr(kTrigger.size()));
        } catch (const Error &e) {
          LineError(i, e.message());
        }
        haveTrigger = true;
      } else {
        if (haveCommand) LineError(i, "a second command in the block of task \"" + block->Name + "\"");
        std::string rest = line;
        block->Enabled = !StartsWith(rest, kDisabled);
        if (!block->Enabled) rest = rest.substr(kDisabled.size());
        bool logon = false;
        std::vector<std::string> words;
        try {
          words = SplitShellWords(CommandOf(rest, logon));
        } catch (const Error &e) {
          LineError(i, e.message());
        }
        if (!ReadCommandWords(words, *block))
          LineError(i, "the line in the block of task \"" + block->Name + "\" is not a task command");
        haveCommand = true;
      }
    }
  }
  // blockStart points the message at the opening marker; the end of the text would not tell the
  // user which block is open.
  if (block) LineError(blockStart, "the block of task \"" + block->Name + "\" has no end");
  return tasks;
}

// The order of the words is the one ReadCommandWords reads back. "--" ends the wrapper's own
// options, so a "--dir" meant for the program stays a parameter.
std::vector<std::string> TaskCommandWords(const TScheduledTask &task, const std::string &programPath,
                                          bool withDateTest) {
  std::vector<std::string> words{programPath, kRunTask, task.Name};
  if (withDateTest && task.Trigger.IsTimeTrigger()) {
    words.push_back("--when");
    words.push_back(task.Trigger.ToText());
  }
  if (!task.WorkingDirectory.empty()) {
    words.push_back("--dir");
    words.push_back(task.WorkingDirectory);
  }
  words.push_back("--");
  words.push_back(task.ApplicationName);
  words.insert(words.end(), task.Parameters.begin(), task.Parameters.end());
  return words;
}

std::string TaskCronLine(const TScheduledTask &task, const std::string &programPath) {
  std::string command;
  // Words are quoted one by one before the joining space is added; quoting the joined text would
  // make a single word of the whole command.
  for (const auto &w : TaskCommandWords(task, programPath)) {
    if (!command.empty()) command += ' ';
    command += CronQuote(w);
  }
  if (task.Trigger.Kind == TTriggerKind::AtLogon) return kLogon + command;
  return task.Trigger.CronSchedule() + " " + command;
}

std::string CrontabWithTask(const std::string &text, const std::string &name, const TScheduledTask *task,
                            const std::string &programPath) {
  ParseCrontabTasks(text); // never rewrite a table that cannot be read
  TextLines t = SplitText(text);
  size_t begin = t.lines.size(), end = t.lines.size();
  for (size_t i = 0; i < t.lines.size(); ++i) {
    const std::string line = WithoutCR(t.lines[i]);
    if (begin == t.lines.size() && StartsWith(line, kBegin) && UnescapeValue(line.substr(kBegin.size())) == name)
      begin = i;
    // The first end marker after begin belongs to the same block, because the parse above has
    // refused nested and crossed blocks.
    if (begin != t.lines.size() && StartsWith(line, kEnd)) {
      end = i + 1;
      break;
    }
  }
  std::vector<std::string> block = task ? BlockLines(*task, programPath) : std::vector<std::string>{};
  if (begin < t.lines.size()) {
    t.lines.erase(t.lines.begin() + long(begin), t.lines.begin() + long(end));
    // The new block takes the old one's place, so a changed or renamed task keeps its position.
    // With a null task the block is empty and only the removal remains.
    t.lines.insert(t.lines.begin() + long(begin), block.begin(), block.end());
  } else {
    t.lines.insert(t.lines.end(), block.begin(), block.end());
    if (!block.empty()) t.finalNewline = true;
  }
  // cron refuses a table whose last line has no line end.
  if (!t.lines.empty()) t.finalNewline = true;
  return JoinText(t);
}

std::string DesktopExec(const std::vector<std::string> &words) {
  std::string out;
  for (const auto &w : words) {
    // The word $5 is first quoted as "\$5" and leaves the function as "\\$5"; the word 50% becomes
    // "50%%".
    std::string quoted = "\"";
    for (char c : w) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
    if (!out.empty()) out += ' ';
    out += quoted;
  }
  // Field codes start with '%'; the key file's own escape doubles each backslash.
  return ReplaceAll(ReplaceAll(out, "%", "%%"), "\\", "\\\\");
}

// ---- TCrontab -------------------------------------------------------------------

TCrontab TCrontab::FromSettings() {
  std::string command = "crontab";
  const std::string config = ConfigIniPath();
  if (FileExists(config)) {
    IniFile ini(config, false);
    command = ini.ReadString("Tasks", "CrontabCommand", "crontab");
  }
  // Splitting turns "crontab -u anna" into three words, and Read then runs "crontab -u anna -l". A
  // setting without words falls back to crontab.
  auto words = SplitShellWords(command);
  if (words.empty()) words = {"crontab"};
  return TCrontab(std::move(words));
}

std::string TCrontab::Read() const {
  std::vector<std::string> argv = command_;
  argv.push_back("-l");
  std::string out, err;
  int execErrno = 0;
  int code = RunProcess(argv, "", out, err, &execErrno);
  if (code == 0) return out;
  // A user without a crontab is no error, and the empty text lets a first task be created. Other
  // failures must raise: an empty text taken for the real table would later be written back over
  // it.
  if (code == 1 && err.find("no crontab for") != std::string::npos) return "";
  CommandFailed(argv, code, execErrno, err);
}

// Installing replaces the whole crontab, so the text must also hold the lines that belong to no
// task.
void TCrontab::Write(const std::string &text) const {
  std::vector<std::string> argv = command_;
  argv.push_back("-");
  std::string out, err;
  int execErrno = 0;
  int code = RunProcess(argv, text, out, err, &execErrno);
  if (code != 0) CommandFailed(argv, code, execErrno, err + out);
}

// ---- TCrontabTasks ----------------------------------------------------------------

TCrontabTasks::TCrontabTasks() : crontab_(TCrontab::FromSettings()), programPath_(RunningProgramPath()) {}

TCrontabTasks::TCrontabTasks(TCrontab crontab, std::string programPath)
    : crontab_(std::move(crontab)), programPath_(std::move(programPath)) {}

std::vector<TScheduledTask> TCrontabTasks::List() const { return ParseCrontabTasks(crontab_.Read()); }

// Names are compared exactly here, while the tests for a name already in use go through SameText.
std::optional<TScheduledTask> TCrontabTasks::Find(const std::string &name) const {
  for (auto &t : List())
    if (t.Name == name) return t;
  return std::nullopt;
}

void TCrontabTasks::CheckTask(const TScheduledTask &task) {
  if (Trim(task.Name).empty()) throw Error("Please enter a task name.");
  if (HasControlChars(task.Name)) throw Error("A task name must be one line without control characters.");
  if (task.ApplicationName.empty()) throw Error("Please enter the program the task runs.");
  // A line break in one of these or in a parameter would cut the crontab line in two. The comment
  // needs no such test, because EscapeValue keeps it on one line.
  for (const std::string *s : {&task.ApplicationName, &task.WorkingDirectory})
    if (HasControlChars(*s)) throw Error("\"" + EscapeControls(*s) + "\" holds a line break or a control character.");
  for (const auto &p : task.Parameters)
    if (HasControlChars(p))
      throw Error("The parameter \"" + EscapeControls(p) + "\" holds a line break or a control character.");
  if (task.ApplicationName[0] != '/')
    throw Error("The program \"" + task.ApplicationName + "\" must be given with its full path.");
  if (!FileExists(task.ApplicationName)) throw Error("The program \"" + task.ApplicationName + "\" does not exist.");
  if (!Executable(task.ApplicationName))
    throw Error("The program \"" + task.ApplicationName + "\" is not executable (chmod +x sets its run bit).");
  if (!task.WorkingDirectory.empty() && !DirectoryExists(task.WorkingDirectory))
    throw Error("The folder \"" + task.WorkingDirectory + "\" does not exist.");
  task.Trigger.Check();
}

// The tests for a used name, a missing task and an unfit task all come before Write, so a refused
// change leaves the crontab untouched. The autostart entry and the last-run file follow only after
// Write has succeeded. A null task removes the block.
void TCrontabTasks::Replace(const std::string &name, const TScheduledTask *task, bool mustExist) {
  const std::string text = crontab_.Read();
  auto tasks = ParseCrontabTasks(text);
  bool found = false;
  for (const auto &t : tasks) {
    if (t.Name == name) found = true;
    // The task being replaced is left out of this test, so it can be saved again under its own
    // name.
    if (task && t.Name != name && SameText(t.Name, task->Name))
      throw Error("A task with the name " + task->Name + " already exists.");
  }
  if (mustExist && !found) throw Error("There is no task with the name " + name + ".");
  if (task) CheckTask(*task);
  crontab_.Write(CrontabWithTask(text, name, task, programPath_));
  SyncAutostart(name, task);
  // A renamed task keeps its last run.
  if (task && task->Name != name && found)
    std::rename(StateFile(name, ".last").c_str(), StateFile(task->Name, ".last").c_str());
}

void TCrontabTasks::Create(const TScheduledTask &task) {
  // cron would hold a task that never runs.
  if (task.Trigger.Kind == TTriggerKind::Once && !task.Trigger.NextRun(std::time(nullptr))) {
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", task.Trigger.Start.Year, task.Trigger.Start.Month,
                  task.Trigger.Start.Day, task.Trigger.Hour, task.Trigger.Minute);
    throw Error(std::string("A task that runs once must start later: ") + when + " has passed.");
  }
  // Replace skips a task of exactly this name in its own test and would overwrite it, so Create
  // has to refuse the name first.
  for (const auto &t : List())
    if (SameText(t.Name, task.Name)) throw Error("A task with the name " + task.Name + " already exists.");
  Replace(task.Name, &task, false);
}

void TCrontabTasks::Change(const std::string &name, const TScheduledTask &task) { Replace(name, &task, true); }

void TCrontabTasks::Delete(const std::string &name) {
  Replace(name, nullptr, true);
  // Reached only when the block is gone from the crontab. If the file stayed, a later task of the
  // same name would show this one's last run.
  DeleteFile(StateFile(name, ".last"));
}

void TCrontabTasks::SetEnabled(const std::string &name, bool enabled) {
  auto task = Find(name);
  if (!task) throw Error("There is no task with the name " + name + ".");
  task->Enabled = enabled;
  // Going through Replace also rewrites the autostart entry of a logon task, so its Hidden value
  // follows the flag.
  Replace(name, &*task, true);
}

void TCrontabTasks::RunNow(const std::string &name) {
  auto task = Find(name);
  if (!task) throw Error("There is no task with the name " + name + ".");
  // Tested beforehand because a failed execv in the grandchild ends in an exit code that this
  // process does not receive.
  if (!Executable(programPath_)) throw Error("The program \"" + programPath_ + "\" is not executable.");
  const std::vector<std::string> words = TaskCommandWords(*task, programPath_, false);
  // Detached: a grandchild in its own session, so the task outlives the window.
  pid_t pid = fork();
  if (pid < 0) throw Error(std::string("Cannot start the task: ") + std::strerror(errno));
  if (pid == 0) {
    setsid();
    // The first child exits at once, so the waitpid below is short. The grandchild is then adopted
    // by another process and needs no wait here.
    if (fork() != 0) _exit(0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<char *> args;
    for (const auto &w : words)
      args.push_back(const_cast<char *>(w.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

TTaskRunInfo TCrontabTasks::RunInfo(const std::string &name) const {
  TTaskRunInfo info;
  std::string text;
  // The file holds a time and an exit code: "1700000000 3" gives LastRun 1700000000 and LastResult
  // 3. If the file is missing or either part is not a number, LastRun stays empty.
  if (TryReadFile(StateFile(name, ".last"), text, 4096)) {
    auto parts = Split(Trim(text), ' ');
    if (parts.size() == 2) {
      auto when = TryStrToInt64(parts[0]);
      auto code = TryStrToInt64(parts[1]);
      if (when && code) {
        info.LastRun = std::time_t(*when);
        info.LastResult = int(*code);
      }
    }
  }
  // The wrapper holds the lock while the task runs.
  int fd = open(StateFile(name, ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // The shared lock is refused while another process holds an exclusive one, and LOCK_NB makes
    // that an immediate answer instead of a wait. Two readers asking at the same moment do not
    // block each other, and close gives the lock back.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) info.Running = true;
    close(fd);
  }
  return info;
}

// The order of the tests decides which state wins. A disabled task shows Disabled even while it is
// running, and a time trigger without a next run shows NoMoreRuns even if the task has never run.
TTaskStatus TCrontabTasks::Status(const TScheduledTask &task, std::time_t now) const {
  if (!task.Enabled) return TTaskStatus::Disabled;
  TTaskRunInfo info = RunInfo(task.Name);
  if (info.Running) return TTaskStatus::Running;
  if (task.Trigger.IsTimeTrigger() && !task.Trigger.NextRun(now)) return TTaskStatus::NoMoreRuns;
  return info.LastRun ? TTaskStatus::Ready : TTaskStatus::HasNotRun;
}

std::string TCrontabTasks::StateFile(const std::string &name, const std::string &suffix) {
  return AppDataDir() + "/tasks/" + TaskKey(name) + suffix;
}

std::string TCrontabTasks::AutostartFile(const std::string &name) {
  return UserAppDataRoot() + "/autostart/tabuvert-task-" + TaskKey(name) + ".desktop";
}

void TCrontabTasks::SyncAutostart(const std::string &oldName, const TScheduledTask *task) const {
  // The old entry goes first, so a rename, a deletion or a change to another kind of trigger
  // leaves no stale start at logon.
  DeleteFile(AutostartFile(oldName));
  if (!task || task->Trigger.Kind != TTriggerKind::AtLogon) return;
  const std::string file = AutostartFile(task->Name);
  ForceDirectories(ExtractFileDir(file));
  // Desktop entry files use the same escapes for line breaks, tabs and backslashes, so EscapeValue
  // serves here too.
  std::string text = "[Desktop Entry]\nType=Application\nName=" + EscapeValue(task->Name) + "\n";
  if (!task->Comment.empty()) text += "Comment=" + EscapeValue(task->Comment) + "\n";
  text += "Exec=" + DesktopExec(TaskCommandWords(*task, programPath_)) + "\n";
  text += "NoDisplay=true\nTerminal=false\n";
  // A desktop treats an entry with Hidden=true as if it were not there, which keeps a disabled
  // logon task from starting.
  text += std::string("Hidden=") + (task->Enabled ? "false" : "true") + "\n";
  WriteFileText(file, text);
}

std::string RunningProgramPath() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length. A failure
  // gives an empty path, which RunNow then refuses as not executable.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

std::string CurrentUserName() {
  // Looks up the effective user, the one whose rights apply; USER is read only when the account
  // has no entry.
  if (passwd *pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
  const char *user = std::getenv("USER");
  return user ? user : "";
}

} // namespace tabuvert
