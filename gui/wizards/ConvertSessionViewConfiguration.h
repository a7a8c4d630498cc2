#pragma once
// One session's part controllers, made for its kind and wired together: the configuration
// builds them, the form mapper loads, saves and validates them in order, and the agent
// runs the save, close and load flows.
#include <memory>
#include <string>
#include <vector>

namespace tabuvert {

class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertUIPackage;
class TDataConvertController;
class TDestSetControllerBase;
class TExecuteControllerBase;
class TItemMapControllerBase;
class TPreviewControllerBase;
class TSessionManager;
class TSourceDestControllerBase;
class TSourceSetControllerBase;

class TConvertSessionFormMapper {
public:
  void Add(TDataConvertController *controller) { controllers_.push_back(controller); }
  // Each failure is logged as "Class: <class>.LoadSessionOptions, <message>" and raised as
  // "Can not load session" (likewise for saving).
  void LoadAll();
  void SaveAll();
  // Stops at the first invalid controller, so only one message is shown.
  bool ValidateAll();
  const std::vector<TDataConvertController *> &Controllers() const { return controllers_; }

private:
  std::vector<TDataConvertController *> controllers_;
};

class TConvertSessionSaveLoadAgent {
public:
  TConvertSessionSaveLoadAgent(TConvertSessionFormMapper &mapper, TSessionManager *manager)
      : mapper_(mapper), manager_(manager) {}
  void SetSession(TConvertSession *session) { session_ = session; }

  // Validate, save the controllers, the save dialog; true when the session's file exists.
  bool Save();
  // True when the wizard may close; asks to save a changed session. Errors close.
  bool CanClose();
  // Reads the file into the session and pushes it into the views.
  void Load(const std::string &fileName);

private:
  TConvertSessionFormMapper &mapper_;
  TSessionManager *manager_;
  TConvertSession *session_ = nullptr;
};

class TConvertSessionViewConfiguration {
public:
  TConvertSessionViewConfiguration(TConvertSession &session, TConvertUIPackage &package,
                                   TConvertSessionObjectFactory &factory, TSessionManager *manager);
  ~TConvertSessionViewConfiguration();
  TConvertSessionViewConfiguration(const TConvertSessionViewConfiguration &) = delete;
  TConvertSessionViewConfiguration &operator=(const TConvertSessionViewConfiguration &) = delete;

  TSourceSetControllerBase &SourceSet() const { return *sourceSet_; }
  TDestSetControllerBase &DestSet() const { return *destSet_; }
  TItemMapControllerBase &ItemMap() const { return *itemMap_; }
  TSourceDestControllerBase &ColumnMap() const { return *columnMap_; }
  TPreviewControllerBase &Preview() const { return *preview_; }
  TDataConvertController &RowsSelect() const { return *rowsSelect_; }
  TExecuteControllerBase &Execute() const { return *execute_; }
  TDataConvertController &Misc() const { return *misc_; }
  TConvertSessionFormMapper &Mapper() { return mapper_; }
  TConvertSessionSaveLoadAgent &Agent() { return *agent_; }

  void PrepareRun();
  bool Run();
  void Stop();
  void ViewResult();
  bool CanClose();
  bool SaveSession();
  void LoadSessionFile(const std::string &fileName);

private:
  void SourceHandler();
  void DestHandler();
  void ColumnMapHandler();

  TConvertSession &session_;
  TConvertUIPackage &package_;
  std::vector<std::unique_ptr<TDataConvertController>> controllers_;
  TConvertSessionFormMapper mapper_;
  std::unique_ptr<TConvertSessionSaveLoadAgent> agent_;
  TSourceSetControllerBase *sourceSet_ = nullptr;
  TDestSetControllerBase *destSet_ = nullptr;
  TItemMapControllerBase *itemMap_ = nullptr;
  TSourceDestControllerBase *columnMap_ = nullptr;
  TPreviewControllerBase *preview_ = nullptr;
  TDataConvertController *rowsSelect_ = nullptr;
  TExecuteControllerBase *execute_ = nullptr;
  TDataConvertController *misc_ = nullptr;
};

// A controller or UI package of the window face by its role-table class name ("T" + name),
// made through the class registry and given the type texts; raises the registry's errors.
std::unique_ptr<TDataConvertController> NewPartController(const std::string &className,
                                                          const std::vector<std::string> &args = {});

} // namespace tabuvert
