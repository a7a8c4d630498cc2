#include "gui/main/SqlMessageForm.h"

#include "gui/Ask.h"
#include "gui/main/SqlHighlighter.h"
#include "ui_SqlMessageForm.h"

namespace tabuvert {

TSqlMessageForm::TSqlMessageForm(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TSqlMessageForm>()) {
  ui_->setupUi(this);
  TSqlHighlighter::Attach(ui_->mmoSql);
  SetMessage("");
}

TSqlMessageForm::~TSqlMessageForm() = default;

void TSqlMessageForm::SetMessage(const std::string &message, bool isError) {
  isError_ = isError;
  ui_->lblMessage->setText(QString::fromStdString(message));
  QPalette palette = ui_->lblMessage->palette();
  palette.setColor(QPalette::WindowText, isError ? Qt::red : Qt::black);
  ui_->lblMessage->setPalette(palette);
}

void TSqlMessageForm::SetSqlText(const std::string &sql) { ui_->mmoSql->setPlainText(QString::fromStdString(sql)); }

std::string TSqlMessageForm::Message() const { return ui_->lblMessage->text().toStdString(); }

std::string TSqlMessageForm::SqlText() const { return ui_->mmoSql->toPlainText().toStdString(); }

int TSqlMessageForm::ShowMessage(const std::string &message, const std::string &sql, bool isError) {
  SetMessage(message, isError);
  SetSqlText(sql);
  return ExecDialog(*this);
}

} // namespace tabuvert
