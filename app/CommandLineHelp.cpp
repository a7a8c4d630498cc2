/*
 * Answers the options that print something and end the program: help, version and the enciphering
 * of a password. RunInformationalOption acts on the first such option it meets and returns an exit
 * code, or no value when the normal start should go on. Results go to the out stream, while the
 * prompt and error messages go to err, so redirected output holds the result alone. For a password
 * typed on a terminal, TTerminalEcho hides the input while ReadLine collects it.
 */
#include "app/CommandLineHelp.h"

#include <termios.h>
#include <unistd.h>

#include "db/PasswordCipher.h"

namespace tabuvert {

std::string VersionText() {
#ifdef TABUVERT_VERSION
  // The macro has to expand to a string literal, or something else that can be appended to a
  // std::string.
  return std::string("Tabuvert ") + TABUVERT_VERSION;
#else
  return "Tabuvert";
#endif
}

// This text restates behaviour that is coded elsewhere, such as the exit code 2 that TApp::Run
// sets, so a change there needs a matching change here.
std::string HelpText(const std::string &programName) {
  const std::string p = programName.empty() ? std::string("tabuvert") : programName;
  // The second usage line starts with seven blanks, the width of "Usage: ", to line up the program
  // names. The literals that follow have no plus sign between them because the compiler joins
  // neighbouring literals.
  return "Usage: " + p + " [key=value ...]\n" + "       " + p +
         " --help | -h | --version | --encipher-password\n"
         "\n"
         "Copies tables and query results from a MySQL or MariaDB database into an SQLite file.\n"
         "Without parameters the window opens. With key=value parameters the run is unattended:\n"
         "it logs on to both databases, runs a workspace, one session file or one SQL script,\n"
         "and writes its report to the log file.\n"
         "\n"
         "Parameters (keys in any case; the first occurrence of a key counts; quote a value\n"
         "that holds blanks):\n"
         "  logfile=FILE      append the report of the run to FILE; without it nothing is written\n"
         "  workspace=FILE    run every session file listed in FILE, one path per line\n"
         "  session=FILE      run one session file (.uld table, .ulq query, .uls similar tables\n"
         "                    into one table, .ula tables into tables); without logon parameters\n"
         "                    the logon comes from its [SourceDB] and [TargetDB] sections\n"
         "  source_sql=FILE   run an SQL script on the source (MySQL) database\n"
         "  dest_sql=FILE     run an SQL script on the target (SQLite) database\n"
         "  sql=FILE          run an SQL script on the source database\n"
         "Only one of them runs: the first of workspace, session, source_sql, dest_sql, sql (in\n"
         "this order) that is given; with workspace, session only supplies the logon.\n"
         "\n"
         "Logon parameters (any key that contains \"server\" or \"database\" selects them):\n"
         "  mysql_server=HOST mysql_port=PORT mysql_username=USER mysql_password=PASSWORD\n"
         "  mysql_database=NAME sqlite_database=FILE\n"
         "A password given here can be seen by other users of the machine: give it as\n"
         "mysql_password=- to read it from the first line of standard input, or use a session\n"
         "file (readable only by you) whose logon sections hold the enciphered password.\n"
         "\n"
         "While an item runs and standard error is a terminal, a progress line is shown there.\n"
         "\n"
         "Options:\n"
         "  -h, --help            show this text\n"
         "  --version             show the version\n"
         "  --encipher-password   read a password from standard input (typed unseen on a terminal)\n"
         "                        and print it enciphered, as the Password and SSHPassword keys of\n"
         "                        a logon section hold it (with PasswordEncrypted=1 /\n"
         "                        SSHPasswordEncrypted=1)\n"
         "  --run-task NAME [--when SCHEDULE] [--dir FOLDER] -- PROGRAM [ARGUMENTS...]\n"
         "                        run PROGRAM as the scheduled task NAME (the command of a task's\n"
         "                        crontab line): only on the days SCHEDULE names, one run at a\n"
         "                        time, its start and exit code recorded for the task list\n"
         "\n"
         "Exit codes:\n"
         "  0  everything ran and every item was converted completely\n"
         "  1  something ran, but an item failed or was converted only in part, or a session\n"
         "     listed in the workspace could not run (see the log)\n"
         "  2  nothing could run: usage error, failed logon, missing or invalid session,\n"
         "     workspace or SQL file, failed SQL script (see the log)\n"
         "\n"
         "Files:\n"
         "  ~/.config/Tabuvert/config.ini     settings: read buffer, commit counts, type maps, the\n"
         "                                    window's addresses and connect timeout\n"
         "  ~/.config/Tabuvert/registry.ini   per-user settings and saved logons (passwords enciphered)\n"
         "  ~/.config/Tabuvert/known_hosts    SSH host keys accepted in the window\n"
         "  ~/.config/tabuvert/exception.log  errors of the window\n"
         "  ~/.config/Tabuvert/tasks/         last runs and lock files of scheduled tasks\n"
         "  ~/Documents/Tabuvert/             bad-record files\n"
         "  the logfile= file                 the report of an unattended run\n"
         "\n"
         "Environment:\n"
         "  XDG_CONFIG_HOME      folder of the settings (instead of ~/.config)\n"
         "  XDG_DOCUMENTS_DIR    folder of the bad-record files (instead of ~/Documents)\n"
         "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM\n"
         "                       where the window opens; without any of them only the\n"
         "                       unattended face runs\n";
}

namespace {

// Returns false only when the input ends before a single byte is read. A bare newline gives true
// with an empty line, and a last line without a newline still counts.
bool ReadLine(std::FILE *in, std::string &line) {
  line.clear();
  // An int rather than a char, so that the byte 0xFF is not mistaken for EOF.
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(char(c));
  }
  // Drops the carriage return of a CR LF line ending: "abc\r\n" gives "abc". Otherwise it would
  // become part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// The echo of a terminal: Off turns it off; Restore, or the end of the object's life, puts
// the terminal's settings back as they were when the object was made. Does nothing for a
// descriptor that is not a terminal.
class TTerminalEcho {
public:
  // Both tests must succeed: without the settings read by tcgetattr there would be nothing to
  // restore, so the echo is then left alone.
  explicit TTerminalEcho(int fd) : fd_(fd), terminal_(isatty(fd) == 1 && tcgetattr(fd, &saved_) == 0) {}
  ~TTerminalEcho() { Restore(); }
  TTerminalEcho(const TTerminalEcho &) = delete;
  TTerminalEcho &operator=(const TTerminalEcho &) = delete;

  bool IsTerminal() const { return terminal_; }
  void Off() {
    if (!terminal_) return;
    // Works on a copy, so saved_ keeps the original settings. Only ECHO is cleared; line editing
    // such as backspace still works while the password is typed.
    struct termios quiet = saved_;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also throws away input that was typed but not yet read, so keys pressed before the
    // echo went off do not end up in the password.
    tcsetattr(fd_, TCSAFLUSH, &quiet);
    off_ = true;
  }
  void Restore() {
    // The flag makes a second call harmless: after an explicit Restore the destructor changes
    // nothing.
    if (off_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    off_ = false;
  }

private:
  int fd_;
  // Must stay declared before terminal_. Members are initialised in declaration order, and the
  // initialiser of terminal_ fills this one through tcgetattr; placed after it, the empty braces
  // would wipe the settings just read.
  struct termios saved_ {};
  bool terminal_;
  bool off_ = false;
};

} // namespace

std::optional<int> RunInformationalOption(const std::vector<std::string> &params, const std::string &programName,
                                          std::FILE *in, std::FILE *out, std::FILE *err) {
  // The order of the parameters decides: "--version --help" prints the version. Names are compared
  // exactly, including case, and parameters that match none of them are passed over.
  for (const auto &p : params) {
    if (p == "--help" || p == "-h") {
      std::fputs(HelpText(programName).c_str(), out);
      return 0;
    }
    if (p == "--version") {
      std::fputs((VersionText() + "\n").c_str(), out);
      return 0;
    }
    if (p == "--encipher-password") {
      std::string clear;
      // From a terminal: a prompt, and the typed password is not echoed.
      TTerminalEcho echo(fileno(in));
      if (echo.IsTerminal()) {
        std::fputs("Password: ", err);
        // The prompt has no newline and may sit in a buffer, so it is flushed before the read
        // starts waiting.
        std::fflush(err);
        echo.Off();
      }
      bool read = ReadLine(in, clear);
      // The user's Enter was not echoed, so a newline is written to move the cursor off the prompt
      // line before anything else is printed.
      if (echo.IsTerminal()) {
        echo.Restore();
        std::fputs("\n", err);
      }
      // Reached when the input was already at its end. An empty first line is a successful read
      // and goes on to EncryptPassword as empty text.
      if (!read) {
        std::fputs((programName + ": --encipher-password reads the password from standard input\n").c_str(), err);
        return int(2);
      }
      try {
        // The whole line is built before fputs runs, so when enciphering raises an error nothing
        // has been written to out.
        std::fputs((EncryptPassword(clear) + "\n").c_str(), out);
      } catch (const std::exception &e) {
        std::fputs((programName + ": " + e.what() + "\n").c_str(), err);
        return 2;
      }
      return 0;
    }
  }
  // No value is different from 0: the caller has to test whether a value is present, because 0
  // means that an option was handled and the program should end.
  return std::nullopt;
}

} // namespace tabuvert
