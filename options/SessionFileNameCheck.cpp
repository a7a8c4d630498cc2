/*
 * Turns the name a user typed for a session file into a full file name and makes sure a file is
 * there, reporting failures as message text in the result instead of raising. Small helpers word
 * the question and the caption around a save.
 */
#include "options/SessionFileNameCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"
#include "platform/WritableFile.h"

namespace tabuvert {

namespace {

// Creates the file empty without touching an existing one; the reason when it cannot.
bool TryCreateFile(const std::string &path, std::string &reason) {
  // Without O_TRUNC, a file that appeared since the existence check keeps its content.
  TFileHandle fd(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.Valid()) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

} // namespace

TSessionFileNameCheck TSessionFileNameCheck::Run(const std::string &entered, const std::string &defaultExt,
                                                 const std::string &documentsDir) {
  TSessionFileNameCheck r;
  std::string name = Trim(entered);
  if (name.empty()) {
    r.Message = "Please choose/enter Sessoin file.";
    return r;
  }
  try {
    // Only a bare name has its spaces replaced; one with a folder is kept as typed. "my job"
    // becomes "my_job" inside the "Tabuvert" folder.
    if (ExtractFilePath(name).empty()) {
      std::string dir = CombinePath(documentsDir.empty() ? DocumentsDir() : documentsDir, "Tabuvert");
      if (!ForceDirectories(dir)) throw Error("Cannot create \"" + dir + "\"", ErrorKind::IO);
      name = CombinePath(dir, ReplaceAll(name, " ", "_"));
    }
  } catch (const Error &e) {
    // The name gets its folder only after that folder exists, so a failure here reports the
    // trimmed name as entered.
    r.FileName = name;
    r.Message = "Can not create Session file \"" + name + "\": " + e.message() + ", please select another file.";
    return r;
  }
  // The extension is added before the existence check, so typing "job" finds an existing file that
  // has the default extension.
  if (ExtractFileExt(name).empty() && !defaultExt.empty()) name += "." + defaultExt;
  r.FileName = name;
  if (FileExists(name)) {
    r.Ok = true;
    return r;
  }
  std::string reason;
  if (!TryCreateFile(name, reason)) {
    r.Message = "Can not create Session file \"" + name + "\": " + reason + ", please select another file.";
    return r;
  }
  r.Ok = true;
  return r;
}

std::string TSessionFileNameCheck::SaveChangedQuestion(const std::string &summary) {
  return "Save changed session now?\r\n" + summary;
}

std::string TSessionFileNameCheck::SaveDialogCaption(const std::string &summary) {
  // "\r\n" is replaced first, so that a pair becomes two spaces and not four.
  return "Save Session (" + ReplaceAll(ReplaceAll(ReplaceAll(summary, "\r\n", "  "), "\n", "  "), "\r", "  ") + ")";
}

} // namespace tabuvert
