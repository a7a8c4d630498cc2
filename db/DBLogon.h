#pragma once
// The logon of one database kind: owns the kind's provider component and its connection,
// which exists (closed) for the whole life of the logon. The ways of logging on build on
// this class.
#include <memory>
#include <string>

#include "app/RttiUtil.h"

namespace tabuvert {

class TDBConnection;
class TUniProvider;

class TDBLogon : public TObject {
public:
  // Creates the provider component and the connection of the kind (raises the registry's
  // error for a kind without a provider).
  explicit TDBLogon(std::string kind);
  ~TDBLogon() override;

  const std::string &GetDBType() const { return kind_; }
  TDBConnection &GetConnection() const { return *connection_; }
  TUniProvider &GetProvider() const { return *provider_; }

  virtual bool IsConnected() const;
  // Closes the connection.
  virtual void Disconnect();
  // Runs the kind's test statement (or, without one, asks the connection whether it is
  // open); when the connection is not alive, connects again. Returns whether it is open.
  virtual bool EnsureConnected();

protected:
  std::string kind_;
  std::unique_ptr<TUniProvider> provider_;
  std::unique_ptr<TDBConnection> connection_;
};

} // namespace tabuvert
