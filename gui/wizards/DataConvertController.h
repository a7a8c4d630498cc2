#pragma once
// The pieces that join a session's options models to the wizard pages. Each part of a
// session (source set, destination set, item map, column map, preview, rows to convert,
// execution, miscellaneous) has a controller that moves values between its view and its
// model, validates, and announces changes; the view wraps the part's controls, found on
// a page by name through the part's UI package.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "gui/wizards/UIPackage.h"

namespace tabuvert {

class TConvertSessionObjectFactory;
class TDataConvertModel;

using TChangeEvent = std::function<void(QObject *sender)>;

// A view wraps the controls of one part. Control events reach OnChange through Qt signals;
// DisableEvents blocks the signals of every registered control (filling controls from a
// model then reports no user change) and EnableEvents restores what each control had.
class TDataConvertView : public QObject {
  Q_OBJECT
public:
  TDataConvertView();
  ~TDataConvertView() override;

  TChangeEvent OnChange;

  // Remembers the control's event (key: control name + "." + event) for suspension.
  void RegisterEvent(QObject *control, const std::string &eventName);
  void DisableEvents();
  void EnableEvents();
  bool EventsDisabled() const { return disabled_ > 0; }
  void DoChange(QObject *sender);
  virtual bool ValidateView() { return true; }

  // Connects the control's signal to DoChange and registers it.
  template <class C, class Signal> void Watch(C *control, Signal signal, const std::string &eventName) {
    if (!control) return;
    QObject::connect(control, signal, this, [this, control] { DoChange(control); });
    RegisterEvent(control, eventName);
  }

private:
  struct TEntry {
    std::string key;
    QPointer<QObject> control;
    bool wasBlocked = false;
  };
  std::vector<TEntry> events_;
  int disabled_ = 0;
};

// Suspends a view's events for a scope.
class TViewEventsOff {
public:
  explicit TViewEventsOff(TDataConvertView *view) : view_(view) {
    if (view_) view_->DisableEvents();
  }
  ~TViewEventsOff() {
    if (view_) view_->EnableEvents();
  }
  TViewEventsOff(const TViewEventsOff &) = delete;
  TViewEventsOff &operator=(const TViewEventsOff &) = delete;

private:
  TDataConvertView *view_;
};

class TDataConvertController : public TObject {
public:
  TDataConvertController();
  ~TDataConvertController() override;
  TDataConvertController(const TDataConvertController &) = delete;
  TDataConvertController &operator=(const TDataConvertController &) = delete;

  TChangeEvent OnChange;

  // The type texts the session object factory names with the class (item type, set type).
  virtual void SetTypeArgs(const std::vector<std::string> &args) { typeArgs_ = args; }
  // The wizard's session object factory (not owned): the classes of a part's sub-parts and
  // the database sides the part lists objects from. Given before the options.
  // Also handed to the sub-controllers there are.
  virtual void SetObjectFactory(TConvertSessionObjectFactory *factory) {
    objectFactory_ = factory;
    for (TDataConvertController *c : subControllers_)
      c->SetObjectFactory(factory);
  }
  TConvertSessionObjectFactory *ObjectFactory() const { return objectFactory_; }

  virtual void UpdateOptions() {}
  virtual void UpdateView() {}
  virtual void InitUI() {}
  // A controller with sub-controllers binds them here.
  virtual bool InitUIForSubControllers();
  virtual bool CheckValid() { return true; }
  virtual void SetOptions(TDataConvertModel *model) { model_ = model; }

  // Notifications between parts (no-ops where a part does not care).
  virtual void SourceChanged() {}
  virtual void DestChanged() {}
  virtual void FieldMapChanged() {}

  bool BindUIPackage(TUIPackage *package);
  void ViewChanged(QObject *sender);
  void DoChange(QObject *sender);
  void LoadSessionOptions();
  void SaveSessionOptions();
  bool IsValid();
  void Commit();

  TUIPackage *UIPackage() const { return package_; }
  TDataConvertModel *Model() const { return model_; }
  TDataConvertView *View() const { return view_.get(); }
  const std::vector<TDataConvertController *> &SubControllers() const { return subControllers_; }

protected:
  // The model as T; raises the cast error when it is another class.
  template <class T> T *ModelAs(TDataConvertModel *model) const;
  // The bound package as T; raises the cast error when it is another class.
  template <class T> T *PackageAs() const;
  void SetView(std::unique_ptr<TDataConvertView> view);
  void AddSubController(TDataConvertController *controller) { subControllers_.push_back(controller); }

  std::vector<std::string> typeArgs_;

private:
  TConvertSessionObjectFactory *objectFactory_ = nullptr;
  TUIPackage *package_ = nullptr;
  TDataConvertModel *model_ = nullptr;
  std::unique_ptr<TDataConvertView> view_;
  std::vector<TDataConvertController *> subControllers_;
};

// "Cast Error: " + base + " to " + expected + ", Real type: " + actual.
[[noreturn]] void RaiseWizardCastError(const std::string &base, const std::string &expected, const std::string &actual);

template <class T> T *TDataConvertController::ModelAs(TDataConvertModel *model) const {
  if (!model) return nullptr;
  if (auto *t = dynamic_cast<T *>(model)) return t;
  RaiseWizardCastError("TDataConvertModel", DemangledClassName(typeid(T)), DemangledClassName(typeid(*model)));
}

template <class T> T *TDataConvertController::PackageAs() const {
  if (!package_) return nullptr;
  if (auto *t = dynamic_cast<T *>(package_)) return t;
  RaiseWizardCastError("TUIPackage", DemangledClassName(typeid(T)), DemangledClassName(typeid(*package_)));
}

} // namespace tabuvert
