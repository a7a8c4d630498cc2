/*
 * Builds the eight part controllers of one conversion session and keeps them in step. The
 * constructor asks the factory for the classes that fit the session's kind, hands each controller
 * its piece of the session and then binds it to its part of the UI package. After that, changes in
 * the source, destination or column map are passed on to the parts that depend on them. Loading,
 * saving and validating go through the form mapper in the order the controllers were added, and
 * the agent combines these steps with the session manager for the save, close and load flows.
 */
#include "gui/wizards/ConvertSessionViewConfiguration.h"

#include "app/SessionManager.h"
#include "base/Log.h"
#include "gui/wizards/PartBases.h"
#include "gui/wizards/RunParts.h"
#include "options/ConvertMiscOptions.h"
#include "options/ConvertRowsSelectOptions.h"
#include "options/ConvertSession.h"
#include "options/ConvertTypeOptions.h"
#include "options/DestSetOptions.h"
#include "options/ItemMapOptions.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"

namespace tabuvert {

std::unique_ptr<TDataConvertController> NewPartController(const std::string &className,
                                                          const std::vector<std::string> &args) {
  auto controller = TRttiUtil::CreateObjectAs<TDataConvertController>(TRttiUtil::QualifiedName(className));
  // The type texts are set straight after creation, before the controller receives a factory,
  // options or views.
  controller->SetTypeArgs(args);
  return controller;
}

namespace {

// Gives a pointer that is never null, which the callers rely on. RaiseWizardCastError has to
// throw, as no return follows it; a null controller is reported as "nil".
template <class T> T *As(TDataConvertController *c, const char *expected) {
  if (auto *t = dynamic_cast<T *>(c)) return t;
  RaiseWizardCastError("TDataConvertController", expected, c ? c->ClassName() : std::string("nil"));
}

// Runs op on each controller; a failure is logged with the controller's class and raised
// as the flow's own message.
template <class Op>
void ForEach(const std::vector<TDataConvertController *> &controllers, const char *opName, const char *failure, Op op) {
  // The first failure ends the loop: later controllers are not reached, while earlier ones keep
  // what they have already loaded or saved. The cause goes to the log only, and the caller sees
  // just the general message.
  for (TDataConvertController *c : controllers) {
    try {
      op(*c);
    } catch (const std::exception &e) {
      GlobalLog().Error("Class: " + c->ClassName() + "." + opName + ", " + e.what());
      throw Error(failure);
    }
  }
}

} // namespace

// ---- TConvertSessionFormMapper ----

void TConvertSessionFormMapper::LoadAll() {
  ForEach(controllers_, "LoadSessionOptions", "Can not load session",
          [](TDataConvertController &c) { c.LoadSessionOptions(); });
}

void TConvertSessionFormMapper::SaveAll() {
  ForEach(controllers_, "SaveSessionOptions", "Can not save session",
          [](TDataConvertController &c) { c.SaveSessionOptions(); });
}

bool TConvertSessionFormMapper::ValidateAll() {
  for (TDataConvertController *c : controllers_)
    if (!c->IsValid()) return false;
  return true;
}

// ---- TConvertSessionSaveLoadAgent ----

bool TConvertSessionSaveLoadAgent::Save() {
  // Validation comes first so that rejected input is not written into the session; false therefore
  // also means that a controller was invalid.
  if (!mapper_.ValidateAll()) return false;
  mapper_.SaveAll();
  // By now the session object holds the values of the controls, even if there is no manager to
  // write it to a file.
  if (!manager_) throw Error("There is no session manager to save the session with");
  return manager_->SaveWithDialog(*session_);
}

bool TConvertSessionSaveLoadAgent::CanClose() {
  try {
    // The controls are saved first so that the question about changes is asked of what the user
    // sees now, not of the last saved state.
    mapper_.SaveAll();
    if (!manager_ || !manager_->AskSaveIfChanged(*session_)) return true;
    // Validity matters only once the user has chosen to save; an invalid part then keeps the
    // wizard open. A session that is unchanged or is to be dropped may close with invalid input.
    if (!mapper_.ValidateAll()) return false;
    manager_->SaveWithDialog(*session_);
  } catch (const std::exception &e) {
    // The error is only logged and closing goes on, so a session that can not be saved does not
    // trap the user in the wizard.
    GlobalLog().Error(std::string("Closing the wizard: ") + e.what());
  }
  return true;
}

void TConvertSessionSaveLoadAgent::Load(const std::string &fileName) {
  // SetSession() must have been called before. If reading throws, the controllers are not asked to
  // load.
  session_->LoadFromFile(fileName);
  mapper_.LoadAll();
}

// ---- TConvertSessionViewConfiguration ----

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession &session, TConvertUIPackage &package,
                                                                   TConvertSessionObjectFactory &factory,
                                                                   TSessionManager *manager)
    : session_(session), package_(package) {
  // The agent keeps a reference to mapper_, which is still empty here and is filled further down.
  agent_ = std::make_unique<TConvertSessionSaveLoadAgent>(mapper_, manager);
  const TConvertTypeOptions &type = session.TypeOptions();
  auto make = [&](const char *operation) {
    const TConvertSessionObjectFactory::TKindClass k = factory.KindClass(operation, type);
    // An operation without a class for this kind gets the null controller, whichever operation it
    // is; the casts below decide whether it fits its place.
    if (k.ClassName.empty()) return NewPartController("TNullItemMapController");
    return NewPartController(k.ClassName, k.Args);
  };
  // The order is fixed: the casts below use these indexes, the parts array repeats the order, and
  // the mapper loads, saves and validates in it.
  controllers_.push_back(make("NewSourceSetController"));
  controllers_.push_back(make("NewDestSetController"));
  controllers_.push_back(make("NewItemMapController"));
  controllers_.push_back(make("NewFieldMapController"));
  controllers_.push_back(make("NewPreviewController"));
  controllers_.push_back(NewPartController("TConvertRowsSelectController"));
  controllers_.push_back(make("NewExcuteController"));
  controllers_.push_back(NewPartController("TConvertMiscController"));
  // A class of the wrong type raises here, so the accessors can dereference these pointers without
  // a test.
  sourceSet_ = As<TSourceSetControllerBase>(controllers_[0].get(), "TSourceSetControllerBase");
  destSet_ = As<TDestSetControllerBase>(controllers_[1].get(), "TDestSetControllerBase");
  itemMap_ = As<TItemMapControllerBase>(controllers_[2].get(), "TItemMapControllerBase");
  columnMap_ = As<TSourceDestControllerBase>(controllers_[3].get(), "TSourceDestControllerBase");
  preview_ = As<TPreviewControllerBase>(controllers_[4].get(), "TPreviewControllerBase");
  rowsSelect_ = controllers_[5].get();
  execute_ = As<TExecuteControllerBase>(controllers_[6].get(), "TExecuteControllerBase");
  misc_ = controllers_[7].get();

  // The item map shows each item's result and rows as the run reports them.
  if (auto *n = dynamic_cast<TNItemConvertSessionExecuteController *>(execute_))
    n->BatchOutputer().OnItemDone = [this](const std::string &source, const std::string &result, int64_t rows) {
      itemMap_->ShowItemResult(source, result, rows);
    };
  // Only these three parts announce changes to others. The handlers use the typed pointers, so
  // they are connected after the casts.
  sourceSet_->OnChange = [this](QObject *) { SourceHandler(); };
  destSet_->OnChange = [this](QObject *) { DestHandler(); };
  columnMap_->OnChange = [this](QObject *) { ColumnMapHandler(); };
  for (auto &c : controllers_) {
    c->SetObjectFactory(&factory);
    mapper_.Add(c.get());
  }

  // The options come before the binding at the end, so each controller already has its data when
  // it meets its views.
  agent_->SetSession(&session);
  sourceSet_->SetOptions(session.SourceSet());
  destSet_->SetOptions(session.DestSet());
  destSet_->SetSourceSet(session.SourceSet());
  itemMap_->SetOptions(session.ItemMap());
  columnMap_->SetSourceAndDest(session.SourceSet(), session.DestSet());
  preview_->SetSourceAndDest(session.SourceSet(), session.DestSet());
  rowsSelect_->SetOptions(&session.RowsSelectOptions());
  execute_->SetSession(&session);
  misc_->SetOptions(&session.MiscOptions());

  using P = TConvertUIPackage;
  // Entry i belongs to controllers_[i], for example index 2 is the item map in both. A controller
  // added above needs its part at the same place here, as the loop runs over the number of
  // controllers.
  const P::TPart parts[] = {P::SourceArea, P::DestArea,   P::ItemMap, P::ColumnMap,
                            P::Preview,    P::RowsSelect, P::Execute, P::Misc};
  for (size_t i = 0; i < controllers_.size(); ++i)
    controllers_[i]->BindUIPackage(package.Part(parts[i]));
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

// The destination is told first; the column map and the preview, which were given both sets,
// follow.
void TConvertSessionViewConfiguration::SourceHandler() {
  destSet_->SourceChanged();
  itemMap_->SourceChanged();
  columnMap_->SourceChanged();
  preview_->SourceChanged();
}

// The preview is not told here; it hears of source changes and of column map changes.
void TConvertSessionViewConfiguration::DestHandler() {
  itemMap_->DestChanged();
  columnMap_->DestChanged();
}

void TConvertSessionViewConfiguration::ColumnMapHandler() { preview_->FieldMapChanged(); }

// Saves without validating, so the pages have to check their input before a run is started.
void TConvertSessionViewConfiguration::PrepareRun() { mapper_.SaveAll(); }
bool TConvertSessionViewConfiguration::Run() { return execute_->Run(); }
void TConvertSessionViewConfiguration::Stop() { execute_->Stop(); }
void TConvertSessionViewConfiguration::ViewResult() { destSet_->ViewDestination(); }
bool TConvertSessionViewConfiguration::CanClose() { return agent_->CanClose(); }
bool TConvertSessionViewConfiguration::SaveSession() { return agent_->Save(); }
void TConvertSessionViewConfiguration::LoadSessionFile(const std::string &fileName) { agent_->Load(fileName); }

} // namespace tabuvert
