#pragma once
// The details of a schedule: start time and date and the panel of its kind ("One time
// only", "Daily", "Weekly", the monthly panel for both monthly kinds). Shared by the new-task
// wizard's "Trigger Details" page and the properties dialog's "Schedule" page.
#include <QWidget>

#include <memory>

#include "app/TaskTrigger.h"

namespace Ui {
class TTriggerPanel;
}

namespace tabuvert {

class TTriggerPanel : public QWidget {
  Q_OBJECT
public:
  explicit TTriggerPanel(QWidget *parent = nullptr);
  ~TTriggerPanel() override;
  Ui::TTriggerPanel &UI() { return *ui_; }

  // Shows the trigger's panel with its values. For "Monthly" the "Day" or "The" choice
  // follows the trigger's kind.
  void SetTrigger(const TTaskTrigger &trigger);
  // The kind shown; a monthly panel gives Monthly or MonthlyDOW as "Day" or "The" is chosen.
  TTriggerKind Kind() const;
  // The trigger of the shown kind from the controls.
  TTaskTrigger Trigger() const;
  // True when the details let the schedule run: a weekday for "Weekly", a month for the
  // monthly kinds.
  bool Complete() const;

signals:
  void Changed();

private:
  std::unique_ptr<Ui::TTriggerPanel> ui_;
  TTriggerKind kind_ = TTriggerKind::Once;
  TDate start_; // the begin date of the kinds without a date control
};

} // namespace tabuvert
