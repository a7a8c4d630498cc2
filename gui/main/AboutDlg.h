#pragma once
// The about box: name, version, build date and the libraries with their versions.
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TAboutDlg;
}

namespace tabuvert {

class TAboutDlg : public QDialog {
  Q_OBJECT
public:
  explicit TAboutDlg(QWidget *parent = nullptr);
  ~TAboutDlg() override;
  Ui::TAboutDlg &UI() { return *ui_; }

  // "Qt 6.4.2", "libmariadb 3.3.8", ... one per line.
  static std::string LibraryVersions();

private:
  std::unique_ptr<Ui::TAboutDlg> ui_;
};

} // namespace tabuvert
