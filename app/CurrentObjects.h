#pragma once
// The objects the application publishes for the window face and the options layer.
// Set once while the application object is built, cleared when it is freed;
// only the application object assigns them.
#include "app/AppPlugins.h"

namespace tabuvert {

class TDBConvertObjectFactory;

struct TCurrentObjects {
  TDBToDBSessionObjectFactory *sessionObjectFactory = nullptr;
  bool isDBToDB = false;
  TDBObjectFactory *sourceDBFactory = nullptr;
  TDBObjectFactory *targetDBFactory = nullptr;
  TDBConvertObjectFactory *sourceConvertFactory = nullptr;
  TDBConvertObjectFactory *targetConvertFactory = nullptr;
};

const TCurrentObjects &CurrentObjects();

// Publishes other current objects for its lifetime and puts the previous ones back when it
// ends; for tests that build options models without an application object.
class TScopedCurrentObjects {
public:
  explicit TScopedCurrentObjects(const TCurrentObjects &objects);
  ~TScopedCurrentObjects();
  TScopedCurrentObjects(const TScopedCurrentObjects &) = delete;
  TScopedCurrentObjects &operator=(const TScopedCurrentObjects &) = delete;

private:
  TCurrentObjects previous_;
};

} // namespace tabuvert
