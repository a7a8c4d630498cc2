#pragma once
// What an unattended run achieved, turned into the process exit code:
//   0  everything that was asked ran, and every item converted completely;
//   1  something ran, but an item failed or was only partly converted, or one session of
//      a workspace could not run;
//   2  nothing could run (usage error, failed logon, missing or invalid session, workspace
//      or SQL file, failed SQL script).
namespace tabuvert {

enum class ExitCode : int { Success = 0, Incomplete = 1, NothingRan = 2 };

class TRunOutcome {
public:
  // A session or script ran to its end (whatever its items did).
  void Ran() { ran_ = true; }
  // Something asked for failed: an item, a session that could not run, a script.
  void Problem() { problem_ = true; }

  bool AnyRan() const { return ran_; }
  bool AnyProblem() const { return problem_; }
  ExitCode Code() const {
    if (!ran_) return ExitCode::NothingRan;
    return problem_ ? ExitCode::Incomplete : ExitCode::Success;
  }

private:
  bool ran_ = false;
  bool problem_ = false;
};

} // namespace tabuvert
