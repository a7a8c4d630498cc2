// A script made for a saved session runs that session by itself against the test MariaDB,
// directly and as the command of its crontab line pasted into a shell.
#include "../e2e/E2eFixture.h"
#include "TaskTestUtil.h"
#include "app/BatchFileCreator.h"
#include "app/ShellWords.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"

namespace tabuvert::test {
namespace {

class BatchFileRun : public E2eTest {
protected:
  // Runs a shell command as a user's shell would, in the work folder with the test's settings.
  int Shell(const std::string &command) {
    const std::string home = cron.home.Dir().Path();
    std::string sh = "cd " + ShellQuote(work.Path()) +
                     " && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + ShellQuote(home) +
                     " HOME=" + ShellQuote(home) + " sh -c " + ShellQuote(command) + " > /dev/null 2>&1";
    int status = std::system(sh.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  PrivateCrontab cron;
};

TEST_F(BatchFileRun, ScriptRunsTheSessionDirectlyAndFromItsCrontabLine) {
  CreateTargetTable("customers", "customers");
  // The session file holds no logon: making the script writes it.
  const std::string session = WriteSession("customers.uld", TableSession(Db(), "customers", "customers", 1), false);
  TMysqlDBLogonOption source;
  source.Server = mysql.host;
  source.Port = std::to_string(mysql.port);
  source.Username = mysql.user;
  source.Password = mysql.password;
  source.Database = Db();
  TSqliteDBLogonOption dest;
  dest.Database = target;
  TLogonBatchOptions options;
  options.SourceLogonOption = &source;
  options.TargetLogonOption = &dest;
  options.ProgramPath = TABUVERT_BINARY;
  options.PresetSessionFile(session);
  ASSERT_TRUE(options.Validate()) << options.ErrorMessage;
  options.CreateBatchFile();
  EXPECT_EQ(ReadTextFile(options.BatchFileName).find(mysql.password), std::string::npos);

  EXPECT_EQ(Shell(options.BatchFileName), 0) << ::testing::PrintToString(Log("customers.log"));
  ExpectSame({kCustomers, "select * from customers order by id", 2000});
  EXPECT_FALSE(Log("customers.log").empty());

  // Scheduled daily; the crontab line's command, pasted into a shell, runs it again.
  TScheduledTask task;
  task.Name = "customers nightly";
  task.ApplicationName = options.BatchFileName;
  task.Trigger.Kind = TTriggerKind::Daily;
  task.Trigger.Hour = 2;
  task.Trigger.Start = TDate::Today(std::time(nullptr));
  TCrontabTasks tasks = cron.Tasks();
  tasks.Create(task);
  std::string command;
  for (const auto &line : SplitLines(cron.Text()))
    if (line.starts_with("0 2 * * * ")) command = line.substr(10);
  ASSERT_NE(command, "") << cron.Text();
  DeleteFile(d.File("customers.log"));
  EXPECT_EQ(Shell(command), 0);
  ExpectSame({kCustomers, "select * from customers order by id", 2000}); // Replace: the same rows once
  EXPECT_FALSE(Log("customers.log").empty());
  TTaskRunInfo info = tasks.RunInfo(task.Name);
  ASSERT_TRUE(info.LastRun.has_value());
  EXPECT_EQ(info.LastResult, 0);
}

} // namespace
} // namespace tabuvert::test
