#pragma once
// The connection providers by name. Each provider registers a factory under its name
// ("MySQL", "SQLite"); TDBConnection::Create asks the registry. The registry registers the
// built-in providers itself on first use (a registration from a static initialiser would be
// dropped by the linker from a static library).
//
// A decorator wraps every connection the registry makes for one provider: tests install
// one to put a fault-injecting wrapper between the code under test and the real
// connection. Without a decorator Create returns the provider's own connection, so nothing
// is added to the statements and rows that go through it.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tabuvert {

class TDBConnection;

// Makes a new, unconnected connection of one provider.
using TConnectionFactory = std::function<std::unique_ptr<TDBConnection>()>;
// Takes a connection the provider made and returns the one handed out (usually a wrapper
// that owns it).
using TConnectionDecorator = std::function<std::unique_ptr<TDBConnection>(std::unique_ptr<TDBConnection>)>;

// Versions of the client libraries behind the built-in providers (for the About box).
std::string MysqlClientLibraryVersion();
std::string SqliteLibraryVersion();

class TProviderRegistry {
public:
  // The registry, with the built-in providers registered.
  static TProviderRegistry &Instance();

  // Registers or replaces the factory of a provider name (names compare without regard to case).
  void Register(std::string providerName, TConnectionFactory factory);
  bool IsKnown(std::string_view providerName) const;
  // The registered names, as registered, in registration order.
  std::vector<std::string> Names() const;
  // A new connection of the provider, through its decorator when one is set. Raises
  // Error(ErrorKind::NotFound) "Unknown provider: " + name for names not registered.
  std::unique_ptr<TDBConnection> Create(std::string_view providerName) const;

  // Sets the decorator of a provider name (registered or not yet); an empty one removes it.
  // Returns the decorator it replaces.
  TConnectionDecorator SetDecorator(std::string_view providerName, TConnectionDecorator decorator);

private:
  TProviderRegistry() = default;

  struct Entry {
    std::string name;
    TConnectionFactory factory;
    TConnectionDecorator decorator;
  };
  Entry *Find(std::string_view providerName);
  const Entry *Find(std::string_view providerName) const;

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Installs a decorator for one provider for the life of the object, then puts back the
// one it replaced.
class TScopedConnectionDecorator {
public:
  TScopedConnectionDecorator(std::string providerName, TConnectionDecorator decorator);
  ~TScopedConnectionDecorator();
  TScopedConnectionDecorator(const TScopedConnectionDecorator &) = delete;
  TScopedConnectionDecorator &operator=(const TScopedConnectionDecorator &) = delete;

private:
  std::string providerName_;
  TConnectionDecorator previous_;
};

} // namespace tabuvert
