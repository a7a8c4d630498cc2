// Runs a command and reports its wall time and peak resident memory (from wait4's
// resource usage), for scripts/bench.sh.
//
//   bench_measure <program> [arguments...]
//
// The command's own output passes through; then four lines follow on stdout:
// "wall_seconds", "user_seconds", "system_seconds" and "peak_rss_kib" with their values. The exit code is the
// command's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_measure <program> [arguments...]\n");
    return 2;
  }
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("bench_measure: fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    std::perror("bench_measure: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("bench_measure: wait4");
    return 2;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  std::printf("wall_seconds %.3f\nuser_seconds %.3f\nsystem_seconds %.3f\npeak_rss_kib %ld\n", wall,
              seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
