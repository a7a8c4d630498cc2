#pragma once
// The unattended runner of a database conversion: logs on to both sides, then runs
// a workspace, one session file or one SQL script, reporting to the "cmdline" logger.
#include "app/CmdLineProcessor.h"

namespace tabuvert {

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
  using TCmdLineProcessor::TCmdLineProcessor;

  void SetSourceDBFactory(TDBObjectFactory *f) { sourceDBFactory_ = f; }
  void SetTargetDBFactory(TDBObjectFactory *f) { targetDBFactory_ = f; }
  void SetSourceConvertFactory(TDBConvertObjectFactory *f) { sourceConvertFactory_ = f; }
  void SetTargetConvertFactory(TDBConvertObjectFactory *f) { targetConvertFactory_ = f; }

protected:
  bool Process() override;

  // True when both sides are logged on (at once when neither has a factory).
  virtual bool Logon();
  void RunWorkspace();
  void RunSessionFile();
  void RunSqlFile();

  // True when any of workspace, session, source_sql, dest_sql or sql is given.
  bool HasAction() const;
  bool FilesToRunExist();
  bool IsLogonByParams() const;
  bool SessionFileHasSection(const std::string &section) const;
  bool IsSessionFile(const std::string &file) const;

  std::string workspaceFileName_;
  std::string sessionFileName_;
  std::string sqlFileName_;
  std::string sqlTarget_; // "source", "dest" or "check"
  TDBObjectFactory *sourceDBFactory_ = nullptr;
  TDBObjectFactory *targetDBFactory_ = nullptr;
  TDBConvertObjectFactory *sourceConvertFactory_ = nullptr;
  TDBConvertObjectFactory *targetConvertFactory_ = nullptr;
};

} // namespace tabuvert
