/*
 * Creates target tables by filling a table description and handing it to a table creator, which
 * runs the statements on the target's executor. The description comes from a mapped source table
 * or from a plain list of column types. The creator holds only a raw pointer to it, so each route
 * clears that pointer on success and on failure. Indexes of a mapped table are a second step,
 * which the caller starts after the table has been created.
 */
#include "schema/CreateDestTableCommand.h"

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "platform/Error.h"
#include "schema/TableCreator.h"
#include "schema/TableInfoMapper.h"

namespace tabuvert {

TCreateDestTableCommand::TCreateDestTableCommand(TDBObjectFactory &targetFactory)
    : executor_(targetFactory.GetSqlExecutor()), creator_(TTableCreator::Create(targetFactory.GetDBType())) {
  creator_->SetSqlExecutor(executor_);
}

TCreateDestTableCommand::~TCreateDestTableCommand() = default;

std::string
TCreateDestTableCommand::CreateFromSourceTable(TDBDictionary &sourceDictionary, const std::string &sourceKind,
                                               const std::string &sourceSchema, const std::string &targetTable,
                                               const std::string &targetSchema, const std::string &targetKind,
                                               const std::string &sourceTable) {
  // Cleared first, so that a failed creation cannot leave the indexes of an earlier table pending.
  indexesPending_ = false;
  TTableInfoMapper mapper(&sourceDictionary);
  std::unique_ptr<TTableInfo> info =
      mapper.Map(sourceKind, sourceSchema, targetTable, targetSchema, targetKind, sourceTable, keepSourceConstraints_);
  if (info->FieldNames.empty())
    throw Error("Can not create table " + targetTable + ": the source table " + sourceTable +
                    " has no columns or does not exist",
                ErrorKind::NotFound);
  creator_->SetTableInfo(info.get());
  try {
    creator_->CreateTable();
  } catch (...) {
    // The description is destroyed when the exception leaves this method; the creator must not
    // keep its address.
    creator_->SetTableInfo(nullptr);
    throw;
  }
  creator_->SetTableInfo(nullptr); // the structure goes; the index statements stay
  indexesPending_ = !creator_->IndexStatements().empty();
  return info->TableName;
}

void TCreateDestTableCommand::CreateIndexes() {
  if (!indexesPending_) return;
  // Cleared before the statements run, so a failure part way through is not repeated by a second
  // call.
  indexesPending_ = false;
  creator_->CreateIndexes();
}

std::string TCreateDestTableCommand::CreateFromFieldTypes(const std::string &schema, const std::string &table,
                                                          const NameValueList &types) {
  indexesPending_ = false;
  TTableInfo info;
  info.Schema = schema;
  info.TableName = creator_->CleanTableName(table);
  for (size_t i = 0; i < types.Count(); ++i) {
    const std::string &line = types[i];
    // An entry without "=" is a bare column name and gets an empty type; "id=int" gives the name
    // "id" and the type "int".
    bool named = line.find('=') != std::string::npos;
    std::string name = creator_->CleanFieldName(named ? types.Name(i) : line);
    info.FieldNames.push_back(name);
    info.FieldTypes.Add(name + "=" + (named ? types.ValueFromIndex(i) : std::string()));
    // The flags are stored under the cleaned name, the same key that FieldNames and FieldTypes
    // use.
    info.NullFlags.SetBoolValue(name, false);
    info.PrimaryKeys.SetBoolValue(name, false);
    info.AutoIncrements.SetBoolValue(name, false);
  }
  creator_->SetTableInfo(&info);
  try {
    creator_->CreateTableAndIndexes();
  } catch (...) {
    creator_->SetTableInfo(nullptr);
    throw;
  }
  creator_->SetTableInfo(nullptr);
  return info.TableName;
}

} // namespace tabuvert
