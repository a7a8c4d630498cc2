#pragma once
// The main window: menus and toolbar, the object trees of both databases on the left, the
// child windows with their tab strip on the right. Logged on means both sides connected;
// the actions that need a logon follow that state.
#include <QMainWindow>

#include <map>
#include <memory>
#include <string>

#include "gui/main/StartTaskDlg.h"

class QAction;
class QMenu;
class QTabBar;
class QToolButton;

namespace Ui {
class TMainForm;
}

namespace tabuvert {

class TConvertSessionObjectFactory;
class TCreateTableDlg;
class TSessionManager;
class TDBObjectFactory;
class TDBObjectView;
class TDBToDBLogonForm;
class TMDIPager;
class TSqlForm;

// One side's database as the main window sees it.
class TDBFacade {
public:
  explicit TDBFacade(TDBObjectFactory &factory) : factory_(factory) {}
  bool Connected() const;
  // Disconnects the connection and closes its SSH tunnel; true when it is closed afterwards.
  bool Logoff();
  // user@server:port:database, or the file path of an SQLite side.
  std::string Description() const;
  std::string ProviderName() const;
  TDBObjectFactory &Factory() const { return factory_; }

private:
  TDBObjectFactory &factory_;
};

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  TMainForm(TDBObjectFactory &source, TDBObjectFactory &target, QWidget *parent = nullptr);
  ~TMainForm() override;

  Ui::TMainForm &UI() { return *ui_; }
  TDBToDBLogonForm &LogonDialog() { return *logonDialog_; }
  TMDIPager &Pager() { return *pager_; }
  QTabBar &ChildTabs() { return *childTabs_; }
  // The action of that object name ("actLogon"); raises when there is none.
  QAction &Action(const std::string &name) const;
  QToolButton *ToolButton(const std::string &name) const;
  bool LoggedOn() const { return loggedOn_; }

  // The flows of the actions.
  void Logon();
  void Logoff();
  // Logon when a side is not connected, then the start dialog (once per run, when enabled).
  void FirstShow();
  void ShowStartDialog();
  void ShowLog();
  void OpenExceptionFile();
  void CheckUpdate();
  void ShowAbout();
  void ViewTableData(bool source);
  // Opens an SQL window on a side: empty (title "<P> Query"), with a file ("<P> <file name>")
  // or with a statement that runs at once ("<P> <statement>"); P is "Source MySQL:" or
  // "Target SQLite:".
  TSqlForm *OpenSqlWindow(bool source);
  TSqlForm *OpenSqlFile(bool source, const std::string &file);
  TSqlForm *OpenSqlStatement(bool source, const std::string &statement);
  TDBObjectView &ObjectView(bool source) const { return source ? *sourceView_ : *targetView_; }
  // "View Table Struct": the create-table dialog in show-only mode.
  void ShowTableStruct(TDBObjectFactory &side, const std::string &schema, const std::string &table);
  // What the wizards work with (both may be absent: a wizard then says it is not available).
  void SetSessionServices(TConvertSessionObjectFactory *factory, TSessionManager *manager);
  // Runs the wizard of the kind, empty or with a session file (opened on its summary page).
  void RunWizard(TTaskKind kind, const std::string &sessionFile = {});
  // The kind's file dialog, then its wizard with the chosen file.
  void OpenSessionAsked(TTaskKind kind);
  // "Tabuvert -- Source ...  Target ..." or "Tabuvert -- Not Logged On".
  QString Caption() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  QAction *MakeAction(const char *name, const QString &caption, const QString &hint = {});
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void SetLoggedOn(bool on);
  void NotAvailable(const QString &what);
  void FillWindowMenu();
  QString CaptionPrefix(bool source) const;
  TSqlForm *AddSqlWindow(bool source, const QString &title);
  void OpenSqlFileAsked(bool source);

  std::unique_ptr<Ui::TMainForm> ui_;
  TDBFacade source_;
  TDBFacade target_;
  std::unique_ptr<TDBToDBLogonForm> logonDialog_;
  TMDIPager *pager_ = nullptr;
  QTabBar *childTabs_ = nullptr;
  std::map<std::string, QAction *> actions_;
  std::map<std::string, QToolButton *> toolButtons_;
  QMenu *openSessionMenu_ = nullptr;
  QMenu *windowMenu_ = nullptr;
  TDBObjectView *sourceView_ = nullptr;
  TDBObjectView *targetView_ = nullptr;
  std::unique_ptr<TCreateTableDlg> structDialog_;
  QAction *aboutItem_ = nullptr;
  TConvertSessionObjectFactory *sessionFactory_ = nullptr;
  TSessionManager *sessionManager_ = nullptr;
  bool loggedOn_ = false;
  bool firstShown_ = false;
  bool startDialogShown_ = false;
};

} // namespace tabuvert
