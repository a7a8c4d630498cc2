/*
 * Shows the crontab's tasks in a tree list and keeps shown_ beside it, so that row i always stands
 * for shown_[i]. Refresh rebuilds both from tasks_, while a deletion or a saved edit changes just
 * the rows concerned. The commands are QActions looked up by object name and shared by the
 * toolbar, the shortcuts and the context menu. UpdateActions enables them by the number of
 * selected rows, so it runs after each change of the selection or the list.
 */
#include "gui/tasks/TaskListForm.h"

#include <QAction>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <unistd.h>

#include "gui/Ask.h"
#include "gui/tasks/NewTaskWizard.h"
#include "gui/tasks/PropsDlg.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "ui_TaskListForm.h"

namespace tabuvert {

TTaskListForm::TTaskListForm(TCrontabTasks *tasks, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TTaskListForm>()) {
  ui_->setupUi(this);
  // Without a caller's object the form creates one and ownTasks_ keeps it alive. A passed one is
  // borrowed and has to outlive the form.
  if (!tasks) ownTasks_ = std::make_unique<TCrontabTasks>();
  tasks_ = tasks ? tasks : ownTasks_.get();

  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("tbMain");
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolBar_->setIconSize(QSize(32, 32));
  QStyle *s = style();
  toolBar_->addAction(MakeAction("actNewTask", "New Task", "Creates a new task", s->standardIcon(QStyle::SP_FileIcon)));
  toolBar_->addSeparator();
  toolBar_->addAction(MakeAction("actRun", "Run", "Runs the task immediately", s->standardIcon(QStyle::SP_MediaPlay)));
  toolBar_->addSeparator();
  toolBar_->addAction(
      MakeAction("actDelete", "Delete", "Deletes the seleceted task(s)", s->standardIcon(QStyle::SP_TrashIcon)));
  toolBar_->addAction(MakeAction("actProperties", "Properties", "Displays Properties Dialog",
                                 s->standardIcon(QStyle::SP_FileDialogInfoView)));
  toolBar_->addSeparator();
  toolBar_->addAction(
      MakeAction("actRefresh", "Refresh", "Refreshes the task list", s->standardIcon(QStyle::SP_BrowserReload)));
  ui_->layMain->insertWidget(0, toolBar_);
  // Not on the toolbar, so the dialog itself must hold the action for its shortcut to work.
  QAction *close = MakeAction("actClose", "Close", "Close", s->standardIcon(QStyle::SP_DialogCloseButton));
  close->setShortcut(QKeySequence::Close);
  addAction(close);
  Action("actRefresh").setShortcut(QKeySequence::Refresh);
  Action("actDelete").setShortcut(QKeySequence::Delete);
  Action("actDelete").setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Action("actProperties").setShortcut(QKeySequence("Alt+Return"));
  // Adding them to the dialog too means their shortcuts do not depend on the toolbar alone.
  for (const char *name : {"actRefresh", "actDelete", "actProperties"})
    addAction(&Action(name));

  connect(&Action("actNewTask"), &QAction::triggered, this, &TTaskListForm::NewTask);
  connect(&Action("actRun"), &QAction::triggered, this, &TTaskListForm::RunSelected);
  connect(&Action("actDelete"), &QAction::triggered, this, &TTaskListForm::DeleteSelected);
  connect(&Action("actProperties"), &QAction::triggered, this, &TTaskListForm::ShowProperties);
  connect(&Action("actRefresh"), &QAction::triggered, this, &TTaskListForm::Refresh);
  connect(close, &QAction::triggered, this, &QDialog::accept);
  connect(ui_->lvTasks, &QTreeWidget::itemSelectionChanged, this, &TTaskListForm::UpdateActions);
  // With several rows selected Properties is disabled, and a double click then does nothing
  // either.
  connect(ui_->lvTasks, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (Action("actProperties").isEnabled()) ShowProperties();
  });
  connect(ui_->lvTasks, &QWidget::customContextMenuRequested, this, &TTaskListForm::ShowContextMenu);

  QHeaderView *header = ui_->lvTasks->header();
  const QFontMetrics m = fontMetrics();
  // Starting widths in characters, in the order of Column; multiplied by the width of an x, they
  // follow the font.
  const int widths[] = {18, 44, 17, 17, 10, 10};
  for (int c = 0; c < 6; ++c)
    header->resizeSection(c, m.horizontalAdvance(QString(widths[c], 'x')));
  header->setStretchLastSection(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // The rows must exist before the columns are measured below. A crontab that cannot be read shows
  // its message here, while the form is still being built.
  Refresh();
  // Wide enough for what the rows hold (within reason).
  int total = 0;
  for (int c = 0; c < 6; ++c) {
    // Saved first, because resizeColumnToContents overwrites the section size.
    const int chosen = header->sectionSize(c);
    ui_->lvTasks->resizeColumnToContents(c);
    // A column gets the larger of its starting width and its contents plus two characters, but at
    // most 60 characters. With an x 8 pixels wide, the schedule column starts at 352; contents of
    // 500 would ask for 516 and are cut to 480.
    header->resizeSection(c, std::min(std::max(chosen, header->sectionSize(c) + m.horizontalAdvance("xx")),
                                      m.horizontalAdvance(QString(60, 'x'))));
    total += header->sectionSize(c);
  }
  // The window fits all the columns and some slack, and is never narrower than 100 characters.
  resize(std::max(total + 2 * ui_->lvTasks->frameWidth() + m.horizontalAdvance("xxxx"),
                  m.horizontalAdvance(QString(100, 'x'))),
         m.lineSpacing() * 24);
}

TTaskListForm::~TTaskListForm() = default;

// The object name is the key by which Action finds the command later; the dialog owns the action
// as its parent.
QAction *TTaskListForm::MakeAction(const char *name, const QString &caption, const QString &hint, QIcon icon) {
  auto *a = new QAction(icon, caption, this);
  a->setObjectName(name);
  a->setToolTip(hint);
  a->setStatusTip(hint);
  return a;
}

// Throws for an unknown name, so callers can use the reference without a null check. The action
// must have been made by MakeAction before.
QAction &TTaskListForm::Action(const char *name) const {
  auto *a = findChild<QAction *>(name);
  if (!a) throw Error(std::string("Can not find ") + name);
  return *a;
}

bool TTaskListForm::event(QEvent *event) {
  // The status bar shows the hint of the control under the mouse.
  if (event->type() == QEvent::StatusTip) {
    // An empty tip, which Qt sends when the mouse leaves, clears the bar, including a message put
    // there by a command.
    ui_->stbMain->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
    return true;
  }
  return QDialog::event(event);
}

QString TTaskListForm::RunTimeText(const std::optional<std::time_t> &when) {
  if (!when) return "Never";
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(qint64(*when)), QLocale::ShortFormat);
}

// The row must already be in the list. It can be called again for a row in use, since it sets each
// text and tooltip anew.
void TTaskListForm::FillRow(int row, const TScheduledTask &task) {
  QTreeWidgetItem *item = ui_->lvTasks->topLevelItem(row);
  // One moment serves both the next run and the status, so the two columns agree.
  const std::time_t now = std::time(nullptr);
  item->setText(colName, QString::fromStdString(task.Name));
  item->setIcon(colName, QFileIconProvider().icon(QFileInfo(QString::fromStdString(task.ApplicationName))));
  item->setText(colSchedule, QString::fromStdString(task.Trigger.Description()));
  item->setText(colNextRun, RunTimeText(task.Enabled ? task.Trigger.NextRun(now) : std::nullopt));
  const TTaskRunInfo info = tasks_->RunInfo(task.Name);
  item->setText(colLastRun, RunTimeText(info.LastRun));
  // Set to empty when there is no last run, so a refilled row does not keep an older exit code.
  item->setToolTip(colLastRun, info.LastRun ? QString("Exit code %1").arg(info.LastResult) : QString());
  item->setText(colStatus, QString::fromStdString(TaskStatusText(tasks_->Status(task, now))));
  item->setText(colCreator, QString::fromStdString(task.Creator));
  item->setToolTip(colName, QString::fromStdString(task.Comment));
}

// Rows and shown_ are emptied together before List is called; if that throws, both stay empty and
// still match.
void TTaskListForm::Refresh() {
  ui_->lvTasks->clear();
  shown_.clear();
  // The zeroed buffer and the length of one less keep the name terminated even if it is cut off or
  // the call fails.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  ui_->lblTarget->setText(QString(" Scheduled tasks on ") + host);
  try {
    shown_ = tasks_->List();
  } catch (const Error &e) {
    // An unreadable crontab (or none at all) leaves the list empty and says why.
    ui_->stbMain->showMessage(QString::fromStdString(e.message()));
    ShowError(this, e.message());
  }
  for (size_t i = 0; i < shown_.size(); ++i) {
    // Added before FillRow, which fetches the item by its row number.
    ui_->lvTasks->addTopLevelItem(new QTreeWidgetItem());
    FillRow(int(i), shown_[i]);
  }
  UpdateActions();
}

// Properties edits a single task: two selected rows disable it but leave Run and Delete on.
void TTaskListForm::UpdateActions() {
  const int selected = int(ui_->lvTasks->selectedItems().size());
  Action("actProperties").setEnabled(selected == 1);
  Action("actRun").setEnabled(selected >= 1);
  Action("actDelete").setEnabled(selected >= 1);
}

// Names come in row order, not in the order of selection, and are copies that stay valid when the
// list changes.
std::vector<std::string> TTaskListForm::SelectedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < ui_->lvTasks->topLevelItemCount(); ++i)
    if (ui_->lvTasks->topLevelItem(i)->isSelected()) names.push_back(shown_[size_t(i)].Name);
  return names;
}

// Read from the widget rather than from shown_, so it gives exactly the displayed texts, six per
// row in the order of Column.
std::vector<std::vector<std::string>> TTaskListForm::Rows() const {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < ui_->lvTasks->topLevelItemCount(); ++i) {
    std::vector<std::string> row;
    for (int c = 0; c < 6; ++c)
      row.push_back(ui_->lvTasks->topLevelItem(i)->text(c).toStdString());
    rows.push_back(row);
  }
  return rows;
}

// An empty path makes the wizard start from this program's own path.
void TTaskListForm::NewTaskFor(const std::string &path) {
  TNewTaskWizard wizard(*tasks_, path, this);
  if (wizard.Execute()) Refresh();
}

void TTaskListForm::NewTask() { NewTaskFor(""); }

void TTaskListForm::RunSelected() {
  // The rows are not refilled here, so the last run and status columns keep their texts until the
  // next Refresh.
  for (const auto &name : SelectedNames())
    tasks_->RunNow(name);
  ui_->stbMain->showMessage("Started: " + QString::fromStdString(Join(SelectedNames(), ", ")));
}

void TTaskListForm::DeleteSelected() {
  if (SelectedNames().empty()) return;
  TAskRequest r;
  r.icon = TAskIcon::Warning;
  r.title = "Confirm";
  r.text = "Are you sure you want to delete the selected task(s)?";
  r.buttons = AskYes | AskNo;
  r.defaultButton = AskNo;
  r.parent = this;
  if (Ask(r) != AskYes) return;
  // Goes from the bottom up, because removing a row shifts the ones after it. With rows 1 and 3
  // selected, 3 goes first and 1 is still row 1.
  for (int i = ui_->lvTasks->topLevelItemCount() - 1; i >= 0; --i) {
    if (!ui_->lvTasks->topLevelItem(i)->isSelected()) continue;
    try {
      tasks_->Delete(shown_[size_t(i)].Name);
    } catch (const Error &) {
      continue; // the row stays; the others go on
    }
    // takeTopLevelItem hands the item to the caller, who must delete it. The entry in shown_ goes
    // with it, so that the row numbers keep matching.
    delete ui_->lvTasks->takeTopLevelItem(i);
    shown_.erase(shown_.begin() + i);
  }
  UpdateActions();
}

void TTaskListForm::ShowProperties() {
  auto names = SelectedNames();
  if (names.size() != 1) return;
  int row = 0;
  // The name was taken from shown_, so the search always ends; among equal names the first row is
  // used.
  while (shown_[size_t(row)].Name != names[0])
    ++row;
  TPropsDlg props(*tasks_, shown_[size_t(row)], this);
  if (props.Execute()) {
    // After a save only this row is refilled and the selection stays; after Cancel the whole list
    // is read again.
    shown_[size_t(row)] = props.Task();
    FillRow(row, props.Task());
  } else {
    Refresh();
  }
}

// The menu borrows the shared actions, so their enabled state carries over. It has both a parent
// and a unique_ptr; deleting it removes it from the parent, so it is not deleted twice.
std::unique_ptr<QMenu> TTaskListForm::ContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("pmTasks");
  if (!ui_->lvTasks->selectedItems().isEmpty()) {
    menu->addAction(&Action("actRun"));
    menu->addSeparator();
    menu->addAction(&Action("actDelete"));
    menu->addAction(&Action("actProperties"));
  } else {
    menu->addAction(&Action("actNewTask"));
    menu->addSeparator();
    menu->addAction(&Action("actRefresh"));
  }
  return menu;
}

void TTaskListForm::ShowContextMenu(const QPoint &pos) {
  // The temporary menu lives until exec returns. pos counts from the viewport, below the header,
  // hence the mapping through it.
  ContextMenu()->exec(ui_->lvTasks->viewport()->mapToGlobal(pos));
}

} // namespace tabuvert
