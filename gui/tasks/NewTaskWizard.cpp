/*
 * Leads the user through five pages and writes to the crontab only from the last one. Next and
 * Back choose the page that follows, and both switch through GoTo, which also sets the focus and
 * the buttons. Leaving the name page builds task_ from the edits, the trigger page then replaces
 * its Trigger, and Finish hands the task to tasks_. taskMade_ and replacing_ carry the answer
 * about an existing name from the name page to Finish, so going back to that page clears them.
 */
#include "gui/tasks/NewTaskWizard.h"

#include <QDate>
#include <QFileInfo>
#include <QPushButton>
#include <QStyle>

#include "app/ShellWords.h"
#include "gui/Ask.h"
#include "gui/tasks/TaskAccountDlg.h"
#include "gui/tasks/TaskWindows.h"
#include "gui/tasks/TriggerPanel.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "ui_NewTaskWizard.h"

namespace tabuvert {

// NextFromTaskName turns the row number into a TTriggerKind, so the order here is part of that
// mapping; a moved or inserted text needs the mapping changed too.
const char *const TNewTaskWizard::KindNames[6] = {"One time only",          "Daily",        "Weekly", "Monthly",
                                                  "Wen my computer starts", "When I log on"};

TNewTaskWizard::TNewTaskWizard(TCrontabTasks &tasks, const std::string &presetApplication, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TNewTaskWizard>()), tasks_(tasks) {
  ui_->setupUi(this);
  // Owned by its tab page through Qt's parent link; trigger_ is just a pointer to it.
  trigger_ = new TTriggerPanel(ui_->tsTriggerDetails);
  trigger_->setObjectName("pnlTrigger");
  ui_->layTriggerDetails->addWidget(trigger_);
  ui_->imgSide->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
  for (const char *kind : KindNames)
    ui_->lbKinds->addItem(kind);
  ui_->lbKinds->setCurrentRow(0); // "One time only"
  ui_->edtApplication->setText(
      QString::fromStdString(presetApplication.empty() ? tasks.ProgramPath() : presetApplication));
  const QString user = QString::fromStdString(CurrentUserName());
  ui_->edtCreator->setText(user);
  ui_->edtUserName->setText(user);
  ui_->lblAccount->setText(
      QString("The task runs as %1, the user whose crontab holds it: with your rights, in your home folder, "
              "without a password. To run it as another user, schedule it in that user's session.")
          .arg(user));
  // The panel starts at the present date and minute. It is filled before Changed is connected, so
  // this does not run UpdateButtons.
  TTaskTrigger now;
  const QDate today = QDate::currentDate();
  now.Start = {today.year(), today.month(), today.day()};
  now.Hour = QTime::currentTime().hour();
  now.Minute = QTime::currentTime().minute();
  trigger_->SetTrigger(now);

  const int width = fontMetrics().horizontalAdvance(QString(56, 'x'));
  ui_->pcPages->setMinimumWidth(width);
  ui_->mmoComments->setMaximumHeight(fontMetrics().lineSpacing() * 5);
  connect(ui_->btnNext, &QPushButton::clicked, this, &TNewTaskWizard::Next);
  connect(ui_->btnBack, &QPushButton::clicked, this, &TNewTaskWizard::Back);
  connect(ui_->edtTaskName, &QLineEdit::textChanged, this, &TNewTaskWizard::UpdateButtons);
  connect(ui_->lbKinds, &QListWidget::currentRowChanged, this, &TNewTaskWizard::UpdateButtons);
  connect(trigger_, &TTriggerPanel::Changed, this, &TNewTaskWizard::UpdateButtons);
  connect(ui_->btnAccount, &QPushButton::clicked, this, &TNewTaskWizard::ShowAccountDetails);
  connect(ui_->btnBrowse, &QPushButton::clicked, this, [this] { BrowseTaskApplication(this, ui_->edtApplication); });
  connect(ui_->btnBrowseDir, &QPushButton::clicked, this, [this] {
    if (auto dir = AskText(this, "Work Dir", "Folder the task starts in:"))
      ui_->edtWorkDir->setText(QString::fromStdString(*dir));
  });
  // GoTo uses trigger_ and the filled edits for focus and button states, so it has to come after
  // they are set up.
  GoTo(pgCustomData);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TNewTaskWizard::~TNewTaskWizard() = default;

// The dialog's own result is ignored: saved_ becomes true only after the crontab call in Finish
// has gone through.
bool TNewTaskWizard::Execute() {
  ExecDialog(*this);
  return saved_;
}

TNewTaskWizard::Page TNewTaskWizard::CurrentPage() const { return Page(ui_->pcPages->currentIndex()); }

// The page number serves both as the index into pcPages and into focus, so the enum, the pages of
// the form and that array must keep the same order: pgTriggerDetails is 2 and focuses trigger_.
// The summary labels are filled on entry, because task_ can change each time the user goes back.
void TNewTaskWizard::GoTo(Page page) {
  ui_->pcPages->setCurrentIndex(int(page));
  if (page == pgFinish) {
    ui_->lblFinishName->setText(QString::fromStdString(task_.Name));
    ui_->lblFinishTrigger->setText(QString::fromStdString(task_.Trigger.Description()));
  }
  QWidget *focus[] = {ui_->edtApplication, ui_->edtTaskName, trigger_, ui_->btnNext, ui_->btnNext};
  focus[page]->setFocus();
  UpdateButtons();
}

// Decides only whether a page is filled in far enough to leave. Blanks do not count as a name.
// Whether the values are valid is checked later, in Next and NextFromTaskName.
void TNewTaskWizard::UpdateButtons() {
  const Page page = CurrentPage();
  ui_->btnBack->setEnabled(page != pgCustomData);
  ui_->btnNext->setText(page == pgFinish ? "&Finish" : "&Next >");
  bool enabled = true;
  if (page == pgTaskName)
    enabled = ui_->lbKinds->currentRow() >= 0 && !ui_->edtTaskName->text().trimmed().isEmpty();
  else if (page == pgTriggerDetails)
    enabled = trigger_->Complete();
  else if (page == pgAccountInfo)
    enabled = !ui_->edtUserName->text().trimmed().isEmpty();
  ui_->btnNext->setEnabled(enabled);
}

void TNewTaskWizard::Next() {
  switch (CurrentPage()) {
  case pgCustomData: GoTo(pgTaskName); break;
  case pgTaskName:
    if (NextFromTaskName()) GoTo(task_.Trigger.IsTimeTrigger() ? pgTriggerDetails : pgAccountInfo);
    break;
  case pgTriggerDetails: {
    // Check throws for a trigger it does not accept. t reaches task_ only afterwards, so a
    // rejected one leaves task_ and the page as they were.
    TTaskTrigger t = trigger_->Trigger();
    try {
      t.Check();
    } catch (const Error &e) {
      ShowError(this, e.message());
      return;
    }
    task_.Trigger = t;
    GoTo(pgAccountInfo);
    break;
  }
  case pgAccountInfo: GoTo(pgFinish); break;
  case pgFinish: Finish(); break;
  }
}

// False keeps the wizard on the name page, with the reason already shown or the replacement
// declined. The parameters are split first, so a quoting error is reported before the user is
// asked about replacing a task.
bool TNewTaskWizard::NextFromTaskName() {
  const std::string name = ui_->edtTaskName->text().trimmed().toStdString();
  std::vector<std::string> params;
  try {
    params = SplitShellWords(ui_->edtParameters->text().toStdString());
  } catch (const Error &e) {
    ShowError(this, "Parameters: " + e.message());
    return false;
  }
  // Back resets taskMade_, so a name edited after returning to this page is looked up again.
  if (!taskMade_) {
    std::optional<TScheduledTask> existing;
    try {
      for (auto &t : tasks_.List())
        if (SameText(t.Name, name)) existing = t;
    } catch (const Error &e) { // an unreadable crontab, no crontab command: the wizard stays here
      ShowError(this, e.message());
      return false;
    }
    if (existing) {
      TAskRequest r;
      r.icon = TAskIcon::Question;
      r.title = "Confirm";
      r.text = "A task with the name " + name + " already exists.  Do you want to replace it?";
      r.buttons = AskYes | AskNo;
      r.defaultButton = AskNo;
      r.parent = this;
      if (Ask(r) != AskYes) return false;
      // The stored spelling is kept, not the typed one, because Finish passes it to Change as the
      // name of the task to replace.
      replacing_ = existing->Name;
    }
    taskMade_ = true;
  }
  task_.Name = name;
  // Trimmed first, since the test below compares it exactly with the program's own path. For that
  // program a task "Nightly" with the parameter -x ends up with the parameters -x and Nightly.
  task_.ApplicationName = ui_->edtApplication->text().trimmed().toStdString();
  // The program itself is told which task started it.
  if (task_.ApplicationName == tasks_.ProgramPath()) params.push_back(name);
  task_.Parameters = params;
  task_.WorkingDirectory = ui_->edtWorkDir->text().trimmed().toStdString();
  task_.Comment = ui_->mmoComments->toPlainText().toStdString();
  task_.Creator = ui_->edtCreator->text().trimmed().toStdString();
  // Rows 0 to 2 equal the number of their kind. Row 3 stands for two kinds, so the rows after it
  // are shifted by one: row 4 becomes kind 5 and row 5 becomes kind 6.
  const int row = ui_->lbKinds->currentRow();
  // "Monthly" keeps the panel's "Day"/"The" choice.
  TTriggerKind kind =
      row == 3  ? (trigger_->Kind() == TTriggerKind::MonthlyDOW ? TTriggerKind::MonthlyDOW : TTriggerKind::Monthly)
      : row < 3 ? TTriggerKind(row)
                : TTriggerKind(row + 1);
  // Whatever was entered in the panel earlier is kept; the kind is replaced and empty fields get
  // defaults.
  TTaskTrigger t = trigger_->Trigger();
  t.Kind = kind;
  const QDate today = QDate::currentDate();
  if (kind != TTriggerKind::Once && kind != TTriggerKind::Daily) t.Start = {today.year(), today.month(), today.day()};
  // No month chosen means all twelve: 0xFFF has bits 0 to 11 set.
  if (kind == TTriggerKind::Monthly && t.Months == 0) t.Months = 0xFFF;
  // Bit 0 is the first of the month, so on the 15th this sets bit 14.
  if (kind == TTriggerKind::Monthly && t.MonthDays == 0) t.MonthDays = 1 << (today.day() - 1);
  // Qt counts Monday as 1 and Sunday as 7; the remainder moves Sunday to bit 0, while Wednesday
  // sets bit 3, value 8.
  if (kind == TTriggerKind::Weekly && t.WeekDays == 0) t.WeekDays = 1 << (today.dayOfWeek() % 7);
  task_.Trigger = t;
  // The panel must show the same defaults, because Next on the trigger page reads the trigger back
  // from it.
  trigger_->SetTrigger(t);
  return true;
}

void TNewTaskWizard::Back() {
  switch (CurrentPage()) {
  case pgCustomData: break;
  case pgTaskName: GoTo(pgCustomData); break;
  case pgTriggerDetails:
    // The task made so far is dropped; "Next" makes it again.
    taskMade_ = false;
    replacing_.clear();
    GoTo(pgTaskName);
    break;
  case pgAccountInfo:
    // Returns to the page the user came from. An event kind skipped the trigger page, so here the
    // task is dropped as well.
    if (task_.Trigger.IsTimeTrigger()) {
      GoTo(pgTriggerDetails);
    } else {
      taskMade_ = false;
      replacing_.clear();
      GoTo(pgTaskName);
    }
    break;
  case pgFinish: GoTo(pgAccountInfo); break;
  }
}

// The dialog is informative here: what it returns stays in these locals and changes neither the
// edit nor task_.
void TNewTaskWizard::ShowAccountDetails() {
  std::string user = ui_->edtUserName->text().toStdString(), password;
  TfrmTaskAccount::Execute(this, user, password);
}

// An empty replacing_ means the name was new. On an error the wizard stays open with saved_ still
// false, so the user can go back or try again.
void TNewTaskWizard::Finish() {
  try {
    if (replacing_.empty())
      tasks_.Create(task_);
    else
      tasks_.Change(replacing_, task_);
  } catch (const Error &e) {
    ShowError(this, e.message());
    return;
  }
  saved_ = true;
  accept();
}

} // namespace tabuvert
