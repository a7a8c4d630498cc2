#include "gui/main/AboutDlg.h"

#include <QStyle>

#include "db/SSHConnection.h"
#include "db/access/ProviderRegistry.h"
#include "gui/main/HttpClient.h"
#include "ui_AboutDlg.h"

namespace tabuvert {

std::string TAboutDlg::LibraryVersions() {
  return std::string("Qt ") + qVersion() + "\n" + "libmariadb " + MysqlClientLibraryVersion() + "\n" + "SQLite " +
         SqliteLibraryVersion() + "\n" + "libssh " + SSHLibraryVersion() + "\n" + "libcurl " + CurlVersion();
}

TAboutDlg::TAboutDlg(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TAboutDlg>()) {
  ui_->setupUi(this);
  ui_->imgLogo->setPixmap(windowIcon().pixmap(48, 48));
  ui_->lblProduct->setText(QString("<h2>Tabuvert</h2><p>Copies MySQL and MariaDB tables and queries into SQLite.</p>"
                                   "<p>Version %1<br>Built %2</p>")
                               .arg(TABUVERT_VERSION, __DATE__));
  ui_->lblLibraries->setText("Libraries:\n" + QString::fromStdString(LibraryVersions()));
}

TAboutDlg::~TAboutDlg() = default;

} // namespace tabuvert
