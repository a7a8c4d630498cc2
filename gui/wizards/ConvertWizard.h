#pragma once
// The conversion wizards: a chain of page windows over one session of a kind. Closing
// any page ends the wizard; the run page runs the session in place.
#include <memory>
#include <string>
#include <vector>

#include "gui/wizards/WizardDlg.h"

class QEventLoop;
class QWidget;

namespace tabuvert {

class TConvertDlg;
class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TSessionManager;
class TSummaryDlg;

// What a wizard works with; none of it is owned.
struct TWizardContext {
  TConvertSessionObjectFactory *factory = nullptr;
  TSessionManager *sessionManager = nullptr; // may be absent: then saving says so
  QWidget *parent = nullptr;
};

class TConvertWizard {
public:
  virtual ~TConvertWizard();
  TConvertWizard(const TConvertWizard &) = delete;
  TConvertWizard &operator=(const TConvertWizard &) = delete;

  // The wizard for a kind name ("TableToTable"); raises for an unknown kind.
  static std::unique_ptr<TConvertWizard> Create(const std::string &convertType, const TWizardContext &context);

  // Shows the first page and returns when the wizard has closed.
  void Run();
  // Loads the session file and runs from the summary page. Raises (and shows nothing) when
  // the file is of another kind or cannot be loaded.
  void RunWithSessionFile(const std::string &fileName);
  // The same without waiting (tests drive the pages): Start shows the first page.
  void Start();
  void StartWithSessionFile(const std::string &fileName);
  bool Closed() const { return closed_; }

  TConvertSession &Session() const { return *session_; }
  TConvertSessionViewConfiguration &Configuration() const { return *configuration_; }
  TConvertUIPackage &UIPackage() const { return *package_; }
  const std::vector<std::unique_ptr<TWizardDlg>> &Pages() const { return pages_; }
  const std::vector<TWizardStep> &Steps() const { return steps_; }
  TWizardDlg *DestPage() const { return destPage_; }
  TSummaryDlg *SummaryPage() const { return summaryPage_; }
  TConvertDlg *ConvertPage() const { return convertPage_; }
  // The page on show, nullptr when none.
  TWizardDlg *CurrentPage() const;

  // The flows behind the buttons.
  void GoBack(TWizardDlg *from);
  void CloseAll(TWizardDlg *closing);
  void RunSession();

protected:
  TConvertWizard(std::unique_ptr<TConvertTypeOptions> type, const TWizardContext &context);
  // Builds pages, package, session and configuration (in that order); call once from the
  // final class's constructor.
  void Construct();

  // The operations each wizard fills.
  virtual void CreateSourcePages() = 0;
  virtual void CreateItemMapPage() {}
  virtual void FillSteps() = 0;
  virtual void BindPackages();
  virtual void AfterPackageCreated() {}
  virtual void AfterSessionCreated() {}
  virtual void DestNext();
  virtual void OpenOnSummary();

  // Helpers for the wizards.
  TWizardDlg *AddPage(const std::string &itemType, const std::string &role);
  TWizardDlg *AddPage(std::unique_ptr<TWizardDlg> page);
  // The first page of the set wizards: its Next commits the choice of tables first.
  void AddSetSourcePage();
  void ShowInsteadOf(TWizardDlg *show, TWizardDlg *hide);
  void ShowSummaryFrom(TWizardDlg *from);
  const TConvertTypeOptions &Type() const { return *type_; }
  TWizardContext context_;
  std::vector<TWizardDlg *> sourcePages_;
  TWizardDlg *itemMapPage_ = nullptr;

private:
  void Wait();

  std::unique_ptr<TConvertTypeOptions> type_;
  std::unique_ptr<TConvertUIPackage> package_;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TConvertSessionViewConfiguration> configuration_;
  std::vector<TWizardStep> steps_;
  std::vector<std::unique_ptr<TWizardDlg>> pages_;
  TWizardDlg *destPage_ = nullptr;
  TSummaryDlg *summaryPage_ = nullptr;
  TConvertDlg *convertPage_ = nullptr;
  bool closing_ = false;
  bool closed_ = false;
  QEventLoop *loop_ = nullptr;

  friend class T1To1Wizard;
  friend class TNTo1Wizard;
  friend class TNToNWizard;
  std::vector<TWizardStep> &StepsRef() { return steps_; }
};

// Table To Table and Query To Table.
class T1To1Wizard : public TConvertWizard {
public:
  T1To1Wizard(std::unique_ptr<TConvertTypeOptions> type, const TWizardContext &context);

protected:
  void CreateSourcePages() override;
  void FillSteps() override;
};

// Similar Tables To 1 Table.
class TNTo1Wizard : public TConvertWizard {
public:
  TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> type, const TWizardContext &context);

protected:
  void CreateSourcePages() override;
  void FillSteps() override;
  void AfterSessionCreated() override;
};

// Tables To Tables.
class TNToNWizard : public TConvertWizard {
public:
  TNToNWizard(std::unique_ptr<TConvertTypeOptions> type, const TWizardContext &context);

protected:
  void CreateSourcePages() override;
  void CreateItemMapPage() override;
  void FillSteps() override;
  void BindPackages() override;
  void AfterPackageCreated() override;
  void DestNext() override;
};

} // namespace tabuvert
