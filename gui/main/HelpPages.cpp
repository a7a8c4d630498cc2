/*
 * Hands help topics, web addresses and local files to the desktop, or to a hook that stands in for
 * it. OpenHelpTopic picks the target, and OpenWithDesktop opens it and reports a failure.
 */
#include "gui/main/HelpPages.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "gui/Ask.h"
#include "gui/GuiConfig.h"

namespace tabuvert {

namespace {
std::function<bool(const std::string &)> g_openHook;
} // namespace

void SetOpenUrlHook(std::function<bool(const std::string &url)> hook) { g_openHook = std::move(hook); }

void OpenHelpTopic(QWidget *parent, const std::string &topic) {
  const TGuiConfig config = TGuiConfig::Current();
  if (!config.HelpUrl.empty()) {
    std::string url = config.HelpUrl;
    // Topics begin with a slash, so trailing ones are cut first: "docs//" and
    // "/logon/mysql_logon.html" give "docs/logon/mysql_logon.html". An empty topic opens HelpUrl
    // as it was written.
    while (!url.empty() && url.back() == '/')
      url.pop_back();
    OpenWithDesktop(parent, topic.empty() ? config.HelpUrl : url + topic);
    return;
  }
  const std::string readme = ShippedReadme();
  if (readme.empty()) {
    ShowInfo(parent, "No help pages are installed. Set HelpUrl in the [App] section of config.ini to the address "
                     "of the help pages.");
    return;
  }
  OpenWithDesktop(parent, readme);
}

bool OpenWithDesktop(QWidget *parent, const std::string &urlOrFile) {
  const QString text = QString::fromStdString(urlOrFile);
  // An existing file wins over reading the text as an address, and its path is made absolute so
  // that the handler does not depend on the current folder.
  QUrl url =
      QFileInfo::exists(text) ? QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath()) : QUrl::fromUserInput(text);
  if (url.isValid() && (g_openHook ? g_openHook(url.toString().toStdString()) : QDesktopServices::openUrl(url)))
    return true;
  ShowWarning(parent, "Can not open \"" + urlOrFile + "\": no program of this desktop opens it.");
  return false;
}

} // namespace tabuvert
