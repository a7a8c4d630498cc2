/*
 * Lays out the frame shared by the wizard pages and turns button clicks into callbacks, which may
 * be left empty and are looked up at the click. Cancel, Escape and the window frame all lead to
 * closeEvent, where AllowClose decides; only an accepted close hides the page and then calls
 * OnPageClose. The run page adds its own buttons and holds a close back between BeginRun and
 * EndRun, so those two must come in pairs.
 */
#include "gui/wizards/WizardDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tabuvert {

TWizardDlg::TWizardDlg(QWidget *parent) : QDialog(parent) {
  setModal(true);
  auto *outer = new QVBoxLayout(this);
  auto *body = new QHBoxLayout;
  steps_ = new QListWidget(this);
  steps_->setObjectName("lstSteps");
  steps_->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("M")) * 14);
  steps_->setFocusPolicy(Qt::NoFocus);
  steps_->setSelectionMode(QAbstractItemView::NoSelection);
  steps_->setSpacing(4);
  steps_->setWordWrap(true);
  work_ = new QWidget(this);
  work_->setObjectName("pnlWork");
  body->addWidget(steps_);
  body->addWidget(work_, 1);
  outer->addLayout(body, 1);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch(1);
  back_ = new QPushButton("< &Back", this);
  back_->setObjectName("btnBack");
  next_ = new QPushButton("&Next >", this);
  next_->setObjectName("btnNext");
  next_->setDefault(true);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("btnCancel");
  for (QPushButton *b : {back_, next_, cancel_})
    buttons_->addWidget(b);
  outer->addLayout(buttons_);
  connect(back_, &QPushButton::clicked, this, [this] {
    if (OnBack) OnBack();
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    if (OnNext) OnNext();
  });
  connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
  resize(760, 540);
}

TWizardDlg::~TWizardDlg() = default;

void TWizardDlg::SetSteps(const std::vector<TWizardStep> &steps, int index) {
  steps_->clear();
  for (size_t i = 0; i < steps.size(); ++i) {
    auto *item = new QListWidgetItem(
        QString::fromStdString(steps[i].first) + "\n" + QString::fromStdString(steps[i].second), steps_);
    const bool current = int(i) == index;
    QFont f = item->font();
    f.setBold(current);
    item->setFont(f);
    if (!current)
      item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    else
      item->setBackground(palette().color(QPalette::Highlight).lighter(170));
  }
  // An index outside the steps marks none as current and keeps the old title.
  if (index >= 0 && index < int(steps.size())) setWindowTitle(QString::fromStdString(steps[index].first));
}

void TWizardDlg::HideBack() { back_->hide(); }

void TWizardDlg::ShowPage() {
  // Done on the first show only, so a page the user has moved stays put. On the 1024 by 768
  // fallback the centres are (511, 383) and, for a 760 by 540 page, (379, 269), which puts its
  // corner at (132, 114).
  if (!centred_) {
    centred_ = true;
    const QRect area = parentWidget() && parentWidget()->isVisible()
                           ? parentWidget()->frameGeometry()
                           : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
    move(area.center() - rect().center());
  }
  show();
  raise();
  activateWindow();
}

// QDialog::reject would hide the page without a close event, skipping AllowClose and OnPageClose.
void TWizardDlg::reject() { close(); }

void TWizardDlg::closeEvent(QCloseEvent *event) {
  if (!AllowClose()) {
    event->ignore();
    return;
  }
  // The base closeEvent is not called: it calls reject(), which here calls close() again.
  event->accept();
  QDialog::done(QDialog::Rejected);
  if (OnPageClose) OnPageClose();
}

// ---- TConvertDlg ----

TConvertDlg::TConvertDlg(QWidget *parent) : TWizardDlg(parent) {
  NextButton()->hide();
  CancelButton()->hide();
  NextButton()->setDefault(false);
  stop_ = new QPushButton("&Stop", this);
  stop_->setObjectName("btnStop");
  stop_->setEnabled(false);
  close_ = new QPushButton("&Close", this);
  close_->setObjectName("btnClose");
  close_->setToolTip("Close wizard and see import results");
  close_->setDefault(true);
  save_ = new QPushButton("Save S&ession", this);
  save_->setObjectName("btnSaveSession");
  view_ = new QPushButton("&View", this);
  view_->setObjectName("btnView");
  view_->setEnabled(false);
  for (QPushButton *b : {stop_, close_, save_, view_})
    ButtonRow()->addWidget(b);
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (OnStop) OnStop();
    AppendOutput("Stopped");
    // BeginRun disabled Close; enabling it during the run lets the user ask for a close that
    // EndRun carries out.
    close_->setEnabled(true);
  });
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  connect(save_, &QPushButton::clicked, this, [this] {
    if (OnSaveSession) OnSaveSession();
  });
  connect(view_, &QPushButton::clicked, this, [this] {
    if (OnView) OnView();
  });
}

void TConvertDlg::BeginRun() {
  running_ = true;
  for (QPushButton *b : {BackButton(), close_, save_, view_})
    b->setEnabled(false);
  stop_->setEnabled(true);
}

void TConvertDlg::EndRun() {
  running_ = false;
  for (QPushButton *b : {BackButton(), close_, save_, view_})
    b->setEnabled(true);
  stop_->setEnabled(false);
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    // Queued, so the page closes from the event loop after EndRun has returned; running_ is
    // already false, so AllowClose goes on to OnCanClose.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

bool TConvertDlg::AllowClose() {
  // The run is still on the stack while it goes on: a Close after Stop waits for its end.
  if (running_) {
    // Close is enabled during a run only after Stop, so an Escape before Stop is refused and not
    // remembered.
    closeAfterRun_ = close_->isEnabled();
    return false;
  }
  if (closing_) return true;
  if (OnCanClose && !OnCanClose()) return false;
  // Once agreed, later close attempts pass without asking OnCanClose again.
  closing_ = true;
  return true;
}

} // namespace tabuvert
