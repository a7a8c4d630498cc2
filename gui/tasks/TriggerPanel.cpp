/*
 * Turns a task trigger into form controls and back. SetTrigger() picks the page for the trigger's
 * kind and fills its controls; Trigger() builds a fresh trigger from those controls. Between the
 * two only the kind and the start date are remembered, in kind_ and start_, so the controls are
 * the real state. Kind() and Complete() are worked out from the controls at each call, and Changed
 * tells listeners when to ask again.
 */
#include "gui/tasks/TriggerPanel.h"

#include <QCheckBox>
#include <QDate>
#include <QTime>

#include "ui_TriggerPanel.h"

namespace tabuvert {

namespace {
// The position is the bit number in WeekDays: Sunday is bit 0 and Saturday bit 6. The names must
// match the object names in the form, since the lookups use the found widget directly.
const char *const kDays[] = {"chkSunday",   "chkMonday", "chkTuesday", "chkWednesday",
                             "chkThursday", "chkFriday", "chkSaturday"};
// The position is the bit number in Months, January being bit 0.
const char *const kMonths[] = {"chkJanuary", "chkFebruary", "chkMarch",     "chkApril",   "chkMay",      "chkJune",
                               "chkJuly",    "chkAugust",   "chkSeptember", "chkOctober", "chkNovember", "chkDecember"};
} // namespace

TTriggerPanel::TTriggerPanel(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TTriggerPanel>()) {
  ui_->setupUi(this);
  const QDateTime now = QDateTime::currentDateTime();
  // Seconds are dropped because a trigger holds only hour and minute.
  ui_->dtpStartTime->setTime(QTime(now.time().hour(), now.time().minute()));
  ui_->dtpStartDate->setDate(now.date());
  for (QCheckBox *c : findChildren<QCheckBox *>())
    connect(c, &QCheckBox::toggled, this, &TTriggerPanel::Changed);
  // With the check boxes above, this covers the inputs that Complete() depends on: weekday ticks,
  // month ticks and the choice between the two monthly kinds.
  connect(ui_->rbDay, &QRadioButton::toggled, this, &TTriggerPanel::Changed);
  connect(ui_->rbEveryNDays, &QRadioButton::toggled, ui_->speDays, &QWidget::setEnabled);
  // The connection acts only on a change, so the first state is set by hand; monthlyChoice() is
  // called once below for the same reason.
  ui_->speDays->setEnabled(false);
  auto monthlyChoice = [this] {
    ui_->speDay->setEnabled(ui_->rbDay->isChecked());
    ui_->cbbWeek->setEnabled(!ui_->rbDay->isChecked());
    ui_->cbbWeekDay->setEnabled(!ui_->rbDay->isChecked());
  };
  connect(ui_->rbDay, &QRadioButton::toggled, this, monthlyChoice);
  monthlyChoice();
}

TTriggerPanel::~TTriggerPanel() = default;

void TTriggerPanel::SetTrigger(const TTaskTrigger &t) {
  kind_ = t.Kind;
  ui_->dtpStartTime->setTime(QTime(t.Hour, t.Minute));
  const QDate today = QDate::currentDate();
  // A year up to 1970 counts as no date and becomes today.
  start_ = t.Start.Year > 1970 ? t.Start : TDate{today.year(), today.month(), today.day()};
  ui_->dtpStartDate->setDate(QDate(start_.Year, start_.Month, start_.Day));
  // The other kinds begin when they are made (or kept as they began).
  ui_->dtpStartTime->setEnabled(t.IsTimeTrigger());
  // Only these two kinds read the date control back in Trigger(); the others return start_
  // unchanged.
  ui_->dtpStartDate->setEnabled(t.Kind == TTriggerKind::Once || t.Kind == TTriggerKind::Daily);
  switch (t.Kind) {
  case TTriggerKind::Once: ui_->pcDetails->setCurrentWidget(ui_->tsOnce); break;
  case TTriggerKind::Daily:
    ui_->pcDetails->setCurrentWidget(ui_->tsDaily);
    (t.Interval > 1 ? ui_->rbEveryNDays : ui_->rbEveryDay)->setChecked(true);
    ui_->speDays->setValue(t.Interval);
    break;
  case TTriggerKind::Weekly:
    ui_->pcDetails->setCurrentWidget(ui_->tsWeekly);
    ui_->speWeeks->setValue(t.Interval);
    // WeekDays 34 is 2 + 32, bits 1 and 5, so Monday and Friday are ticked.
    for (int i = 0; i < 7; ++i)
      findChild<QCheckBox *>(kDays[i])->setChecked(t.WeekDays & (1 << i));
    break;
  case TTriggerKind::Monthly:
  case TTriggerKind::MonthlyDOW: {
    ui_->pcDetails->setCurrentWidget(ui_->tsMonthly);
    const bool day = t.Kind == TTriggerKind::Monthly;
    (day ? ui_->rbDay : ui_->rbThe)->setChecked(true);
    // Finds the lowest day set: MonthDays 16384 has bit 14, so first stops at 15. With no day set
    // the spin box gets today's day instead.
    int first = 1;
    while (first < 31 && !(t.MonthDays & (1 << (first - 1))))
      ++first;
    ui_->speDay->setValue(day && t.MonthDays ? first : QDate::currentDate().day());
    // Weeks count from 1 and the list from 0; an unset week of 0 is clamped to 1 and selects the
    // first entry.
    ui_->cbbWeek->setCurrentIndex(std::clamp(t.Week, 1, 5) - 1);
    // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 moves Sunday to 0 and fits the bit
    // order.
    int weekDay = t.WeekDays ? 0 : today.dayOfWeek() % 7; // none yet: today's
    while (t.WeekDays && weekDay < 6 && !(t.WeekDays & (1 << weekDay)))
      ++weekDay;
    ui_->cbbWeekDay->setCurrentIndex(weekDay);
    for (int i = 0; i < 12; ++i)
      findChild<QCheckBox *>(kMonths[i])->setChecked(t.Months & (1 << i));
    break;
  }
  default:
    ui_->pcDetails->setCurrentWidget(ui_->tsEvent);
    ui_->lblEvent->setText(t.Kind == TTriggerKind::AtStartup
                               ? "The task runs each time the computer starts (cron's @reboot)."
                               : "The task runs each time you log on to the desktop (an autostart entry).");
  }
  // Setting a box to the state it already has emits nothing, so listeners are told once more when
  // all controls are filled.
  emit Changed();
}

TTriggerKind TTriggerPanel::Kind() const {
  if (kind_ == TTriggerKind::Monthly || kind_ == TTriggerKind::MonthlyDOW)
    return ui_->rbDay->isChecked() ? TTriggerKind::Monthly : TTriggerKind::MonthlyDOW;
  return kind_;
}

// Only the fields of the shown kind are filled; the rest keep the defaults of a new TTaskTrigger.
TTaskTrigger TTriggerPanel::Trigger() const {
  TTaskTrigger t;
  t.Kind = Kind();
  // An event kind keeps the time shown, for a time kind chosen after it.
  t.Hour = ui_->dtpStartTime->time().hour();
  t.Minute = ui_->dtpStartTime->time().minute();
  const QDate start = ui_->dtpStartDate->date();
  t.Start = (t.Kind == TTriggerKind::Once || t.Kind == TTriggerKind::Daily)
                ? TDate{start.year(), start.month(), start.day()}
                : start_;
  switch (t.Kind) {
  case TTriggerKind::Daily: t.Interval = ui_->rbEveryDay->isChecked() ? 1 : ui_->speDays->value(); break;
  case TTriggerKind::Weekly:
    t.Interval = ui_->speWeeks->value();
    for (int i = 0; i < 7; ++i)
      if (findChild<QCheckBox *>(kDays[i])->isChecked()) t.WeekDays |= 1 << i;
    break;
  case TTriggerKind::Monthly:
  case TTriggerKind::MonthlyDOW:
    for (int i = 0; i < 12; ++i)
      if (findChild<QCheckBox *>(kMonths[i])->isChecked()) t.Months |= 1 << i;
    if (t.Kind == TTriggerKind::Monthly) {
      // The inverse of the search in SetTrigger(): day 15 gives 1 << 14, a single bit.
      t.MonthDays = 1 << (ui_->speDay->value() - 1);
    } else {
      t.Week = ui_->cbbWeek->currentIndex() + 1;
      t.WeekDays = 1 << ui_->cbbWeekDay->currentIndex();
    }
    break;
  default: break;
  }
  return t;
}

// Monthly days and weekdays need no test, as their controls always yield one bit.
bool TTriggerPanel::Complete() const {
  const TTaskTrigger t = Trigger();
  if (t.Kind == TTriggerKind::Weekly) return t.WeekDays != 0;
  if (t.Kind == TTriggerKind::Monthly || t.Kind == TTriggerKind::MonthlyDOW) return t.Months != 0;
  return true;
}

} // namespace tabuvert
