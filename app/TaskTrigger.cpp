/*
 * Holds the calendar arithmetic and the rules of a task's trigger. Dates are turned into day
 * numbers, so that intervals, weekdays and searches become plain integer arithmetic. A trigger
 * travels as one line of text: ToText writes it, and FromText reads it back and passes time
 * triggers through Check. CronSchedule gives cron a pattern that may match too many days, and
 * FiresOn then decides whether a given day really counts, so the two must be changed together.
 * NextRun asks FiresOn day by day.
 */
#include "app/TaskTrigger.h"

#include <cstdio>
#include <vector>

#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// Indexed by the value of TTriggerKind, so the order must match the enum. The words are part of
// the stored text: renaming one makes triggers already stored unreadable.
const char *const kKindWords[] = {"once", "daily", "weekly", "monthly", "monthlydow", "startup", "logon"};
const char *const kWeekWords[] = {"first", "second", "third", "fourth", "last"};

std::string Two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string DateText(const TDate &d) { return std::to_string(d.Year) + "-" + Two(d.Month) + "-" + Two(d.Day); }

std::optional<TDate> ParseDate(const std::string &s) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The %c picks up anything after the day, so "2026-12-16x" converts four items and is refused.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1 || d > TDate::DaysInMonth(y, m)) return std::nullopt;
  return TDate{y, m, d};
}

// "1,15" for the set bits of mask, numbered from first (bit 0 is number first).
std::string BitList(int mask, int count, int first) {
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i)
    if (mask & (1 << i)) parts.push_back(std::to_string(i + first));
  return Join(parts, ",");
}

// Default arguments do not carry over to a function pointer, so the short-name flag is passed
// explicitly.
std::string NameList(int mask, int count, std::string (*name)(int, bool), int first) {
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i)
    if (mask & (1 << i)) parts.push_back(name(i + first, true));
  return Join(parts, ", ");
}

bool Bit(int mask, int i) { return (mask >> i) & 1; }

constexpr int kAllMonths = 0xFFF;

} // namespace

// The year is counted from March, which puts the leap day at its end. For 1970-01-01, y is 1969,
// era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
long TDate::DayNumber() const {
  // Days from civil (proleptic Gregorian).
  int y = Year - (Month <= 2);
  // Division truncates toward zero; the shift by 399 makes it round down for negative years.
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  // Months count from March as 0 to February as 11. The 153 is the length of five months from
  // March, so April, month 1, starts at (153 + 2) / 5 = 31.
  long doy = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DayNumber, undoing its steps in reverse. Day 0 gives doe 135080, yoe 369, doy 306
// and mp 10, which is 1 January of the year after 1969.
TDate TDate::FromDayNumber(long z) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  // Taking out the leap days passed so far leaves years of 365 days, so a plain division finds the
  // year.
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  int d = int(doy - (153 * mp + 2) / 5 + 1);
  int m = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so one is added back.
  return TDate{int(y + (m <= 2)), m, d};
}

int TDate::WeekDay() const {
  long n = DayNumber();
  // Day 0 was a Thursday, hence the 4. The second modulo keeps days before 1970 in 0..6: day -5
  // gives -1, then 6, a Saturday.
  return int(((n + 4) % 7 + 7) % 7);
}

int TDate::DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  // The month must be at least 1, or the index turns negative; ParseDate tests the month before it
  // calls this.
  return days[(month - 1) % 12];
}

TDate TDate::Today(std::time_t now) {
  std::tm tm{};
  // The day is that of the local time zone, so it changes at local midnight, as the user's
  // calendar does.
  localtime_r(&now, &tm);
  return TDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string WeekDayName(int day, bool shortName) {
  static const char *const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::string name = names[((day % 7) + 7) % 7];
  return shortName ? name.substr(0, 3) : name;
}

std::string MonthName(int month, bool shortName) {
  static const char *const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
  std::string name = names[(month - 1 + 12) % 12];
  return shortName ? name.substr(0, 3) : name;
}

void TTaskTrigger::Check() const {
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59) throw Error("The start time is not a time of day.");
  // Writing the date and parsing it again applies the same rules as for stored text, including the
  // years 1970 to 9999.
  if (!ParseDate(DateText(Start))) throw Error("The start date " + DateText(Start) + " is not a date.");
  switch (Kind) {
  case TTriggerKind::Daily:
    if (Interval < 1 || Interval > 255) throw Error("Every how many days: a number from 1 to 255.");
    break;
  case TTriggerKind::Weekly:
    if (Interval < 1 || Interval > 52) throw Error("Every how many weeks: a number from 1 to 52.");
    if ((WeekDays & 0x7F) == 0) throw Error("Choose at least one day of the week.");
    break;
  case TTriggerKind::Monthly: {
    if ((Months & kAllMonths) == 0) throw Error("Choose at least one month.");
    if (MonthDays == 0) throw Error("Choose a day of the month.");
    // One chosen day that exists in one chosen month is enough. The year 2000 is a leap year, so
    // 29 February passes, while 30 February alone is refused.
    bool possible = false;
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31; ++d)
        possible = possible || (Bit(Months, m - 1) && Bit(MonthDays, d - 1) && d <= TDate::DaysInMonth(2000, m));
    if (!possible) throw Error("This schedule never runs: none of the chosen months has the chosen day.");
    break;
  }
  case TTriggerKind::MonthlyDOW:
    if ((Months & kAllMonths) == 0) throw Error("Choose at least one month.");
    if ((WeekDays & 0x7F) == 0) throw Error("Choose a day of the week.");
    if (Week < 1 || Week > 5) throw Error("The week of the month must be first, second, third, fourth or last.");
    break;
  default: break;
  }
}

std::string TTaskTrigger::ToText() const {
  std::string text = kKindWords[int(Kind)];
  if (!IsTimeTrigger()) return text;
  text += " " + Two(Hour) + ":" + Two(Minute) + " start=" + DateText(Start);
  switch (Kind) {
  case TTriggerKind::Daily: text += " every=" + std::to_string(Interval); break;
  case TTriggerKind::Weekly:
    text += " every=" + std::to_string(Interval) + " weekdays=" + std::to_string(WeekDays);
    break;
  case TTriggerKind::Monthly:
    // Written as unsigned because a mask with its top bit set would come out negative, which
    // FromText refuses.
    text += " days=" + std::to_string(unsigned(MonthDays)) + " months=" + std::to_string(Months);
    break;
  case TTriggerKind::MonthlyDOW:
    text +=
        " week=" + std::to_string(Week) + " weekdays=" + std::to_string(WeekDays) + " months=" + std::to_string(Months);
    break;
  default: break;
  }
  return text;
}

TTaskTrigger TTaskTrigger::FromText(const std::string &text) {
  // It never returns; the declared result type only lets callers write return fail().
  auto fail = [&]() -> TTaskTrigger { throw Error("Not a schedule: \"" + EscapeControls(text) + "\""); };
  std::vector<std::string> parts;
  for (auto &p : Split(Trim(text), ' '))
    if (!p.empty()) parts.push_back(p);
  if (parts.empty()) return fail();
  TTaskTrigger t;
  int kind = -1;
  for (int i = 0; i < 7; ++i)
    if (parts[0] == kKindWords[i]) kind = i;
  if (kind < 0) return fail();
  t.Kind = TTriggerKind(kind);
  // An event trigger is its word alone; anything after it makes the text invalid.
  if (!t.IsTimeTrigger()) return parts.size() == 1 ? t : fail();
  if (parts.size() < 3) return fail();
  int h = -1, m = -1;
  char tail = 0;
  // Only the form is tested here; an hour such as 25 gets through and is refused by Check at the
  // end.
  if (std::sscanf(parts[1].c_str(), "%2d:%2d%c", &h, &m, &tail) != 2) return fail();
  t.Hour = h;
  t.Minute = m;
  // The keys may come in any order, a repeated one overrides the earlier, and one left out keeps
  // its default. In "every=2 weekdays=34", 34 is 2 + 32, Monday and Friday.
  for (size_t i = 2; i < parts.size(); ++i) {
    size_t eq = parts[i].find('=');
    if (eq == std::string::npos) return fail();
    std::string key = parts[i].substr(0, eq), value = parts[i].substr(eq + 1);
    if (key == "start") {
      auto d = ParseDate(value);
      if (!d) return fail();
      t.Start = *d;
      continue;
    }
    auto n = TryStrToInt64(value);
    if (!n || *n < 0 || *n > 0xFFFFFFFFLL) return fail();
    if (key == "every")
      t.Interval = int(*n);
    else if (key == "weekdays")
      t.WeekDays = int(*n);
    else if (key == "days")
      t.MonthDays = int(unsigned(*n));
    else if (key == "months")
      t.Months = int(*n);
    else if (key == "week")
      t.Week = int(*n);
    else
      return fail();
  }
  // Runs last because its tests combine several fields, such as months with month days.
  t.Check();
  return t;
}

std::string TTaskTrigger::Description() const {
  const std::string at = "At " + Two(Hour) + ":" + Two(Minute);
  const std::string starting = ", starting " + DateText(Start);
  const std::string months = (Months & kAllMonths) == kAllMonths ? "every month" : NameList(Months, 12, &MonthName, 1);
  switch (Kind) {
  case TTriggerKind::Once: return at + " on " + DateText(Start);
  case TTriggerKind::Daily:
    return at + (Interval == 1 ? " every day" : " every " + std::to_string(Interval) + " days") + starting;
  case TTriggerKind::Weekly:
    return at + " every " + NameList(WeekDays, 7, &WeekDayName, 0) + " of " +
           (Interval == 1 ? "every week" : "every " + std::to_string(Interval) + " weeks") + starting;
  case TTriggerKind::Monthly: return at + " on day " + BitList(MonthDays, 31, 1) + " of " + months + starting;
  case TTriggerKind::MonthlyDOW: {
    std::vector<std::string> days;
    for (int i = 0; i < 7; ++i)
      if (Bit(WeekDays, i)) days.push_back(WeekDayName(i));
    // A trigger filled in by hand may not have been checked, so a week outside 1..5 is shown as
    // the first instead of reading past the array.
    return at + " on the " + kWeekWords[(Week >= 1 && Week <= 5 ? Week : 1) - 1] + " " + Join(days, ", ") + " of " +
           months + starting;
  }
  case TTriggerKind::AtStartup: return "At system startup";
  case TTriggerKind::AtLogon: return "At logon";
  }
  return "";
}

// Cron wants the minute before the hour, and its fields know no year, interval or begin date. A
// one-time run therefore matches every year and an every-2-weeks one every week; FiresOn sorts out
// the rest.
std::string TTaskTrigger::CronSchedule() const {
  const std::string time = std::to_string(Minute) + " " + std::to_string(Hour) + " ";
  const std::string months = (Months & kAllMonths) == kAllMonths ? "*" : BitList(Months, 12, 1);
  switch (Kind) {
  case TTriggerKind::Once: return time + std::to_string(Start.Day) + " " + std::to_string(Start.Month) + " *";
  case TTriggerKind::Daily: return time + "* * *";
  case TTriggerKind::Weekly: return time + "* * " + BitList(WeekDays & 0x7F, 7, 0);
  case TTriggerKind::Monthly: return time + BitList(MonthDays, 31, 1) + " " + months + " *";
  case TTriggerKind::MonthlyDOW: {
    // The week's days of the month; the task's date test picks the weekday (cron would
    // take a day that matches either field).
    static const char *const ranges[] = {"1-7", "8-14", "15-21", "22-28", "22-31"};
    // The last week starts at 22 because in a February of 28 days the last seven days are 22 to
    // 28. FiresOn narrows the range in longer months.
    return time + ranges[(Week >= 1 && Week <= 5 ? Week : 1) - 1] + " " + months + " *";
  }
  case TTriggerKind::AtStartup: return "@reboot";
  case TTriggerKind::AtLogon: return "";
  }
  return "";
}

bool TTaskTrigger::FiresOn(const TDate &date) const {
  // Past this test the distance from Start is never negative, so the remainders below are not
  // either.
  if (!IsTimeTrigger() || date < Start) return false;
  const long days = date.DayNumber() - Start.DayNumber();
  switch (Kind) {
  case TTriggerKind::Once: return date == Start;
  // The count runs on across month ends. The fallback to 1 avoids a division by zero on an
  // unchecked trigger.
  case TTriggerKind::Daily: return days % (Interval > 0 ? Interval : 1) == 0;
  case TTriggerKind::Weekly: {
    // Weeks begin on Sunday; 1970-01-04 was one.
    long weeks = (date.DayNumber() + 4) / 7 - (Start.DayNumber() + 4) / 7;
    // Weeks are counted from the one holding Start, not from Start itself. With start Wednesday
    // 2026-12-16, every=2 and Monday and Friday, it fires on Friday the 18th, skips Monday the
    // 21st and fires on Monday the 28th.
    return Bit(WeekDays, date.WeekDay()) && weeks % (Interval > 0 ? Interval : 1) == 0;
  }
  // A month without the chosen day is skipped; the run does not move to the month's last day.
  case TTriggerKind::Monthly: return Bit(Months, date.Month - 1) && Bit(MonthDays, date.Day - 1);
  case TTriggerKind::MonthlyDOW: {
    if (!Bit(Months, date.Month - 1) || !Bit(WeekDays, date.WeekDay())) return false;
    // The last such weekday has no other one seven days later in the month: of 30 days, 24 passes
    // with 31 and 23 fails with 30.
    if (Week == 5) return date.Day + 7 > TDate::DaysInMonth(date.Year, date.Month);
    return (date.Day - 1) / 7 + 1 == Week;
  }
  default: return false;
  }
}

std::optional<std::time_t> TTaskTrigger::NextRun(std::time_t now) const {
  if (!IsTimeTrigger()) return std::nullopt;
  const long today = TDate::Today(now).DayNumber();
  // Five years hold every pattern of these triggers (a 29 February included).
  const long first = std::max(today, Start.DayNumber());
  for (long n = first; n <= first + 5 * 366 + 7; ++n) {
    TDate d = TDate::FromDayNumber(n);
    if (!FiresOn(d)) continue;
    std::tm tm{};
    tm.tm_year = d.Year - 1900;
    tm.tm_mon = d.Month - 1;
    tm.tm_mday = d.Day;
    tm.tm_hour = Hour;
    tm.tm_min = Minute;
    // Lets mktime find out whether summer time applies on that date; a fixed 0 would shift summer
    // starts by an hour.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // Today's start may already be past, or be this very moment; the search then goes on with the
    // following days.
    if (t > now) return t;
  }
  return std::nullopt;
}

} // namespace tabuvert
