// Parts whose controls are not filled yet: the source and destination areas, the column
// and item maps, the preview grid and the run. They are registered under their names with
// the roles' defaults, so every wizard opens, pages through and saves its session as it
// was loaded; each entry gives way to the part's own class.
#include "base/RttiUtil.h"
#include "gui/wizards/PartBases.h"

namespace tabuvert {

namespace {

template <class Base> void Pending(const char *className) {
  TRttiUtil::RegisterClass(TRttiUtil::QualifiedName(className), [] { return std::unique_ptr<TObject>(new Base()); });
}

} // namespace

void RegisterPendingPartClasses() {
  Pending<TSourceSetControllerBase>("T1ItemSourceSetController");
  Pending<TSourceSetControllerBase>("TNItemSourceSetController");
  Pending<TDestSetControllerBase>("T1ItemDestSetController");
  Pending<TDestSetControllerBase>("TNItemDestSetController");
  for (const char *package : {
           "TShowDataSourceUIPackage",
           "TNItemSourceSetUIPackage",
           "TTableDestUIPackage",
           "TNItemDestSetUIPackage",
       })
    Pending<TPartUIPackage>(package);
}

} // namespace tabuvert
