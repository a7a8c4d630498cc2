#pragma once
// A private crontab for the task tests: a crontab command that keeps the table in a file of
// a temporary folder, and an executable job script to schedule.
#include <sys/stat.h>

#include <string>

#include "app/CrontabTasks.h"
#include "platform/FileUtil.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

namespace tabuvert::test {

struct PrivateCrontab {
  PrivateCrontab() {
    // "crontab -l" prints the table or says there is none; "crontab -" installs standard input.
    WriteFileText(command, "#!/bin/sh\nf='" + table +
                               "'\ncase \"$1\" in\n"
                               "-l) [ -f \"$f\" ] || { echo \"no crontab for tester\" >&2; exit 1; }; cat \"$f\";;\n"
                               "-) cat > \"$f\";;\n*) exit 2;;\nesac\n");
    chmod(command.c_str(), 0755);
    WriteFileText(job, "#!/bin/sh\necho \"$@\" > '" + dir.File("job.out") + "'\n");
    chmod(job.c_str(), 0755);
  }
  std::string Text() const {
    std::string text;
    TryReadFile(table, text);
    return text;
  }
  void SetText(const std::string &text) const { WriteFileText(table, text); }
  TCrontabTasks Tasks(const std::string &program = TABUVERT_BINARY) const {
    return TCrontabTasks(TCrontab({command}), program);
  }
  // A daily task that starts the job script.
  TScheduledTask DailyJob(const std::string &name) const {
    TScheduledTask t;
    t.Name = name;
    t.ApplicationName = job;
    t.Parameters = {"one", "two words"};
    t.Comment = "copies the shop";
    t.Creator = "tester";
    t.Trigger.Kind = TTriggerKind::Daily;
    t.Trigger.Hour = 2;
    t.Trigger.Minute = 30;
    t.Trigger.Start = {2026, 12, 16};
    return t;
  }

  TempConfigHome home; // the wrapper's state files and the autostart folder
  TempDir dir;
  std::string table = dir.File("crontab.txt");
  std::string command = dir.File("fake-crontab");
  std::string job = dir.File("job.sh");
};

} // namespace tabuvert::test
