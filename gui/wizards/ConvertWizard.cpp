/*
 * Drives a conversion wizard from its source page to the run. A derived constructor calls
 * Construct(), which makes the pages, then the UI package bound to them, then the session, and
 * last the configuration that joins all three. Each page's Next handler checks and commits its
 * part before the next page replaces it, and the summary's Next runs the session. The order of
 * pages_ decides where Back leads and which step is highlighted. Start() and
 * StartWithSessionFile() only show a page, while Wait() blocks until a page is closed.
 */
#include "gui/wizards/ConvertWizard.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "base/Log.h"
#include "gui/wizards/ConvertSessionViewConfiguration.h"
#include "gui/wizards/PartBases.h"
#include "gui/wizards/UIPackage.h"
#include "gui/wizards/WizardPages.h"
#include "options/ConvertSession.h"
#include "options/ConvertTypeOptions.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"

namespace tabuvert {

namespace {

// Looks up the part's class and type texts under the operation name, in the same factory table
// that the configuration uses for the controllers, so both sides are made for the same kind.
std::unique_ptr<TPartUIPackage> NewPartPackage(const TConvertSessionObjectFactory &factory, const char *operation,
                                               const TConvertTypeOptions &type) {
  const TConvertSessionObjectFactory::TKindClass k = factory.KindClass(operation, type);
  auto package = TRttiUtil::CreateObjectAs<TPartUIPackage>(TRttiUtil::QualifiedName(k.ClassName));
  package->SetTypeArgs(k.Args);
  return package;
}

} // namespace

TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> type, const TWizardContext &context)
    : context_(context), type_(std::move(type)) {
  // Checked here because Construct() and AddPage() use the factory without a test. The session
  // manager may be missing; the save and close flows deal with that.
  if (!context_.factory) throw Error("A wizard needs the session object factory");
}

TConvertWizard::~TConvertWizard() {
  // The package, the session and the configuration, in this order; then the pages.
  package_.reset();
  session_.reset();
  configuration_.reset();
  // The callback captures this wizard, so it is cut before the pages go and a page closing during
  // destruction can not reach CloseAll().
  for (auto &p : pages_)
    p->OnPageClose = nullptr;
  pages_.clear();
}

std::unique_ptr<TConvertWizard> TConvertWizard::Create(const std::string &convertType, const TWizardContext &context) {
  auto type = std::make_unique<TConvertTypeOptions>(convertType);
  // The factory gives no default extension for a kind it does not know. Without a factory the test
  // is skipped, and the wizard's constructor raises instead.
  if (context.factory && context.factory->GetFileSetting(convertType).DefaultExt.empty())
    throw Error("Unknown session kind: " + convertType);
  std::unique_ptr<TConvertWizard> wizard;
  // The returned wizard is complete, with pages, session and controllers, since the derived
  // constructors do the whole construction.
  if (type->IsManyToMany())
    wizard = std::make_unique<TNToNWizard>(std::move(type), context);
  else if (type->IsManyToOne())
    wizard = std::make_unique<TNTo1Wizard>(std::move(type), context);
  else if (type->IsOneToOne())
    wizard = std::make_unique<T1To1Wizard>(std::move(type), context);
  else
    throw Error("Unknown session kind: " + convertType);
  return wizard;
}

// The wizard owns the page, and the returned pointer stays valid until the destructor clears
// pages_. The place in pages_ is also the Back order, so pages must be added in the order they are
// visited. Next is left for the caller to set.
TWizardDlg *TConvertWizard::AddPage(std::unique_ptr<TWizardDlg> page) {
  TWizardDlg *p = page.get();
  p->OnBack = [this, p] { GoBack(p); };
  p->OnPageClose = [this, p] { CloseAll(p); };
  pages_.push_back(std::move(page));
  return p;
}

TWizardDlg *TConvertWizard::AddPage(const std::string &itemType, const std::string &role) {
  return AddPage(NewWizardPage(context_.factory->PageClassName(itemType, role), context_.parent));
}

// Has to be called from the derived constructors, not from the base one: it relies on overridden
// steps such as CreateSourcePages() and FillSteps(), which a base constructor could not reach.
void TConvertWizard::Construct() {
  const TConvertTypeOptions &type = *type_;
  // Pages: source, destination, item map, summary, run.
  CreateSourcePages();
  destPage_ = AddPage(type.DestType, type.IsManyToMany() ? "DestSet" : "Dest");
  destPage_->OnNext = [this] { DestNext(); };
  // Called between destination and summary so that a mapping page, if the wizard has one, gets its
  // place in the Back order.
  CreateItemMapPage();
  TWizardDlg *summary = AddPage(type.DestType, "Summary");
  summaryPage_ = dynamic_cast<TSummaryDlg *>(summary);
  TWizardDlg *run = AddPage(type.SourceType, "Convert");
  convertPage_ = dynamic_cast<TConvertDlg *>(run);
  // The factory chooses page classes by name, so a failed cast is caught here before the pointers
  // are used.
  if (!summaryPage_ || !convertPage_) throw Error("The wizard's summary or run page is of the wrong class");
  summaryPage_->OnNext = [this] { RunSession(); };

  // Package and its parts.
  const TConvertSessionObjectFactory &factory = *context_.factory;
  package_ = TRttiUtil::CreateObjectAs<TConvertUIPackage>(
      TRttiUtil::QualifiedName(factory.KindClass("NewConvertUIPackage", type).ClassName));
  using P = TConvertUIPackage;
  // The parts are all set before BindPackages(), which uses them without a test.
  package_->SetPart(P::SourceArea, NewPartPackage(factory, "NewSourceAreaUIPackage", type));
  package_->SetPart(P::DestArea, NewPartPackage(factory, "NewDestAreaUIPackage", type));
  package_->SetPart(P::ItemMap, NewPartPackage(factory, "NewItemMapUIPackage", type));
  package_->SetPart(P::ColumnMap, NewPartPackage(factory, "NewFieldMapUIPackage", type));
  package_->SetPart(P::Preview, NewPartPackage(factory, "NewPreviewUIPackage", type));
  package_->SetPart(P::RowsSelect, TRttiUtil::CreateObjectAs<TPartUIPackage>("UConvertRowsSelectUIPackage."
                                                                             "TConvertRowsSelectUIPackage"));
  package_->SetPart(P::Execute, NewPartPackage(factory, "NewExecuteUIPackage", type));
  package_->SetPart(P::Misc, TRttiUtil::CreateObjectAs<TPartUIPackage>("UConvertMiscUIPackage.TConvertMiscUIPackage"));
  // The pages and the package exist by now, so an override may adjust their widgets.
  AfterPackageCreated();
  BindPackages();

  // Session and configuration.
  session_ = context_.factory->NewSession(type.Clone());
  // Runs before the configuration is made, so changes to the session's options are in place when
  // the controllers receive them.
  AfterSessionCreated();
  // The configuration keeps references to the session and the package, so both must exist first.
  configuration_ = std::make_unique<TConvertSessionViewConfiguration>(*session_, *package_, *context_.factory,
                                                                      context_.sessionManager);
  // These handlers use configuration_ directly and are therefore set only once it exists.
  convertPage_->OnStop = [this] { configuration_->Stop(); };
  convertPage_->OnSaveSession = [this] { configuration_->SaveSession(); };
  convertPage_->OnCanClose = [this] { return configuration_->CanClose(); };
  convertPage_->OnView = [this] { configuration_->ViewResult(); };

  // FillSteps() must give at least one step, because the cap below subtracts one from the unsigned
  // size.
  FillSteps();
  // Page i shows step i, and pages beyond the last step stay on it. In the one-to-one wizard page
  // 2 is the summary, matching step 2 of its four.
  for (size_t i = 0; i < pages_.size(); ++i)
    pages_[i]->SetSteps(steps_, int(std::min(i, steps_.size() - 1)));
  if (!pages_.empty() && type.IsOneToOne()) pages_.front()->HideBack();
}

// Several parts share a page: the column map sits with the destination, and row selection, misc
// options and preview sit on the summary. The item map is left out, as only the many-to-many
// wizard has a page for it. This runs before the configuration binds the controllers to the same
// parts.
void TConvertWizard::BindPackages() {
  using P = TConvertUIPackage;
  for (TWizardDlg *source : sourcePages_)
    package_->Part(P::SourceArea)->Bind(source);
  package_->Part(P::DestArea)->Bind(destPage_);
  package_->Part(P::ColumnMap)->Bind(destPage_);
  package_->Part(P::RowsSelect)->Bind(summaryPage_);
  package_->Part(P::Misc)->Bind(summaryPage_);
  package_->Part(P::Preview)->Bind(summaryPage_);
  package_->Part(P::Execute)->Bind(convertPage_);
}

// Gives null when no page is visible, as before Start() or after closing.
TWizardDlg *TConvertWizard::CurrentPage() const {
  for (auto &p : pages_)
    if (p->isVisible()) return p.get();
  return nullptr;
}

void TConvertWizard::ShowInsteadOf(TWizardDlg *show, TWizardDlg *hide) {
  // The new page takes the old one's position, so the wizard seems to stay in one window. It is
  // also shown before the old one is hidden, so a page is visible throughout the change.
  if (hide && show) show->move(hide->pos());
  show->ShowPage();
  if (hide && hide != show) hide->hide();
}

void TConvertWizard::GoBack(TWizardDlg *from) {
  // Starts at 1 because the first page has none before it; Back does nothing there.
  for (size_t i = 1; i < pages_.size(); ++i)
    if (pages_[i].get() == from) {
      ShowInsteadOf(pages_[i - 1].get(), from);
      return;
    }
}

void TConvertWizard::CloseAll(TWizardDlg *closing) {
  // Hiding the other pages could lead back here, so a nested call returns at once.
  if (closing_) return;
  closing_ = true;
  for (auto &p : pages_)
    if (p.get() != closing && p->isVisible()) {
      p->OnPageClose = nullptr;
      p->hide();
    }
  closing_ = false;
  // The flag records a close that happens while no loop is running; a later Wait() then returns
  // immediately instead of blocking with no page open.
  closed_ = true;
  if (loop_) loop_->quit();
}

void TConvertWizard::ShowSummaryFrom(TWizardDlg *from) {
  // The text is made from the session at this moment, so callers commit their changes before
  // coming here.
  summaryPage_->ShowSummary(*session_);
  ShowInsteadOf(summaryPage_, from);
}

void TConvertWizard::DestNext() {
  // The column map is checked only when the destination is valid, so the user deals with one
  // problem at a time. A failed check leaves the page open.
  if (!configuration_->DestSet().IsValid() || !configuration_->ColumnMap().IsValid()) return;
  configuration_->ColumnMap().Commit();
  ShowSummaryFrom(destPage_);
}

void TConvertWizard::RunSession() {
  // The run page is shown and prepared before any work, so that errors from saving the controls
  // also have a place to appear.
  ShowInsteadOf(convertPage_, summaryPage_);
  convertPage_->BeginRun();
  try {
    // Brings the session up to date with the controls, which the run then works from.
    configuration_->PrepareRun();
    configuration_->Run();
  } catch (const std::exception &e) {
    convertPage_->AppendOutput(e.what());
    GlobalLog().Error(std::string("Run: ") + e.what());
  }
  // Reached after a failure as well, so the page and the item map always leave their running
  // state.
  convertPage_->EndRun();
  configuration_->ItemMap().RunEnded();
}

void TConvertWizard::AddSetSourcePage() {
  TWizardDlg *source = AddPage(Type().SourceType, "SourceSet");
  sourcePages_.push_back(source);
  // The choice first, then the source options made from it.
  source->OnNext = [this, source] {
    TSourceSetControllerBase &c = Configuration().SourceSet();
    // The choice is committed before the check, so that IsValid() judges what the user has just
    // picked. Only a valid choice is turned into source options and committed.
    c.CommitChoice();
    if (!c.IsValid()) return;
    c.PrepareSourceFromChoice();
    c.Commit();
    // The destination page is looked up at the click, because it does not exist yet when this
    // handler is made.
    ShowInsteadOf(DestPage(), source);
  };
}

// There is no page to replace, so the null argument means nothing is moved or hidden.
void TConvertWizard::OpenOnSummary() { ShowSummaryFrom(nullptr); }

void TConvertWizard::Wait() {
  if (closed_) return;
  // The nested loop lives on the stack. CloseAll() ends it through loop_, which is cleared
  // afterwards so that a later close does not touch a loop that is gone.
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
}

void TConvertWizard::Start() {
  // Without this reset a wizard that had been closed before would return from Wait() at once.
  closed_ = false;
  pages_.front()->ShowPage();
}

void TConvertWizard::Run() {
  Start();
  Wait();
}

void TConvertWizard::StartWithSessionFile(const std::string &fileName) {
  GlobalLog().Info("Load session file: " + fileName);
  // A file of another kind would load half its keys into this kind's models.
  if (auto fileType = TConvertTypeOptions::ReadConvertType(fileName)) {
    // A file that names no kind is accepted, and so is one that names this wizard's kind.
    if (!fileType->ConvertType.empty() && fileType->ConvertType != type_->ConvertType)
      throw Error("The session file \"" + fileName + "\" holds a " + fileType->ConvertType +
                  " session; it can not be opened as " + type_->ConvertType + ".");
  } else {
    // When the kind can not be read from the file, the extension decides. An extension the factory
    // does not know is let through and the file is loaded as this kind.
    const std::string byExt = context_.factory->ConvertTypeOfExtension(std::filesystem::path(fileName).extension());
    if (!byExt.empty() && byExt != type_->ConvertType)
      throw Error("The session file \"" + fileName + "\" holds a " + byExt + " session; it can not be opened as " +
                  type_->ConvertType + ".");
  }
  // If loading raises, no page has been shown yet and the error goes to the caller.
  configuration_->LoadSessionFile(fileName);
  closed_ = false;
  OpenOnSummary();
}

void TConvertWizard::RunWithSessionFile(const std::string &fileName) {
  StartWithSessionFile(fileName);
  Wait();
}

// ---- The three wizards ----

T1To1Wizard::T1To1Wizard(std::unique_ptr<TConvertTypeOptions> type, const TWizardContext &context)
    : TConvertWizard(std::move(type), context) {
  Construct();
}

void T1To1Wizard::CreateSourcePages() {
  TWizardDlg *source = AddPage(Type().SourceType, "Source");
  sourcePages_.push_back(source);
  source->OnNext = [this, source] {
    // A single source needs only the check; there is no choice to turn into options, as there is
    // with a source set.
    if (!Configuration().SourceSet().IsValid()) return;
    ShowInsteadOf(DestPage(), source);
  };
}

void T1To1Wizard::FillSteps() {
  StepsRef() = {
      {"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

TNTo1Wizard::TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> type, const TWizardContext &context)
    : TConvertWizard(std::move(type), context) {
  Construct();
}

void TNTo1Wizard::CreateSourcePages() { AddSetSourcePage(); }

void TNTo1Wizard::FillSteps() {
  StepsRef() = {{"Open Source", "Open Source Set"},
                {"Target", "Set Target"},
                {"Summary", "Summary"},
                {"Convert", "Convert Data"}};
}

void TNTo1Wizard::AfterSessionCreated() {
  // Set through the session hook, so the destination controller sees the flag from the start. A
  // session without destination options is left alone.
  if (TDestSetOptions *dest = Session().DestSet()) dest->ItemOptions().manyToOne = true;
}

TNToNWizard::TNToNWizard(std::unique_ptr<TConvertTypeOptions> type, const TWizardContext &context)
    : TConvertWizard(std::move(type), context) {
  Construct();
}

void TNToNWizard::CreateSourcePages() { AddSetSourcePage(); }

void TNToNWizard::CreateItemMapPage() {
  // This page is the same for all source and destination types, so it is made directly rather than
  // looked up in the factory.
  itemMapPage_ = AddPage(std::make_unique<TItemMapDlg>(context_.parent));
  itemMapPage_->OnNext = [this] {
    // An invalid map keeps the page open; a valid one leads to the summary, the step that
    // DestNext() puts off in this wizard.
    if (!Configuration().ItemMap().IsValid()) return;
    ShowSummaryFrom(itemMapPage_);
  };
}

void TNToNWizard::FillSteps() {
  StepsRef() = {{"Open Source", "Open Source Set"},
                {"Target", "Set Target Set"},
                {"Map", "Map Items"},
                {"Summary", "Summary"},
                {"Convert", "Convert Data"}};
}

void TNToNWizard::BindPackages() {
  // The common parts are bound first, then the item map to the page that only this wizard has.
  TConvertWizard::BindPackages();
  UIPackage().Part(TConvertUIPackage::ItemMap)->Bind(itemMapPage_);
}

void TNToNWizard::AfterPackageCreated() { ConvertPage()->ViewButton()->setText("View &Last"); }

// Makes the same checks and commit as the base wizard but goes to the item map. The summary is
// filled later, when the user leaves that page.
void TNToNWizard::DestNext() {
  if (!Configuration().DestSet().IsValid() || !Configuration().ColumnMap().IsValid()) return;
  Configuration().ColumnMap().Commit();
  ShowInsteadOf(itemMapPage_, DestPage());
}

} // namespace tabuvert
