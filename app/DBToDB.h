#pragma once
// Database-to-database conversion program: creates the session object factory and
// runs the window face.
#include "app/DBConvertApp.h"

namespace tabuvert {

class TDBToDB : public TDBConvertApp {
public:
  void RunGUI() override;
  void CreateSessionObjectFactory() override;
  bool IsDBToDB() const override { return true; }

protected:
  TDBToDB() = default;
};

} // namespace tabuvert
