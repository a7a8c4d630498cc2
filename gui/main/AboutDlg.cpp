/*
 * Fills the about box once, when it is built: logo, version and build date, and a line for each
 * library from LibraryVersions.
 */
#include "gui/main/AboutDlg.h"

#include <QStyle>

#include "db/SSHConnection.h"
#include "db/access/ProviderRegistry.h"
#include "gui/main/HttpClient.h"
#include "ui_AboutDlg.h"

namespace tabuvert {

std::string TAboutDlg::LibraryVersions() {
  std::string text;
  // The first pair spells out its type, which the braces after it take on.
  for (const auto &[name, version] : {std::pair<const char *, std::string>{"Qt", qVersion()},
                                      {"libmariadb", MysqlClientLibraryVersion()},
                                      {"SQLite", SqliteLibraryVersion()},
                                      {"libssh", SSHLibraryVersion()},
                                      {"libcurl", CurlVersion()}}) {
    if (!text.empty()) text += '\n';
    text.append(name).append(" ").append(version);
  }
  return text;
}

TAboutDlg::TAboutDlg(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TAboutDlg>()) {
  ui_->setupUi(this);
  // windowIcon() falls back to the application's icon when the dialog has none of its own.
  ui_->imgLogo->setPixmap(windowIcon().pixmap(48, 48));
  ui_->lblProduct->setText(QString("<h2>Tabuvert</h2><p>Copies MySQL and MariaDB tables and queries into SQLite.</p>"
                                   "<p>Version %1<br>Built %2</p>")
                               .arg(TABUVERT_VERSION, __DATE__));
  ui_->lblLibraries->setText("Libraries:\n" + QString::fromStdString(LibraryVersions()));
}

// Defined here because the unique_ptr needs the complete Ui::TAboutDlg to delete it; the header
// only declares that class.
TAboutDlg::~TAboutDlg() = default;

} // namespace tabuvert
