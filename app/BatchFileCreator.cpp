/*
 * Turns a saved session into a shell script that runs it unattended. The creator fills an options
 * object with the two borrowed logon settings, presets file names when a session is given, and
 * passes it to the dialog hook that the window face installs. CreateBatchFile then stores the
 * logons in the session file and writes the script. It does not call Validate itself, so the
 * caller has to do that first.
 */
#include "app/BatchFileCreator.h"

#include <filesystem>
#include <sys/stat.h>

#include "app/CrontabTasks.h"
#include "app/ShellWords.h"
#include "db/LogonOption.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// One hook serves all creators; as a local static it exists by the first call, whatever the order
// in which globals are set up.
TBatchFileDialogHook &DialogHook() {
  static TBatchFileDialogHook hook;
  return hook;
}

// Cron and a desktop start the script from another folder: the names it holds are full paths.
std::string FullPath(const std::string &file) {
  // Relative names are resolved against the current folder at the time of the call, and ".." is
  // folded by text alone: in /home/u, "jobs/../a.uld" becomes "/home/u/a.uld".
  return std::filesystem::absolute(std::filesystem::path(file)).lexically_normal().string();
}

} // namespace

bool TBatchOptions::Validate() {
  ErrorMessage.clear();
  if (SessionFileName.empty())
    ErrorMessage = "Please enter sessoin file name.";
  else if (LogFileName.empty())
    ErrorMessage = "Please enter log file name.";
  else if (BatchFileName.empty())
    ErrorMessage = "Please enter batch file name.";
  return ErrorMessage.empty();
}

bool TLogonBatchOptions::Validate() {
  ErrorMessage.clear();
  // An absent side is skipped. The source is checked first, so its message is the one shown when
  // both sides fail.
  for (TDBLogonOption *side : {SourceLogonOption, TargetLogonOption})
    if (side && !side->Validate()) {
      ErrorMessage = side->ErrorMessage;
      return false;
    }
  return TBatchOptions::Validate();
}

std::string TLogonBatchOptions::ScriptText() const {
  const std::string program = ProgramPath.empty() ? RunningProgramPath() : ProgramPath;
  // exec replaces the shell, so whoever starts the script gets the program's own exit code. Key
  // and path are quoted together as one word, which keeps a path with blanks in a single
  // parameter.
  return "#!/bin/sh\nexec " + ShellQuote(program) + "  " + ShellQuote(ParamKey + "=" + FullPath(SessionFileName)) +
         " " + ShellQuote("logfile=" + FullPath(LogFileName)) + "\n";
}

void TLogonBatchOptions::CreateBatchFile() {
  // The logons go first: if saving one raises an error, no script is written.
  if (SourceLogonOption) SourceLogonOption->SaveToIni(SessionFileName, "SourceDB");
  if (TargetLogonOption) TargetLogonOption->SaveToIni(SessionFileName, "TargetDB");
  WriteFileText(BatchFileName, ScriptText());
  // The run bit for everyone who may read it (as chmod +x under the usual umask).
  struct stat st;
  // Shifting the read bits (0444) right by two puts them on the run bits of the same class: 0644
  // becomes 0755 and 0600 becomes 0700. The mask 07777 drops the file type bits that stat also
  // returns.
  if (stat(BatchFileName.c_str(), &st) != 0 ||
      chmod(BatchFileName.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2)) != 0)
    throw Error("Cannot make \"" + BatchFileName + "\" executable.", ErrorKind::IO);
}

void TLogonBatchOptions::PresetSessionFile(const std::string &sessionFile) {
  SessionFileName = sessionFile;
  LogFileName = ReplaceFirstExtension(sessionFile, ".log");
  BatchFileName = ReplaceFirstExtension(sessionFile, std::string(".") + TLogonBatchFileCreator::DefaultExtension);
}

std::string ReplaceFirstExtension(const std::string &file, const std::string &newExt) {
  const std::string ext = ExtractFileExt(file);
  if (ext.empty()) return file + newExt;
  size_t p = file.find(ext);
  return file.substr(0, p) + newExt + file.substr(p + ext.size());
}

std::string HidePassword(const std::string &params) {
  const std::string lower = LowerCase(params);
  size_t p = lower.find("password=\"");
  if (p == std::string::npos) return params;
  // Ten is the length of password=" with its quote. The position is found in the lower-case copy
  // and used on the original, so mysql_password="abc" becomes mysql_password="******" with the key
  // as typed.
  size_t start = p + 10;
  size_t end = params.find('"', start);
  if (end == std::string::npos) return params;
  return params.substr(0, start) + "******" + params.substr(end);
}

std::unique_ptr<TLogonBatchOptions> TLogonBatchFileCreator::CreateOptions() const {
  auto options = std::make_unique<TLogonBatchOptions>();
  // An empty key leaves the default of TBatchOptions in force.
  if (!ParamKey.empty()) options->ParamKey = ParamKey;
  options->SourceLogonOption = source_;
  options->TargetLogonOption = target_;
  return options;
}

bool TLogonBatchFileCreator::Show(TLogonBatchOptions &options) {
  if (!DialogHook()) throw Error("Batch files are made in the window; this build has no window face.");
  return DialogHook()(options);
}

bool TLogonBatchFileCreator::ShowDialog() {
  // The options live only for this call, so the hook must not keep a reference to them.
  auto options = CreateOptions();
  return Show(*options);
}

bool TLogonBatchFileCreator::ShowDialogForSession(const std::string &sessionFile) {
  auto options = CreateOptions();
  options->PresetSessionFile(sessionFile);
  return Show(*options);
}

void TLogonBatchFileCreator::SetDialogHook(TBatchFileDialogHook hook) { DialogHook() = std::move(hook); }

} // namespace tabuvert
