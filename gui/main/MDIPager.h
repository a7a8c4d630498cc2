#pragma once
// The tab strip over the child-window area: one tab per child window, in the order they
// were opened; hidden while there is none. Selecting a tab brings its child to the front;
// closing a child removes its tab and activates the tab before it (the last one when the
// first was closed). Right-click on a tab offers "Close" and "Rename".
#include <QObject>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QWidget;

namespace tabuvert {

class TMDIPager : public QObject {
  Q_OBJECT
public:
  TMDIPager(QMdiArea *area, QTabBar *tabs, QObject *parent = nullptr);

  // Shows the widget as a maximised child window titled title, with its tab; the area owns
  // it from now on and deletes it when it closes.
  QMdiSubWindow *AddChild(QWidget *widget, const QString &title);
  void ActivateTab(int index);
  int PageCount() const;
  void CloseAll();
  // Renames the tab and its child; a name that is empty after trimming changes nothing.
  bool RenameTab(int index, const QString &name);
  // Asks for a new name (the "Rename Tab Name" dialog) and renames.
  void RenameTabAsked(int index);
  QMdiSubWindow *ChildAt(int index) const;

signals:
  void ChildrenChanged();

private:
  int IndexOf(QMdiSubWindow *child) const;
  void ChildClosed(QMdiSubWindow *child);
  void TabMenu(const QPoint &pos);

  QMdiArea *area_;
  QTabBar *tabs_;
};

} // namespace tabuvert
