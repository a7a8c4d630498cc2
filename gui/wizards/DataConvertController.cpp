/*
 * Carries option values between the controls of a wizard page and the session's models, through a
 * tree of controllers. Binding a package builds the view in InitUI, then connects its change
 * notice, then binds the sub-controllers. A user change first writes the options and only then
 * reaches the listener. Loading goes from parent to children, saving from children to parent.
 */
#include "gui/wizards/DataConvertController.h"

#include "options/DataConvertModel.h"
#include "platform/Error.h"

namespace tabuvert {

void RaiseWizardCastError(const std::string &base, const std::string &expected, const std::string &actual) {
  throw Error("Cast Error: " + base + " to " + expected + ", Real type: " + actual);
}

// ---- TDataConvertView ----

TDataConvertView::TDataConvertView() = default;
TDataConvertView::~TDataConvertView() = default;

void TDataConvertView::RegisterEvent(QObject *control, const std::string &eventName) {
  if (!control) return;
  events_.push_back({control->objectName().toStdString() + "." + eventName, control, false});
}

void TDataConvertView::DisableEvents() {
  // Nested suspensions: only the outermost one blocks and restores.
  if (disabled_++ > 0) return;
  // blockSignals returns the earlier state, so a control that was already blocked stays blocked
  // after EnableEvents.
  for (TEntry &e : events_)
    if (e.control) e.wasBlocked = e.control->blockSignals(true);
}

void TDataConvertView::EnableEvents() {
  // A call without a matching DisableEvents is ignored, so the counter cannot go below zero.
  if (disabled_ == 0 || --disabled_ > 0) return;
  for (TEntry &e : events_)
    if (e.control) e.control->blockSignals(e.wasBlocked);
}

void TDataConvertView::DoChange(QObject *sender) {
  if (OnChange) OnChange(sender);
}

// ---- TDataConvertController ----

TDataConvertController::TDataConvertController() = default;
TDataConvertController::~TDataConvertController() = default;

bool TDataConvertController::InitUIForSubControllers() {
  // The base cannot tell which package belongs to which sub-controller, so a class that adds some
  // must override this.
  if (!subControllers_.empty()) throw Error("Should inherited InitUIForSubControllers for " + ClassName());
  return true;
}

void TDataConvertController::SetView(std::unique_ptr<TDataConvertView> view) { view_ = std::move(view); }

bool TDataConvertController::BindUIPackage(TUIPackage *package) {
  package_ = package;
  InitUI();
  // Connected after InitUI, so notices raised while the view fills itself go nowhere.
  if (view_) view_->OnChange = [this](QObject *sender) { ViewChanged(sender); };
  return InitUIForSubControllers();
}

void TDataConvertController::ViewChanged(QObject *sender) {
  UpdateOptions();
  DoChange(sender);
}

void TDataConvertController::DoChange(QObject *sender) {
  // Without a listener the model is not refreshed either.
  if (!OnChange) return;
  if (model_) model_->Refresh();
  OnChange(sender);
}

void TDataConvertController::LoadSessionOptions() {
  UpdateView();
  for (TDataConvertController *c : subControllers_)
    c->LoadSessionOptions();
}

void TDataConvertController::SaveSessionOptions() {
  for (TDataConvertController *c : subControllers_)
    c->SaveSessionOptions();
  UpdateOptions();
}

bool TDataConvertController::IsValid() {
  // The first failed check ends the run, so later parts are not asked.
  if (view_ && !view_->ValidateView()) return false;
  if (!CheckValid()) return false;
  for (TDataConvertController *c : subControllers_)
    if (!c->IsValid()) return false;
  return true;
}

void TDataConvertController::Commit() {
  SaveSessionOptions();
  DoChange(nullptr);
}

} // namespace tabuvert
