/*
 * Keeps a QTabBar and a QMdiArea in step, with one tab per child window. A tab holds its child's
 * pointer as tab data, and ChildAt and IndexOf translate between the two through it. A tab change
 * activates the child; an activated child selects its tab with the bar's signals blocked, so that
 * the two handlers do not feed each other. A tab goes when its child is destroyed, not when
 * closing is asked for.
 */
#include "gui/main/MDIPager.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>

#include "gui/Ask.h"
#include "ui_TabRenameDlg.h"

namespace tabuvert {

namespace {
// The child window a tab stands for; the same key is kept on both.
constexpr const char *kChildProperty = "tabuvertChild";
} // namespace

TMDIPager::TMDIPager(QMdiArea *area, QTabBar *tabs, QObject *parent) : QObject(parent), area_(area), tabs_(tabs) {
  tabs_->setVisible(false);
  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  tabs_->setExpanding(false);
  tabs_->setDocumentMode(true);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (QMdiSubWindow *child = ChildAt(index)) area_->setActiveSubWindow(child);
  });
  connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *child) {
    // The area reports a null child when no window is active; no tab holds null, so IndexOf gives
    // -1 and the current tab stays.
    int index = IndexOf(child);
    if (index >= 0 && index != tabs_->currentIndex()) {
      QSignalBlocker block(tabs_);
      tabs_->setCurrentIndex(index);
    }
  });
  connect(tabs_, &QTabBar::customContextMenuRequested, this, &TMDIPager::TabMenu);
}

QMdiSubWindow *TMDIPager::AddChild(QWidget *widget, const QString &title) {
  widget->setAttribute(Qt::WA_DeleteOnClose);
  widget->setWindowTitle(title);
  QMdiSubWindow *child = area_->addSubWindow(widget);
  child->setAttribute(Qt::WA_DeleteOnClose);
  child->setWindowTitle(title);
  connect(child, &QObject::destroyed, this, [this, child] { ChildClosed(child); });
  int index;
  {
    // addTab on an empty bar makes the new tab current before its data is set; blocking keeps
    // currentChanged from firing for a tab without a child.
    QSignalBlocker block(tabs_);
    index = tabs_->addTab(title);
    tabs_->setTabData(index, QVariant::fromValue(static_cast<void *>(child)));
    tabs_->setCurrentIndex(index);
  }
  child->setProperty(kChildProperty, QVariant::fromValue(static_cast<void *>(child)));
  tabs_->setVisible(true);
  child->showMaximized();
  area_->setActiveSubWindow(child);
  emit ChildrenChanged();
  return child;
}

QMdiSubWindow *TMDIPager::ChildAt(int index) const {
  if (index < 0 || index >= tabs_->count()) return nullptr;
  return static_cast<QMdiSubWindow *>(tabs_->tabData(index).value<void *>());
}

int TMDIPager::IndexOf(QMdiSubWindow *child) const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabData(i).value<void *>() == static_cast<void *>(child)) return i;
  return -1;
}

void TMDIPager::ActivateTab(int index) {
  if (index >= 0 && index < tabs_->count()) tabs_->setCurrentIndex(index);
  // Needed even when the tab is already current: setCurrentIndex then emits nothing, and the child
  // would not be activated.
  if (QMdiSubWindow *child = ChildAt(index)) area_->setActiveSubWindow(child);
}

int TMDIPager::PageCount() const { return tabs_->count(); }

void TMDIPager::CloseAll() {
  // WA_DeleteOnClose deletes a closed child later, from the event loop, so PageCount can still
  // count it when this returns.
  for (QMdiSubWindow *child : area_->subWindowList())
    child->close();
}

void TMDIPager::ChildClosed(QMdiSubWindow *child) {
  // Runs from destroyed, when only the QObject part of the child is left: the pointer is a key
  // here and must not be dereferenced.
  int index = IndexOf(child);
  if (index < 0) return;
  {
    QSignalBlocker block(tabs_);
    tabs_->removeTab(index);
  }
  if (tabs_->count() == 0) {
    tabs_->setVisible(false);
  } else {
    // The tab before the closed one; the last tab when the first was closed.
    int next = index > 0 ? index - 1 : tabs_->count() - 1;
    // With tabs A, B, C, closing B (1) activates A (0); closing A leaves two tabs and activates C
    // (now 1).
    ActivateTab(next);
  }
  emit ChildrenChanged();
}

bool TMDIPager::RenameTab(int index, const QString &name) {
  QMdiSubWindow *child = ChildAt(index);
  // Trimming serves only this test: a name of blanks is refused, but " a " is stored with its
  // blanks.
  if (!child || name.trimmed().isEmpty()) return false;
  tabs_->setTabText(index, name);
  child->setWindowTitle(name);
  if (child->widget()) child->widget()->setWindowTitle(name);
  emit ChildrenChanged();
  return true;
}

void TMDIPager::RenameTabAsked(int index) {
  if (!ChildAt(index)) return;
  QDialog dialog(tabs_->window());
  Ui::TTabRenameDlg ui;
  ui.setupUi(&dialog);
  const QString current = tabs_->tabText(index);
  ui.lblCurrent->setText("Current Tab name: " + current);
  ui.edtNewName->setText(current);
  ui.edtNewName->selectAll();
  if (ExecDialog(dialog) == QDialog::Accepted) RenameTab(index, ui.edtNewName->text());
}

void TMDIPager::TabMenu(const QPoint &pos) {
  int index = tabs_->tabAt(pos);
  if (index < 0) return;
  ActivateTab(index);
  QMenu menu(tabs_);
  QAction *close = menu.addAction("Close");
  QAction *rename = menu.addAction("Rename");
  // exec returns null when the menu is dismissed, which matches neither action.
  QAction *chosen = menu.exec(tabs_->mapToGlobal(pos));
  if (chosen == close) {
    if (QMdiSubWindow *child = ChildAt(index)) child->close();
  } else if (chosen == rename) {
    RenameTabAsked(index);
  }
}

} // namespace tabuvert
