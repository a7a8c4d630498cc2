/*
 * Keeps two maps from name to constructor, one for plain objects and one for components that take
 * an owner, and creates objects from them at run time. Both sit in one static made on first use,
 * and a name must be registered before it is created. An unknown name is logged on the "Global"
 * logger and then thrown, while a failed cast is only thrown.
 */
#include "base/RttiUtil.h"

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <memory>

#include "base/Log.h"
#include "platform/Error.h"

namespace tabuvert {

std::string DemangledClassName(const std::type_info &ti) {
  // The demangled name is allocated with malloc for the caller to free.
  struct Free {
    void operator()(char *p) const { std::free(p); }
  };
  int status = 0;
  std::unique_ptr<char, Free> d(abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status));
  // The raw type_info name stands in when demangling fails.
  std::string name = (status == 0 && d) ? std::string(d.get()) : std::string(ti.name());
  // Cuts after the last "::", so "tabuvert::TMysqlWriter" becomes "TMysqlWriter".
  size_t p = name.rfind("::");
  return p == std::string::npos ? name : name.substr(p + 2);
}

std::string TObject::ClassName() const { return DemangledClassName(typeid(*this)); }

namespace {
struct Registry {
  std::map<std::string, TRttiUtil::Constructor> classes;
  std::map<std::string, TRttiUtil::ComponentConstructor> components;
};
Registry &Reg() {
  static Registry r;
  return r;
}
[[noreturn]] void NotFound(const std::string &name) {
  std::string msg = "Can not find class type: " + name;
  GlobalLog().Error(msg);
  throw Error(msg, ErrorKind::NotFound);
}
} // namespace

std::string TRttiUtil::QualifiedName(const std::string &className) {
  // Drops one leading T; a name without it is kept whole, so "Foo" gives "UFoo.Foo".
  std::string base = (!className.empty() && className[0] == 'T') ? className.substr(1) : className;
  return "U" + base + "." + className;
}

void TRttiUtil::RegisterClass(const std::string &qualifiedName, Constructor ctor) {
  // Registering a name again replaces its earlier constructor.
  Reg().classes[qualifiedName] = std::move(ctor);
}

void TRttiUtil::RegisterComponent(const std::string &qualifiedName, ComponentConstructor ctor) {
  Reg().components[qualifiedName] = std::move(ctor);
}

bool TRttiUtil::IsRegistered(const std::string &qualifiedName) {
  return Reg().classes.count(qualifiedName) || Reg().components.count(qualifiedName);
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string &qualifiedName) {
  auto it = Reg().classes.find(qualifiedName);
  if (it == Reg().classes.end()) NotFound(qualifiedName);
  return it->second();
}

std::unique_ptr<TObject> TRttiUtil::CreateComponent(const std::string &qualifiedName, void *owner) {
  // Component constructors take precedence; a name registered only as a plain class is created
  // without the owner.
  auto it = Reg().components.find(qualifiedName);
  if (it != Reg().components.end()) return it->second(owner);
  auto c = Reg().classes.find(qualifiedName);
  if (c != Reg().classes.end()) return c->second();
  NotFound(qualifiedName);
}

void TRttiUtil::ClearForTesting() {
  Reg().classes.clear();
  Reg().components.clear();
}

void TRttiUtil::RaiseCastError(const std::string &base, const std::string &expected, const std::string &actual) {
  throw Error("Cast Error: " + base + " to " + expected + ", Real type: " + actual, ErrorKind::Cast);
}

} // namespace tabuvert
