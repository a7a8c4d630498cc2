#pragma once
// What the options models of a session work with: the database object factories and the
// convert object factories of both sides, and whether a window face runs the sessions.
// Start-up (or a test) hands one to the session object factory, which gives it to every
// model it makes. Nothing here is owned; the factories outlive the sessions.
namespace tabuvert {

class TDBConvertObjectFactory;
class TDBObjectFactory;

struct TSessionContext {
  TDBObjectFactory *sourceDBFactory = nullptr;
  TDBObjectFactory *targetDBFactory = nullptr;
  TDBConvertObjectFactory *sourceConvertFactory = nullptr;
  TDBConvertObjectFactory *targetConvertFactory = nullptr;
  bool windowFace = false; // runs dump the session into "recent.<ext>" first
};

} // namespace tabuvert
