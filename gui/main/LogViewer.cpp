/*
 * Shows a copy of the in-memory log taken at the last Refresh; later entries appear only after
 * another one. FindNext searches that copy from the text cursor, so its starting point depends on
 * what Refresh or the previous match left behind.
 */
#include "gui/main/LogViewer.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>

#include "base/Log.h"
#include "ui_LogViewer.h"

namespace tabuvert {

TLogViewer::TLogViewer(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TLogViewer>()) {
  ui_->setupUi(this);
  ui_->mmoLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  connect(ui_->btnRefresh, &QPushButton::clicked, this, &TLogViewer::Refresh);
  connect(ui_->btnFindNext, &QPushButton::clicked, this, &TLogViewer::FindNext);
  connect(ui_->edtSearch, &QLineEdit::returnPressed, this, &TLogViewer::FindNext);
  Refresh();
}

TLogViewer::~TLogViewer() = default;

void TLogViewer::Refresh() {
  ui_->mmoLog->setPlainText(QString::fromStdString(TDebugHelper::GetLog()));
  // Brings the newest entries into view. It also puts the cursor behind all text, so the first
  // search after a refresh finds its match by wrapping to the top.
  ui_->mmoLog->moveCursor(QTextCursor::End);
  ui_->lblStatus->setText(QString("%1 lines").arg(ui_->mmoLog->blockCount()));
}

bool TLogViewer::FindNext() {
  const QString text = ui_->edtSearch->text();
  if (text.isEmpty()) return false;
  if (ui_->mmoLog->find(text)) {
    ui_->lblStatus->clear();
    return true;
  }
  // Wrap around to the start.
  QTextCursor start = ui_->mmoLog->textCursor();
  ui_->mmoLog->moveCursor(QTextCursor::Start);
  if (ui_->mmoLog->find(text)) {
    ui_->lblStatus->setText("Search continued from the top.");
    return true;
  }
  // Puts back the cursor and selection from before the wrap, so a failed search does not move the
  // view's position.
  ui_->mmoLog->setTextCursor(start);
  ui_->lblStatus->setText("\"" + text + "\" was not found.");
  return false;
}

} // namespace tabuvert
