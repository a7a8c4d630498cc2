#pragma once
// The class registry: classes are made creatable by their qualified name
// ("U" + Base + "." + "T" + Base) at start-up, and created later from a name
// composed at run time. Registration happens in explicit Register...Classes()
// functions that start-up calls, never in static initialisers.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace tabuvert {

// Root of every class created by name.
class TObject {
public:
  virtual ~TObject() = default;
  std::string ClassName() const; // the C++ class name without namespace, e.g. "TMysqlWriter"
};

std::string DemangledClassName(const std::type_info &ti); // without namespace

class TRttiUtil {
public:
  using Constructor = std::function<std::unique_ptr<TObject>()>;
  using ComponentConstructor = std::function<std::unique_ptr<TObject>(void *owner)>;

  // "TMysqlWriter" -> "UMysqlWriter.TMysqlWriter".
  static std::string QualifiedName(const std::string &className);

  static void RegisterClass(const std::string &qualifiedName, Constructor ctor);
  static void RegisterComponent(const std::string &qualifiedName, ComponentConstructor ctor);
  template <class T> static void RegisterClass() {
    RegisterClass(QualifiedName(DemangledClassName(typeid(T))), [] { return std::unique_ptr<TObject>(new T()); });
  }
  static bool IsRegistered(const std::string &qualifiedName);

  // Raises (and logs at error level) "Can not find class type: " + name when unknown.
  static std::unique_ptr<TObject> CreateObject(const std::string &qualifiedName);
  static std::unique_ptr<TObject> CreateComponent(const std::string &qualifiedName, void *owner);

  // Typed variants: raise "Cast Error: " + baseName + " to " + expected + ", Real type: " + actual
  // when the object is not a T. baseName is "TObject", or "TComponent" for components.
  template <class T> static std::unique_ptr<T> CreateObjectAs(const std::string &qualifiedName) {
    return Cast<T>(CreateObject(qualifiedName), "TObject");
  }
  template <class T> static std::unique_ptr<T> CreateComponentAs(const std::string &qualifiedName, void *owner) {
    return Cast<T>(CreateComponent(qualifiedName, owner), "TComponent");
  }
  template <class T> static std::unique_ptr<T> Cast(std::unique_ptr<TObject> obj, const char *baseName) {
    if (T *t = dynamic_cast<T *>(obj.get())) {
      obj.release();
      return std::unique_ptr<T>(t);
    }
    RaiseCastError(baseName, DemangledClassName(typeid(T)), obj ? obj->ClassName() : std::string("nil"));
  }

  static void ClearForTesting();

private:
  [[noreturn]] static void RaiseCastError(const std::string &base, const std::string &expected,
                                          const std::string &actual);
};

} // namespace tabuvert
