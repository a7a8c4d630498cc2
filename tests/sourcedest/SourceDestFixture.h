#pragma once
// A MariaDB source database and an SQLite target file, logged on through the kinds'
// object factories, with a session context (ctx_) bound to them, so that source and
// destination options are made exactly as the session makes them. The documents folder (bad-record
// files) and the application-data folder point into temporary folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "options/SessionContext.h"
#include "platform/FileUtil.h"
#include "platform/NameValueList.h"
#include "support/ScopedEnv.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"

namespace tabuvert::test {

using TextRow = std::vector<std::optional<std::string>>;

class SourceDestFixture : public ::testing::Test {
protected:
  // The test database's name prefix, unique to each test program.
  virtual std::string DatabasePrefix() const { return "srcdest"; }
  void SetUp() override {
    TV_REQUIRE_MYSQL(server);
    RegisterMysqlClasses();
    RegisterSqliteClasses();
    db_ = std::make_unique<TestDatabase>(server, DatabasePrefix());
    NameValueList mysqlParams;
    mysqlParams.Add("mysql_server=" + server.host);
    mysqlParams.Add("mysql_port=" + std::to_string(server.port));
    mysqlParams.Add("mysql_username=" + server.user);
    mysqlParams.Add("mysql_password=" + server.password);
    mysqlParams.Add("mysql_database=" + db_->Name());
    source_ = std::make_unique<TDBObjectFactory>("Mysql");
    ASSERT_TRUE(source_->GetLogon()->LogonFromParams(mysqlParams));
    targetFile_ = dir_.File("target.db");
    WriteFileText(targetFile_, "");
    NameValueList sqliteParams;
    sqliteParams.Add("sqlite_database=" + targetFile_);
    target_ = std::make_unique<TDBObjectFactory>("Sqlite");
    ASSERT_TRUE(target_->GetLogon()->LogonFromParams(sqliteParams));
    sourceConvert_.SetConnection(&source_->GetConnection());
    targetConvert_.SetConnection(&target_->GetConnection());
    ctx_.sourceDBFactory = source_.get();
    ctx_.targetDBFactory = target_.get();
    ctx_.sourceConvertFactory = &sourceConvert_;
    ctx_.targetConvertFactory = &targetConvert_;
  }
  void TearDown() override {
    target_.reset();
    source_.reset();
    db_.reset();
  }

  void Mysql(const std::string &sql) { db_->Connection().Exec(sql); }
  void Sqlite(const std::string &sql) { target_->GetConnection().ExecSQL(sql); }
  std::vector<TextRow> SqliteRows(const std::string &sql) {
    auto q = target_->GetConnection().CreateQuery();
    q->SetSQL(sql);
    q->Open();
    std::vector<TextRow> out;
    for (; !q->Eof(); q->Next()) {
      TextRow r;
      for (size_t i = 0; i < q->FieldCount(); ++i)
        r.push_back(q->Fields(i).IsNull() ? std::nullopt : std::optional<std::string>(q->Fields(i).AsString()));
      out.push_back(r);
    }
    return out;
  }
  std::string SqliteValue(const std::string &sql) {
    auto rows = SqliteRows(sql);
    return rows.empty() || !rows[0][0] ? std::string() : *rows[0][0];
  }
  std::string BadFile(const std::string &table) const { return docs_.Path() + "/Tabuvert/" + table + "_bad.csv"; }
  const std::string &SourceDB() const { return db_->Name(); }

  TempDir dir_, docs_, appData_;
  ScopedEnv docsEnv_{"XDG_DOCUMENTS_DIR", docs_.Path()};
  ScopedEnv appDataEnv_{"XDG_CONFIG_HOME", appData_.Path()};
  std::unique_ptr<TestDatabase> db_;
  std::string targetFile_;
  std::unique_ptr<TDBObjectFactory> source_, target_;
  TDBConvertObjectFactory sourceConvert_, targetConvert_;
  TSessionContext ctx_; // the models under test are bound to it
};

} // namespace tabuvert::test
