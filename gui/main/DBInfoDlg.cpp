/*
 * Builds a plain text block for each database side that exists and is connected, and shows the
 * blocks in a fixed-size window. The sides come from the running application or from the caller,
 * and the dialog keeps bare pointers to them, so they must outlive it. The text is rebuilt each
 * time the program shows the dialog, so a connection change made while it stays open appears only
 * at the next showing.
 */
#include "gui/main/DBInfoDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QShowEvent>
#include <QStyle>

#include "app/App.h"
#include "app/DBConvertApp.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "ui_DBInfoDlg.h"

namespace tabuvert {

namespace {
// A null or disconnected side gives an empty string, so DescribeSides can join both results
// without checks.
std::string Block(const char *title, TDBObjectFactory *side) {
  if (!side || !side->GetConnection().Connected()) return "";
  return std::string(title) + "\nDB Type: " + side->GetDBType() +
         "\nVersion: " + side->GetConnection().ServerVersion() + "\n\n";
}

TDBConvertApp *RunningApp() { return TApp::Instance() ? dynamic_cast<TDBConvertApp *>(TApp::Instance()) : nullptr; }
} // namespace

TDBInfoDlg::TDBInfoDlg(QWidget *parent)
    : TDBInfoDlg(RunningApp() ? RunningApp()->SourceDBFactory() : nullptr,
                 RunningApp() ? RunningApp()->TargetDBFactory() : nullptr, parent) {}

TDBInfoDlg::TDBInfoDlg(TDBObjectFactory *source, TDBObjectFactory *target, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDBInfoDlg>()), source_(source), target_(target) {
  ui_->setupUi(this);
  ui_->btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  ui_->btnCopy->setIcon(QIcon::fromTheme("edit-copy", style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
  ui_->mmoInfo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  connect(ui_->btnCopy, &QToolButton::clicked, this, &TDBInfoDlg::CopyInfo);
  // A fixed size that fits a few version lines at any scale.
  const QFontMetrics metrics(ui_->mmoInfo->font());
  // Room for 48 characters by 10 lines: two blocks with one-line versions take 2 x 4 = 8 lines,
  // counting the blank ones.
  ui_->mmoInfo->setMinimumSize(metrics.horizontalAdvance(QString(48, 'x')), metrics.lineSpacing() * 10);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Defined here because the unique_ptr needs the complete Ui type, which the header only
// forward-declares.
TDBInfoDlg::~TDBInfoDlg() = default;

std::string TDBInfoDlg::DescribeSides(TDBObjectFactory *source, TDBObjectFactory *target) {
  return Block("[Source DB]", source) + Block("[Target DB]", target);
}

void TDBInfoDlg::FillInfo() {
  ui_->mmoInfo->clear();
  ui_->mmoInfo->setPlainText(QString::fromStdString(DescribeSides(source_, target_)));
}

std::string TDBInfoDlg::InfoText() const { return ui_->mmoInfo->toPlainText().toStdString(); }

void TDBInfoDlg::CopyInfo() { QApplication::clipboard()->setText(ui_->mmoInfo->toPlainText()); }

void TDBInfoDlg::showEvent(QShowEvent *event) {
  // Spontaneous show events come from the window system, such as restoring a minimized window;
  // those keep the present text.
  if (!event->spontaneous()) FillInfo();
  QDialog::showEvent(event);
}

} // namespace tabuvert
