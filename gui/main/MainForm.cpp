/*
 * Builds the main window and runs what its menus and buttons start. Named QActions are created
 * once, kept in a map and shared by the menus, the toolbar and the object views, so that
 * SetLoggedOn can switch them all in one place. Logon fills the object trees of both sides; from
 * there SQL windows open as children of the pager, and wizards run through RunWizard. The kWizards
 * table ties each task kind to its actions, captions, convert type and file filter. Construction
 * has a fixed order: actions first, then menus and toolbar, then the logged-on state.
 */
#include "gui/main/MainForm.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "app/App.h"
#include "app/AppSettings.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/TableInfo.h"
#include "db/access/DBConnection.h"
#include "gui/Ask.h"
#include "gui/Background.h"
#include "gui/GuiConfig.h"
#include "gui/main/AboutDlg.h"
#include "gui/main/CreateTableDlg.h"
#include "gui/main/DBInfoDlg.h"
#include "gui/main/DBObjectView.h"
#include "gui/main/DBToDBLogonForm.h"
#include "gui/main/HelpPages.h"
#include "gui/main/HttpClient.h"
#include "gui/main/LogViewer.h"
#include "gui/main/MDIPager.h"
#include "gui/main/NewTableCreator.h"
#include "gui/main/SqlForm.h"
#include "gui/tasks/TaskWindows.h"
#include "gui/wizards/ConvertWizard.h"
#include "options/SessionObjectFactory.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"
#include "schema/TableCreator.h"
#include "ui_MainForm.h"

namespace tabuvert {

// ---- TDBFacade --------------------------------------------------------------

bool TDBFacade::Connected() const { return factory_.GetConnection().Connected(); }

// The logon object, when there is one, does the disconnecting; the bare connection is the
// fallback. The result is read back from the connection, so a disconnect that did not take effect
// gives false.
bool TDBFacade::Logoff() {
  if (TDBLogon *logon = factory_.GetLogon())
    logon->Disconnect();
  else
    factory_.GetConnection().Disconnect();
  return !Connected();
}

// Asks the logon first and the dictionary second; with neither the text is empty, so callers need
// no null check.
std::string TDBFacade::Description() const {
  if (TDBLogon *logon = factory_.GetLogon()) return logon->GetConnectionDescription();
  return factory_.GetDictionary() ? factory_.GetDictionary()->GetConnectionDescription() : std::string();
}

std::string TDBFacade::ProviderName() const { return GetProviderName(factory_.GetDBType()); }

// ---- TMainForm --------------------------------------------------------------

namespace {
// One wizard: the action that starts it empty, the action that starts it from a session file, and
// what both need. The captions also serve as the names in the "not available" message.
struct TWizardEntry {
  const char *action;
  const char *caption;
  const char *sessionAction;
  const char *sessionCaption;
  TTaskKind kind;
  const char *convertType;
  const char *sessionFilter; // of the session file dialog
};
// BuildActions creates the actions from these names, but BuildToolBar and SetLoggedOn repeat the
// names as literals. A name changed only here makes Action() raise while the window is being
// built. RunWizard and OpenSessionAsked search by kind, so each kind should appear once.
const TWizardEntry kWizards[] = {
    {"actTableToTable", "Table To Table", "actTableToTableSession", "Table To Table Session", TTaskKind::TableToTable,
     "TableToTable", "Import Table Session File (*.uld)|*.uld"},
    {"actQueryToTable", "Query To Table", "actQueryToTableSession", "Query To Table Session", TTaskKind::QueryToTable,
     "QueryToTable", "Import Qeury Session File (*.ulq)|*.ulq"},
    {"actTablesToTables", "Tables To Tables", "actTablesToTablesSession", "Tables To Tables Session",
     TTaskKind::TablesToTables, "TableSetToTableSet", "Import All Tables Session File (*.ula)|*.ula"},
    {"actTablesToTable", "Similar Tables To 1 Table", "actTablesToTableSession", "Similar Tables To 1 Table Session",
     TTaskKind::TablesToTable, "TableSetToTable", "Import Similar Tables Session File (*.uls)|*.uls"},
};

// Version texts compared by their numbers: "0.10.1" > "0.9".
int CompareVersions(const std::string &a, const std::string &b) {
  // Compares part by part, with 0 for a part that one side lacks. "0.10.1" against "0.9": 0 equals
  // 0, then 10 > 9 gives 1, where a text comparison would put "0.9" first. "1.2" and "1.2.0" come
  // out equal.
  std::vector<std::string> pa = Split(a, '.'), pb = Split(b, '.');
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    int x = i < pa.size() ? StrToIntDef(pa[i], 0) : 0;
    int y = i < pb.size() ? StrToIntDef(pb[i], 0) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}
} // namespace

TMainForm::TMainForm(TDBObjectFactory &source, TDBObjectFactory &target, QWidget *parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TMainForm>()), source_(source), target_(target) {
  // setupUi creates the widgets that the rest of the constructor uses, so it comes first. The
  // pager has to exist before BuildMenus, whose FillWindowMenu asks it for the page count.
  ui_->setupUi(this);
  logonDialog_ = std::make_unique<TDBToDBLogonForm>(source, target, this);
  childTabs_ = new QTabBar(ui_->pnlCentral);
  childTabs_->setObjectName("tabChildren");
  ui_->layClient->insertWidget(0, childTabs_);
  pager_ = new TMDIPager(ui_->mdiClient, childTabs_, this);
  connect(pager_, &TMDIPager::ChildrenChanged, this, [this] { FillWindowMenu(); });
  for (QTreeView *tree : {ui_->tvSource, ui_->tvTarget})
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // BuildMenus and BuildToolBar look the actions up by name and raise for one not yet made, so the
  // actions come first. SetLoggedOn further down also needs the session menu and the tool buttons.
  BuildActions();
  BuildMenus();
  BuildToolBar();
  // The loop variable hides the constructor parameter of the same name: inside the loop, source
  // only tells which side's view is being built.
  for (bool source : {true, false}) {
    auto *menu = new QMenu(this);
    // Each view gets its own menu, but the entries are the shared wizard actions, so they are
    // enabled and disabled together with those in the File menu.
    for (const TWizardEntry &w : kWizards)
      menu->addAction(&Action(w.action));
    auto *view =
        new TDBObjectView(source ? ui_->tvSource : ui_->tvTarget, source ? ui_->lblSourceSchema : ui_->lblTargetSchema,
                          source ? ui_->cbbSourceSchema : ui_->cbbTargetSchema, menu,
                          &Action(source ? "actSourceViewTableData" : "actTargetViewTableData"), this);
    view->createTable = [this](TDBObjectFactory &side) { return RunNewTableCreator(this, side); };
    view->showStructure = [this](TDBObjectFactory &side, const std::string &schema, const std::string &table) {
      ShowTableStruct(side, schema, table);
    };
    (source ? sourceView_ : targetView_) = view;
  }
  aboutItem_->setText("About Tabuvert");
  SetLoggedOn(source_.Connected() && target_.Connected());
  // SetLoggedOn sets a title only when both sides are connected, so the start without a logon gets
  // the plain name here.
  if (!loggedOn_) setWindowTitle("Tabuvert");
}

// Defined here rather than in the header because the unique_ptr members need the complete types of
// the form, the logon dialog and the table dialog to delete them.
TMainForm::~TMainForm() = default;

// Creates an action owned by the window and registers it under its object name. A second action
// with the same name would replace the first in the map, and Action() would no longer find the
// first.
QAction *TMainForm::MakeAction(const char *name, const QString &caption, const QString &hint) {
  auto *a = new QAction(caption, this);
  a->setObjectName(name);
  if (!hint.isEmpty()) a->setToolTip(hint);
  actions_[name] = a;
  return a;
}

// Raises for an unknown name, so a misspelt literal shows up at its first use; ToolButton returns
// null in the same case.
QAction &TMainForm::Action(const std::string &name) const {
  auto it = actions_.find(name);
  if (it == actions_.end()) throw Error("Can not find '" + name + "' in 'TMainForm'");
  return *it->second;
}

QToolButton *TMainForm::ToolButton(const std::string &name) const {
  auto it = toolButtons_.find(name);
  return it == toolButtons_.end() ? nullptr : it->second;
}

// Has to create every action that the menus, the toolbar, the object views and SetLoggedOn ask for
// by name. An action made here stays enabled without a logon unless SetLoggedOn lists it.
void TMainForm::BuildActions() {
  QStyle *s = style();
  MakeAction("actLogon", "Logon")->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
  MakeAction("actLogoff", "Logoff")->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
  connect(&Action("actLogon"), &QAction::triggered, this, &TMainForm::Logon);
  connect(&Action("actLogoff"), &QAction::triggered, this, &TMainForm::Logoff);
  for (const TWizardEntry &w : kWizards) {
    // Copied so that the lambdas hold the kind by value; they run long after the loop variable is
    // gone.
    const TTaskKind kind = w.kind;
    connect(MakeAction(w.action, w.caption), &QAction::triggered, this, [this, kind] { RunWizard(kind); });
    connect(MakeAction(w.sessionAction, w.sessionCaption), &QAction::triggered, this,
            [this, kind] { OpenSessionAsked(kind); });
  }
  connect(MakeAction("actQuerySource", "Source DB Sql Query"), &QAction::triggered, this,
          [this] { OpenSqlWindow(true); });
  connect(MakeAction("actQueryTarget", "Target DB Sql Query"), &QAction::triggered, this,
          [this] { OpenSqlWindow(false); });
  connect(MakeAction("actOpenSourceSql", "Open Source Sql File"), &QAction::triggered, this,
          [this] { OpenSqlFileAsked(true); });
  connect(MakeAction("actOpenTargetSql", "Open Target Sql File"), &QAction::triggered, this,
          [this] { OpenSqlFileAsked(false); });
  connect(MakeAction("actCreateBatchFile", "Create Batch File"), &QAction::triggered, this,
          [this] { ShowCreateBatchFile(this, source_.Factory(), target_.Factory()); });
  connect(MakeAction("actSourceViewTableData", "View Table Data"), &QAction::triggered, this,
          [this] { ViewTableData(true); });
  connect(MakeAction("actTargetViewTableData", "View Table Data"), &QAction::triggered, this,
          [this] { ViewTableData(false); });
  QAction *exit = MakeAction("actExit", "Exit");
  exit->setShortcut(QKeySequence::Quit);
  connect(exit, &QAction::triggered, this, &QWidget::close);
  Action("actLogon").setShortcut(QKeySequence("Ctrl+L"));
}

// Entries added with a text and a slot, such as "Database Information" or "Show Log", are not in
// the action map, so SetLoggedOn does not touch them and they work without a logon.
void TMainForm::BuildMenus() {
  QMenu *file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  for (const TWizardEntry &w : kWizards)
    file->addAction(&Action(w.action));
  file->addAction(&Action("actQuerySource"));
  file->addAction(&Action("actQueryTarget"));
  file->addAction(&Action("actOpenSourceSql"));
  file->addAction(&Action("actOpenTargetSql"));
  openSessionMenu_ = file->addMenu("Open Session");
  openSessionMenu_->setObjectName("mnuOpenSession");
  for (const TWizardEntry &w : kWizards)
    openSessionMenu_->addAction(&Action(w.sessionAction));
  file->addAction(&Action("actExit"));

  QMenu *database = menuBar()->addMenu("&Database");
  database->addAction(&Action("actLogon"));
  database->addAction(&Action("actLogoff"));
  database->addAction("Database Information", this, [this] {
    TDBInfoDlg info(&source_.Factory(), &target_.Factory(), this);
    ExecDialog(info);
  });

  QMenu *tools = menuBar()->addMenu("&Tools");
  tools->addAction(&Action("actCreateBatchFile"));
  tools->addAction("Scheduled Tasks", this, [this] { ShowTaskScheduler(this); });

  windowMenu_ = menuBar()->addMenu("&Window");
  windowMenu_->setObjectName("mnuWindow");
  // Refilled at each opening because switching tabs does not emit ChildrenChanged; without this
  // the check mark could stand at the wrong window.
  connect(windowMenu_, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);
  FillWindowMenu();

  QMenu *help = menuBar()->addMenu("&Help");
  help->addAction("Content", this, [this] { OpenHelpTopic(this, ""); })->setShortcut(QKeySequence::HelpContents);
  help->addSeparator();
  help->addAction("Show Log", this, &TMainForm::ShowLog);
  help->addAction("Open Exception File", this, &TMainForm::OpenExceptionFile);
  help->addSeparator();
  help->addAction("Homepage", this, [this] {
    // Read when the entry is chosen, not when the menu is built; an empty address leads to a hint
    // naming the ini file instead of an attempt to open it.
    const std::string url = TGuiConfig::Current().Homepage;
    if (url.empty())
      ShowInfo(this,
               "No homepage address is set: add Homepage=<address> to the [App] section of " + ConfigIniPath() + ".");
    else
      OpenWithDesktop(this, url);
  });
  help->addAction("Support Email", this, [this] {
    const std::string mail = TGuiConfig::Current().SupportEmail;
    if (mail.empty())
      ShowInfo(this, "No support address is set: add SupportEmail=<address> to the [App] section of " +
                         ConfigIniPath() + ".");
    else
      OpenWithDesktop(this, "mailto:" + mail);
  });
  help->addSeparator();
  help->addAction("Check Update", this, &TMainForm::CheckUpdate);
  aboutItem_ = help->addAction("About", this, &TMainForm::ShowAbout);
}

void TMainForm::FillWindowMenu() {
  // ChildrenChanged is connected in the constructor before BuildMenus has created this menu.
  if (!windowMenu_) return;
  // clear deletes the actions the menu owns, including the window entries of the last fill with
  // the tab indexes they captured.
  windowMenu_->clear();
  QMdiArea *area = ui_->mdiClient;
  windowMenu_->addAction("&Arrange", area, [area] {
    area->tileSubWindows(); // the nearest to arranging icons a tabbed area has
  });
  windowMenu_->addAction("&Cascade", area, &QMdiArea::cascadeSubWindows);
  windowMenu_->addAction("C&lose", area, &QMdiArea::closeActiveSubWindow);
  windowMenu_->addAction("&Minimize All", area, [area] {
    for (QMdiSubWindow *w : area->subWindowList())
      w->showMinimized();
  });
  windowMenu_->addAction("Tile &Horizontally", area, [area] {
    // One child per row, each the full width.
    const QList<QMdiSubWindow *> list = area->subWindowList();
    // Besides having nothing to tile, an empty list would make the division below divide by zero.
    if (list.isEmpty()) return;
    // Whole pixels: a height of 700 with three children gives rows of 233 at 0, 233 and 466, and
    // one pixel stays free at the bottom.
    const int h = area->viewport()->height() / int(list.size());
    int y = 0;
    for (QMdiSubWindow *w : list) {
      // AddChild opens children maximised, so each has to return to its normal state before it can
      // take a tile's geometry.
      w->showNormal();
      w->setGeometry(0, y, area->viewport()->width(), h);
      y += h;
    }
  });
  windowMenu_->addAction("&Tile Vertically", area, [area] {
    const QList<QMdiSubWindow *> list = area->subWindowList();
    if (list.isEmpty()) return;
    // The same division as for the rows, turned to columns: a width of 1000 with three children
    // gives 333 each, at 0, 333 and 666.
    const int w = area->viewport()->width() / int(list.size());
    int x = 0;
    for (QMdiSubWindow *c : list) {
      c->showNormal();
      c->setGeometry(x, 0, w, area->viewport()->height());
      x += w;
    }
  });
  // Only the fixed entries exist at this point. Without a child all of them are disabled and the
  // menu ends there; otherwise the window list follows.
  const bool any = pager_ && pager_->PageCount() > 0;
  for (QAction *a : windowMenu_->actions())
    a->setEnabled(any);
  if (!any) return;
  windowMenu_->addSeparator();
  for (int i = 0; i < pager_->PageCount(); ++i) {
    // The captured i is a tab position, valid only until tabs are added or removed;
    // ChildrenChanged rebuilds the menu then.
    QAction *a = windowMenu_->addAction(childTabs_->tabText(i), this, [this, i] { pager_->ActivateTab(i); });
    a->setCheckable(true);
    a->setChecked(i == childTabs_->currentIndex());
  }
}

void TMainForm::BuildToolBar() {
  QToolBar *bar = ui_->tbMain;
  bar->addAction(&Action("actLogon"));
  bar->addAction(&Action("actLogoff"));
  bar->addSeparator();
  // Makes a button that only opens a menu of existing actions. Registering it in toolButtons_ is
  // what lets SetLoggedOn disable the whole button, not just its entries.
  auto dropDown = [this, bar](const char *name, const QString &hint, QStyle::StandardPixmap icon,
                              std::initializer_list<const char *> items) {
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setText(hint);
    button->setIcon(style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup); // the body opens the menu too
    // setMenu does not take ownership, so the button is made the menu's parent to have it deleted
    // along with the button.
    auto *menu = new QMenu(button);
    for (const char *item : items)
      menu->addAction(&Action(item));
    button->setMenu(menu);
    bar->addWidget(button);
    toolButtons_[name] = button;
  };
  dropDown("btnImport", "Import", QStyle::SP_ArrowRight,
           {"actTableToTable", "actQueryToTable", "actTablesToTables", "actTablesToTable"});
  dropDown("btnSqlQuery", "Sql Query", QStyle::SP_FileDialogContentsView, {"actQuerySource", "actQueryTarget"});
  dropDown("btnOpenSession", "Open Session File", QStyle::SP_DialogOpenButton,
           {"actTableToTableSession", "actQueryToTableSession", "actTablesToTablesSession", "actTablesToTableSession"});
  auto *task = new QToolButton(bar);
  task->setObjectName("btnSelectTask");
  task->setToolTip("Select Task");
  task->setText("Select Task");
  task->setIcon(style()->standardIcon(QStyle::SP_FileDialogStart));
  task->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(task, &QToolButton::clicked, this, &TMainForm::ShowStartDialog);
  bar->addWidget(task);
  // Registered like the drop-down buttons, so the start dialog cannot be opened from here while
  // logged off.
  toolButtons_["btnSelectTask"] = task;
}

// The one place that turns the logon state into enabled actions. It only records and shows the
// state; connecting and disconnecting are done by Logon and Logoff. A new action that needs a
// database belongs in this list.
void TMainForm::SetLoggedOn(bool on) {
  // Set first because Caption() at the end reads it.
  loggedOn_ = on;
  for (const char *name :
       {"actLogoff", "actTableToTable", "actQueryToTable", "actTablesToTables", "actTablesToTable",
        "actTableToTableSession", "actQueryToTableSession", "actTablesToTablesSession", "actTablesToTableSession",
        "actQuerySource", "actQueryTarget", "actOpenSourceSql", "actOpenTargetSql", "actCreateBatchFile",
        "actSourceViewTableData", "actTargetViewTableData"})
    Action(name).setEnabled(on);
  for (auto &[name, button] : toolButtons_)
    button->setEnabled(on);
  openSessionMenu_->setEnabled(on);
  // Runs opposite to the others: logging on is offered only while logged off.
  Action("actLogon").setEnabled(!on);
  Action("actExit").setEnabled(true);
  // Switching off leaves the title alone; the constructor and Logoff each set their own.
  if (on) setWindowTitle(Caption());
}

QString TMainForm::Caption() const {
  if (!loggedOn_) return "Tabuvert -- Not Logged On";
  return QString::fromStdString("Tabuvert -- Source " + source_.ProviderName() + ": " + source_.Description() +
                                "  Target " + target_.ProviderName() + ": " + target_.Description());
}

void TMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored, and does not count as the first one. The flag is set before the timer starts, so
  // FirstShow is queued once.
  if (firstShown_ || event->spontaneous()) return;
  firstShown_ = true;
  // After the window is on screen, so that the logon dialog opens over it.
  QTimer::singleShot(0, this, &TMainForm::FirstShow);
}

void TMainForm::FirstShow() {
  if (!source_.Connected() || !target_.Connected()) Logon();
  // Both sides are checked again because the logon dialog may have been cancelled; the start
  // dialog's tasks need the two connections.
  if (source_.Connected() && target_.Connected() && TAppSettings::ShowLaunch() && !startDialogShown_) {
    startDialogShown_ = true;
    ShowStartDialog();
  }
}

void TMainForm::Logon() {
  // A cancelled or failed logon leaves the window exactly as it was.
  if (!logonDialog_->Execute()) return;
  SetLoggedOn(true);
  ui_->pcDatabase->setTabText(0, QString::fromStdString(source_.ProviderName() + " (Source)"));
  ui_->pcDatabase->setTabText(1, QString::fromStdString(target_.ProviderName() + " (Target)"));
  setWindowTitle(Caption());
  for (bool source : {true, false}) {
    // Each side has its own try: when the source objects cannot be read, the error is shown and
    // the target is still loaded. The window stays logged on either way.
    try {
      ObjectView(source).LoadObjects(source ? source_.Factory() : target_.Factory());
    } catch (const std::exception &e) {
      ShowError(this, e.what());
    }
  }
}

void TMainForm::Logoff() {
  // The window changes only after both sides report that they are closed; the trees are emptied
  // and the child windows closed after that.
  if (!source_.Logoff()) return;
  if (!target_.Logoff()) return;
  SetLoggedOn(false);
  sourceView_->ClearObjects();
  targetView_->ClearObjects();
  ui_->pcDatabase->setTabText(0, "Source DB");
  ui_->pcDatabase->setTabText(1, "Target DB");
  setWindowTitle("Tabuvert -- Not Logged On");
  pager_->CloseAll();
}

void TMainForm::NotAvailable(const QString &what) {
  ShowInfo(this, "\"" + what.toStdString() + "\" is not available in this version of Tabuvert yet.");
}

// Only the pointers are kept, and the window does not delete the objects, so they have to outlive
// every wizard run. With a null factory the wizard actions show the "not available" message.
void TMainForm::SetSessionServices(TConvertSessionObjectFactory *factory, TSessionManager *manager) {
  sessionFactory_ = factory;
  sessionManager_ = manager;
}

// An empty sessionFile starts the wizard blank, any other value loads that file. The menu actions,
// the start dialog and OpenSessionAsked all end up here.
void TMainForm::RunWizard(TTaskKind kind, const std::string &sessionFile) {
  const TWizardEntry *entry = nullptr;
  for (const TWizardEntry &w : kWizards)
    if (w.kind == kind) entry = &w;
  // A kind without a row in kWizards is ignored silently.
  if (!entry) return;
  if (!sessionFactory_) {
    NotAvailable(sessionFile.empty() ? entry->caption : entry->sessionCaption);
    return;
  }
  TWizardContext context;
  context.factory = sessionFactory_;
  context.sessionManager = sessionManager_;
  context.parent = this;
  std::unique_ptr<TConvertWizard> wizard;
  try {
    wizard = TConvertWizard::Create(entry->convertType, context);
    if (sessionFile.empty())
      wizard->Run();
    else
      wizard->RunWithSessionFile(sessionFile);
  } catch (const std::exception &e) {
    // A page or part that cannot be built, or a session file that cannot be loaded: the
    // wizard does not open.
    ShowError(this, e.what());
  }
  // The wizard is destroyed before the window is brought to the front, so it can no longer cover
  // it. This also happens after an error.
  wizard.reset();
  raise();
  activateWindow();
}

void TMainForm::OpenSessionAsked(TTaskKind kind) {
  const TWizardEntry *entry = nullptr;
  for (const TWizardEntry &w : kWizards)
    if (w.kind == kind) entry = &w;
  if (!entry) return;
  // Tested here as well as in RunWizard, because the file setting is read from the factory before
  // any wizard starts.
  if (!sessionFactory_) {
    NotAvailable(entry->sessionCaption);
    return;
  }
  const TSessionFileSetting setting = sessionFactory_->GetFileSetting(entry->convertType);
  TFileRequest request;
  request.title = entry->sessionCaption;
  request.filter = QtFilter(entry->sessionFilter);
  request.defaultExtension = setting.DefaultExt;
  request.parent = this;
  const std::string file = AskFileName(request);
  // An empty name means that no file was chosen; passing it on would start a blank wizard instead
  // of doing nothing.
  if (!file.empty()) RunWizard(kind, file);
}

void TMainForm::ShowStartDialog() {
  // The dialog knows tasks only through these three callbacks: a blank wizard, a wizard after
  // asking for a file, and a wizard with a file already known. They capture this, which outlives
  // the local dialog.
  TStartTaskActions actions;
  actions.runWizard = [this](TTaskKind k) { RunWizard(k); };
  actions.openSessionAsked = [this](TTaskKind k) { OpenSessionAsked(k); };
  actions.openSession = [this](TTaskKind k, const std::string &file) { RunWizard(k, file); };
  TStartTaskDlg dialog(actions, this);
  ExecDialog(dialog);
}

void TMainForm::ShowLog() {
  TLogViewer viewer(this);
  ExecDialog(viewer);
}

void TMainForm::OpenExceptionFile() {
  std::string file;
  if (TApp *app = TApp::Instance()) file = CombinePath(app->GuiErrorLogDir(), "exception.log");
  // The name stays empty when there is no TApp instance, and the message then leaves out the path.
  if (file.empty() || !FileExists(file)) {
    ShowInfo(this, "There is no exception file: no error has been recorded" +
                       (file.empty() ? std::string(".") : " (" + file + " does not exist)."));
    return;
  }
  OpenWithDesktop(this, file);
}

void TMainForm::CheckUpdate() {
  const std::string url = TGuiConfig::Current().UpdateUrl;
  if (url.empty()) {
    ShowInfo(this,
             "No update address is set: add UpdateUrl=<address> to the [App] section of " + ConfigIniPath() + ".");
    return;
  }
  std::string answer;
  try {
    // The job writes to a local variable by reference, and the lines below read it at once, so
    // RunInBackground must not return before the job is done.
    RunInBackground(this, [&] { answer = HttpGet(url, 5); });
  } catch (const std::exception &e) {
    ShowWarning(this, std::string("Can not check for updates: ") + e.what());
    return;
  }
  // Only the first line counts: "1.4.0\r\nnotes" gives "1.4.0", with Trim removing the "\r".
  // Without a line break find returns npos and substr takes the whole answer.
  const std::string newest = Trim(answer.substr(0, answer.find('\n')));
  // Sorts out answers that are not a version, such as an HTML page, which starts with "<". The
  // empty test must come before newest[0] is read, and the cast is needed because isdigit is
  // undefined for negative char values.
  if (newest.empty() || newest.size() > 40 || !std::isdigit(static_cast<unsigned char>(newest[0]))) {
    ShowWarning(this, "Can not check for updates: " + url + " did not answer with a version number.");
    return;
  }
  // An equal or lower number on the server both end in the "newest version" message.
  if (CompareVersions(newest, TABUVERT_VERSION) > 0)
    ShowInfo(this, "Tabuvert " + newest + " is available; this is version " TABUVERT_VERSION ".");
  else
    ShowInfo(this, "Tabuvert " TABUVERT_VERSION " is the newest version.");
}

void TMainForm::ShowAbout() {
  TAboutDlg about(this);
  ExecDialog(about);
}

// Turns the selected table or view into a select statement of that side's dictionary, using the
// schema shown in the view, and runs it in a new SQL window.
void TMainForm::ViewTableData(bool source) {
  const TDBFacade &side = source ? source_ : target_;
  const std::string name = ObjectView(source).GetSelectedObject();
  if (name.empty()) {
    ShowInfo(this, "Please select a " + side.ProviderName() + " table or view.");
    return;
  }
  TDBDictionary *dictionary = side.Factory().GetDictionary();
  OpenSqlStatement(source, dictionary->GetSelectStatement(ObjectView(source).SchemaText(), name));
}

void TMainForm::ShowTableStruct(TDBObjectFactory &side, const std::string &schema, const std::string &table) {
  std::unique_ptr<TTableInfo> info;
  try {
    // The table is read in the background and an exception is reported here, so the dialog is
    // opened only with complete information.
    RunInBackground(this, [&] { info = side.GetDictionary()->GetTableInfo(schema, table); });
  } catch (const std::exception &e) {
    ShowError(this, e.what());
    return;
  }
  std::unique_ptr<TTableCreator> creator = TTableCreator::Create(side.GetDBType());
  // Created at the first use and then kept. Creator, dictionary and table are set at every call,
  // since the last one may have been for the other side.
  if (!structDialog_) {
    structDialog_ = std::make_unique<TCreateTableDlg>(this);
    structDialog_->SetShowOnly();
  }
  structDialog_->SetTableCreator(creator.get());
  structDialog_->SetDictionary(side.GetDictionary());
  structDialog_->ShowTableInfo(*info);
  ExecDialog(*structDialog_);
  // The creator is a local object and the dialog lives on, so the pointer is taken back before the
  // creator is destroyed.
  structDialog_->SetTableCreator(nullptr);
}

QString TMainForm::CaptionPrefix(bool source) const {
  return QString::fromStdString((source ? "Source " : "Target ") + (source ? source_ : target_).ProviderName() + ":");
}

// The common way to a new SQL window. It returns null after showing the error when the form cannot
// be built, so callers have to test the result. The area owns the form, and the pointer is good
// only until that window is closed.
TSqlForm *TMainForm::AddSqlWindow(bool source, const QString &title) {
  try {
    auto *form = new TSqlForm((source ? source_ : target_).Factory());
    pager_->AddChild(form, title);
    return form;
  } catch (const std::exception &e) {
    const std::string mail = TGuiConfig::Current().SupportEmail;
    ShowError(this, std::string("Form create error, please send mail to ") + mail + "!\n" + e.what(), "System Error");
    return nullptr;
  }
}

TSqlForm *TMainForm::OpenSqlWindow(bool source) { return AddSqlWindow(source, CaptionPrefix(source) + " Query"); }

TSqlForm *TMainForm::OpenSqlFile(bool source, const std::string &file) {
  TSqlForm *form = AddSqlWindow(source, CaptionPrefix(source) + " " + QString::fromStdString(ExtractFileName(file)));
  // Null when the window could not be created; that error has already been shown.
  if (form) form->LoadFile(file);
  return form;
}

void TMainForm::OpenSqlFileAsked(bool source) {
  TFileRequest r;
  r.title = source ? "Open Source Sql File" : "Open Target Sql File";
  r.filter = QtFilter(TSqlForm::SqlFilter);
  r.defaultExtension = "sql";
  r.parent = this;
  const std::string file = AskFileName(r);
  if (!file.empty()) OpenSqlFile(source, file);
}

// The whole statement becomes the tab title. The text has to be set before Run, which takes no
// statement of its own.
TSqlForm *TMainForm::OpenSqlStatement(bool source, const std::string &statement) {
  TSqlForm *form = AddSqlWindow(source, CaptionPrefix(source) + " " + QString::fromStdString(statement));
  if (!form) return nullptr;
  form->SetText(statement);
  form->Run();
  return form;
}

} // namespace tabuvert
