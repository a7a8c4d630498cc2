/*
 * Keeps one process-wide list of entries, each pairing a provider name with a factory and an
 * optional decorator, and builds connections from it. Register and SetDecorator may come in either
 * order for a name, since each creates the entry if it is absent. The public methods take the
 * mutex themselves, while Find relies on its caller holding it.
 */
#include "db/access/ProviderRegistry.h"

#include <utility>

#include "db/access/DBConnection.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

std::unique_ptr<TDBConnection> CreateMysqlConnection();  // MysqlProvider.cpp
std::unique_ptr<TDBConnection> CreateSqliteConnection(); // SqliteProvider.cpp

namespace {
void RegisterBuiltins(TProviderRegistry &registry) {
  registry.Register("MySQL", CreateMysqlConnection);
  registry.Register("SQLite", CreateSqliteConnection);
}
} // namespace

TProviderRegistry &TProviderRegistry::Instance() {
  static TProviderRegistry registry;
  static std::once_flag builtins;
  // Registration goes through the reference because calling Instance() inside call_once would
  // deadlock.
  std::call_once(builtins, [] { RegisterBuiltins(registry); });
  return registry;
}

// The returned pointer is good only under the lock and until entries_ grows, which may move the
// entries.
TProviderRegistry::Entry *TProviderRegistry::Find(std::string_view providerName) {
  for (Entry &e : entries_)
    if (SameText(e.name, providerName)) return &e;
  return nullptr;
}

const TProviderRegistry::Entry *TProviderRegistry::Find(std::string_view providerName) const {
  return const_cast<TProviderRegistry *>(this)->Find(providerName);
}

void TProviderRegistry::Register(std::string providerName, TConnectionFactory factory) {
  std::lock_guard lock(mutex_);
  if (Entry *e = Find(providerName)) {
    // The decorator stays, so one set earlier also applies to the new factory. Registering "mysql"
    // over "MySQL" changes the listed spelling but not the position.
    e->name = std::move(providerName);
    e->factory = std::move(factory);
  } else {
    entries_.push_back({std::move(providerName), std::move(factory), {}});
  }
}

bool TProviderRegistry::IsKnown(std::string_view providerName) const {
  std::lock_guard lock(mutex_);
  const Entry *e = Find(providerName);
  // An entry holding only a decorator has no factory yet and doesn't count as known.
  return e && e->factory;
}

std::vector<std::string> TProviderRegistry::Names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const Entry &e : entries_)
    if (e.factory) names.push_back(e.name);
  return names;
}

std::unique_ptr<TDBConnection> TProviderRegistry::Create(std::string_view providerName) const {
  TConnectionFactory factory;
  TConnectionDecorator decorator;
  {
    // Both functions are copied out so that they run unlocked; the mutex isn't recursive, and a
    // factory or decorator may call the registry.
    std::lock_guard lock(mutex_);
    if (const Entry *e = Find(providerName)) factory = e->factory, decorator = e->decorator;
  }
  if (!factory) throw Error("Unknown provider: " + std::string(providerName), ErrorKind::NotFound);
  std::unique_ptr<TDBConnection> conn = factory();
  return decorator ? decorator(std::move(conn)) : std::move(conn);
}

TConnectionDecorator TProviderRegistry::SetDecorator(std::string_view providerName, TConnectionDecorator decorator) {
  std::lock_guard lock(mutex_);
  Entry *e = Find(providerName);
  if (!e) {
    // A decorator may come before its provider registers; the entry waits for the factory.
    entries_.push_back({std::string(providerName), {}, {}});
    e = &entries_.back();
  }
  return std::exchange(e->decorator, std::move(decorator));
}

// providerName_ is declared before previous_, so it is already set when SetDecorator reads it.
TScopedConnectionDecorator::TScopedConnectionDecorator(std::string providerName, TConnectionDecorator decorator)
    : providerName_(std::move(providerName)),
      previous_(TProviderRegistry::Instance().SetDecorator(providerName_, std::move(decorator))) {}

// Nested scopes for one provider must end in reverse order, or an ended scope's decorator comes
// back.
TScopedConnectionDecorator::~TScopedConnectionDecorator() {
  TProviderRegistry::Instance().SetDecorator(providerName_, std::move(previous_));
}

} // namespace tabuvert
