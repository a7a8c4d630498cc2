/*
 * Puts the logon panels of both sides on two pages of one dialog and lets Ok close it only once
 * both connections are open. Embed borrows each panel from its factory's logon and places it on a
 * page; the destructor takes it out again. The connecting itself happens inside the panels, so the
 * dialog learns the outcome by asking the factories' connections.
 */
#include "gui/main/DBToDBLogonForm.h"

#include <QLayout>
#include <QPushButton>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "gui/Ask.h"
#include "gui/main/HelpPages.h"
#include "gui/main/LogonPanel.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "ui_DBToDBLogonForm.h"

namespace tabuvert {

TDBToDBLogonForm::TDBToDBLogonForm(TDBObjectFactory &source, TDBObjectFactory &target, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDBToDBLogonForm>()), sourceFactory_(source), targetFactory_(target) {
  ui_->setupUi(this);
  source_ = Embed(source, ui_->tsSource, "Source");
  target_ = Embed(target, ui_->tsTarget, "Dest");
  ui_->pcLogon->setTabText(0, QString::fromStdString(GetProviderName(source.GetDBType()) + " (Source)"));
  ui_->pcLogon->setTabText(1, QString::fromStdString(GetProviderName(target.GetDBType()) + " (Target)"));
  setWindowTitle("Tabuvert Logon");
  connect(ui_->btnOk, &QPushButton::clicked, this, &TDBToDBLogonForm::OkClicked);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->btnHelp, &QPushButton::clicked, this, [this] {
    std::string caption = LowerCase(ui_->pcLogon->tabText(ui_->pcLogon->currentIndex()).toStdString());
    OpenHelpTopic(this, "/logon/" + caption + "_logon.html");
  });
}

TDBToDBLogonForm::~TDBToDBLogonForm() {
  // The panels belong to their logons: take them out before Qt deletes the pages' children.
  for (TLogonPanel *p : {source_, target_})
    if (p) p->setParent(nullptr);
}

TLogonPanel *TDBToDBLogonForm::Embed(TDBObjectFactory &factory, QWidget *page, const char *role) {
  TDBLogonForm *form = factory.GetLogon() ? factory.GetLogon()->GetLogonForm() : nullptr;
  auto *panel = dynamic_cast<TLogonPanel *>(form);
  if (!panel) throw Error("No logon dialog is registered for " + factory.GetDBType());
  // The role goes in before SetConnection, because the panel looks up its last logon name by role.
  // In the other order it would preselect the entry remembered for its previous role.
  panel->SetRole(role);
  panel->SetConnection(panel->GetConnection()); // InitForConnection again, now with the role
  page->layout()->addWidget(panel);
  panel->show();
  return panel;
}

void TDBToDBLogonForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The dialog is reused, and a connection may have opened or closed since it was last shown.
  source_->RefreshStatus();
  target_->RefreshStatus();
}

void TDBToDBLogonForm::OkClicked() {
  // With both sides closed the source is named first and its page comes to the front; the target
  // is asked for at the next Ok.
  if (!sourceFactory_.GetConnection().Connected()) {
    ui_->pcLogon->setCurrentIndex(0);
    ShowWarning(this, "Please log on to source " + GetProviderName(sourceFactory_.GetDBType()));
    return;
  }
  if (!targetFactory_.GetConnection().Connected()) {
    ui_->pcLogon->setCurrentIndex(1);
    ShowWarning(this, "Please log on to target " + GetProviderName(targetFactory_.GetDBType()));
    return;
  }
  accept();
}

bool TDBToDBLogonForm::Execute() {
  source_->RefreshStatus();
  target_->RefreshStatus();
  ExecDialog(*this);
  // The result is the state of the connections, not the button pressed: Cancel with both sides
  // connected still gives true.
  return sourceFactory_.GetConnection().Connected() && targetFactory_.GetConnection().Connected();
}

} // namespace tabuvert
