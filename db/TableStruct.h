#pragma once
// The table a writer writes (or a reader reads), as the writers and the statement builder
// see it: the target kind, schema and table, the write mode and update key, the columns
// written in the order their values are supplied, and per column its field kind, database
// type text, date format and null text.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/access/FieldType.h"
#include "platform/NameValueList.h"
#include "platform/StrUtil.h"

namespace tabuvert {

class TDateFormatParser;
class TDBConnection;
class TDBObjectFactory;

// Orders names without regard to case.
struct TTextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

// Column name -> field kind, names compared without regard to case.
using TFieldKindMap = std::map<std::string, TFieldType, TTextLess>;

// Sample rows of a source: each row holds the column texts in source column order.
using TSampleRows = std::vector<std::vector<std::string>>;

class TTableStruct {
public:
  TTableStruct();
  virtual ~TTableStruct();
  TTableStruct(const TTableStruct &other);
  TTableStruct &operator=(const TTableStruct &other);

  std::string DBType; // kind name of the table's database ("Sqlite", "Mysql")
  std::string Schema;
  std::string TableName;
  std::string WriteMode;                    // "Replace", "Append", "Update" or "Upsert"
  std::string KeyField;                     // the update key column
  std::vector<std::string> TableFieldNames; // every column of the table
  std::vector<std::string> FieldNames;      // the columns written, in value order
  TFieldKindMap FieldKinds;
  NameValueList FieldDBTypes;            // name=database type text
  NameValueList DateFormats;             // name=date format
  NameValueList NullValues;              // name=the text that stands for null in that column
  std::vector<std::string> NumberFields; // numeric columns, used when FieldKinds is empty

  // The field kind of a column; ftUnknown when it has none.
  TFieldType FieldKind(std::string_view name) const {
    auto it = FieldKinds.find(name);
    return it == FieldKinds.end() ? TFieldType::ftUnknown : it->second;
  }

  // Empties the schema, table, key and every list and sets the write mode to "Replace";
  // the kind and the date parser stay.
  void Clear();
  // Sets the kind; a new kind also brings that kind's date parser (the plain parser for
  // an empty kind). Setting the same kind again changes nothing.
  void SetDBType(const std::string &kind);
  void SetFieldNames(std::vector<std::string> names) { FieldNames = std::move(names); }
  // The date parser of DBType (made on first use, and again after DBType changed).
  TDateFormatParser &DateParser();

  // name=kind-name lines ("id=ftLargeint") for FieldNames.
  NameValueList GetFieldTypeNames() const;
  bool IsDateTimeField(const std::string &name) const;
  // Some DateFormats value is "auto detect" (any case).
  bool HasAutoDetectDates() const;

  // Detects the formats of the "auto detect" date columns from sample rows.
  void ReadSourceSample(const TSampleRows &rows);
  // Detects date formats and number columns of every written column from sample rows.
  void ReadSourceSampleForToFile(const TSampleRows &rows);
  // Guesses every written column's field kind from sample rows.
  void ReadSourceSampleForFieldTypes(const TSampleRows &rows);

private:
  std::unique_ptr<TDateFormatParser> parser_;
  std::string parserKind_;
};

// A table of a connected database: the side's object factory fills the columns.
class TDBTableStruct : public TTableStruct {
public:
  // Keeps the factory (not owned) and takes its kind.
  void SetObjectFactory(TDBObjectFactory *factory);
  TDBObjectFactory *ObjectFactory() const { return factory_; }
  // Column types from the dictionary, then names and kinds from the table's empty result.
  void FillStruct();
  // Names and field kinds of the query's result columns (every column is written).
  void FetchFieldNamesAndTypes(const std::string &query);
  // The same on a given connection.
  void FetchFieldNamesAndTypes(TDBConnection &connection, const std::string &query);

private:
  TDBObjectFactory *factory_ = nullptr;
};

// The kind's date parser ("U" + kind + "DateFormatParser..."), the plain parser for an empty kind.
std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string &kind);

} // namespace tabuvert
