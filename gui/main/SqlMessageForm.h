#pragma once
// A message (red for an error, black otherwise) above the read-only SQL text it is about.
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TSqlMessageForm;
}

namespace tabuvert {

class TSqlMessageForm : public QDialog {
  Q_OBJECT
public:
  explicit TSqlMessageForm(QWidget *parent = nullptr);
  ~TSqlMessageForm() override;
  Ui::TSqlMessageForm &UI() { return *ui_; }

  void SetMessage(const std::string &message, bool isError = false);
  void SetSqlText(const std::string &sql);
  std::string Message() const;
  std::string SqlText() const;
  bool IsError() const { return isError_; }

  // Sets both texts and shows the window modally (through ExecDialog).
  int ShowMessage(const std::string &message, const std::string &sql, bool isError = false);

private:
  std::unique_ptr<Ui::TSqlMessageForm> ui_;
  bool isError_ = false;
};

} // namespace tabuvert
