#include "db/DBLogon.h"

#include "app/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "db/access/UniProvider.h"
#include "platform/Error.h"

namespace tabuvert {

TDBLogon::TDBLogon(std::string kind) : kind_(std::move(kind)) {
  std::string normalized = NormalizeDBType(kind_);
  provider_ = TRttiUtil::CreateComponentAs<TUniProvider>(ProviderClassName(GetProviderName(normalized)), nullptr);
  connection_ = TDBObjectFactory::CreateConnection(normalized);
}

TDBLogon::~TDBLogon() {
  if (connection_) connection_->Disconnect();
}

bool TDBLogon::IsConnected() const { return connection_->Connected(); }

void TDBLogon::Disconnect() { connection_->Disconnect(); }

bool TDBLogon::EnsureConnected() {
  bool alive = false;
  std::unique_ptr<TDBHelper> helper = TDBObjectFactory::CreateDBHelper(kind_);
  std::string test = helper->GetTestStatement();
  if (test.empty()) {
    alive = connection_->Connected();
  } else if (connection_->Connected()) {
    try {
      std::unique_ptr<TDBQuery> q = connection_->CreateQuery();
      q->SetSQL(test);
      q->Open();
      alive = true;
    } catch (const Error &) {
      alive = false;
    }
  }
  if (alive) return true;
  try {
    connection_->Disconnect();
    connection_->Connect();
  } catch (const Error &e) {
    GlobalLog().Error(e.message());
  }
  return connection_->Connected();
}

} // namespace tabuvert
