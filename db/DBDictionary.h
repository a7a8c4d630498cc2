#pragma once
// The database dictionary: answers questions about the objects of one connected database.
// TDBDictionary holds the connection (not owned) and a dialect helper for its provider;
// the kinds' dictionaries derive from TUniDBDictionary.
#include <memory>
#include <string>

#include "app/RttiUtil.h"

namespace tabuvert {

class TDBConnection;
class TDBHelper;

class TDBDictionary : public TObject {
public:
  TDBDictionary();
  ~TDBDictionary() override;

  // Binds the dictionary to a connection and creates the helper for its provider.
  void SetConnection(TDBConnection *connection);
  TDBConnection *GetConnection() const { return connection_; }
  const TDBHelper &Helper() const; // raises when no connection is set

  // The schema last chosen in an object tree.
  const std::string &ChosenSchema() const { return chosenSchema_; }
  void SetChosenSchema(std::string schema) { chosenSchema_ = std::move(schema); }

  virtual std::string NormalizeName(const std::string &name) const { return name; }
  virtual std::string GetDropTableStatement(const std::string &schema, const std::string &table) const;

  std::string QualifiedName(const std::string &schema, const std::string &table) const;
  std::string GetSelectStatement(const std::string &schema, const std::string &table) const;
  std::string GetCountStatement(const std::string &schema, const std::string &table) const;
  std::string GetProviderName() const;
  bool IsServerDatabase() const; // false for "access", "sqlite" and "dbf"
  std::string GetDatabaseName() const;
  bool CanCountFromResult(const std::string &statement) const;

private:
  TDBConnection *connection_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  std::string chosenSchema_;
};

// Base of the kinds' dictionaries: answers from the connection's metadata reads.
class TUniDBDictionary : public TDBDictionary {};

} // namespace tabuvert
