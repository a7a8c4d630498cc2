/*
 * Offers each kind of task as a new wizard, a session file to ask for, or a recent session file.
 * The constructor wires the buttons of all kinds from one table, and each choice goes through
 * Start, which closes the dialog and then calls the matching action. An action left unset does
 * nothing, though the dialog still closes.
 */
#include "gui/main/StartTaskDlg.h"

#include <QMenu>
#include <QStyle>

#include "app/AppSettings.h"
#include "options/RecentFileList.h"
#include "ui_StartTaskDlg.h"

namespace tabuvert {

std::string TStartTaskDlg::RecentKey(TTaskKind kind) {
  switch (kind) {
  case TTaskKind::TableToTable: return "TableSessions";
  case TTaskKind::QueryToTable: return "QuerySessions";
  case TTaskKind::TablesToTables: return "AllSessions";
  case TTaskKind::TablesToTable: return "SimilarTablesSessions";
  }
  // Reached only for a value outside the enumeration.
  return {};
}

TStartTaskDlg::TStartTaskDlg(TStartTaskActions actions, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TStartTaskDlg>()), actions_(std::move(actions)) {
  ui_->setupUi(this);
  struct Row {
    TTaskKind kind;
    QToolButton *wizard, *sessionLink, *sessionButton;
    QStyle::StandardPixmap icon;
  };
  const Row rows[] = {
      {TTaskKind::TableToTable, ui_->lnkTableToTable, ui_->lnkTableToTableSession, ui_->btnTableToTableSession,
       QStyle::SP_FileIcon},
      {TTaskKind::QueryToTable, ui_->lnkQueryToTable, ui_->lnkQueryToTableSession, ui_->btnQueryToTableSession,
       QStyle::SP_FileDialogContentsView},
      {TTaskKind::TablesToTables, ui_->lnkTablesToTables, ui_->lnkTablesToTablesSession, ui_->btnTablesToTablesSession,
       QStyle::SP_DirIcon},
      {TTaskKind::TablesToTable, ui_->lnkTablesToTable, ui_->lnkTablesToTableSession, ui_->btnTablesToTableSession,
       QStyle::SP_FileDialogDetailedView},
  };
  for (const Row &row : rows) {
    // Copied because the handlers below run long after the loop and its table are gone.
    const TTaskKind kind = row.kind;
    row.wizard->setIcon(style()->standardIcon(row.icon));
    row.sessionLink->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(row.wizard, &QToolButton::clicked, this, [this, kind] {
      Start([this, kind] {
        if (actions_.runWizard) actions_.runWizard(kind);
      });
    });
    auto asked = [this, kind] {
      Start([this, kind] {
        if (actions_.openSessionAsked) actions_.openSessionAsked(kind);
      });
    };
    connect(row.sessionLink, &QToolButton::clicked, this, asked);
    connect(row.sessionButton, &QToolButton::clicked, this, asked);
    auto *menu = new QMenu(row.sessionButton);
    // The list is read once, while the dialog is being built; files added later do not appear in
    // this menu.
    for (const std::string &file : TRecentFileList(RecentKey(kind)).Files()) {
      QAction *a = menu->addAction(QString::fromStdString(file));
      connect(a, &QAction::triggered, this, [this, kind, file] {
        Start([this, kind, file] {
          if (actions_.openSession) actions_.openSession(kind, file);
        });
      });
    }
    // A disabled entry tells the user why the drop-down offers nothing.
    if (menu->isEmpty()) menu->addAction("(no recent session files)")->setEnabled(false);
    row.sessionButton->setMenu(menu);
  }
  // Set before the signal is connected, so that showing the stored value does not save the
  // settings again. The box is the negation of the stored flag.
  ui_->chkNotShow->setChecked(!TAppSettings::ShowLaunch());
  connect(ui_->chkNotShow, &QCheckBox::toggled, this, [](bool notShow) {
    TAppSettings::SetShowLaunch(!notShow);
    TAppSettings::Save();
  });
}

TStartTaskDlg::~TStartTaskDlg() = default;

void TStartTaskDlg::Start(const std::function<void()> &what) {
  // The dialog closes first; what it started runs on its own.
  accept();
  what();
}

} // namespace tabuvert
