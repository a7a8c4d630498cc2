#pragma once
// Creates missing target tables without a dialog: from the mapped structure of a source
// table, or from a list of column types planned from a query's field kinds.
#include <memory>
#include <string>

#include "platform/NameValueList.h"

namespace tabuvert {

class TDBDictionary;
class TDBObjectFactory;
class TSqlExecutor;
class TTableCreator;

class TCreateDestTableCommand {
public:
  // Takes the target side's SQL executor and creates the table creator of its kind.
  explicit TCreateDestTableCommand(TDBObjectFactory &targetFactory);
  ~TCreateDestTableCommand();

  // Tables made from a source table keep its NOT NULL columns, defaults, indexes and
  // foreign keys (the KeepSourceConstraints setting); off by default.
  void SetKeepSourceConstraints(bool keep) { keepSourceConstraints_ = keep; }
  bool KeepSourceConstraints() const { return keepSourceConstraints_; }

  // Creates the target table from the structure of the source table, read with the source
  // dictionary and mapped to the target kind. The index statements are built and kept for
  // CreateIndexes. Returns the created table's name. Statement errors propagate.
  std::string CreateFromSourceTable(TDBDictionary &sourceDictionary, const std::string &sourceKind,
                                    const std::string &sourceSchema, const std::string &targetTable,
                                    const std::string &targetSchema, const std::string &targetKind,
                                    const std::string &sourceTable);
  // Runs the index statements of the table the last CreateFromSourceTable created, once;
  // nothing when they ran already or no table was created since.
  void CreateIndexes();
  bool IndexesPending() const { return indexesPending_; }
  // Creates a table of the given name=type columns (names cleaned for the kind) with no
  // keys or indexes. Returns the created table's name.
  std::string CreateFromFieldTypes(const std::string &schema, const std::string &table, const NameValueList &types);

  TTableCreator &TableCreator() const { return *creator_; }

private:
  TSqlExecutor *executor_ = nullptr;
  std::unique_ptr<TTableCreator> creator_;
  bool indexesPending_ = false;
  bool keepSourceConstraints_ = false;
};

} // namespace tabuvert
