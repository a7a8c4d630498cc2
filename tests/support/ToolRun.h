#pragma once
// Runs the built tabuvert program as a user would (TABUVERT_BINARY is its path), in a given
// folder, with its configuration under a given home and no display.
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tabuvert::test {

struct ToolRun {
  int exitCode = -1;
  std::string output; // standard output and standard error
};

struct ToolOptions {
  std::string stdinText;                                // given on standard input
  std::vector<std::pair<std::string, std::string>> env; // set in the child
  // Called with the child's process id once it runs (to signal it), before its output is read.
  std::function<void(pid_t)> whileRunning = nullptr;
};

inline ToolRun RunTool(const std::vector<std::string> &args, const std::string &cwd, const std::string &configHome,
                       const ToolOptions &options = {}) {
  int out[2], in[2];
  if (pipe(out) != 0) return {};
  if (pipe(in) != 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    dup2(in[0], 0);
    close(out[0]);
    close(out[1]);
    close(in[0]);
    close(in[1]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    setenv("HOME", configHome.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    for (const auto &[name, value] : options.env)
      setenv(name.c_str(), value.c_str(), 1);
    std::vector<char *> argv{const_cast<char *>(TABUVERT_BINARY)};
    for (const auto &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(TABUVERT_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(in[0]);
  if (!options.stdinText.empty()) {
    std::signal(SIGPIPE, SIG_IGN); // the program may end without reading it
    ssize_t ignored = write(in[1], options.stdinText.data(), options.stdinText.size());
    (void)ignored;
  }
  close(in[1]);
  if (options.whileRunning) options.whileRunning(pid);
  ToolRun r;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0)
    r.output.append(buf, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

} // namespace tabuvert::test
