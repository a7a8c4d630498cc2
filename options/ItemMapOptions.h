#pragma once
// Item-map models: how many items a session runs and, before each item, which source and
// destination the session's source and destination options describe. One table: one item.
// Many tables into one: one item per chosen table, all written through one writer. Many to
// many: one item per included row of a table map, each with its own field map; a missing
// destination table is created from its source before the item runs.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "options/DataConvertModel.h"
#include "options/FieldsMapStringTranslator.h"
#include "options/SessionContext.h"
#include "platform/NameValueList.h"

namespace tabuvert {

class TMyIniFile;

class TCreateDestTableCommand;
class TDBObjectFactory;
class TDestSetOptions;
class TSourceSetOptions;
class TTableCreateHelper;

class TItemMapOptions : public TDataConvertModel {
public:
  ~TItemMapOptions() override;

  // The session's set models (not owned).
  virtual void SetSourceSet(TSourceSetOptions *sourceSet) { sourceSet_ = sourceSet; }
  virtual void SetDestSet(TDestSetOptions *destSet) { destSet_ = destSet; }
  TSourceSetOptions *SourceSet() const { return sourceSet_; }
  TDestSetOptions *DestSet() const { return destSet_; }

  // The source set's item count.
  virtual int GetItemCount() const;
  // Points the source and destination options at item index (0-based).
  virtual void PrepareItem(int index) = 0;
  // After item index ran.
  virtual void AfterItem(int) {}
  // The source name of item index, without preparing it; empty when unknown.
  virtual std::string ItemSourceName(int index) const;

  // Nothing is stored; models of the same class are the same.
  void SaveToIni(TMyIniFile &, const std::string &) const override {}
  void LoadFromFile(const std::string &, const std::string &) override {}
  bool IsSame(const TDataConvertModel &other) const override;

protected:
  TItemMapOptions() = default;
  TSourceSetOptions &CheckedSourceSet() const;
  TDestSetOptions &CheckedDestSet() const;

  TSourceSetOptions *sourceSet_ = nullptr;
  TDestSetOptions *destSet_ = nullptr;
};

// Selects the source columns and sets the destination entries of the automatic column map
// (AutoColumnMap) between the source's columns (its selection, when it has one) and the
// destination table's columns. A source column without a destination is left out, and
// said in the run's log; when none has one, raises naming both tables.
class TSourceOptions;
class TTableDestOptions;
void MapColumnsAutomatically(TSourceOptions &source, TTableDestOptions &dest);

// One table into one table: one item, nothing to point.
class T1To1ItemMapOptions : public TItemMapOptions {
public:
  // A table destination without entries takes the automatic column map, so that columns
  // meet by name rather than by position.
  void PrepareItem(int) override;
};

// Many tables into one table: item i is the i-th chosen table; the destination stays.
class TNTo1ItemMapOptions : public TItemMapOptions {
public:
  // The source set prepares item index; the destination options learn that they take
  // many items and whether this one is the first or the last.
  void PrepareItem(int index) override;
};

// One row of a many-to-many map.
struct TItemMapItem {
  inline static const std::string kToBeCreated = "To Be Created";

  bool Include = true;
  std::string SourceName;
  std::string DestName; // a destination table, or "To Be Created"

  bool operator==(const TItemMapItem &o) const = default;
};
using TItemMapItems = std::vector<TItemMapItem>;

// "TableMaps": rows joined by "|", each include ("-1"/"0"), source and destination joined
// by ";" ("#" read as ";" when the text has no ";"). Reading keeps the included rows only;
// an unreadable include value (the empty text has none) raises the boolean error.
TItemMapItems ParseTableMaps(std::string_view text);
std::string FormatTableMaps(const TItemMapItems &rows);
// "FieldsMaps": source name=field map pairs as a comma list, items holding a blank, a
// control character, a comma or a double quote in double quotes. Reading removes every
// double quote and splits at every comma ("#" read as ";" when the text has no ";").
NameValueList ParseFieldsMaps(std::string_view text);
std::string FormatFieldsMaps(const NameValueList &maps);

// The source half of a many-to-many map: the rows' source names.
class TItemMapSourceColumnOptions : public TDataConvertModel {
public:
  // The rows (not owned; shared with the destination half).
  void SetRows(TItemMapItems *rows) { rows_ = rows; }
  virtual void SetSourceSet(TSourceSetOptions *sourceSet) { sourceSet_ = sourceSet; }

  std::vector<std::string> SourceNames() const;
  // Every name becomes an included row with an empty destination.
  void SetSourceNames(const std::vector<std::string> &names);

  void SaveToIni(TMyIniFile &, const std::string &) const override {}
  void LoadFromFile(const std::string &, const std::string &) override {}
  bool IsSame(const TDataConvertModel &) const override { return true; }

protected:
  TItemMapItems *rows_ = nullptr;
  TSourceSetOptions *sourceSet_ = nullptr;
};

// The chosen tables of the session's source set as rows.
class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
public:
  // "SelectedItems" (then legacy "SelectedTables", then "Tables") as rows.
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
};

// The destination half of a many-to-many map.
class TItemMapDestColumnOptions : public TDataConvertModel {
public:
  void SetRows(TItemMapItems *rows) { rows_ = rows; }
  virtual void SetSourceSet(TSourceSetOptions *sourceSet) { sourceSet_ = sourceSet; }
  virtual void SetDestSet(TDestSetOptions *destSet) { destSet_ = destSet; }

  // Makes the destination options ready to take the source's columns.
  virtual void PrepareFieldMap(const std::string &) {}
  // The name of the destination table to write, made when it is missing.
  virtual std::string EnsureDestTable(const std::string &name) { return name; }
  virtual void AfterItem() {}
  virtual std::string GetDestName(int row) const = 0;

  void SaveToIni(TMyIniFile &, const std::string &) const override {}
  void LoadFromFile(const std::string &, const std::string &) override {}
  bool IsSame(const TDataConvertModel &) const override { return true; }

protected:
  TItemMapItems *rows_ = nullptr;
  TSourceSetOptions *sourceSet_ = nullptr;
  TDestSetOptions *destSet_ = nullptr;
};

// Tables of a destination schema: the table map and field maps in the session file, and
// the creation of missing tables.
class TTableItemMapDestColumnOptions : public TItemMapDestColumnOptions {
public:
  // Unbound: without factories (reading and writing keys only).
  TTableItemMapDestColumnOptions() : TTableItemMapDestColumnOptions(TSessionContext{}) {}
  // Bound to the factories of both sides.
  explicit TTableItemMapDestColumnOptions(const TSessionContext &context);
  TTableItemMapDestColumnOptions(TDBObjectFactory *sourceFactory, TDBObjectFactory *targetFactory);
  ~TTableItemMapDestColumnOptions() override;

  void SetSourceSet(TSourceSetOptions *sourceSet) override;
  void SetDestSet(TDestSetOptions *destSet) override;

  // Source name=field map text, in order.
  const NameValueList &FieldMaps() const { return fieldMaps_; }
  // The stored field map of a source (the first line of its name, in any case); false when
  // there is none. Found through an index, so that a session of many tables loads and runs
  // in time linear in their number.
  bool FindFieldMap(const std::string &sourceName, std::string &text) const;
  void SetFieldMap(const std::string &sourceName, const std::string &text);
  bool Created() const { return created_; }
  TFieldsMapStringTranslator &Translator() { return translator_; }
  // The creation command, once a table had to be made; null before.
  TCreateDestTableCommand *CreateCommand() const { return command_.get(); }

  // Created table: every source column goes to the field of its place, dates detected,
  // and that map is stored for the source. Existing table: the stored map is applied;
  // without one, a table the row asked to have created (it exists by now, from an earlier
  // run) takes the automatic column map, and any other fails naming the source.
  void PrepareFieldMap(const std::string &sourceName) override;
  // Whether the current row's destination reads "To Be Created".
  void SetDestToBeCreated(bool toBeCreated) { destToBeCreated_ = toBeCreated; }
  // Re-reads the destination schema's tables; a missing table is created from the current
  // source (a table's structure, or a query's field kinds). Returns the table's name.
  std::string EnsureDestTable(const std::string &name) override;
  // Creates the indexes of the table this item created, after its rows.
  void AfterItem() override;
  std::string GetDestName(int row) const override;

  // "TableMaps" and "FieldsMaps".
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  // The field maps equal as texts, in order.
  bool IsSame(const TDataConvertModel &other) const override;

private:
  TDBObjectFactory *sourceFactory_;
  TDBObjectFactory *targetFactory_;
  void IndexFieldMaps();

  bool keepSourceConstraints_ = false; // the KeepSourceConstraints setting of the run
  NameValueList fieldMaps_;
  std::unordered_map<std::string, size_t> fieldMapIndex_; // lower-case name -> its first line
  bool created_ = false;
  bool destToBeCreated_ = false;
  std::unique_ptr<TTableCreateHelper> helper_;
  std::unique_ptr<TCreateDestTableCommand> command_;
  TFieldsMapStringTranslator translator_;
};

// Many tables to as many tables: one item per included row.
class TNToNItemMapOptions : public TItemMapOptions {
public:
  // The halves are made by the session object factory for the session's types.
  TNToNItemMapOptions(std::unique_ptr<TItemMapSourceColumnOptions> sourceColumns,
                      std::unique_ptr<TItemMapDestColumnOptions> destColumns);
  ~TNToNItemMapOptions() override;

  TItemMapItems &Rows() { return rows_; }
  const TItemMapItems &Rows() const { return rows_; }
  TItemMapSourceColumnOptions &SourceColumns() const { return *sourceColumns_; }
  TItemMapDestColumnOptions &DestColumns() const { return *destColumns_; }

  // Also given to the halves.
  void SetSourceSet(TSourceSetOptions *sourceSet) override;
  void SetDestSet(TDestSetOptions *destSet) override;

  // The included rows.
  int GetItemCount() const override;
  // The row of the index-th included row; raises "TNToNItemMapOptions.GetOriginIndex(" +
  // index + ")" when there is none.
  int GetOriginIndex(int index) const;
  // Source pointed at the row's table; destination table ensured (created when missing or
  // "To Be Created"); destination pointed at it; field map applied.
  void PrepareItem(int index) override;
  void AfterItem(int index) override;
  std::string ItemSourceName(int index) const override;

  // The source half, then the destination half.
  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  // Rows equal position by position, and the halves the same.
  bool IsSame(const TDataConvertModel &other) const override;

private:
  TItemMapItems rows_;
  std::unique_ptr<TItemMapSourceColumnOptions> sourceColumns_;
  std::unique_ptr<TItemMapDestColumnOptions> destColumns_;
};

} // namespace tabuvert
