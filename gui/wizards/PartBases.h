#pragma once
// The roles of the part controllers as the wizards call them. The concrete controllers of
// each session kind derive from these; the defaults suit a part that has nothing to do.
#include <cstdint>
#include <string>

#include "gui/wizards/DataConvertController.h"

namespace tabuvert {

class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertDlg;
class TDestSetOptions;
class TSourceSetOptions;

class TSourceSetControllerBase : public TDataConvertController {
public:
  // Set sources: keeps the chosen schema and tables in the model.
  virtual void CommitChoice() {}
  // Set sources: the model makes its source options from that choice.
  virtual void PrepareSourceFromChoice() {}
};

class TDestSetControllerBase : public TDataConvertController {
public:
  virtual void SetSourceSet(TSourceSetOptions *) {}
  // "View": the destination table's data (the last converted one for sets).
  virtual void ViewDestination() {}
};

class TItemMapControllerBase : public TDataConvertController {
public:
  virtual void RunEnded() {}
  // One item's result in a run (the "Result" and "Rows" columns).
  virtual void ShowItemResult(const std::string &, const std::string &, int64_t) {}
};

// Column map and preview work on the source and destination options inside the sets.
class TSourceDestControllerBase : public TDataConvertController {
public:
  virtual void SetSourceAndDest(TSourceSetOptions *sourceSet, TDestSetOptions *destSet) {
    sourceSet_ = sourceSet;
    destSet_ = destSet;
  }

protected:
  TSourceSetOptions *sourceSet_ = nullptr;
  TDestSetOptions *destSet_ = nullptr;
};

class TPreviewControllerBase : public TSourceDestControllerBase {
public:
  virtual void SelectColumn(int) {}
};

class TExecuteControllerBase : public TDataConvertController {
public:
  virtual void SetSession(TConvertSession *session) { session_ = session; }
  // Runs the session into the run page; true when every item converted completely.
  virtual bool Run() { return false; }
  virtual void Stop() {}

protected:
  TConvertSession *session_ = nullptr;
};

} // namespace tabuvert
