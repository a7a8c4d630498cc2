#pragma once
// Batch files: a saved session becomes an unattended job through a POSIX shell script that
// starts this program with the session file and a log file. Making one writes the current
// source and target logon settings into the session file's logon sections (the password
// enciphered, the file readable by its owner only), so that the script's run logs on by
// itself; the script holds no logon and no password.
#include <functional>
#include <memory>
#include <string>

namespace tabuvert {

class TDBLogonOption;

class TBatchOptions {
public:
  virtual ~TBatchOptions() = default;

  std::string ParamKey = "session"; // the command-line key that names the session file
  std::string SessionFileName;
  std::string LogFileName;
  std::string BatchFileName;
  std::string ErrorMessage; // set by a failed Validate

  // True when everything needed is given; otherwise sets ErrorMessage.
  virtual bool Validate();
  virtual void CreateBatchFile() = 0;
};

class TLogonBatchOptions : public TBatchOptions {
public:
  TDBLogonOption *SourceLogonOption = nullptr; // borrowed; either may be absent
  TDBLogonOption *TargetLogonOption = nullptr;
  // The program the script starts; empty: the running program file.
  std::string ProgramPath;

  bool Validate() override;
  // Saves the logon sections "SourceDB" and "TargetDB" into the session file, then writes the
  // script (replacing an existing file) with its run bit set. Raises Error when a file
  // cannot be written.
  void CreateBatchFile() override;

  // Session file F; log and script named after it (F's extension replaced by ".log" and
  // ".sh", at its first occurrence in the path).
  void PresetSessionFile(const std::string &sessionFile);
  // The script's text.
  std::string ScriptText() const;
};

// F with the first occurrence of its extension replaced by newExt (with its dot); F with
// newExt appended when F has no extension.
std::string ReplaceFirstExtension(const std::string &file, const std::string &newExt);
// A logon's command-line text for display: the value after the first `password="` up to
// the next double quote becomes six asterisks.
std::string HidePassword(const std::string &params);

// The hook through which the window face shows the batch-file dialog for the options; true
// when a script was made.
using TBatchFileDialogHook = std::function<bool(TLogonBatchOptions &options)>;

class TBatchFileCreator {
public:
  virtual ~TBatchFileCreator() = default;
};

// Owned by the application object; the main window's "Create Batch File" and the session
// save dialog use it.
class TLogonBatchFileCreator : public TBatchFileCreator {
public:
  TLogonBatchFileCreator(TDBLogonOption *source, TDBLogonOption *target) : source_(source), target_(target) {}

  std::string ParamKey; // empty: "session"

  // Options holding the application's two logon settings.
  std::unique_ptr<TLogonBatchOptions> CreateOptions() const;
  // Shows the dialog; true when a script was made. Without the window face (no dialog
  // hook) raises Error.
  bool ShowDialog();
  // The same with the session file (and the log and script named after it) preset.
  bool ShowDialogForSession(const std::string &sessionFile);

  TDBLogonOption *SourceLogonOption() const { return source_; }
  TDBLogonOption *TargetLogonOption() const { return target_; }

  static void SetDialogHook(TBatchFileDialogHook hook);

  static constexpr const char *DefaultExtension = "sh";

private:
  bool Show(TLogonBatchOptions &options);

  TDBLogonOption *source_;
  TDBLogonOption *target_;
};

} // namespace tabuvert
