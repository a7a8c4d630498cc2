/*
 * Shows a message together with the SQL it concerns. ShowMessage fills in both texts, which also
 * fits the width of the window to the SQL, and only then runs the dialog.
 */
#include "gui/main/SqlMessageForm.h"

#include <QStyle>

#include <algorithm>

#include "gui/Ask.h"
#include "gui/main/SqlHighlighter.h"
#include "ui_SqlMessageForm.h"

namespace tabuvert {

TSqlMessageForm::TSqlMessageForm(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TSqlMessageForm>()) {
  ui_->setupUi(this);
  // Sets the fixed-pitch font that SetSqlText measures with, so it has to come before any text is
  // sized.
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

void TSqlMessageForm::SetSqlText(const std::string &sql) {
  const QString text = QString::fromStdString(sql);
  ui_->mmoSql->setPlainText(text);
  // Wide enough for the longest line, within reason.
  const QFontMetrics metrics(ui_->mmoSql->font());
  int longest = 0;
  for (const QString &line : text.split('\n'))
    longest = std::max(longest, metrics.horizontalAdvance(line));
  // Room for the text plus four spare characters, both side margins (the left one doubled) and a
  // vertical scroll bar.
  const int wanted = longest + metrics.horizontalAdvance("xxxx") + 2 * layout()->contentsMargins().left() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Longer lines have to be scrolled: a wanted width of 1400 gives 1000. The clamp needs a minimum
  // width of no more than 1000.
  resize(std::clamp(wanted, minimumWidth(), 1000), height());
}

std::string TSqlMessageForm::Message() const { return ui_->lblMessage->text().toStdString(); }

std::string TSqlMessageForm::SqlText() const { return ui_->mmoSql->toPlainText().toStdString(); }

int TSqlMessageForm::ShowMessage(const std::string &message, const std::string &sql, bool isError) {
  SetMessage(message, isError);
  SetSqlText(sql);
  return ExecDialog(*this);
}

} // namespace tabuvert
