#pragma once
// When a scheduled task runs: one trigger per task, in the forms the user's crontab can hold
// (a date test in the task's command covers what cron's five fields cannot say: a year,
// every n days or weeks, a begin date, "the first Monday").
#include <ctime>
#include <optional>
#include <string>

namespace tabuvert {

// In the order of the new-task wizard's list.
enum class TTriggerKind { Once, Daily, Weekly, Monthly, MonthlyDOW, AtStartup, AtLogon };

struct TDate {
  int Year = 1970, Month = 1, Day = 1;
  friend bool operator==(const TDate &, const TDate &) = default;
  friend auto operator<=>(const TDate &, const TDate &) = default;
  // Days since 1970-01-01.
  long DayNumber() const;
  static TDate FromDayNumber(long days);
  int WeekDay() const; // 0 Sunday .. 6 Saturday
  static int DaysInMonth(int year, int month);
  static TDate Today(std::time_t now);
};

struct TTaskTrigger {
  TTriggerKind Kind = TTriggerKind::Once;
  int Hour = 0, Minute = 0;
  TDate Start;       // the date of a one-time run, the begin date of the others
  int Interval = 1;  // Daily: every n days (1..255); Weekly: every n weeks (1..52)
  int WeekDays = 0;  // Weekly, MonthlyDOW: Sunday 1, Monday 2, ... Saturday 64
  int MonthDays = 0; // Monthly: day d as bit 2^(d-1)
  int Months = 0;    // Monthly, MonthlyDOW: January 1, February 2, ... December 2048
  int Week = 1;      // MonthlyDOW: 1..4, 5 = the last

  friend bool operator==(const TTaskTrigger &, const TTaskTrigger &) = default;

  bool IsTimeTrigger() const { return Kind <= TTriggerKind::MonthlyDOW; }

  // Raises Error naming what does not fit (no weekday, no month, a value out of range).
  void Check() const;

  // The stored form, one line: "weekly 09:30 start=2026-12-16 every=2 weekdays=34".
  std::string ToText() const;
  // Raises Error when the text is no stored trigger.
  static TTaskTrigger FromText(const std::string &text);

  // What the task list shows: "At 09:30 every Mon, Fri of every 2 weeks, starting 2026-12-16".
  std::string Description() const;

  // The five time fields of its crontab line ("30 9 * * 1,5"), or "@reboot"; empty for a
  // logon trigger, which cron cannot start.
  std::string CronSchedule() const;

  // Whether a time trigger fires on the date (cron chose the time of day).
  bool FiresOn(const TDate &date) const;

  // The next time after now when it fires; nothing for event triggers and when it never will.
  std::optional<std::time_t> NextRun(std::time_t now) const;
};

// "Sunday".."Saturday" for 0..6; "Sun".."Sat" when short.
std::string WeekDayName(int day, bool shortName = false);
// "January".."December" for 1..12; "Jan".."Dec" when short.
std::string MonthName(int month, bool shortName = false);

} // namespace tabuvert
