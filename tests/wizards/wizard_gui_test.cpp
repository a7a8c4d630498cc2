// The conversion wizards over real sessions: the framework's binding, change propagation,
// validation order and load failures; each wizard empty and from a session file of its
// kind, paged forward and back, saved (byte for byte when unchanged) and closed with and
// without changes; the save dialog's checks; a saved session replayed by the command line.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

#include "app/BatchFileCreator.h"
#include "app/SessionManager.h"
#include "engine/ConvertStatus.h"
#include "gui/GuiTestSupport.h"
#include "gui/main/MainForm.h"
#include "gui/wizards/ConvertSessionViewConfiguration.h"
#include "gui/wizards/ConvertWizard.h"
#include "gui/wizards/PartControllers.h"
#include "gui/wizards/ProgressOutputs.h"
#include "gui/wizards/SessionSaveDlg.h"
#include "gui/wizards/WizardPages.h"
#include "options/ConvertMiscOptions.h"
#include "options/ConvertRowsSelectOptions.h"
#include "options/ConvertSession.h"
#include "options/ConvertTypeOptions.h"
#include "options/SessionObjectFactory.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "sourcedest/SourceDestFixture.h"
#include "support/LogCapture.h"
#include "support/ToolRun.h"
#include "wizards/WizardTestSupport.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

// The statement raises an error whose text is exactly msg.
#define EXPECT_THROW_MSG(statement, msg)                                                                               \
  do {                                                                                                                 \
    try {                                                                                                              \
      statement;                                                                                                       \
      ADD_FAILURE() << "no error from " #statement;                                                                    \
    } catch (const std::exception &e_) {                                                                               \
      EXPECT_EQ(std::string(e_.what()), std::string(msg));                                                             \
    }                                                                                                                  \
  } while (0)

// Reads a text editor or a label through one call. Another kind of widget, or a null pointer,
// gives an empty string, since qobject_cast then returns null.
std::string Text(QWidget *w) {
  if (auto *e = qobject_cast<QPlainTextEdit *>(w)) return e->toPlainText().toStdString();
  if (auto *l = qobject_cast<QLabel *>(w)) return l->text().toStdString();
  return {};
}

// Chooses what a page needs before Next: a source table or query, a target table and load type.
void FillForNext(QWidget &page) {
  // Sets a combo box only if the page has it and it is still empty, so one function serves pages
  // of different kinds and leaves preselected values alone. A text missing from the list gives
  // index -1, and the box stays empty.
  auto pick = [&](const char *name, const char *text) {
    if (auto *c = page.findChild<QComboBox *>(name); c && c->currentText().isEmpty())
      c->setCurrentIndex(c->findText(text));
  };
  pick("cbbSourceTable", "orders");
  pick("cbbDestTable", "orders");
  pick("cbbLoadType", "Append");
  // The query returns the columns id and customer, which the target tables of this fixture have
  // too.
  if (auto *sql = page.findChild<QPlainTextEdit *>("edtSql"); sql && sql->toPlainText().isEmpty())
    sql->setPlainText("select id, customer from orders");
}

// ---- The framework with spy parts ----------------------------------------------------

std::vector<std::string> &Calls() {
  // One list shared by the spies of all roles, so it shows the order of calls across parts and not
  // just within one. It outlives a single test, which is why SetUp empties it.
  static std::vector<std::string> calls;
  return calls;
}

// Records what the wizard asks of a part; its models are not touched.
template <class Base> class TSpy : public Base {
public:
  // The role goes in front of each recorded call, as in "dest.SourceChanged". The two fields after
  // it steer the spy: "valid" is its answer to CheckValid, and a text in "failLoad" makes loading
  // fail with that text.
  std::string role;
  bool valid = true;
  std::string failLoad;
  // Takes a model of any kind without looking at it, whereas a real controller casts it to its own
  // options type and throws on a mismatch.
  void SetOptions(TDataConvertModel *) override {}
  void SourceChanged() override { Calls().push_back(role + ".SourceChanged"); }
  void DestChanged() override { Calls().push_back(role + ".DestChanged"); }
  void FieldMapChanged() override { Calls().push_back(role + ".FieldMapChanged"); }
  // Records the call before answering, so a refusing part still appears in the list; the test on
  // validation order needs that.
  bool CheckValid() override {
    Calls().push_back(role + ".CheckValid");
    return valid;
  }
  // The way a test makes loading fail: Mapper().LoadAll() gets here and must turn the error into a
  // log entry and a general message.
  void UpdateView() override {
    if (!failLoad.empty()) throw Error(failLoad);
  }
};

// Puts a factory for the spy under the name of a real class, so the wizard's code creates the spy
// without knowing it. The lambda keeps the role as a plain pointer, which is fine for the string
// literals passed here but would dangle for a temporary string.
template <class Base> void RegisterSpy(const char *className, const char *role) {
  TRttiUtil::RegisterClass(TRttiUtil::QualifiedName(className), [role] {
    auto spy = std::make_unique<TSpy<Base>>();
    spy->role = role;
    return std::unique_ptr<TObject>(std::move(spy));
  });
}

// Tests how the parts talk to each other without any database: the session is new and empty, and
// spies stand in for the controllers of six roles.
class WizardFrameworkTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { GuiApp(); }
  void SetUp() override {
    GuiApp();
    // The real classes are registered first and the spies over them. In the opposite order the
    // real ones would take the names back.
    RegisterWizardClasses();
    RegisterSpy<TSourceSetControllerBase>("T1ItemSourceSetController", "source");
    RegisterSpy<TDestSetControllerBase>("T1ItemDestSetController", "dest");
    RegisterSpy<TItemMapControllerBase>("TNullItemMapController", "itemmap");
    RegisterSpy<TSourceDestControllerBase>("TTableFieldMapController", "columnmap");
    RegisterSpy<TPreviewControllerBase>("TGridPreviewController", "preview");
    RegisterSpy<TExecuteControllerBase>("TConvertSessionExecuteController", "execute");
    // The session kind and the six class names belong together: a spy is used only if the
    // configuration asks for a controller of that name.
    session_ = factory_.NewSession(std::make_unique<TConvertTypeOptions>("TableToTable"));
    // Rows and misc options keep their real controllers, so they need real packages bound to the
    // controls of a page. The spied roles get no package.
    package_.SetPart(TConvertUIPackage::RowsSelect, std::make_unique<TConvertRowsSelectUIPackage>());
    package_.SetPart(TConvertUIPackage::Misc, std::make_unique<TConvertMiscUIPackage>());
    package_.Bind(page_.WorkArea());
    // Has to come after the registration and the binding, as it picks up both the classes and the
    // packages.
    config_ = std::make_unique<TConvertSessionViewConfiguration>(*session_, package_, factory_, nullptr);
    // Emptied last, so calls made while the configuration was being built don't count in the
    // tests.
    Calls().clear();
  }
  void TearDown() override {
    // The configuration refers to the session, the package and the factory, so it goes while they
    // still exist. The class registry is shared by the whole process; leaving the spies in it
    // would break the wizard tests that run afterwards.
    config_.reset();
    RegisterWizardClasses(); // the spies give way to the wizard's own classes again
  }
  // The cast to a reference throws std::bad_cast if the controller is not the spy, so a failed
  // registration can't go unnoticed.
  template <class Base> TSpy<Base> &Spy(TDataConvertController &c) { return dynamic_cast<TSpy<Base> &>(c); }

  // The configuration is the last member because it works with the ones above it; they must be
  // built before it and outlive it.
  TDBToDBSessionObjectFactory factory_;
  TSimpleSummaryDlg page_;
  TConvertUIPackage package_;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TConvertSessionViewConfiguration> config_;
};

TEST_F(WizardFrameworkTest, ChangesReachThePartsInOrder) {
  // A new source concerns everything that follows it, so four parts hear of it. The source part
  // itself gets no call about its own change.
  config_->SourceSet().Commit();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dest.SourceChanged", "itemmap.SourceChanged", "columnmap.SourceChanged",
                                               "preview.SourceChanged"}));
  Calls().clear();
  // The preview isn't told about a new target here; it hears of the source and of the column map,
  // which the next step commits.
  config_->DestSet().Commit();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"itemmap.DestChanged", "columnmap.DestChanged"}));
  Calls().clear();
  config_->ColumnMap().Commit();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"preview.FieldMapChanged"}));
}

TEST_F(WizardFrameworkTest, ValidationStopsAtTheFirstInvalidPart) {
  // The fourth part refuses, so the parts before it must have been asked and "preview" and
  // "execute" must be missing from the list.
  Spy<TSourceDestControllerBase>(config_->ColumnMap()).valid = false;
  EXPECT_FALSE(config_->Mapper().ValidateAll());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"source.CheckValid", "dest.CheckValid", "itemmap.CheckValid",
                                               "columnmap.CheckValid"}));
}

TEST_F(WizardFrameworkTest, ALoadFailureNamesThePartInTheLog) {
  // The text to look for in the log. The user gets just the general message, so the log is where
  // the cause and the failing part can be found.
  Spy<TDestSetControllerBase>(config_->DestSet()).failLoad = "no such table";
  LogCapture log;
  try {
    config_->Mapper().LoadAll();
    FAIL() << "loading should fail";
  } catch (const Error &e) {
    EXPECT_EQ(std::string(e.what()), "Can not load session");
  }
  // The second form leaves the class name open, because the spy is a template and its name may be
  // reported in another way than "TSpy".
  EXPECT_TRUE(log.Has("Class: TSpy.LoadSessionOptions, no such table") || log.Has(".LoadSessionOptions, no such table"))
      << log.Text();
}

TEST(WizardPartTest, PackagesAndControllersCheckWhatTheyAreBoundTo) {
  GuiApp();
  QWidget page;
  // The object name is part of the expected message, which must tell both the missing control and
  // the page it was looked for on.
  page.setObjectName("SummaryPage");
  TConvertRowsSelectUIPackage rows;
  EXPECT_THROW_MSG(rows.Bind(&page), "Can not find 'cbbConvertRows' in 'SummaryPage'");

  TConvertRowsSelectController controller;
  // A package, and below it a model, of the wrong type must be refused at binding, with both type
  // names in the message, and not fail later at first use.
  TPartUIPackage plain;
  EXPECT_THROW_MSG(controller.BindUIPackage(&plain),
                   "Cast Error: TUIPackage to TConvertRowsSelectUIPackage, Real type: TPartUIPackage");
  TConvertMiscOptions misc;
  EXPECT_THROW_MSG(controller.SetOptions(&misc),
                   "Cast Error: TDataConvertModel to TConvertRowsSelectOptions, Real type: TConvertMiscOptions");
}

TEST(WizardPartTest, RowsToConvertFollowTheModeAndLoadWithoutReportingChanges) {
  GuiApp();
  TSimpleSummaryDlg page;
  TConvertRowsSelectUIPackage ui;
  ui.Bind(page.WorkArea());
  TConvertRowsSelectController c;
  TConvertRowsSelectOptions options;
  // The controller needs its options and its controls before it can load. The change handler is
  // attached last and counts what the controller reports.
  c.SetOptions(&options);
  c.BindUIPackage(&ui);
  int changes = 0;
  c.OnChange = [&](QObject *) { ++changes; };
  // The checks below use isVisible(), which is false for controls of a page that isn't shown.
  page.show();

  options.LoadRowsType = "part"; // as a hand-written file may hold it
  options.LoadRows = 100;
  options.SkipRows = 5;
  // Loading writes into the same controls a user would edit. If it reported that as a change, a
  // session just opened would count as edited and closing it would ask to save. The lower-case
  // "part" must also find the entry "Part".
  c.LoadSessionOptions();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(ui.cbbConvertRows->currentText().toStdString(), "Part");
  EXPECT_TRUE(ui.edtConvertRows->isVisible());
  EXPECT_TRUE(ui.lblSkipRows->isVisible());
  EXPECT_EQ(ui.edtConvertRows->value(), 100);

  ui.cbbConvertRows->setCurrentIndex(0); // the user picks "All"
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(ui.edtConvertRows->isVisible());
  EXPECT_EQ(options.LoadRowsType, "All");
  // "All" resets the row count from 100 to 0, while the number of rows to skip stays at 5.
  EXPECT_EQ(options.LoadRows, 0);
  EXPECT_EQ(options.SkipRows, 5); // kept while hidden
}

TEST(WizardPartTest, ALogFileThatCannotBeWrittenIsRefusedAndAnExistingOneKept) {
  TempDir dir;
  const std::string existing = dir.File("old.log");
  WriteFileText(existing, "kept\n");
  // An empty result means that the file can be used. The check must neither empty a log that
  // exists nor leave one behind that didn't.
  EXPECT_EQ(TConvertMiscController::CheckLogFile(existing), "");
  EXPECT_EQ(ReadFileBytes(existing), "kept\n");
  EXPECT_EQ(TConvertMiscController::CheckLogFile(dir.File("new.log")), "");
  EXPECT_FALSE(FileExists(dir.File("new.log"))); // checking leaves nothing behind
  // The folder doesn't exist, so the file can't be created; the message carries the system's own
  // reason.
  EXPECT_EQ(TConvertMiscController::CheckLogFile(dir.File("missing/x.log")),
            "Can not create log file \"" + dir.File("missing/x.log") +
                "\": No such file or directory, please select another file.");
}

// ---- The wizards over the test databases ----------------------------------------------

struct Kind {
  // Describes one wizard. "pages" and "captions" run in parallel, one entry per page in the order
  // of the steps, and the tests use their length to find the summary and the run page.
  const char *convertType;
  const char *ext;
  std::vector<std::string> pages;
  std::vector<std::string> captions;
  const char *text; // a session file's [Load] keys ({db}: the source database)
};

// Built once, on first use. Tests also pick kinds by position, [0] for Table To Table and [3] for
// Table Set To Table Set, so the order must stay.
const std::vector<Kind> &Kinds() {
  static const std::vector<Kind> kinds = {
      {"TableToTable",
       "uld",
       {"TOpenTableDlg", "TSetTableDlg", "TPreviewSummaryDlg", "TOutputDlg"},
       {"Source", "Target", "Summary", "Convert"},
       "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceSchema={db}\r\n"
       "SourceTable=orders\r\nDestTable=orders\r\nLoadType=0\r\nLoadRowsType=All\r\nErrorsToAllow=50\r\n"},
      {"QueryToTable",
       "ulq",
       {"TOpenQueryDlg", "TSetTableDlg", "TPreviewSummaryDlg", "TOutputDlg"},
       {"Source", "Target", "Summary", "Convert"},
       "[Load]\r\nConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\n"
       "Sql=select id, customer from orders where id > 1\r\nDestTable=picked\r\nLoadType=0\r\n"
       "LoadRowsType=All\r\nErrorsToAllow=50\r\n"},
      {"TableSetToTable",
       "uls",
       {"TSelectSourceDBSchemaDlg", "TSetTableDlg", "TPreviewSummaryDlg", "TOutputAllDlg"},
       {"Open Source", "Target", "Summary", "Convert"},
       "[Load]\r\nConvertType=TableSetToTable\r\nSourceType=TableSet\r\nDestType=Table\r\nSourceSchema={db}\r\n"
       "SelectedItems=orders,logs\r\nSourceTable=orders\r\nDestTable=everything\r\nLoadType=1\r\n"
       "LoadRowsType=All\r\nErrorsToAllow=50\r\n"},
      {"TableSetToTableSet",
       "ula",
       {"TSelectSourceDBSchemaDlg", "TSelectDestDBSchemaDlg", "TItemMapDlg", "TSimpleSummaryDlg", "TOutputAllDlg"},
       {"Open Source", "Target", "Map", "Summary", "Convert"},
       "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
       "SourceSchema={db}\r\nSelectedItems=orders,logs\r\nMapColumns=0\r\nDestSchema=\r\nLoadType=Append\r\n"
       "TableMaps=-1;orders;orders|-1;logs;logs\r\n"
       "FieldsMaps=orders=-1;id;id;;0|-1;customer;customer;;0,logs=-1;id;id;;0|-1;customer;customer;;0\r\n"
       "LoadRowsType=All\r\nErrorsToAllow=50\r\n"},
  };
  return kinds;
}

// Runs complete wizards from a small source database into an SQLite file. The expected counts in
// the tests come from the rows inserted in SetUp.
class WizardTest : public SourceDestFixture {
protected:
  std::string DatabasePrefix() const override { return "wizard"; }
  void SetUp() override {
    SourceDestFixture::SetUp();
    // When the base SetUp has failed or skipped, the statements below would have no database to
    // run on.
    if (HasFatalFailure() || IsSkipped()) return;
    GuiApp();
    RegisterWizardClasses();
    RegisterMysqlLogonForm();
    RegisterSqliteLogonForm();
    factory_.SetContext(ctx_);
    TSessionSaveDlg::InstallDialogs(manager_);
    // Four orders and one log entry: "4" is the row count expected on the Map page, and ids 1 to 4
    // let a partial run be recognised by the rows it copied.
    Mysql("create table orders (id int primary key, customer varchar(20))");
    Mysql("insert into orders values (1, 'Ann'), (2, 'Bob'), (3, 'Cy'), (4, 'Dee')");
    Mysql("create table logs (id int primary key, customer varchar(20))");
    Mysql("insert into logs values (10, 'Eve')");
    // These tables have no primary key, so a test can run the same conversion twice; a repeated id
    // adds another row instead of failing. "picked" and "everything" are the targets of the query
    // session and of the table set session.
    Sqlite("create table orders (id integer, customer text)");
    Sqlite("create table logs (id integer, customer text)");
    Sqlite("create table picked (id integer, customer text)");
    Sqlite("create table everything (id integer, customer text)");
  }
  void TearDown() override {
    // Goes first because the wizard uses the factory, the session manager and the fixture's
    // databases.
    wizard_.reset();
    SourceDestFixture::TearDown();
  }

  TWizardContext Context() {
    TWizardContext c;
    c.factory = &factory_;
    c.sessionManager = &manager_;
    return c;
  }
  // Replaces the wizard held before, so a reference from an earlier call must not be used after
  // this one.
  TConvertWizard &Open(const std::string &convertType) {
    wizard_ = TConvertWizard::Create(convertType, Context());
    return *wizard_;
  }
  // A session file of the kind as the program writes it (read from the hand-written keys,
  // then saved).
  std::string SavedSessionFile(const Kind &k, const std::string &name) {
    // Named after the extension alone: a second call for the same kind overwrites the hand-written
    // file, which is of no use once it has been loaded and saved.
    const std::string hand = dir_.File("hand." + std::string(k.ext));
    WriteFileText(hand, ReplaceAll(k.text, "{db}", SourceDB()));
    std::unique_ptr<TConvertSession> s = factory_.LoadSession(hand);
    const std::string file = dir_.File(name + "." + k.ext);
    s->SaveToFile(file);
    return file;
  }
  // Answers the save dialog with a file name (empty: cancel) and the batch button or not.
  void AnswerSaveDialog(AskRecorder &ask, const std::string &file, bool batch = false) {
    // The handler runs long after this function has returned, so it keeps copies of the file name
    // and the flag; references would dangle.
    ask.onDialog = [file, batch](QDialog &d) {
      auto *save = dynamic_cast<TSessionSaveDlg *>(&d);
      if (!save || file.empty()) return int(QDialog::Rejected);
      save->FileEdit()->setText(QString::fromStdString(file));
      // Accept() runs the dialog's own checks. If they refuse the name, the dialog counts as
      // cancelled, just as with an empty file name.
      return save->Accept(batch) ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
  }

  TDBToDBSessionObjectFactory factory_;
  // Declared before the session manager, which takes its address, and therefore destroyed after
  // it.
  TLogonBatchFileCreator batchCreator_{nullptr, nullptr};
  TSessionManager manager_{&batchCreator_};
  std::unique_ptr<TConvertWizard> wizard_;
};

TEST_F(WizardTest, EachWizardPagesForwardAndBackAndClosesWithoutAsking) {
  for (const Kind &k : Kinds()) {
    SCOPED_TRACE(k.convertType);
    AskRecorder ask;
    TConvertWizard &w = Open(k.convertType);
    ASSERT_EQ(w.Pages().size(), k.pages.size());
    for (size_t i = 0; i < k.pages.size(); ++i) {
      EXPECT_EQ(w.Pages()[i]->objectName().toStdString(), k.pages[i]);
      EXPECT_EQ(w.Pages()[i]->windowTitle().toStdString(), k.captions[i]);
      // Each page carries the list of steps for the whole wizard, so the number of entries is the
      // number of pages on every one of them.
      EXPECT_EQ(w.Pages()[i]->StepList()->count(), int(k.pages.size()));
    }
    w.Start();
    TWizardDlg *first = w.CurrentPage();
    ASSERT_EQ(first, w.Pages().front().get());
    EXPECT_FALSE(first->BackButton()->isVisible()); // no way back from the first page
    // Next through to the summary, a picture of each page on the way.
    for (size_t i = 0; i + 2 < k.pages.size(); ++i) {
      FillForNext(*w.CurrentPage());
      Screenshot(*w.CurrentPage(),
                 std::string("wizard_") + k.convertType + "_" + std::to_string(i + 1) + "_" + k.pages[i]);
      ClickEnabled(*w.CurrentPage(), "btnNext");
      ASSERT_EQ(w.CurrentPage(), w.Pages()[i + 1].get());
    }
    ASSERT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(w.SummaryPage()));
    EXPECT_EQ(Text(Child<QPlainTextEdit>(*w.SummaryPage(), "memSummary")).substr(0, 7), "From : ");
    // Back to the first page and forward again keeps each page.
    for (size_t i = k.pages.size() - 2; i > 0; --i) {
      ClickEnabled(*w.CurrentPage(), "btnBack");
      ASSERT_EQ(w.CurrentPage(), w.Pages()[i - 1].get());
    }
    // Nothing is filled in this time. If a page had lost its values on the way back, Next would
    // refuse and the summary would not be reached.
    for (size_t i = 0; i + 2 < k.pages.size(); ++i)
      ClickEnabled(*w.CurrentPage(), "btnNext");
    ClickEnabled(*w.CurrentPage(), "btnNext"); // run
    TConvertDlg *run = w.ConvertPage();
    ASSERT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(run));
    // Only the wizard with five pages converts into several target tables, so its button offers
    // the last one.
    EXPECT_EQ(run->ViewButton()->text().toStdString(), std::string(k.pages.size() == 5 ? "View &Last" : "&View"));
    // The click on Next returns when the run is over, so by now there is nothing left to stop.
    EXPECT_FALSE(run->StopButton()->isEnabled());
    ClickEnabled(*run, "btnBack");
    EXPECT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(w.SummaryPage()));
    // Runs the conversion a second time, to show that going back from the run page leaves the
    // wizard usable.
    ClickEnabled(*w.CurrentPage(), "btnNext");
    // A session the pages' choices changed asks to be saved; No ends the wizard at once.
    ask.answer = [](const TAskRequest &) { return int(AskNo); };
    ClickEnabled(*run, "btnClose");
    EXPECT_TRUE(w.Closed());
    EXPECT_EQ(w.CurrentPage(), nullptr);
    // Whether the question comes depends on the choices made on the pages of each kind, so none or
    // one is accepted, but no other question may appear.
    EXPECT_LE(ask.asked.size(), 1u);
    for (const TAskRequest &r : ask.asked)
      EXPECT_EQ(r.text.substr(0, 25), "Save changed session now?");
    EXPECT_TRUE(ask.dialogs.empty());
  }
}

TEST_F(WizardTest, CancelOnAnyPageEndsTheWizard) {
  TConvertWizard &w = Open("TableSetToTableSet");
  w.Start();
  // One step forward first, so Cancel is pressed on a later page and not on the one the wizard
  // started with.
  ClickEnabled(*w.CurrentPage(), "btnNext");
  ClickEnabled(*w.CurrentPage(), "btnCancel");
  EXPECT_TRUE(w.Closed());
  EXPECT_EQ(w.CurrentPage(), nullptr);
}

TEST_F(WizardTest, ASessionFileOpensOnTheSummaryAndSavesUnchangedByteForByte) {
  for (const Kind &k : Kinds()) {
    SCOPED_TRACE(k.convertType);
    AskRecorder ask;
    // A run completes what a hand-written file leaves open (all columns, the field map);
    // the file saved after it is the program's own.
    const std::string file = SavedSessionFile(k, std::string("saved_") + k.ext);
    {
      // The block ends the use of "first" before the next Open() destroys that wizard.
      TConvertWizard &first = Open(k.convertType);
      first.StartWithSessionFile(file);
      ClickEnabled(*first.CurrentPage(), "btnNext");
      AnswerSaveDialog(ask, file);
      ClickEnabled(*first.ConvertPage(), "btnSaveSession");
      ClickEnabled(*first.ConvertPage(), "btnClose");
      EXPECT_TRUE(ask.asked.empty()) << ask.LastText(); // just saved: nothing to ask
    }
    const std::string before = ReadFileBytes(file);
    // The save dialog has been shown once already; emptying the list lets the check below expect
    // exactly one.
    ask.dialogs.clear();

    TConvertWizard &w = Open(k.convertType);
    w.StartWithSessionFile(file);
    ASSERT_EQ(w.CurrentPage(), static_cast<TWizardDlg *>(w.SummaryPage()));
    const std::string summary = Text(Child<QPlainTextEdit>(*w.SummaryPage(), "memSummary"));
    EXPECT_NE(summary.find("From : "), std::string::npos) << summary;
    EXPECT_NE(summary.find("\nTo : "), std::string::npos) << summary;
    Screenshot(*w.SummaryPage(), std::string("wizard_") + k.convertType + "_summary_from_file");
    // Back reaches the page before the summary.
    ClickEnabled(*w.CurrentPage(), "btnBack");
    // The summary is at size - 2, so the page before it is at size - 3: index 1, the target, with
    // four pages and index 2, the map, with five.
    EXPECT_EQ(w.CurrentPage(), w.Pages()[k.pages.size() - 3].get());
    ClickEnabled(*w.CurrentPage(), "btnNext");

    // Run, then Save Session into the same file: the same bytes.
    ClickEnabled(*w.CurrentPage(), "btnNext");
    const std::string output = Text(Child<QPlainTextEdit>(*w.ConvertPage(), "memOutput"));
    EXPECT_EQ(output.substr(0, 13), "Converting...") << output;
    EXPECT_NE(output.find(" records,    Elapsed: "), std::string::npos) << output;
    Screenshot(*w.ConvertPage(), std::string("wizard_") + k.convertType + "_run");
    if (k.pages.size() == 5) { // the Map page shows each table's result and rows
      auto *tables = Child<QTableWidget>(*w.Pages()[2], "grdTables");
      ASSERT_TRUE(tables);
      EXPECT_FALSE(tables->isColumnHidden(4));
      ASSERT_GE(tables->rowCount(), 2);
      // The result is in column 4 and the row count in column 5. item() returns null for an empty
      // cell, so a missing result becomes "" and fails the comparison instead of crashing.
      EXPECT_EQ(tables->item(0, 4) ? tables->item(0, 4)->text().toStdString() : "", "Success");
      EXPECT_EQ(tables->item(0, 5) ? tables->item(0, 5)->text().toStdString() : "", "4");
    }
    AnswerSaveDialog(ask, file);
    ClickEnabled(*w.ConvertPage(), "btnSaveSession");
    ASSERT_EQ(ask.dialogs, std::vector<std::string>{"TSessionSaveDlg"});
    // Compares whole files, so even a changed order of keys or a different line end would be
    // noticed. The copy with ".bak" shows that the file was really written again and not just left
    // alone.
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_TRUE(FileExists(file + ".bak"));
    // Unchanged: closing asks nothing.
    ClickEnabled(*w.ConvertPage(), "btnClose");
    EXPECT_TRUE(w.Closed());
    EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
  }
}

TEST_F(WizardTest, ClosingAChangedSessionAsksToSave) {
  const Kind &k = Kinds()[0];
  const std::string file = SavedSessionFile(k, "changed");
  const std::string before = ReadFileBytes(file);
  // The three ways out of the question: No, Yes with a cancelled save dialog, and Yes with a file
  // name. Only the last may change the file.
  struct Case {
    int answer;         // to "Save changed session now?"
    std::string saveAs; // the save dialog's answer; empty: cancelled
    bool changesFile;
  } cases[] = {{AskNo, "", false}, {AskYes, "", false}, {AskYes, file, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer == AskNo ? "No" : c.saveAs.empty() ? "Yes, then cancel" : "Yes, then save");
    // Each case starts from the original bytes, so no case depends on what another one saved.
    WriteFileText(file, before);
    AskRecorder ask;
    ask.answer = [&](const TAskRequest &) { return c.answer; };
    AnswerSaveDialog(ask, c.saveAs);
    TConvertWizard &w = Open(k.convertType);
    w.StartWithSessionFile(file);
    // Entry 1 is "Part" and the limit is 2 of the 4 rows. This is both the change that causes the
    // question and the reason why the run copies two rows.
    Child<QComboBox>(*w.SummaryPage(), "cbbConvertRows")->setCurrentIndex(1);
    Child<QSpinBox>(*w.SummaryPage(), "edtConvertRows")->setValue(2);
    Screenshot(*w.SummaryPage(), "wizard_summary_part_rows");
    ClickEnabled(*w.CurrentPage(), "btnNext");
    ClickEnabled(*w.ConvertPage(), "btnClose");
    ASSERT_EQ(ask.asked.size(), 1u);
    EXPECT_EQ(ask.asked[0].text, "Save changed session now?\n" + file);
    EXPECT_EQ(SqliteRows("select count(*) from orders"), (std::vector<TextRow>{{"2"}})); // the run
    // Empties the target, or the next case would count 4 rows instead of 2.
    Sqlite("delete from orders");
    EXPECT_EQ(ask.dialogs.size(), c.answer == AskYes ? 1u : 0u);
    EXPECT_TRUE(w.Closed()); // the wizard closes whatever the save dialog did
    // "Yes, then cancel" must leave the file as it was, even though the user first agreed to save.
    EXPECT_EQ(ReadFileBytes(file) != before, c.changesFile);
    if (c.changesFile) {
      EXPECT_NE(ReadFileBytes(file).find("LoadRowsType=Part"), std::string::npos);
    }
  }
}

TEST_F(WizardTest, ASessionSavedFromTheWizardRunsFromTheCommandLine) {
  AskRecorder ask;
  const std::string file = SavedSessionFile(Kinds()[0], "orders");
  TConvertWizard &w = Open("TableToTable");
  w.StartWithSessionFile(file);
  // Part of the rows, 2 at most after skipping 1: of the ids 1 to 4 the run takes 2 and 3. The
  // command line must arrive at the same rows later.
  Child<QComboBox>(*w.SummaryPage(), "cbbConvertRows")->setCurrentIndex(1);
  Child<QSpinBox>(*w.SummaryPage(), "edtConvertRows")->setValue(2);
  Child<QSpinBox>(*w.SummaryPage(), "edtSkipRows")->setValue(1);
  ClickEnabled(*w.CurrentPage(), "btnNext");
  // A bare name with a blank goes into the documents folder, "_" for the blank; "Save && Make
  // Batch File" then opens the batch-file dialog for it.
  std::string batchFor;
  // Stands in for the batch-file dialog and just notes which session it was opened for.
  TLogonBatchFileCreator::SetDialogHook([&](TLogonBatchOptions &o) {
    batchFor = o.SessionFileName;
    return false;
  });
  AnswerSaveDialog(ask, "two orders", true);
  ClickEnabled(*w.ConvertPage(), "btnSaveSession");
  // The hook is static and its lambda refers to the local batchFor, so it has to be removed before
  // this function ends.
  TLogonBatchFileCreator::SetDialogHook(nullptr);
  const std::string saved = docs_.Path() + "/Tabuvert/two_orders.uld";
  ASSERT_TRUE(FileExists(saved));
  EXPECT_EQ(batchFor, saved);
  // The wizard goes on with the new file as its own, which is also why closing it asks nothing.
  EXPECT_EQ(w.Session().FileName(), saved);
  ClickEnabled(*w.ConvertPage(), "btnClose");
  EXPECT_TRUE(ask.asked.empty()) << ask.LastText(); // saved: nothing changed since

  // The wizard's run copied the part: rows 2 and 3.
  EXPECT_EQ(SqliteRows("select id, customer from orders order by id"),
            (std::vector<TextRow>{{"2", "Bob"}, {"3", "Cy"}}));
  // The command line replays the saved file into a fresh file.
  const std::string fresh = dir_.File("fresh.db");
  {
    // The block closes this connection before the tool opens the same file. The new file holds an
    // empty table, so rows found in it later can only come from the tool.
    TDBObjectFactory f("Sqlite");
    NameValueList params;
    params.Add("sqlite_database=" + fresh);
    ASSERT_TRUE(f.GetLogon()->LogonFromParams(params));
    f.GetConnection().ExecSQL("create table orders (id integer, customer text)");
  }
  const MysqlServer server = *MysqlServerFromEnv();
  ToolOptions options;
  // The password goes in through standard input; "mysql_password=-" on the command line stands in
  // its place.
  options.stdinText = server.password + "\n";
  // A separate configuration folder keeps the run independent of settings stored for the user on
  // this machine.
  TempDir config;
  ToolRun r = RunTool({"mysql_server=" + server.host, "mysql_port=" + std::to_string(server.port),
                       "mysql_username=" + server.user, "mysql_password=-", "mysql_database=" + SourceDB(),
                       "sqlite_database=" + fresh, "session=" + saved},
                      dir_.Path(), config.Path(), options);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  TDBObjectFactory check("Sqlite");
  NameValueList params;
  params.Add("sqlite_database=" + fresh);
  ASSERT_TRUE(check.GetLogon()->LogonFromParams(params));
  auto q = check.GetConnection().CreateQuery();
  // Puts the rows into one string for a single comparison. The inner query sorts them, because
  // group_concat takes the rows in the order they reach it.
  q->SetSQL("select group_concat(id || ':' || customer, ',') from (select * from orders order by id)");
  q->Open();
  EXPECT_EQ(q->Fields(0).AsString(), "2:Bob,3:Cy");
}

TEST_F(WizardTest, BadSessionFilesAndNamesAreRefusedPlainly) {
  AskRecorder ask;
  // A Table To Table file opened as a Query To Table session.
  const std::string tableFile = SavedSessionFile(Kinds()[0], "table");
  // The kind in the file must match the kind of the wizard, and the message names both. Open() has
  // already stored the wizard when the error comes, so wizard_ can be asked for its current page
  // afterwards.
  EXPECT_THROW_MSG(Open("QueryToTable").StartWithSessionFile(tableFile),
                   "The session file \"" + tableFile +
                       "\" holds a TableToTable session; it can not be opened as "
                       "QueryToTable.");
  EXPECT_EQ(wizard_->CurrentPage(), nullptr);
  // A file the loader refuses: its message, no page shown.
  const std::string damaged = dir_.File("damaged.uls");
  // A folder with the name of a session file exists but can't be read as one, which makes the
  // loader fail with the system's message.
  std::filesystem::create_directory(damaged);
  try {
    Open("TableSetToTable").StartWithSessionFile(damaged);
    ADD_FAILURE() << "a directory loaded as a session";
  } catch (const std::exception &e) {
    EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
  }
  EXPECT_EQ(wizard_->CurrentPage(), nullptr);

  // The save dialog's checks keep it open and save nothing.
  TSessionSaveRequest request{"Save Session (x)", "", "Import From Table Session(*.uld)|*.uld", "uld"};
  TSessionSaveDlg dialog(request);
  dialog.show();
  // No name has been entered yet. Accept() returns false for each refusal and the dialog stays
  // open, so the same one serves all the cases below.
  EXPECT_FALSE(dialog.Accept(false));
  EXPECT_EQ(ask.LastText(), "Please choose/enter Sessoin file.");
  dialog.FileEdit()->setText(QString::fromStdString(dir_.File("no/such/dir/x")));
  EXPECT_FALSE(dialog.Accept(true));
  EXPECT_EQ(ask.LastText(), "Can not create Session file \"" + dir_.File("no/such/dir/x.uld") +
                                "\": No such file or directory, please select another file.");
  // The extension from the request is added to the name before the file is tried, and it stays
  // visible in the edit field after the refusal.
  EXPECT_EQ(dialog.FileEdit()->text().toStdString(), dir_.File("no/such/dir/x.uld"));
  EXPECT_FALSE(dialog.Answer().saved);
  Screenshot(dialog, "session_save_dialog");
  if (geteuid() != 0) { // root writes anywhere
    const std::string locked = dir_.File("locked");
    std::filesystem::create_directory(locked);
    // Reading and entering the folder are allowed but not writing, so creating a file in it fails.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    dialog.FileEdit()->setText(QString::fromStdString(locked + "/s.uld"));
    EXPECT_FALSE(dialog.Accept(false));
    EXPECT_NE(ask.LastText().find("Permission denied"), std::string::npos) << ask.LastText();
    // Gives the permissions back, so the folder can be cleaned up with the rest of the test's
    // files.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  }
}

TEST_F(WizardTest, TheMainWindowOpensSessionFilesInTheirWizard) {
  AskRecorder ask;
  // The set-to-set kind belongs to the menu action used below, and its summary page has a class of
  // its own, which the check of "shown" relies on.
  const std::string file = SavedSessionFile(Kinds()[3], "all");
  TMainForm window(*source_, *target_);
  window.SetSessionServices(&factory_, &manager_);
  ask.fileAnswer = file;
  std::string shown;
  // The wizard waits for its pages to close: look at it and close it from the event loop.
  QTimer::singleShot(0, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<TWizardDlg *>(w)) {
        shown = w->objectName().toStdString() + ": " + w->windowTitle().toStdString();
        w->close();
      }
  });
  window.Action("actTablesToTablesSession").trigger();
  EXPECT_EQ(shown, "TSimpleSummaryDlg: Summary");
  ASSERT_EQ(ask.files.size(), 1u);
  EXPECT_EQ(ask.files[0].filter, "Import All Tables Session File (*.ula)");
  EXPECT_TRUE(ask.asked.empty()) << ask.LastText();
}

} // namespace

namespace {

// ---- The run page's displays ------------------------------------------------------------

struct RunPage {
  // The controls of a run page without the page. They live on the stack, so a RunPage must be
  // declared before the outputer that points to them and so outlive it.
  QProgressBar bar;
  QLabel message, percent, notice;
  QPlainTextEdit output;
};

TEST(ProgressOutputTest, RefreshesAtTheIntervalOfItsTotal) {
  // The expected interval is a hundredth of the total, kept between 1 and 100: 5000 gives 50, 99
  // would give 0 and becomes 1, 1000000 would give 10000 and becomes 100. An unknown total of -1
  // refreshes at each row.
  struct Case {
    int64_t total, interval;
  } cases[] = {{-1, 1}, {50, 1}, {99, 1}, {100, 1}, {5000, 50}, {10000, 100}, {1000000, 100}};
  for (const Case &c : cases)
    EXPECT_EQ(TProgressConvertOutputer::RefreshIntervalFor(c.total), c.interval) << c.total;
}

TEST(ProgressOutputTest, ShowsCountsResultAndNotice) {
  GuiApp();
  RunPage page;
  TProgressConvertOutputer out;
  out.Bind(&page.bar, &page.message, &page.percent, &page.notice, &page.output);
  // With no minimum time between updates each one reaches the controls; otherwise quick calls
  // could be left out and the texts checked below would depend on timing.
  out.Monitor().SetMinUpdateMs(0);
  TConvertStatus status;
  out.SetStatus(&status);
  out.BindStatus();

  // Unknown total: the bar grows with the count and nothing remains.
  status.Total = -1;
  status.Reset();
  status.ConvertBegin();
  for (int i = 1; i <= 7; ++i) {
    status.Converted = i;
    status.RecordDone();
  }
  EXPECT_EQ(page.message.text().toStdString().substr(0, 23), "7 records / > 7 records");
  EXPECT_NE(page.message.text().toStdString().find("Remaining: 00:00:00"), std::string::npos);
  // The maximum stays one above the count, 8 after 7 rows, so the bar can't look finished while
  // the end is unknown.
  EXPECT_EQ(page.bar.maximum(), 8);

  // A known total: percentage; the result line with the failed rows and the notice.
  status.Total = 200;
  status.Reset();
  status.SourceText = "From Table: db.orders";
  status.TargetText = "To Table: [orders]";
  status.ConvertBegin();
  // 100 of 200 rows give the "50 %" checked below.
  status.Converted = 100;
  status.RecordDone();
  EXPECT_EQ(page.percent.text().toStdString(), "50 %");
  // 197 converted and 3 failed rows make up the 200. The result line names both numbers, the
  // failed ones at its end.
  status.Converted = 197;
  status.Errors = 3;
  status.ErrorText = "Write Data Error, at: 12";
  status.ConvertError();
  status.MessageText = "Too many errors";
  status.ConvertEnd();
  const std::string result = page.message.text().toStdString();
  EXPECT_EQ(result.substr(0, 27), "197 records,    Elapsed: 00") << result;
  EXPECT_NE(result.find(".    From Table: db.orders,    To Table: [orders].    3 rows can not convert."),
            std::string::npos)
      << result;
  EXPECT_EQ(page.notice.text().toStdString(), "Error, please see log.    Too many errors");
  // Compares the complete log: the error comes first, then the same result line that the message
  // label shows. The first run left nothing in it, as it was never ended.
  EXPECT_EQ(page.output.toPlainText().toStdString(), "Write Data Error, at: 12\n" + result);
}

TEST(ProgressOutputTest, TheBatchCountsItemsThatDidNotFail) {
  GuiApp();
  RunPage page;
  TProgressBatchOutputer batch;
  batch.Bind(&page.bar, &page.message, &page.percent, &page.notice, "tables");
  batch.BeginBatch();
  batch.SetItemCount(5);
  // "Partly" counts as done and "Failed" doesn't, so 3 of the 5 items count: "3 tables / 5
  // table..." and 3 * 100 / 5 = 60 %.
  const char *results[] = {"Success", "Failed", "Partly", "Failed", "Success"};
  for (int i = 0; i < 5; ++i) {
    batch.BeginItem("t" + std::to_string(i));
    batch.ItemResult(results[i]);
    if (std::string(results[i]) != "Failed") batch.ItemRows(10);
    batch.ItemDest("t" + std::to_string(i));
  }
  // The sum of the three items that reported 10 rows each; the failed ones report none.
  batch.TotalRecords(30);
  EXPECT_EQ(page.message.text().toStdString().substr(0, 18), "3 tables / 5 table");
  EXPECT_NE(page.message.text().toStdString().find("    Total Records: 30"), std::string::npos);
  EXPECT_EQ(page.percent.text().toStdString(), "60 %");
}

} // namespace

namespace {

TEST_F(WizardTest, StopEndsAMillionRowRunWithinASecondAndTheWindowStaysLive) {
  AskRecorder ask;
  Mysql("create table big (id int primary key, name varchar(20))");
  // seq_1_to_1000000 is a table of MariaDB's sequence engine, so the server makes the million rows
  // by itself. The run must be long enough that Stop comes while rows are still being copied.
  Mysql("insert into big select seq, concat('name ', seq) from seq_1_to_1000000");
  Sqlite("create table big (id integer, name text)");
  const std::string file = dir_.File("big.uld");
  WriteFileText(file, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceSchema=" +
                          SourceDB() + "\r\nSourceTable=big\r\nDestTable=big\r\nLoadType=0\r\n");
  TConvertWizard &w = Open("TableToTable");
  // With a complete session file the wizard opens on the summary, so one click on Next starts the
  // run.
  w.StartWithSessionFile(file);
  TConvertDlg *run = w.ConvertPage();
  auto *bar = Child<QProgressBar>(*run, "pbConvert");

  // While the run holds the window's thread, a timer of the window keeps firing; once rows
  // land, it presses Stop.
  QElapsedTimer clock, sinceTick;
  // -1 means that Stop hasn't been pressed. It keeps the timer from pressing twice and lets the
  // test tell afterwards whether it was pressed at all.
  qint64 longestGap = 0, stoppedAt = -1;
  int ticks = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The first tick has no predecessor, so it only starts the clock. From then on the longest
    // pause between two ticks shows how long the window went without its events.
    if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
    sinceTick.start();
    ++ticks;
    // Waits until the bar has moved, so the run is stopped in the middle of copying and not before
    // the first rows.
    if (stoppedAt < 0 && bar->value() > 0 && run->StopButton()->isEnabled()) {
      stoppedAt = clock.elapsed();
      run->StopButton()->click();
    }
  });
  timer.start();
  clock.start();
  ClickEnabled(*w.CurrentPage(), "btnNext"); // returns when the run has ended
  const qint64 endedAt = clock.elapsed();
  timer.stop();

  // Without a press the time from Stop to the end would mean nothing, so the test ends here in
  // that case.
  ASSERT_GE(stoppedAt, 0) << "Stop was never pressed";
  RecordProperty("StopToEndMs", int(endedAt - stoppedAt));
  RecordProperty("LongestEventGapMs", int(longestGap));
  EXPECT_LT(endedAt - stoppedAt, 1000);
  // Guards the check after it: with one tick or none, the longest gap would still be 0 and would
  // pass.
  EXPECT_GT(ticks, 2);
  EXPECT_LT(longestGap, 500) << "the window did not get its events";
  const std::string output = Text(Child<QPlainTextEdit>(*run, "memOutput"));
  EXPECT_NE(output.find("Stopped\nStopped"), std::string::npos) << output;
  const std::vector<TextRow> copied = SqliteRows("select count(*) from big");
  const long rows = std::stol(copied.at(0).at(0).value());
  EXPECT_GT(rows, 0);
  // Some rows but not the full million: the stop kept what was already committed and ended the
  // copying early.
  EXPECT_LT(rows, 1000000);
  // The result line counts what was read; the committed rows are a part of it.
  EXPECT_NE(output.find(" records,    Elapsed: "), std::string::npos) << output;
  EXPECT_TRUE(run->CloseButton()->isEnabled());
  Screenshot(*run, "wizard_run_stopped");
  ClickEnabled(*run, "btnClose");
}

} // namespace
