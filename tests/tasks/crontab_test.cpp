// Scheduled tasks in the user's crontab: shell words, schedules, the task blocks, the
// crontab command and the task wrapper.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "TaskTestUtil.h"
#include "app/ShellWords.h"
#include "app/TaskTrigger.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert::test {
namespace {

// Turns an expected failure into text that can be compared; "" means that nothing was thrown.
// Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const Error &e) {
    return e.message();
  }
  return "";
}

// Looks every 50 ms, so the default of 20 seconds makes 400 tries. True means that the name
// exists, not that its writer has finished.
bool WaitForFile(const std::string &file, int seconds = 20) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (FileExists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// ---- shell words ----------------------------------------------------------------

TEST(ShellWords, QuotedWordsReadBackUnchanged) {
  // Cron takes a bare % as a line end, so it needs a backslash, but inside single quotes the shell
  // would keep that backslash as text. CronQuote therefore closes the quotes before each %: "a
  // b%c%" becomes 'a b'\%c\%, which reads the same with or without cron's own unescaping.
  struct Case {
    std::string word, quoted, cron;
  } cases[] = {
      {"/usr/bin/tabuvert", "/usr/bin/tabuvert", "/usr/bin/tabuvert"},
      {"", "''", "''"},
      {"two words", "'two words'", "'two words'"},
      {"it's", "'it'\\''s'", "'it'\\''s'"},
      {"$HOME;rm -rf /", "'$HOME;rm -rf /'", "'$HOME;rm -rf /'"},
      {"50%", "'50%'", "50\\%"},
      {"a b%c%", "'a b%c%'", "'a b'\\%c\\%"},
      {"back\\slash%x", "'back\\slash%x'", "'back\\slash'\\%x"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ShellQuote(c.word), c.quoted);
    EXPECT_EQ(CronQuote(c.word), c.cron);
    EXPECT_EQ(SplitShellWords(c.quoted), std::vector<std::string>{c.word}) << c.quoted;
    // A pasted crontab command reads the same words as cron's.
    EXPECT_EQ(SplitShellWords(c.cron), std::vector<std::string>{c.word}) << c.cron;
  }
  // Inside double quotes an escaped quote loses its backslash, while $d stays as it is: words are
  // split but variables are not expanded.
  EXPECT_EQ(SplitShellWords(R"(a "b \"c\" $d" e\ f 'g h')"),
            (std::vector<std::string>{"a", "b \"c\" $d", "e f", "g h"}));
  // An unclosed quote is an error, not a last word "b".
  EXPECT_NE(ErrorOf([] { SplitShellWords("a 'b"); }), "");
}

TEST(ShellWords, ShellRunsTheQuotedWord) {
  // Checks the quoting against the real shell: the word mixes a quote, a variable, a command
  // substitution and a final backslash. printf '%s' adds no line end, so the file must equal the
  // word exactly.
  const std::string word = "it's $HOME `id` \"x\" 50% \\";
  std::string out;
  TempDir d;
  std::string cmd = "printf '%s' " + ShellQuote(word) + " > " + ShellQuote(d.File("out"));
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(TryReadFile(d.File("out"), out));
  EXPECT_EQ(out, word);
}

// ---- schedules ----------------------------------------------------------------------

TTaskTrigger Trigger(TTriggerKind kind, int hour, int minute) {
  TTaskTrigger t;
  t.Kind = kind;
  t.Hour = hour;
  t.Minute = minute;
  // A Wednesday; the weekday cases below depend on it. Fields not set here keep their defaults,
  // such as an interval of 1.
  t.Start = {2026, 12, 16};
  return t;
}

TEST(TaskTrigger, CronLinesTextsAndStoredForm) {
  auto once = Trigger(TTriggerKind::Once, 18, 5);
  once.Start = {2026, 12, 24};
  auto daily3 = Trigger(TTriggerKind::Daily, 2, 30);
  daily3.Interval = 3;
  auto weekly = Trigger(TTriggerKind::Weekly, 9, 0);
  // Weekdays are bits counted from Sunday as bit 0. The bit positions are also cron's day numbers,
  // so 2 | 32 gives "1,5".
  weekly.WeekDays = 2 | 32; // Monday and Friday
  auto fortnightly = Trigger(TTriggerKind::Weekly, 9, 0);
  fortnightly.WeekDays = 1;
  fortnightly.Interval = 2;
  auto monthly = Trigger(TTriggerKind::Monthly, 9, 0);
  // Day n is bit n - 1, and months count the same way from January: 2048 is bit 11, December. A
  // mask of 4095 has all twelve months and is written as "*".
  monthly.MonthDays = 1 << 14; // day 15
  monthly.Months = 1 | 2048;   // January and December
  auto monthEnds = Trigger(TTriggerKind::Monthly, 23, 59);
  monthEnds.MonthDays = 1 | (1 << 30);
  monthEnds.Months = 4095;
  auto firstMonday = Trigger(TTriggerKind::MonthlyDOW, 9, 0);
  firstMonday.Week = 1;
  firstMonday.WeekDays = 2;
  firstMonday.Months = 4095;
  auto lastFriday = Trigger(TTriggerKind::MonthlyDOW, 9, 0);
  // Week 5 stands for the last such weekday of the month. It can fall as early as day 22, in a
  // February of 28 days, hence the range 22-31.
  lastFriday.Week = 5;
  lastFriday.WeekDays = 32;
  lastFriday.Months = 2048;
  // Cron fields cannot express some of these schedules: with both day fields restricted, cron runs
  // when either matches. The line for the first Monday therefore covers days 1-7, and "every 3
  // days" becomes a daily line. The exact days are left to FiresOn, so a cron line may start the
  // wrapper on more days than the job runs.
  struct Case {
    TTaskTrigger trigger;
    std::string cron, text;
  } cases[] = {
      {once, "5 18 24 12 *", "At 18:05 on 2026-12-24"},
      {Trigger(TTriggerKind::Daily, 2, 30), "30 2 * * *", "At 02:30 every day, starting 2026-12-16"},
      {daily3, "30 2 * * *", "At 02:30 every 3 days, starting 2026-12-16"},
      {weekly, "0 9 * * 1,5", "At 09:00 every Mon, Fri of every week, starting 2026-12-16"},
      {fortnightly, "0 9 * * 0", "At 09:00 every Sun of every 2 weeks, starting 2026-12-16"},
      {monthly, "0 9 15 1,12 *", "At 09:00 on day 15 of Jan, Dec, starting 2026-12-16"},
      {monthEnds, "59 23 1,31 * *", "At 23:59 on day 1,31 of every month, starting 2026-12-16"},
      {firstMonday, "0 9 1-7 * *", "At 09:00 on the first Monday of every month, starting 2026-12-16"},
      {lastFriday, "0 9 22-31 12 *", "At 09:00 on the last Friday of Dec, starting 2026-12-16"},
      {Trigger(TTriggerKind::AtStartup, 0, 0), "@reboot", "At system startup"},
      {Trigger(TTriggerKind::AtLogon, 0, 0), "", "At logon"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.trigger.CronSchedule(), c.cron);
    EXPECT_EQ(c.trigger.Description(), c.text);
    TTaskTrigger back = TTaskTrigger::FromText(c.trigger.ToText());
    // Startup and logon have no time or date of their own, so just the kind has to survive the
    // stored text.
    if (c.trigger.IsTimeTrigger())
      EXPECT_EQ(back, c.trigger);
    else
      EXPECT_EQ(back.Kind, c.trigger.Kind);
  }
  EXPECT_EQ(weekly.WeekDays, 34);
  EXPECT_EQ(monthly.MonthDays, 16384);
  EXPECT_EQ(monthly.Months, 2049);
}

TEST(TaskTrigger, DaysItFiresOn) {
  // Week is left at its default, which has to mean the first week. 2026-12-07 is a first Monday
  // too, but it lies before Start and so does not fire.
  auto firstMonday = Trigger(TTriggerKind::MonthlyDOW, 9, 0);
  firstMonday.WeekDays = 2;
  firstMonday.Months = 4095;
  auto lastFriday = firstMonday;
  lastFriday.Week = 5;
  lastFriday.WeekDays = 32;
  auto fortnightly = Trigger(TTriggerKind::Weekly, 9, 0);
  fortnightly.WeekDays = 2; // Mondays, every other week from the week of 2026-12-16
  // Weeks are counted from the one that contains Start. Monday 12-14 is in that week but before
  // Start, 12-21 is in the week left out, and 12-28 is two weeks on.
  fortnightly.Interval = 2;
  auto every3 = Trigger(TTriggerKind::Daily, 9, 0);
  // Counted from 12-16, the days are 12-19, 12-22 and so on. 12-13 also fits the step of three but
  // is before Start.
  every3.Interval = 3;
  auto leap = Trigger(TTriggerKind::Monthly, 9, 0);
  // Day 29 of February: a year without it is passed over, and the 28th does not take its place.
  leap.MonthDays = 1 << 28;
  leap.Months = 2;
  struct Case {
    TTaskTrigger trigger;
    TDate date;
    bool fires;
  } cases[] = {
      {firstMonday, {2027, 1, 4}, true},    {firstMonday, {2027, 1, 11}, false}, {firstMonday, {2026, 12, 7}, false},
      {lastFriday, {2026, 12, 25}, true},   {lastFriday, {2026, 12, 18}, false}, {lastFriday, {2027, 2, 26}, true},
      {fortnightly, {2026, 12, 21}, false}, {fortnightly, {2026, 12, 28}, true}, {fortnightly, {2026, 12, 14}, false},
      {every3, {2026, 12, 19}, true},       {every3, {2026, 12, 20}, false},     {every3, {2026, 12, 13}, false},
      {leap, {2028, 2, 29}, true},          {leap, {2027, 2, 28}, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.trigger.FiresOn(c.date), c.fires)
        << c.trigger.Description() << " on " << c.date.Year << "-" << c.date.Month << "-" << c.date.Day;

  // Next runs, in local time.
  std::tm tm{};
  // The tm fields count years from 1900 and months from 0, so 11 is December. The value -1 for
  // tm_isdst lets mktime work out daylight saving itself.
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 16;
  tm.tm_hour = 10;
  tm.tm_isdst = -1;
  const std::time_t now = std::mktime(&tm);
  // Formats the result in the same local time that "now" was built in, so the expected texts hold
  // in any time zone.
  auto next = [&](const TTaskTrigger &t) {
    auto when = t.NextRun(now);
    if (!when) return std::string("never");
    std::tm r{};
    localtime_r(&*when, &r);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &r);
    return std::string(buf);
  };
  // The first Monday of December is already past, so the search goes on into January.
  EXPECT_EQ(next(firstMonday), "2027-01-04 09:00");
  // The search has to look more than a year ahead, past the whole of 2027.
  EXPECT_EQ(next(leap), "2028-02-29 09:00");
  // It is 10:00 "now", so 11:15 on the same day still counts.
  EXPECT_EQ(next(Trigger(TTriggerKind::Daily, 11, 15)), "2026-12-16 11:15");
  EXPECT_EQ(next(Trigger(TTriggerKind::Once, 9, 0)), "never"); // earlier today
  EXPECT_EQ(next(Trigger(TTriggerKind::AtStartup, 0, 0)), "never");
}

TEST(TaskTrigger, SchedulesThatCannotRunAreRefused) {
  // No weekday is set, so the mask is empty.
  auto noDay = Trigger(TTriggerKind::Weekly, 9, 0);
  auto february30 = Trigger(TTriggerKind::Monthly, 9, 0);
  // Bit 29 is day 30, which February does not have even in a leap year.
  february30.MonthDays = 1 << 29;
  february30.Months = 2;
  auto noMonth = Trigger(TTriggerKind::MonthlyDOW, 9, 0);
  // The weekday is set so that the missing month is the only thing to complain about.
  noMonth.WeekDays = 2;
  auto badTime = Trigger(TTriggerKind::Daily, 24, 0);
  EXPECT_EQ(ErrorOf([&] { noDay.Check(); }), "Choose at least one day of the week.");
  EXPECT_EQ(ErrorOf([&] { february30.Check(); }),
            "This schedule never runs: none of the chosen months has the chosen day.");
  EXPECT_EQ(ErrorOf([&] { noMonth.Check(); }), "Choose at least one month.");
  EXPECT_EQ(ErrorOf([&] { badTime.Check(); }), "The start time is not a time of day.");
  // Stored text has to pass the same kind of checks: an unknown kind, a time without minutes, a
  // date not in the calendar, an empty weekday mask and a word too many are each refused.
  for (const char *text : {"hourly 09:00 start=2026-12-16", "daily 9 start=2026-12-16", "daily 09:00 start=2026-02-30",
                           "weekly 09:00 start=2026-12-16 every=1 weekdays=0", "startup extra"})
    EXPECT_NE(ErrorOf([&] { TTaskTrigger::FromText(text); }), "") << text;
}

// ---- task blocks --------------------------------------------------------------------

TScheduledTask ShopTask() {
  TScheduledTask t;
  t.Name = "nightly copy";
  t.ApplicationName = "/opt/jobs/shop.sh";
  // The apostrophe and the percent sign exercise both the shell's and cron's quoting.
  t.Parameters = {"-v", "it's 100%"};
  t.WorkingDirectory = "/srv/data";
  // A block's comment takes one crontab line, so this line break has to be stored escaped.
  t.Comment = "two\nlines";
  t.Creator = "anna";
  t.Trigger = Trigger(TTriggerKind::Daily, 2, 30);
  return t;
}

// Trailing blanks, an empty line, a variable and an escaped % show whether lines of other origin
// are copied byte for byte.
const std::string kForeign = "# my own jobs\nMAILTO=anna\n*/5 * * * * /usr/bin/backup --quiet  \n\n"
                             "@reboot echo 'started 50\\%'\n";

TEST(CrontabText, BlockLinesExactly) {
  const TScheduledTask task = ShopTask();
  // The trigger appears twice: the "# trigger:" line is what the parser reads back, and --when
  // hands the same text to the program. Everything after "--" is the job's own command line, so
  // its "-v" is not taken for an option of the wrapper.
  EXPECT_EQ(CrontabWithTask(kForeign, "nightly copy", &task, "/usr/bin/tabuvert"),
            kForeign +
                "# >>> tabuvert task: nightly copy\n"
                "# comment: two\\nlines\n"
                "# creator: anna\n"
                "# trigger: daily 02:30 start=2026-12-16 every=1\n"
                "30 2 * * * /usr/bin/tabuvert --run-task 'nightly copy' --when "
                "'daily 02:30 start=2026-12-16 every=1' --dir /srv/data -- /opt/jobs/shop.sh -v 'it'\\''s 100'\\%\n"
                "# <<< tabuvert task: nightly copy\n");
}

TEST(CrontabText, RoundTripsAndLeavesForeignLinesAlone) {
  TScheduledTask a = ShopTask(), b = ShopTask(), c = ShopTask();
  // The backslash must not be mistaken for an escape when the name is read back.
  b.Name = "weekly \\ report";
  b.Trigger = Trigger(TTriggerKind::Weekly, 7, 45);
  b.Trigger.WeekDays = 34;
  // A disabled task stays in the table behind a mark, so the parser must still find it and report
  // it as disabled.
  b.Enabled = false;
  b.WorkingDirectory.clear();
  b.Parameters.clear();
  c.Name = "at logon";
  c.Trigger = Trigger(TTriggerKind::AtLogon, 0, 0);
  c.Trigger.Start = {};
  const std::string program = "/usr/bin/tabuvert";
  // Foreign text before, between and after the blocks, without a final line end.
  std::string text = CrontabWithTask(kForeign, a.Name, &a, program);
  text += "15 3 * * * /usr/bin/other\n";
  text = CrontabWithTask(text, b.Name, &b, program);
  text = CrontabWithTask(text, c.Name, &c, program);
  text += "# trailing note";
  auto tasks = ParseCrontabTasks(text);
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[0], a);
  EXPECT_EQ(tasks[1], b);
  EXPECT_EQ(tasks[2].Name, c.Name);
  EXPECT_EQ(tasks[2].Trigger.Kind, TTriggerKind::AtLogon);

  // Changing the middle task and deleting the others keeps every foreign line as it was.
  TScheduledTask b2 = b;
  b2.Enabled = true;
  b2.Trigger.Hour = 8;
  // The block is replaced where it stands, so the task is still at index 1 afterwards.
  std::string changed = CrontabWithTask(text, b.Name, &b2, program);
  EXPECT_EQ(ParseCrontabTasks(changed)[1], b2);
  // A null task removes the block of that name; the three nested calls take out all three.
  std::string left =
      CrontabWithTask(CrontabWithTask(CrontabWithTask(changed, a.Name, nullptr, program), b.Name, nullptr, program),
                      c.Name, nullptr, program);
  EXPECT_EQ(left, kForeign + "15 3 * * * /usr/bin/other\n# trailing note\n");
  // A task that is not there: nothing changes but the final line end cron needs.
  EXPECT_EQ(CrontabWithTask(kForeign, "none", nullptr, program), kForeign);
}

TEST(CrontabText, BrokenBlocksNameTheLine) {
  TScheduledTask task = ShopTask();
  task.Name = "a";
  const std::string block = CrontabWithTask("", "a", &task, "/usr/bin/tabuvert");
  struct Case {
    std::string text, message;
  } cases[] = {
      {"MAILTO=x\n# >>> tabuvert task: a\n# trigger: startup\n", "line 2: the block of task \"a\" has no end"},
      {"# <<< tabuvert task: a\n", "line 1: the end of task \"a\" has no beginning"},
      {"# >>> tabuvert task: a\n# trigger: startup\n# >>> tabuvert task: b\n",
       "line 3: a task begins inside the block of task \"a\""},
      {"# >>> tabuvert task: a\n# trigger: sometimes\n", "line 2: Not a schedule: \"sometimes\""},
      {"# >>> tabuvert task: a\n# trigger: startup\n@reboot /bin/true\n# <<< tabuvert task: a\n",
       "line 3: the line in the block of task \"a\" is not a task command"},
      {"# >>> tabuvert task: a\n# trigger: startup\n# <<< tabuvert task: a\n",
       "line 3: the block of task \"a\" has no command"},
      {ReplaceAll(block, "# <<< tabuvert task: a", "# <<< tabuvert task: b"),
       "line 6: the end of task \"b\" closes the block of task \"a\""},
  };
  for (const auto &c : cases) {
    std::string message = ErrorOf([&] { ParseCrontabTasks(c.text); });
    EXPECT_EQ(message, "Cannot read the crontab: " + c.message +
                           ". The crontab was left as it is; correct it with \"crontab -e\".");
    // Even removing a task that is not there must fail, so a table that cannot be parsed is not
    // written back changed.
    EXPECT_NE(ErrorOf([&] { CrontabWithTask(c.text, "x", nullptr, "/p"); }), "");
  }
}

TEST(CrontabText, DesktopExecQuotesEachWord) {
  // Two layers of escaping: the Exec rules put a backslash before a quote, a dollar sign or a
  // backslash, then the desktop file's string rules double each backslash. One backslash thus
  // becomes four. A percent sign is doubled because a single one begins a field code.
  EXPECT_EQ(DesktopExec({"/usr/bin/tabuvert", "--run-task", "a \"b\" $c 50%", "C:\\x"}),
            "\"/usr/bin/tabuvert\" \"--run-task\" \"a \\\\\"b\\\\\" \\\\$c 50%%\" \"C:\\\\\\\\x\"");
}

// ---- the crontab command -----------------------------------------------------------

TEST(CrontabTasks, CreateListChangeDeleteThroughTheCommand) {
  PrivateCrontab cron;
  TCrontabTasks tasks = cron.Tasks();
  EXPECT_TRUE(tasks.List().empty()); // "no crontab for ..." is an empty table
  cron.SetText(kForeign);
  TScheduledTask job = cron.DailyJob("nightly");
  tasks.Create(job);
  // The whole task must come back equal from the table text, not just its name.
  EXPECT_EQ(tasks.List(), std::vector<TScheduledTask>{job});
  EXPECT_TRUE(cron.Text().starts_with(kForeign));
  EXPECT_EQ(tasks.Status(job, std::time(nullptr)), TTaskStatus::HasNotRun);

  // A name used already, in any case, changes nothing.
  TScheduledTask same = cron.DailyJob("NIGHTLY");
  const std::string before = cron.Text();
  EXPECT_EQ(ErrorOf([&] { tasks.Create(same); }), "A task with the name NIGHTLY already exists.");
  EXPECT_EQ(cron.Text(), before);

  // Names are matched in the table, so the caller needs no task object to switch one off.
  tasks.SetEnabled("nightly", false);
  // The line break in front shows that the mark begins the line, which makes it a comment to cron.
  // The schedule stays behind it for switching on again.
  EXPECT_NE(cron.Text().find("\n#disabled# 30 2 * * * "), std::string::npos);
  EXPECT_EQ(tasks.Status(*tasks.Find("nightly"), std::time(nullptr)), TTaskStatus::Disabled);

  TScheduledTask renamed = job;
  renamed.Name = "night run";
  renamed.Trigger.Hour = 3;
  // The first argument is the old name, by which the block is found; the new name and hour come
  // from the task. A list of one shows that no block is left under the old name.
  tasks.Change("nightly", renamed);
  EXPECT_EQ(tasks.List(), std::vector<TScheduledTask>{renamed});
  tasks.Delete("night run");
  EXPECT_EQ(cron.Text(), kForeign);
  // Deleting twice is an error, not a silent success.
  EXPECT_EQ(ErrorOf([&] { tasks.Delete("night run"); }), "There is no task with the name night run.");
}

TEST(CrontabTasks, BadInputChangesNothing) {
  PrivateCrontab cron;
  TCrontabTasks tasks = cron.Tasks();
  cron.SetText(kForeign);
  TempDir d;
  WriteFileText(d.File("plain.sh"), "#!/bin/sh\n");
  // The file exists but lacks the run bit, so this case reaches the check for that and not the one
  // for a missing program.
  chmod(d.File("plain.sh").c_str(), 0644);
  // Starts from a valid task and makes one change, so the error that comes back is due to that
  // change alone.
  auto with = [&](auto change) {
    TScheduledTask t = cron.DailyJob("job");
    change(t);
    return ErrorOf([&] { tasks.Create(t); });
  };
  // A name of blanks counts as empty.
  EXPECT_EQ(with([](TScheduledTask &t) { t.Name = " "; }), "Please enter a task name.");
  EXPECT_EQ(with([](TScheduledTask &t) {
              t.Trigger.Kind = TTriggerKind::Once;
              // The date itself is valid, as 2020 was a leap year, so being past is the only
              // fault. The 02:30 in the message comes from DailyJob.
              t.Trigger.Start = {2020, 2, 29};
            }),
            "A task that runs once must start later: 2020-02-29 02:30 has passed.");
  EXPECT_EQ(with([](TScheduledTask &t) { t.Name = "a\nb"; }),
            "A task name must be one line without control characters.");
  EXPECT_EQ(with([](TScheduledTask &t) { t.ApplicationName = "/no/such/program"; }),
            "The program \"/no/such/program\" does not exist.");
  EXPECT_EQ(with([&](TScheduledTask &t) { t.ApplicationName = d.File("plain.sh"); }),
            "The program \"" + d.File("plain.sh") + "\" is not executable (chmod +x sets its run bit).");
  EXPECT_EQ(with([](TScheduledTask &t) { t.ApplicationName = "job.sh"; }),
            "The program \"job.sh\" must be given with its full path.");
  // The message shows the control character as \x0A, which keeps the message itself on one line.
  EXPECT_EQ(with([](TScheduledTask &t) { t.Parameters = {"a\nb"}; }),
            "The parameter \"a\\x0Ab\" holds a line break or a control character.");
  EXPECT_EQ(with([](TScheduledTask &t) { t.WorkingDirectory = "/no/such/folder"; }),
            "The folder \"/no/such/folder\" does not exist.");
  EXPECT_EQ(with([](TScheduledTask &t) {
              t.Trigger.Kind = TTriggerKind::Monthly;
              // Bit 30 is day 31, and the months are February (2) and April (8); neither has it.
              t.Trigger.MonthDays = 1 << 30;
              t.Trigger.Months = 2 | 8;
            }),
            "This schedule never runs: none of the chosen months has the chosen day.");
  EXPECT_EQ(cron.Text(), kForeign);

  // A table the layer cannot read is never written.
  const std::string broken = kForeign + "# >>> tabuvert task: x\n";
  cron.SetText(broken);
  EXPECT_NE(ErrorOf([&] { tasks.Create(cron.DailyJob("job")); }).find("line 6: the block of task \"x\" has no end"),
            std::string::npos);
  EXPECT_EQ(cron.Text(), broken);
}

TEST(CrontabTasks, MissingOrFailingCrontabCommand) {
  TCrontabTasks missing(TCrontab({"/nonexistent/crontab"}), TABUVERT_BINARY);
  EXPECT_EQ(ErrorOf([&] { missing.List(); }),
            "Cannot run \"/nonexistent/crontab -l\": No such file or directory. Scheduled tasks need the crontab "
            "command (Debian package cron).");
  // The command is given as a list of words, and -l is added at its end. Here "crontab" becomes $0
  // of the sh script and -l its $1, so the script fails whatever is asked. Its error text differs
  // from "no crontab for", so it is reported and not taken for an empty table.
  TCrontabTasks failing(TCrontab({"sh", "-c", "echo 'crontab: not allowed' >&2; exit 1", "crontab"}), TABUVERT_BINARY);
  EXPECT_EQ(ErrorOf([&] { failing.List(); }),
            "\"sh -c 'echo '\\''crontab: not allowed'\\'' >&2; exit 1' crontab -l\" failed (exit code 1): crontab: not "
            "allowed");
}

TEST(CrontabTasks, RunNowStartsTheTaskAndRecordsIt) {
  PrivateCrontab cron;
  TCrontabTasks tasks = cron.Tasks();
  TScheduledTask job = cron.DailyJob("now");
  job.Trigger.Start = {2099, 1, 1}; // not due: run-now ignores the schedule
  job.WorkingDirectory = cron.dir.Path();
  tasks.Create(job);
  tasks.RunNow("now");
  ASSERT_TRUE(WaitForFile(cron.dir.File("job.out")));
  // job.out exists as soon as the job's shell opens it, perhaps still empty. Waiting for the .last
  // file too lets the run be recorded before the results are read.
  ASSERT_TRUE(WaitForFile(TCrontabTasks::StateFile("now", ".last")));
  std::string out;
  TryReadFile(cron.dir.File("job.out"), out);
  EXPECT_EQ(out, "one two words\n");
  TTaskRunInfo info = tasks.RunInfo("now");
  ASSERT_TRUE(info.LastRun.has_value());
  // The time is compared loosely, with a minute to spare for a slow machine.
  EXPECT_LE(std::abs(std::time(nullptr) - *info.LastRun), 60);
  EXPECT_EQ(info.LastResult, 0);
  EXPECT_EQ(tasks.Status(job, std::time(nullptr)), TTaskStatus::Ready);
  EXPECT_EQ(ErrorOf([&] { tasks.RunNow("other"); }), "There is no task with the name other.");
}

TEST(CrontabTasks, RunningWhileTheWrapperHoldsTheLock) {
  PrivateCrontab cron;
  TCrontabTasks tasks = cron.Tasks();
  const std::string wait = cron.dir.File("wait.sh"), release = cron.dir.File("release");
  // The job reports its start with one file and runs until another appears, so the test decides
  // how long it lasts. The exit code 3 can be recognised later in the run record.
  WriteFileText(wait, "#!/bin/sh\ntouch '" + cron.dir.File("started") + "'\nwhile [ ! -f '" + release +
                          "' ]; do sleep 0.05; done\nexit 3\n");
  chmod(wait.c_str(), 0755);
  TScheduledTask job = cron.DailyJob("long job");
  job.ApplicationName = wait;
  job.Parameters.clear();
  tasks.Create(job);
  tasks.RunNow("long job");
  // Without this wait the status could be asked for before the wrapper has started the job.
  ASSERT_TRUE(WaitForFile(cron.dir.File("started")));
  EXPECT_EQ(tasks.Status(job, std::time(nullptr)), TTaskStatus::Running);
  // A second start while it runs is skipped.
  const std::string again =
      ShellQuote(TABUVERT_BINARY) + " --run-task 'long job' -- " + ShellQuote(cron.job) + " > /dev/null 2>&1";
  // The second start uses the same task name with another program, one that would write job.out.
  // It ends with 0, so a skipped start is not a failure, and the missing file shows that nothing
  // ran.
  EXPECT_EQ(std::system(again.c_str()), 0);
  EXPECT_FALSE(FileExists(cron.dir.File("job.out")));
  WriteFileText(release, "");
  ASSERT_TRUE(WaitForFile(TCrontabTasks::StateFile("long job", ".last")));
  // The .last file can appear shortly before the wrapper has let go of the lock, so the status is
  // polled for up to 200 times 50 ms, about ten seconds.
  for (int i = 0; i < 200 && tasks.Status(job, std::time(nullptr)) == TTaskStatus::Running; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A job that ended with a code other than 0 is still Ready; the code shows up in the run record
  // only.
  EXPECT_EQ(tasks.Status(job, std::time(nullptr)), TTaskStatus::Ready);
  EXPECT_EQ(tasks.RunInfo("long job").LastResult, 3);
  // Renamed, the task keeps its last run.
  TScheduledTask renamed = job;
  renamed.Name = "longer job";
  // State files are named after the task, so a rename has to carry them over or the last run would
  // be lost.
  tasks.Change("long job", renamed);
  EXPECT_EQ(tasks.RunInfo("longer job").LastResult, 3);
}

// The crontab line's command, pasted into a shell, runs the wrapper as cron would.
int RunCronCommand(const PrivateCrontab &cron, const std::string &name) {
  for (const auto &line : SplitLines(cron.Text())) {
    // Lines that begin with "#" include disabled and logon tasks, which cron would not run either.
    // The blank after the name keeps "later" from matching a longer name that begins with it.
    if (line.starts_with("#") || line.find("--run-task " + ShellQuote(name) + " ") == std::string::npos) continue;
    // Steps over the five time fields, one blank each. In "0 2 * * * cmd" the blanks are at 1, 3,
    // 5, 7 and 9, so the command starts at 10. An @reboot line has a single field and does not fit
    // this.
    size_t command = 0;
    for (int field = 0; field < 5; ++field)
      command = line.find(' ', command) + 1;
    // Starting in the root folder shows that the command depends on no current folder.
    std::string sh = "cd / && " + line.substr(command) + " > /dev/null 2>&1";
    int status = std::system(sh.c_str());
    // std::system returns a wait status from which the exit code must be taken; -1 stands for an
    // end without one, such as by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // FAIL() returns without a value and cannot be used in a function that returns int; this records
  // the failure and goes on.
  ADD_FAILURE() << "no crontab line for " << name;
  return -1;
}

TEST(TaskWrapper, RunsOnTheScheduledDaysOnlyAndOneTimeTasksRemoveThemselves) {
  PrivateCrontab cron;
  // The wrapper finds the crontab command in the settings.
  ForceDirectories(cron.home.Dir().File("Tabuvert"));
  WriteFileText(cron.home.Dir().File("Tabuvert/config.ini"),
                "[Tasks]\nCrontabCommand=" + ShellQuote(cron.command) + "\n");
  TCrontabTasks tasks = cron.Tasks();
  const TDate today = TDate::Today(std::time(nullptr));

  TScheduledTask later = cron.DailyJob("later");
  later.Trigger.Kind = TTriggerKind::Weekly;
  // The remainder turns Saturday (6) into Sunday (0), so the single bit is a day other than today.
  later.Trigger.WeekDays = 1 << ((today.WeekDay() + 1) % 7); // tomorrow's weekday
  later.Trigger.Start = today;
  tasks.Create(later);
  // Pasting the command bypasses cron's own weekday field, so it is the wrapper that has to see
  // that today is not a scheduled day. It then ends with 0, starts no job and records no run.
  EXPECT_EQ(RunCronCommand(cron, "later"), 0);
  EXPECT_FALSE(FileExists(cron.dir.File("job.out")));
  EXPECT_FALSE(tasks.RunInfo("later").LastRun.has_value());

  TScheduledTask once = cron.DailyJob("once today");
  once.Trigger.Kind = TTriggerKind::Once;
  once.Trigger.Start = today;
  once.Trigger.Hour = 0, once.Trigger.Minute = 0; // earlier today at whatever time the test runs
  once.Parameters = {"50%", "it's"};
  EXPECT_NE(ErrorOf([&] { tasks.Create(once); }).find("A task that runs once must start later: "), std::string::npos);
  // CrontabWithTask builds the block without the check that Create has just failed.
  cron.SetText(CrontabWithTask(cron.Text(), once.Name, &once, TABUVERT_BINARY)); // as if made earlier today
  EXPECT_EQ(RunCronCommand(cron, "once today"), 0);
  std::string out;
  EXPECT_TRUE(TryReadFile(cron.dir.File("job.out"), out));
  // The percent sign and the apostrophe pass through the crontab quoting, the shell and the
  // wrapper and reach the job unchanged.
  EXPECT_EQ(out, "50% it's\n");
  auto left = tasks.List();
  // After its run the wrapper has removed the block of the one-time task through the configured
  // crontab command and left the other task alone.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Name, "later");
}

TEST(TaskWrapper, LogonTasksGetAnAutostartEntry) {
  PrivateCrontab cron;
  // A fixed program path keeps the expected texts the same on any machine; nothing is started
  // here.
  TCrontabTasks tasks = cron.Tasks("/usr/bin/tabuvert");
  TScheduledTask t = cron.DailyJob("at logon");
  t.Trigger.Kind = TTriggerKind::AtLogon;
  tasks.Create(t);
  const std::string file = TCrontabTasks::AutostartFile("at logon");
  // The blank in the task name is written as %20 in the file name.
  EXPECT_EQ(file, cron.home.Dir().Path() + "/autostart/tabuvert-task-at%20logon.desktop");
  std::string text;
  ASSERT_TRUE(TryReadFile(file, text));
  EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nName=at logon\nComment=copies the shop\n"
                  "Exec=\"/usr/bin/tabuvert\" \"--run-task\" \"at logon\" \"--\" \"" +
                      cron.job + "\" \"one\" \"two words\"\nNoDisplay=true\nTerminal=false\nHidden=false\n");
  // Cron has no logon event, so the command stands behind a "#logon#" mark that cron skips. The
  // table still holds the task for listing and changing, while the desktop entry starts it.
  EXPECT_NE(cron.Text().find("\n#logon# /usr/bin/tabuvert --run-task 'at logon' -- "), std::string::npos);
  tasks.SetEnabled("at logon", false);
  ASSERT_TRUE(TryReadFile(file, text));
  // Switching off keeps the file and sets Hidden, which makes a desktop session ignore the entry;
  // deleting the task removes the file.
  EXPECT_TRUE(text.ends_with("Hidden=true\n"));
  tasks.Delete("at logon");
  EXPECT_FALSE(FileExists(file));
}

// The real crontab command on a user made for the test (needs root, as under CI).
TEST(RealCrontab, ThrowawayUser) {
  // Under CI a missing requirement is a failure, so the test cannot drop out unnoticed; elsewhere
  // it is skipped.
  const bool ci = std::getenv("CI") && std::string(std::getenv("CI")) == "true";
  if (geteuid() != 0 || std::system("command -v crontab > /dev/null && command -v useradd > /dev/null") != 0) {
    if (ci) FAIL() << "needs root and the crontab and useradd commands";
    GTEST_SKIP() << "needs root and the crontab and useradd commands";
  }
  // The process number keeps test runs at the same time from sharing a user.
  const std::string user = "tvcron" + std::to_string(getpid());
  ASSERT_EQ(std::system(("useradd -M -s /usr/sbin/nologin " + user).c_str()), 0);
  // Cleans up in the destructor, so it also happens when an ASSERT leaves the test early. The
  // table goes first because "crontab -u" needs the user to exist.
  struct Remove {
    std::string user;
    ~Remove() {
      [[maybe_unused]] int a = std::system(("crontab -u " + user + " -r > /dev/null 2>&1").c_str());
      [[maybe_unused]] int b = std::system(("userdel " + user).c_str());
    }
  } remove{user};
  // Supplies the job script; its private crontab command is not used here.
  PrivateCrontab files;
  TCrontab crontab({"crontab", "-u", user});
  TCrontabTasks tasks(crontab, TABUVERT_BINARY);
  EXPECT_TRUE(tasks.List().empty());
  crontab.Write(kForeign);
  TScheduledTask job = files.DailyJob("nightly copy");
  job.Parameters = {"50%", "it's"};
  tasks.Create(job);
  EXPECT_EQ(tasks.List(), std::vector<TScheduledTask>{job});
  // Debian's crontab -l prints the table as installed.
  EXPECT_TRUE(crontab.Read().starts_with(kForeign)) << crontab.Read();
  tasks.Delete("nightly copy");
  // After the task is gone, the real command too must give back the other lines byte for byte.
  EXPECT_EQ(crontab.Read(), kForeign);
}

} // namespace
} // namespace tabuvert::test
