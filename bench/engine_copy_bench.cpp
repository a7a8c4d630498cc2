// Copies a MySQL table into a new SQLite file through tabuvert's own engine, put together
// as a "TableToTable" item with default options runs it: the target table is created from
// the source structure by the SQLite table creator, then the database reader, the record
// loop and the SQLite writer append every row. scripts/bench.sh runs it when the tabuvert
// program cannot run a session file yet, or when asked to.
//
//   bench_engine_copy <source table> <sqlite file> [target table]
//
// Reads the server from TV_MYSQL_HOST, TV_MYSQL_PORT, TV_MYSQL_USER, TV_MYSQL_PASSWORD and
// TV_MYSQL_DATABASE; prints "rows <n>", "errors <n>" and "seconds <s>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/TableStruct.h"
#include "db/access/DBConnection.h"
#include "engine/ConvertItem.h"
#include "engine/Converter.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DBReader.h"
#include "engine/DBWriter.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/ConvertSettings.h"
#include "platform/KnownFolders.h"
#include "schema/TableCreator.h"
#include "schema/TableInfoMapper.h"

using namespace tabuvert;

namespace {

std::string Env(const char *name) {
  const char *v = getenv(name);
  if (!v || !*v) throw std::runtime_error(std::string("missing ") + name + " (start scripts/test-servers.sh)");
  return v;
}

} // namespace

int main(int argc, char **argv) {
  try {
    if (argc < 3) throw std::runtime_error("usage: bench_engine_copy <source table> <sqlite file> [target table]");
    const std::string table = argv[1], file = argv[2], target = argc > 3 ? argv[3] : argv[1];
    auto start = std::chrono::steady_clock::now();
    RegisterMysqlClasses();
    RegisterSqliteClasses();

    auto source = TDBObjectFactory::CreateConnection("Mysql");
    source->SetServer(Env("TV_MYSQL_HOST"));
    source->SetPort(atoi(Env("TV_MYSQL_PORT").c_str()));
    source->SetUsername(Env("TV_MYSQL_USER"));
    source->SetPassword(Env("TV_MYSQL_PASSWORD"));
    source->SetDatabase(Env("TV_MYSQL_DATABASE"));
    source->Connect();
    std::filesystem::remove(file);
    auto dest = TDBObjectFactory::CreateConnection("Sqlite");
    dest->SetDatabase(file);
    dest->Connect();

    // The target table, made from the source structure.
    auto sourceDictionary = TDBObjectFactory::CreateDictionary(source.get());
    TTableInfoMapper mapper([&](const std::string &schema, const std::string &name) {
      return sourceDictionary->GetTableInfo(schema, name);
    });
    auto info = mapper.Map("Mysql", source->Database(), target, "", "Sqlite", table);
    TUniSqlExecutor executor;
    executor.SetConnection(dest.get());
    auto creator = TTableCreator::Create("Sqlite");
    creator->SetSqlExecutor(&executor);
    creator->SetTableInfo(info.get());
    if (!creator->CreateTableAndIndexes()) throw std::runtime_error("the target table was not created");

    // The reader and writer as the session's source and destination options make them, with
    // the settings of config.ini as the program reads them at start-up.
    const TConvertSettings settings = TConvertSettings::Load(ConfigIniPath());
    TDBConvertObjectFactory sourceSide(settings), destSide(settings);
    sourceSide.SetConnection(source.get());
    destSide.SetConnection(dest.get());
    std::unique_ptr<TDBReader> reader = sourceSide.CreateReader();
    reader->SetItemType("Table");
    reader->SetSchemaName(source->Database());
    reader->SetTableName(table);
    reader->SetSQL(sourceDictionary->GetSelectStatement(source->Database(), table));

    auto destDictionary = TDBObjectFactory::CreateDictionary(dest.get());
    TDBTableStruct ts;
    ts.SetDBType("Sqlite");
    ts.TableName = target;
    ts.WriteMode = "Append";
    ts.FieldDBTypes = destDictionary->GetDBFieldTypes("", target);
    ts.FetchFieldNamesAndTypes(*dest, destDictionary->GetSelectStatement("", target) + " where 1=0");
    std::unique_ptr<TUniDBWriter> writer = destSide.CreateWriter();
    writer->SetTableStruct(&ts);

    TReaderSource itemSource(reader.get());
    TWriterDest itemDest(writer.get());
    TConvertItem item;
    item.SetSource(&itemSource);
    item.SetDest(&itemDest);
    TGridDataConverter loop;
    loop.SetConvertItem(&item);
    loop.Execute();

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("rows %lld\nerrors %lld\nseconds %.3f\n", (long long)loop.Status().Converted,
                (long long)loop.Status().Errors, seconds);
    if (!loop.Status().ErrorText.empty()) std::fprintf(stderr, "last error: %s\n", loop.Status().ErrorText.c_str());
    return loop.Status().Errors == 0 ? 0 : 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_engine_copy: %s\n", e.what());
    return 1;
  }
}
