#pragma once
// Opening help pages, web addresses and files with the desktop's handlers.
#include <functional>
#include <string>

class QWidget;

namespace tabuvert {

// Opens a topic ("/logon/mysql_logon.html") of the help pages: HelpUrl of config.ini with
// the topic appended, or the README shipped with the program when no HelpUrl is set.
void OpenHelpTopic(QWidget *parent, const std::string &topic);
// Opens an address or a local file; says so in a message when nothing can open it.
bool OpenWithDesktop(QWidget *parent, const std::string &urlOrFile);
// Replaces the desktop's handler (tests record what would be opened); empty: the desktop's.
void SetOpenUrlHook(std::function<bool(const std::string &url)> hook);

} // namespace tabuvert
