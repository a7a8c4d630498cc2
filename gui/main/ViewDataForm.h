#pragma once
// "View Data": the rows of a statement on one side, read in blocks as the user scrolls, with
// the record count when the side's dictionary says counting suits the statement.
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TViewDataForm;
}

namespace tabuvert {

class TDBObjectFactory;
class TQueryModel;

class TViewDataForm : public QDialog {
  Q_OBJECT
public:
  explicit TViewDataForm(QWidget *parent = nullptr);
  ~TViewDataForm() override;
  Ui::TViewDataForm &UI() { return *ui_; }
  TQueryModel &Model() const { return *model_; }

  // Opens the statement (off the window's thread); raises the database's error.
  void Open(TDBObjectFactory &side, const std::string &statement);
  // Open, then shown modally; the query is closed afterwards.
  static void Show(QWidget *parent, TDBObjectFactory &side, const std::string &statement);

private:
  std::unique_ptr<Ui::TViewDataForm> ui_;
  TQueryModel *model_;
};

} // namespace tabuvert
