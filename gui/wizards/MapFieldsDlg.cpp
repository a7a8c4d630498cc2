/*
 * Edits a field map in a modal dialog: the text put in and the text read back both pass through
 * the controller, and OK closes only when the controller's view validates.
 */
#include "gui/wizards/MapFieldsDlg.h"

#include <QPushButton>

#include "gui/wizards/FieldMapParts.h"
#include "ui_MapFieldsDlg.h"

namespace tabuvert {

TMapFieldsDlg::TMapFieldsDlg(TSourceSetOptions *sourceSet, TDestSetOptions *destSet, bool showsNullIf, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TMapFieldsDlg>()), package_(std::make_unique<TFieldMapUIPackage>()),
      controller_(std::make_unique<TTableFieldMapController>()) {
  ui_->setupUi(this);
  setObjectName("TMapFieldsDlg");
  // The sets and the null-if flag go in before BindUIPackage, so the controller already holds them
  // when it receives its controls.
  controller_->SetSourceAndDest(sourceSet, destSet);
  controller_->SetShowsNullIf(showsNullIf);
  package_->Bind(this);
  controller_->BindUIPackage(package_.get());
  connect(ui_->btnOK, &QPushButton::clicked, this, [this] { Accept(); });
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TMapFieldsDlg::~TMapFieldsDlg() = default;

void TMapFieldsDlg::SetFieldMapText(const std::string &text) {
  if (text.empty())
    controller_->BuildAutomaticMap();
  else
    controller_->SetFieldMapText(text);
}

std::string TMapFieldsDlg::FieldMapText() const { return controller_->FieldMapText(); }

bool TMapFieldsDlg::Accept() {
  // Returning before accept() keeps the dialog open; Cancel goes straight to reject() without
  // validation.
  if (!controller_->View()->ValidateView()) return false;
  accept();
  return true;
}

} // namespace tabuvert
