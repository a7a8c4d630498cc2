#pragma once
// The file-name rules of saving a session: the check the save dialog runs on the
// entered name, and the texts that ask about and describe a save.
#include <string>

namespace tabuvert {

struct TSessionFileNameCheck {
  bool Ok = false;
  std::string FileName; // the completed name, to show in the edit
  std::string Message;  // what to tell the user when not Ok

  // Trims the entered name; a bare name (no folder) gets "_" for its spaces and goes into
  // the folder "Tabuvert" of documentsDir (DocumentsDir() when empty; created when missing);
  // a name without extension gets "." + defaultExt. The file then must exist or be creatable
  // (it is created empty).
  static TSessionFileNameCheck Run(const std::string &entered, const std::string &defaultExt,
                                   const std::string &documentsDir = "");

  // "Save changed session now?" and a line break before the summary.
  static std::string SaveChangedQuestion(const std::string &summary);
  // "Save Session (" + summary with every line break as two spaces + ")".
  static std::string SaveDialogCaption(const std::string &summary);
};

} // namespace tabuvert
