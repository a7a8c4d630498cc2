#pragma once
// The database information box: the kind and server version of each connected side, which
// the user can copy.
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TDBInfoDlg;
}

namespace tabuvert {

class TDBObjectFactory;

class TDBInfoDlg : public QDialog {
  Q_OBJECT
public:
  // The sides of the running application (none when there is no application object).
  explicit TDBInfoDlg(QWidget *parent = nullptr);
  // The given sides (not owned); either may be null.
  TDBInfoDlg(TDBObjectFactory *source, TDBObjectFactory *target, QWidget *parent = nullptr);
  ~TDBInfoDlg() override;
  Ui::TDBInfoDlg &UI() { return *ui_; }

  // Empties the text and fills it with a block per connected side.
  void FillInfo();
  std::string InfoText() const;
  // Puts the whole text on the clipboard.
  void CopyInfo();

  // "[Source DB]" / "[Target DB]", "DB Type: " + kind, "Version: " + server version and an empty
  // line, for each side that exists and is connected; lines end with "\n".
  static std::string DescribeSides(TDBObjectFactory *source, TDBObjectFactory *target);

protected:
  void showEvent(QShowEvent *event) override;

private:
  std::unique_ptr<Ui::TDBInfoDlg> ui_;
  TDBObjectFactory *source_ = nullptr;
  TDBObjectFactory *target_ = nullptr;
};

} // namespace tabuvert
