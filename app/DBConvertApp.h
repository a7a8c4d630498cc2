#pragma once
// The database-conversion layer of the application object: binds a source and a
// target database kind by name, owns one database object factory per kind and
// one convert object factory per side, and runs the command-line processor.
#include <memory>
#include <string>

#include "app/ConvertApp.h"
#include "db/DBObjectFactory.h"
#include "engine/DBConvertObjectFactory.h"

namespace tabuvert {

class TDBConvertApp : public TConvertApp {
public:
  // The singleton as a TDBConvertApp; raises "TDBConvertApp not create." when there is none.
  static TDBConvertApp &GetDBConvertApp();

  bool RunCommandLine() override;
  std::string GetSystemInfo() const override;
  void CreateDBFactories() override;
  void FreeDBFactories() override;
  TDBLogonOption *GetSourceLogonOption() const override;
  TDBLogonOption *GetTargetLogonOption() const override;
  TSessionContext MakeSessionContext() const override;

  // Set the source / target kind name from DBTypePair().
  virtual void GetSourceDBType();
  virtual void GetTargetDBType();
  // True makes source and target share one database object factory.
  virtual bool IsSameDBType() const { return false; }

  // "DB Type: " + kind + CR LF + "Version: " + server version; empty without a factory
  // or with a closed connection.
  std::string GetSourceDBDescription() const;
  std::string GetTargetDBDescription() const;

  const std::string &SourceDBType() const { return sourceDBType_; }
  const std::string &TargetDBType() const { return targetDBType_; }
  TDBObjectFactory *SourceDBFactory() const { return sourceDBFactory_.get(); }
  TDBObjectFactory *TargetDBFactory() const { return targetDBFactory_; }
  TDBConvertObjectFactory *SourceConvertFactory() const { return sourceConvertFactory_.get(); }
  TDBConvertObjectFactory *TargetConvertFactory() const { return targetConvertFactory_.get(); }

protected:
  TDBConvertApp() = default;
  // The fixed text the two kinds come from: source kind + "To" + target kind; a short
  // kind ("My") is widened to its kind name.
  virtual std::string DBTypePair() const { return ""; }

  std::string sourceDBType_;
  std::string targetDBType_;
  std::unique_ptr<TDBObjectFactory> sourceDBFactory_;
  std::unique_ptr<TDBObjectFactory> ownTargetDBFactory_; // absent when shared with the source
  TDBObjectFactory *targetDBFactory_ = nullptr;
  std::unique_ptr<TDBConvertObjectFactory> sourceConvertFactory_;
  std::unique_ptr<TDBConvertObjectFactory> targetConvertFactory_;
};

// Splits "MysqlToSqlite" at the first "To" and widens short kinds: {"Mysql", "Sqlite"}.
// Without "To" both kinds are empty.
std::pair<std::string, std::string> SplitDBTypePair(const std::string &pair);

} // namespace tabuvert
