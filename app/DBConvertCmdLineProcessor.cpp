/*
 * Carries out one unattended run: it checks the input files, logs on to the databases and then
 * runs a workspace, a session or an SQL script, in that order of preference. Process drives the
 * steps and stops when the file check or the logon fails. The member file names carry the choice
 * from step to step, and sessionFileName_ has two uses: during Logon it names the file with the
 * connection sections, later the session being run. The run steps return nothing; they record Ran
 * or Problem in the result, from which the exit code is worked out.
 */
#include "app/DBConvertCmdLineProcessor.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/AppPlugins.h"
#include "app/ConvertSessionCmdHandler.h"
#include "base/Log.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {
// Extensions of the session kinds, used until the session layer answers itself.
bool HasSessionExtension(const std::string &file) {
  std::string ext = ExtractFileExt(file);
  for (const char *e : {".uld", ".ulq", ".uls", ".ula"})
    if (SameText(ext, e)) return true;
  return false;
}
} // namespace

bool TDBConvertCmdLineProcessor::Process() {
  // Set before Logon, which looks for its connection sections in this file. With a workspace the
  // logon still comes from here or from parameters, not from the sessions listed.
  sessionFileName_ = ParamValue("session");
  if (!HasAction()) {
    // A usage error: told on standard error, which a scheduled run may not show; the exit
    // code tells it too. The run itself goes on as asked (logon only).
    std::string name = ApplicationNameOf(TApp::ProgramPath());
    std::fprintf(stderr, "%s: nothing to run; give workspace=, session=, source_sql=, dest_sql= or sql= (see --help)\n",
                 name.empty() ? "tabuvert" : name.c_str());
  }
  workspaceFileName_ = ParamValue("workspace");
  if (!FilesToRunExist()) {
    Result().Problem();
    return false;
  }
  if (!Logon()) {
    Result().Problem();
    return false;
  }
  if (!workspaceFileName_.empty()) {
    RunWorkspace();
  } else if (!sessionFileName_.empty()) {
    RunSessionFile();
  } else {
    static const char *const kSqlKeys[][2] = {{"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    // Only the first key with a value counts: with source_sql=a.sql and sql=b.sql, a.sql runs and
    // b.sql is ignored. FilesToRunExist walks the keys in the same order and must stay in step.
    for (const auto &k : kSqlKeys) {
      sqlFileName_ = ParamValue(k[0]);
      if (sqlFileName_.empty()) continue;
      sqlTarget_ = k[1];
      RunSqlFile();
      break;
    }
  }
  // True means that the run got past the logon, not that it succeeded; later failures are in the
  // result.
  return true;
}

// The files the run reads (the workspace and the session, or else the SQL script that
// runs) must exist before any logon is tried: a mistyped path is told as such, not as a
// failed logon.
bool TDBConvertCmdLineProcessor::FilesToRunExist() {
  std::vector<std::pair<std::string, std::string>> files; // kind, path
  for (const char *key : {"workspace", "session"})
    if (!ParamValue(key).empty()) files.emplace_back(std::string(key) + " file", ParamValue(key));
  // SQL scripts are looked at only when neither file above is given, since otherwise none of them
  // would run.
  if (files.empty())
    for (const char *key : {"source_sql", "dest_sql", "sql"})
      if (!ParamValue(key).empty()) {
        files.emplace_back("sql file", ParamValue(key));
        break;
      }
  for (const auto &[kind, file] : files)
    if (std::string problem = InputFileProblem(file); !problem.empty()) {
      Logger().Error(kind + ": " + EscapeControls(file) + " " + problem);
      return false;
    }
  return true;
}

bool TDBConvertCmdLineProcessor::HasAction() const {
  for (const char *key : {"workspace", "session", "source_sql", "dest_sql", "sql"})
    if (!ParamValue(key).empty()) return true;
  return false;
}

// Looks for the words anywhere in the key, so a prefixed key such as mysql_database counts too;
// the value plays no part. One such key makes Logon ignore the session file's sections for both
// sides.
bool TDBConvertCmdLineProcessor::IsLogonByParams() const {
  for (const auto &p : Params()) {
    std::string key = LowerCase(ParamKey(p));
    if (key.find("database") != std::string::npos || key.find("server") != std::string::npos) return true;
  }
  return false;
}

bool TDBConvertCmdLineProcessor::SessionFileHasSection(const std::string &section) const {
  if (sessionFileName_.empty()) return false;
  IniFile ini(sessionFileName_, false);
  return ini.SectionExists(section);
}

namespace {
// A password parameter given as "-" is read from the first line of standard input, so that it
// never shows in the process list. The line is read once and serves every such parameter.
std::vector<std::string> WithPasswordsFromStdin(std::vector<std::string> params) {
  // Static and optional, so an empty line that was read differs from no line read yet, and a later
  // call reuses it.
  static std::optional<std::string> line;
  for (std::string &p : params) {
    const std::string key = LowerCase(ParamKey(p));
    if ((key != "password" && key != "mysql_password" && key != "sqlite_password") ||
        Trim(p.substr(p.find('=') + 1)) != "-")
      continue;
    if (!line) {
      std::string text;
      for (int c; (c = std::getchar()) != EOF && c != '\n';)
        text += char(c);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      line = text;
    }
    // The key and its equals sign stay as typed: with a line of abc, "password=-" becomes
    // "password=abc".
    p = p.substr(0, p.find('=') + 1) + *line;
  }
  return params;
}
} // namespace

bool TDBConvertCmdLineProcessor::Logon() {
  if (!sourceDBFactory_ && !targetDBFactory_) return true;
  auto &plugins = AppPlugins();
  bool byParams = IsLogonByParams();
  // Standard input is touched only for a logon by parameters; a logon from the session file must
  // not wait for it.
  const std::vector<std::string> params = byParams ? WithPasswordsFromStdin(Params()) : Params();
  auto logonFromParams = [&](TDBObjectFactory &f) {
    if (!plugins.logonFromParams) throw Error("logon by parameters is not available in this build.");
    return plugins.logonFromParams(f, params);
  };
  auto logonFromIni = [&](TDBObjectFactory &f, const char *section) {
    if (!plugins.logonFromIni) throw Error("logon from a session file is not available in this build.");
    return plugins.logonFromIni(f, sessionFileName_, section);
  };
  try {
    bool result = false;
    // A factory shared by both sides is logged on once, here, and either section of the session
    // file may supply its values; the block for the target then skips it.
    if (sourceDBFactory_) {
      if (byParams) {
        result = logonFromParams(*sourceDBFactory_);
      } else if (SessionFileHasSection("SourceDB")) {
        result = logonFromIni(*sourceDBFactory_, "SourceDB");
      } else if (targetDBFactory_ == sourceDBFactory_ && SessionFileHasSection("TargetDB")) {
        result = logonFromIni(*sourceDBFactory_, "TargetDB");
      } else {
        Logger().Error("Can not logon Source DB, no cmd params, no ini values.");
        return false;
      }
      if (!result) return false;
    }
    if (targetDBFactory_ && targetDBFactory_ != sourceDBFactory_) {
      if (byParams) {
        result = logonFromParams(*targetDBFactory_);
      } else if (SessionFileHasSection("TargetDB")) {
        result = logonFromIni(*targetDBFactory_, "TargetDB");
      } else {
        Logger().Error("Can not logon Target DB, no cmd params, no ini values.");
        return false;
      }
    }
    return result;
  } catch (const std::exception &e) {
    // Also takes in the two errors above about a logon the build lacks, so they reach the log and
    // Process sees a plain failure.
    Logger().Error(e.what());
    return false;
  }
}

bool TDBConvertCmdLineProcessor::IsSessionFile(const std::string &file) const {
  if (auto &isSession = AppPlugins().isSessionFile) return isSession(SessionObjectFactory(), file);
  return HasSessionExtension(file);
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (std::string problem = InputFileProblem(workspaceFileName_); !problem.empty()) {
    Logger().Error("workspace file: " + EscapeControls(workspaceFileName_) + " " + problem);
    Result().Problem();
    return;
  }
  Logger().Info(EscapeControls(workspaceFileName_));
  std::vector<std::string> lines = SplitLines(ReadTextFile(workspaceFileName_));
  if (std::all_of(lines.begin(), lines.end(), [](const std::string &l) { return Trim(l).empty(); })) {
    Logger().Error("workspace file: " + EscapeControls(workspaceFileName_) + " lists no session file.");
    Result().Problem();
    return;
  }
  // A failing session only marks a problem and the loop goes on: with three lines of which one
  // cannot run, the result has both Ran and Problem, which gives exit code 1; if all three cannot
  // run, it is 2.
  for (const auto &line : lines) {
    sessionFileName_ = line;
    RunSessionFile();
  }
}

void TDBConvertCmdLineProcessor::RunSessionFile() {
  if (std::string problem = InputFileProblem(sessionFileName_); !problem.empty()) {
    Logger().Error("session file: " + EscapeControls(sessionFileName_) + " " + problem);
    Result().Problem();
    return;
  }
  Logger().Info(EscapeControls(sessionFileName_));
  if (!IsSessionFile(sessionFileName_)) {
    Logger().Error("invalid session file: " + EscapeControls(sessionFileName_));
    Result().Problem();
    return;
  }
  if (!TConvertSessionCmdHandler::IsAvailable()) {
    Logger().Error("session file: " + EscapeControls(sessionFileName_) +
                   " can not run: running session files is not available in this build.");
    Result().Problem();
    return;
  }
  // A session that cannot be loaded (a table that no longer exists, a broken key) is
  // reported alone; the next line of a workspace still runs.
  try {
    TConvertSessionCmdHandler handler(SessionObjectFactory());
    bool complete = handler.RunSession(sessionFileName_, LogFileName());
    // An incomplete session still counts as run, giving 1. An exception skips this line, so a lone
    // session that throws gives 2.
    Result().Ran();
    if (!complete) Result().Problem();
  } catch (const std::exception &e) {
    Result().Problem();
    Logger().Error(e.what());
  }
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
  // A plain sql= script goes to the source when there is one, else to the target; source_sql= and
  // dest_sql= never fall back to the other side.
  TDBObjectFactory *factory = nullptr;
  if (sqlTarget_ == "source")
    factory = sourceDBFactory_;
  else if (sqlTarget_ == "dest")
    factory = targetDBFactory_;
  else if (sqlTarget_ == "check")
    factory = sourceDBFactory_ ? sourceDBFactory_ : targetDBFactory_;
  if (!factory) {
    Logger().Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    Result().Problem();
    return;
  }
  Logger().Info("start execute sql.");
  try {
    auto executor = TDBObjectFactory::CreateSqlExecutor(&factory->GetConnection());
    std::string script = ReadTextFile(sqlFileName_);
    Logger().Info(script);
    executor->ExecuteSql(script);
    Result().Ran();
  } catch (const std::exception &e) {
    Result().Problem();
    Logger().Error(std::string("exception: ") + e.what());
  }
  Logger().Info("end execute sql.");
}

} // namespace tabuvert
