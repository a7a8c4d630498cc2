/*
 * Decides which class serves each part of a conversion session and creates it, so callers need
 * only know a type such as "Table" and a role such as "SourceOptions". The final factory's
 * constructor runs Initialize, which fills the tables through the virtual Init methods; later
 * lookups only read those tables. A lookup goes from role to type to a short class name, which is
 * expanded to a registry name and then made either by a stored maker or by the class registry.
 * Loading a session file first settles its kind, then builds the session and lets it read the
 * file. Stored makers receive the context held at the moment of creation, so SetContext must run
 * before models are requested.
 */
#include "options/SessionObjectFactory.h"

#include "base/RttiUtil.h"
#include "engine/LogConvertOutputer.h"
#include "engine/SessionExecutor.h"
#include "options/ConvertSession.h"
#include "options/ConvertTypeOptions.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/ItemMapOptions.h"
#include "options/MyIniFile.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

namespace tabuvert {

// ---- TConvertSessionObjectFactory ----

TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;
TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

// Must be called from the constructor of the final class, as TDBToDBSessionObjectFactory does:
// during the base constructor the Init methods would still be pure virtual. Each table is emptied
// before it is filled, so a repeated call does not double the rows. The context is left as it is.
void TConvertSessionObjectFactory::Initialize() {
  extensions_.Clear();
  InitExtensions();
  fileSettings_.clear();
  InitFileSettings();
  formClasses_.clear();
  InitFormClasses();
  sourceRoles_.clear();
  destRoles_.clear();
  // The makers are cleared before InitRoleClasses because RegisterSourceRow and RegisterDestRow
  // fill them together with the role tables; clearing them afterwards would lose the context
  // binding.
  modelMakers_.clear();
  InitRoleClasses();
}

// "TableSourceOptions" becomes "UTableSourceOptions.TTableSourceOptions". The argument must come
// without its leading "T", as the role tables store it.
std::string TConvertSessionObjectFactory::QualifiedClassName(const std::string &className) {
  return "U" + className + ".T" + className;
}

// Stored as one text, ".uld=TableToTable". The name half serves IsSessionFile and the value half
// ConvertTypeOfExtension, so the extension must carry its dot.
void TConvertSessionObjectFactory::AddExtension(const std::string &extension, const std::string &convertType) {
  extensions_.Add(extension + "=" + convertType);
}

// A second setting for the same kind replaces the first. The keys of this map are also the list of
// kinds that CheckSessionKind accepts.
void TConvertSessionObjectFactory::AddFileSetting(const std::string &convertType, const TSessionFileSetting &setting) {
  fileSettings_[convertType] = setting;
}

void TConvertSessionObjectFactory::AddSourceRow(const std::string &type, const std::string &role,
                                                const std::string &className) {
  // The subscript creates the role's list with its first row. A role that gets no row stays absent
  // from the map, which TypeClass reports differently from a missing type.
  sourceRoles_[role].Add(type + "=" + className);
}

void TConvertSessionObjectFactory::AddDestRow(const std::string &type, const std::string &role,
                                              const std::string &className) {
  destRoles_[role].Add(type + "=" + className);
}

// Makes T available in two ways: through the class registry and through a maker of this factory
// that passes the context. Registering the same class for several types, as with
// TTableSourceOptions for "Table_Origin" and "Table", just stores an equivalent maker again.
template <class T> void TConvertSessionObjectFactory::AddModelMaker() {
  TRttiUtil::RegisterClass<T>(); // by name elsewhere: an unbound model
  // The key must equal what QualifiedClassName builds from the row, or NewModel will miss the
  // maker and fall back to the registry. The context is a parameter and not a capture, so a later
  // SetContext applies to the models made after it.
  modelMakers_[TRttiUtil::QualifiedName(DemangledClassName(typeid(T)))] = [](const TSessionContext &context) {
    return std::unique_ptr<TObject>(std::make_unique<T>(context));
  };
}

template <class T>
void TConvertSessionObjectFactory::RegisterSourceRow(const std::string &type, const std::string &role) {
  AddModelMaker<T>();
  // The first letter is cut off because the tables hold names without "T": "TTableSourceOptions"
  // is stored as "TableSourceOptions", and QualifiedClassName puts the letter back.
  AddSourceRow(type, role, DemangledClassName(typeid(T)).substr(1));
}

template <class T>
void TConvertSessionObjectFactory::RegisterDestRow(const std::string &type, const std::string &role) {
  AddModelMaker<T>();
  AddDestRow(type, role, DemangledClassName(typeid(T)).substr(1));
}

// Looks for a maker first and uses the registry only for names that no Register row supplied. T is
// the base type the caller wants, not the class that gets created.
template <class T> std::unique_ptr<T> TConvertSessionObjectFactory::NewModel(const std::string &qualifiedName) const {
  auto it = modelMakers_.find(qualifiedName);
  if (it == modelMakers_.end()) return TRttiUtil::CreateObjectAs<T>(qualifiedName);
  // The maker returns a TObject, so the result is cast to the requested base type here. The
  // context is read now, not when the row was registered.
  return TRttiUtil::Cast<T>(it->second(context_), "TObject");
}

// Looks at the name only; the file is not opened, and its ConvertType plays no part in the answer.
bool TConvertSessionObjectFactory::IsSessionFile(const std::string &fileName) const {
  const std::string ext = ExtractFileExt(fileName);
  if (ext.empty()) return false;
  for (size_t i = 0; i < extensions_.Count(); ++i)
    if (extensions_.Name(i) == ext) return true;
  return false;
}

std::string TConvertSessionObjectFactory::ConvertTypeOfExtension(const std::string &extension) const {
  return extension.empty() ? std::string() : extensions_.Value(extension);
}

// Returns a copy. An unregistered kind does not fail here: it yields empty texts, for which
// ModelSection answers "Convert".
TSessionFileSetting TConvertSessionObjectFactory::GetFileSetting(const std::string &convertType) const {
  auto it = fileSettings_.find(convertType);
  return it == fileSettings_.end() ? TSessionFileSetting() : it->second;
}

std::string TConvertSessionObjectFactory::SetItemNoun(const std::string &type) {
  return TConvertTypeOptions::SetItemNoun(type);
}

// Only the first existing section, in the order of the list, is examined; later ones are ignored
// even if they hold a ConvertType. A file with none of these sections passes, and LoadSession then
// has to settle the kind.
void TConvertSessionObjectFactory::CheckSessionKind(const std::string &fileName) const {
  TMyIniFile ini(fileName);
  for (const char *section : {"Load", "Unload", "Import", "Export", "Convert"}) {
    if (!ini.SectionExists(section)) continue;
    if (!ini.ValueExists(section, "ConvertType")) return; // the extension tells the kind
    std::string kind = ini.ReadString(section, "ConvertType");
    // The kind must match a registered name exactly, including letter case. An empty value is no
    // key of the map, so it reaches the error below.
    if (fileSettings_.count(kind)) return;
    std::string known;
    // The map is sorted, so the message lists the kinds alphabetically: for database sessions
    // "QueryToTable, TableSetToTable, TableSetToTableSet, TableToTable".
    for (const auto &[name, setting] : fileSettings_)
      known += (known.empty() ? "" : ", ") + name;
    throw Error(ini.KeyPlace(section, "ConvertType") + ": " + TMyIniFile::Shown(kind) + " is no session kind; one of " +
                known);
  }
}

// The check comes first so that a wrong ConvertType is reported with its place in the file, before
// anything is built from it. The type options must be complete before NewSession, which takes
// ownership of them.
std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadSession(const std::string &fileName) {
  CheckSessionKind(fileName);
  std::unique_ptr<TConvertTypeOptions> typeOptions = TConvertTypeOptions::ReadConvertType(fileName);
  // No type options came from the file itself, so the extension decides: ".ulq" gives
  // "QueryToTable". An extension without a kind ends the load.
  if (!typeOptions) {
    const std::string kind = ConvertTypeOfExtension(ExtractFileExt(fileName));
    if (kind.empty()) throw Error("Can not tell the session kind of file \"" + fileName + "\".");
    typeOptions = std::make_unique<TConvertTypeOptions>(kind);
  }
  // "SelectFile" and "SelectFileSet" are placeholders for a file type named elsewhere in the
  // session file. They are replaced before the session is created because classes are looked up by
  // the concrete type. If the file names "Csv", the two become "Csv" and "CsvSet".
  if (typeOptions->DestType == "SelectFile")
    typeOptions->DestType = TConvertTypeOptions::ReadSelectFileType(fileName);
  else if (typeOptions->DestType == "SelectFileSet")
    typeOptions->DestType = TConvertTypeOptions::ReadSelectFileType(fileName) + "Set";
  std::unique_ptr<TConvertSession> session = NewSession(std::move(typeOptions));
  session->LoadFromFile(fileName);
  return session;
}

std::unique_ptr<TConvertSession>
TConvertSessionObjectFactory::NewSession(std::unique_ptr<TConvertTypeOptions> typeOptions) {
  if (!typeOptions) throw Error("TConvertSessionObjectFactory.NewSession: no conversion type.");
  // The setting is a copy, fetched while typeOptions is still owned here; the next statement hands
  // the options over to the session.
  const TSessionFileSetting setting = GetFileSetting(typeOptions->ConvertType);
  return std::make_unique<TConvertSession>(*this, std::move(typeOptions), setting);
}

// This base version ignores the file name; it is there for overrides. The window-face flag is
// taken from the context at this call, so a later SetContext does not change an executor already
// made.
std::unique_ptr<TConvertSessionExecutor> TConvertSessionObjectFactory::CreateSessionExecutor(const std::string &) {
  auto executor = std::make_unique<TConvertSessionExecutor>();
  executor->SetDumpsRecentSession(context_.windowFace);
  return executor;
}

std::unique_ptr<TLogConvertOutputer> TConvertSessionObjectFactory::CreateLogOutputer(const std::string &,
                                                                                     const std::string &logFileName) {
  return std::make_unique<TLogConvertOutputer>(logFileName);
}

// Shared lookup of both role tables; operation and side only shape the error text. An unknown role
// and a type without a class raise different messages, both of kind NotFound.
std::string TConvertSessionObjectFactory::TypeClass(const std::map<std::string, NameValueList> &table,
                                                    const std::string &type, const std::string &role,
                                                    const char *operation, const char *side) {
  const std::string where = std::string("TConvertSessionObjectFactory.") + operation;
  auto it = table.find(role);
  if (it == table.end())
    throw Error(where + " TryGetValue False Error " + side + "/ClassType: " + type + "/" + role, ErrorKind::NotFound);
  // Only the lookup uses "Txt"; the errors keep the type the caller passed. Asking for "Csv" where
  // the role has no "Txt" row therefore fails with a message that names "Csv".
  const std::string lookup = SameText(type, "Csv") || SameText(type, "Tsv") ? std::string("Txt") : type;
  std::string cls = it->second.Value(lookup);
  // An empty class name covers both a missing row and a row without a class; the two cannot be
  // told apart here.
  if (cls.empty())
    throw Error(where + " Result Empty Error " + side + "/ClassType: " + type + "/" + role, ErrorKind::NotFound);
  return cls;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string &type, const std::string &role) const {
  return TypeClass(sourceRoles_, type, role, "GetSourceTypeClass", "SourceType");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string &type, const std::string &role) const {
  return TypeClass(destRoles_, type, role, "GetDestTypeClass", "DestType");
}

// ---- Creation by type and role ----

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const std::string &sourceType) {
  // For "Query" the table gives "QuerySourceOptions", the registry name is
  // "UQuerySourceOptions.TQuerySourceOptions", and the maker stored for that name returns the
  // model bound to the context.
  return NewModel<TSourceOptions>(QualifiedClassName(GetSourceTypeClass(sourceType, "SourceOptions")));
}

std::unique_ptr<TSourceSetChoiceOptions>
TConvertSessionObjectFactory::NewSourceSetChoiceOptions(const std::string &sourceType) {
  // Expects the type of one item, "Table" and not "TableSet", because the rows are kept under item
  // types. NewSourceSetOptions converts the type before it calls this.
  return NewModel<TSourceSetChoiceOptions>(
      QualifiedClassName(GetSourceTypeClass(sourceType, "SourceSetChoiceOptions")));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string &destType) {
  return NewModel<TDestOptions>(QualifiedClassName(GetDestTypeClass(destType, "DestOptions")));
}

std::unique_ptr<TDestSetContainOptions>
TConvertSessionObjectFactory::NewDestSetContainOptions(const std::string &destType) {
  // Takes the item type as well; in the database tables "Table" leads to TSchemaContainOptions.
  return NewModel<TDestSetContainOptions>(QualifiedClassName(GetDestTypeClass(destType, "DestSetContainOptions")));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceUIPackage(const std::string &sourceType) {
  // Window-face classes skip NewModel and go straight to the registry, so they get no context from
  // this factory. The same holds for the other package and controller methods below.
  return TRttiUtil::CreateObject(QualifiedClassName(GetSourceTypeClass(sourceType, "SourceUIPackage")));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceController(const std::string &sourceType) {
  return TRttiUtil::CreateObject(QualifiedClassName(GetSourceTypeClass(sourceType, "SourceController")));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(const std::string &sourceType) {
  return TRttiUtil::CreateObject(QualifiedClassName(GetSourceTypeClass(sourceType, "SourceSetChoiceUIPackage")));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceController(const std::string &sourceType) {
  return TRttiUtil::CreateObject(QualifiedClassName(GetSourceTypeClass(sourceType, "SourceSetChoiceController")));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestUIPackage(const std::string &destType) {
  return TRttiUtil::CreateObject(QualifiedClassName(GetDestTypeClass(destType, "DestUIPackage")));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestController(const std::string &destType) {
  return TRttiUtil::CreateObject(QualifiedClassName(GetDestTypeClass(destType, "DestController")));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainUIPackage(const std::string &destType) {
  return TRttiUtil::CreateObject(QualifiedClassName(GetDestTypeClass(destType, "DestSetContainUIPackage")));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainController(const std::string &destType) {
  return TRttiUtil::CreateObject(QualifiedClassName(GetDestTypeClass(destType, "DestSetContainController")));
}

// ---- Creation by kind ----

TSessionShape TConvertSessionObjectFactory::ShapeOf(const TConvertTypeOptions &typeOptions,
                                                    const std::string &operation) {
  // Callers may rely on getting one of the three shapes: anything that fits none of the tests
  // leaves by the exception, so their switches need no default.
  if (typeOptions.IsOneToOne()) return TSessionShape::OneToOne;
  if (typeOptions.IsManyToOne()) return TSessionShape::ManyToOne;
  if (typeOptions.IsManyToMany()) return TSessionShape::ManyToMany;
  throw Error("TConvertSessionObjectFactory." + operation +
              " Error ConvertTypeOptions: " + typeOptions.GetErrorDescription());
}

std::unique_ptr<TSourceSetOptions>
TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions &typeOptions) {
  // Role rows are kept per item type, so a set must be reduced to its item type before the
  // lookups. The one-to-one case does not use this value and passes SourceType unchanged.
  const std::string itemType = TConvertTypeOptions::SetItemType(typeOptions.SourceType);
  switch (ShapeOf(typeOptions, "NewSourceSetOptions")) {
  case TSessionShape::OneToOne:
    return std::make_unique<T1ItemSourceSetOptions>(NewSourceOptions(typeOptions.SourceType));
  case TSessionShape::ManyToOne:
    // Both set shapes use the same class and the same two parts; only the last text, "SetTypeNTo1"
    // or "SetTypeNToN", tells it which shape it serves.
    return std::make_unique<TNItemSourceSetOptions>(NewSourceOptions(itemType), NewSourceSetChoiceOptions(itemType),
                                                    "SetTypeNTo1");
  case TSessionShape::ManyToMany: break;
  }
  return std::make_unique<TNItemSourceSetOptions>(NewSourceOptions(itemType), NewSourceSetChoiceOptions(itemType),
                                                  "SetTypeNToN");
}

std::unique_ptr<TDestSetOptions>
TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions &typeOptions) {
  // Many sources into one destination still have a single destination, so they share the one-item
  // class with one-to-one. A refused combination already throws inside ShapeOf.
  if (ShapeOf(typeOptions, "NewDestSetOptions") != TSessionShape::ManyToMany)
    return std::make_unique<T1ItemDestSetOptions>(NewDestOptions(typeOptions.DestType));
  const std::string itemType = TConvertTypeOptions::SetItemType(typeOptions.DestType);
  return std::make_unique<TNItemDestSetOptions>(NewDestOptions(itemType), NewDestSetContainOptions(itemType));
}

std::unique_ptr<TItemMapOptions>
TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions &typeOptions) {
  switch (ShapeOf(typeOptions, "NewItemMapOptions")) {
  case TSessionShape::OneToOne: return std::make_unique<T1To1ItemMapOptions>();
  case TSessionShape::ManyToOne: return std::make_unique<TNTo1ItemMapOptions>();
  case TSessionShape::ManyToMany: break;
  }
  // The full set types are passed here, not the item types: the database factory's overrides
  // accept only "TableSet" and would reject "Table". Both calls are virtual, so each final factory
  // supplies its own halves.
  return std::make_unique<TNToNItemMapOptions>(NewItemMapSourceColumnOptions(typeOptions.SourceType),
                                               NewItemMapDestColumnOptions(typeOptions.DestType));
}

// Only names classes and their arguments; nothing is created. Operations that depend on the
// destination type or need special treatment are answered first, and the rest come from the table
// of rows at the end.
TConvertSessionObjectFactory::TKindClass TConvertSessionObjectFactory::KindClass(const std::string &operation,
                                                                                 const TConvertTypeOptions &t) const {
  const std::string &source = t.SourceType, &dest = t.DestType;
  const std::string sourceItem = TConvertTypeOptions::SetItemType(source);
  const std::string destItem = TConvertTypeOptions::SetItemType(dest);

  // By destination type.
  const bool destSetOfItems = dest == "TableSet" || dest == "MongoCollectionSet";
  // Just the single "Table" destination has a grid preview; any other type, "TableSet" included,
  // gets the neutral part. The shape is not checked for the preview operations.
  if (operation == "NewPreviewUIPackage") return {dest == "Table" ? "TGridPreviewUIPackage" : "TPartUIPackage", {}};
  if (operation == "NewPreviewController")
    return {dest == "Table" ? "TGridPreviewController" : "TNullPreviewController", {}};
  if (operation == "NewFieldMapUIPackage") return {destSetOfItems ? "TPartUIPackage" : "TFieldMapUIPackage", {}};
  if (operation == "NewFieldMapController") {
    // Unlike the field-map package, which has a default, the controller is refused for
    // destinations outside these cases.
    if (dest == "Table") return {"TTableFieldMapController", {}};
    if (destSetOfItems) return {"TNullFieldMapController", {}};
    throw Error("TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: " +
                t.GetErrorDescription());
  }
  if (operation == "NewConvertUIPackage")
    return {t.IsManyToMany() ? "TBatchConvertUIPackage" : "TConvertUIPackage", {}};
  // Must stay ahead of the rows: "NewItemMapController" has a row too, and ShapeOf would throw
  // there for a combination that fits no shape, whereas here the answer is an empty class name.
  if (operation == "NewItemMapController" && !t.IsOneToOne() && !t.IsManyToOne() && !t.IsManyToMany()) return {};

  // By kind: one-to-one, many-to-one, many-to-many.
  if (operation == "NewSourceAreaUIPackage") {
    // A single source takes its class from the role table, with "T" put back: "Table_Origin" gives
    // "TTableSourceUIPackage" and "Table" gives "TShowDataSourceUIPackage". The sets use one
    // general class and receive the item type as an argument.
    switch (ShapeOf(t, operation)) {
    case TSessionShape::OneToOne: return {"T" + GetSourceTypeClass(source, "SourceUIPackage"), {source}};
    case TSessionShape::ManyToOne: return {"TNItemSourceSetUIPackage", {sourceItem, "SetTypeNTo1"}};
    case TSessionShape::ManyToMany: break;
    }
    return {"TNItemSourceSetUIPackage", {sourceItem, "SetTypeNToN"}};
  }
  if (operation == "NewDestAreaUIPackage") {
    // One-to-one and many-to-one both end in one destination and share the role-table class; for
    // "Table" that is "TTableDestUIPackage" with the argument "Table".
    if (ShapeOf(t, operation) == TSessionShape::ManyToMany) return {"TNItemDestSetUIPackage", {destItem}};
    return {"T" + GetDestTypeClass(dest, "DestUIPackage"), {dest}};
  }
  // Built anew on each call because the arguments come from t. Each row holds one answer per
  // shape, in the order one-to-one, many-to-one, many-to-many.
  const struct Row {
    const char *operation;
    TKindClass oneToOne, manyToOne, manyToMany;
  } rows[] = {
      {"NewSourceSetController",
       {"T1ItemSourceSetController", {source}},
       {"TNItemSourceSetController", {sourceItem, "SetTypeNTo1"}},
       {"TNItemSourceSetController", {sourceItem, "SetTypeNToN"}}},
      {"NewDestSetController",
       {"T1ItemDestSetController", {dest}},
       {"T1ItemDestSetController", {dest}},
       {"TNItemDestSetController", {destItem}}},
      {"NewExecuteUIPackage",
       {"TConvertExecuteUIPackage", {}},
       {"TNItemConvertExecuteUIPackage", {}},
       {"TNItemConvertExecuteUIPackage", {}}},
      {"NewExcuteController",
       {"TConvertSessionExecuteController", {}},
       {"TNItemConvertSessionExecuteController", {}},
       {"TNItemConvertSessionExecuteController", {}}},
      {"NewItemMapUIPackage", {"TNullItemMapUIPackage", {}}, {"TNullItemMapUIPackage", {}}, {"TItemMapUIPackage", {}}},
      {"NewItemMapController",
       {"TNullItemMapController", {}},
       {"TNullItemMapController", {}},
       {"TNToNItemMapController", {}}},
  };
  for (const Row &row : rows) {
    // Texts are compared exactly, so callers must pass the operation as spelled in the rows. The
    // shape is examined only after a match; an unknown operation thus gets its own error below,
    // whatever the types are.
    if (operation != row.operation) continue;
    switch (ShapeOf(t, operation)) {
    case TSessionShape::OneToOne: return row.oneToOne;
    case TSessionShape::ManyToOne: return row.manyToOne;
    case TSessionShape::ManyToMany: return row.manyToMany;
    }
  }
  throw Error("TConvertSessionObjectFactory.KindClass: unknown operation " + operation);
}

// ---- Pages ----

std::string TConvertSessionObjectFactory::PageClassName(const std::string &itemType,
                                                        const std::string &pageRole) const {
  // The base class knows no pages, so it refuses every pair. Overrides answer their own pairs and
  // pass the rest here to share one error text.
  throw Error("Error ItemType/DlgType: " + itemType + "/" + pageRole, ErrorKind::NotFound);
}

// ---- TDBToDBSessionObjectFactory ----

TDBToDBSessionObjectFactory::TDBToDBSessionObjectFactory() { Initialize(); }
TDBToDBSessionObjectFactory::~TDBToDBSessionObjectFactory() = default;

// Each kind named here also needs an entry in InitFileSettings: without it, a file that states
// this kind is refused by CheckSessionKind, and one typed by extension gets empty settings.
void TDBToDBSessionObjectFactory::InitExtensions() {
  AddExtension(".uld", "TableToTable");
  AddExtension(".ulq", "QueryToTable");
  AddExtension(".uls", "TableSetToTable");
  AddExtension(".ula", "TableSetToTableSet");
}

void TDBToDBSessionObjectFactory::InitFileSettings() {
  // The values follow the field order of TSessionFileSetting: registry key, filter, extension,
  // section. The extension has no dot here, unlike in InitExtensions. All four kinds read their
  // models from "Load".
  AddFileSetting("TableToTable", {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"});
  AddFileSetting("QueryToTable", {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"});
  AddFileSetting("TableSetToTable",
                 {"SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls", "Load"});
  AddFileSetting("TableSetToTableSet", {"AllSessions", "Batch Table Import Session(*.ula)|*.ula", "ula", "Load"});
}

void TDBToDBSessionObjectFactory::InitRoleClasses() {
  // Rows of the window face carry only the class name; the window face registers them.
  AddSourceRow("Table_Origin", "SourceUIPackage", "TableSourceUIPackage");
  AddSourceRow("Table_Origin", "SourceController", "TableSourceController");
  AddSourceRow("Query_Origin", "SourceUIPackage", "QuerySourceUIPackage");
  AddSourceRow("Query_Origin", "SourceController", "QuerySourceController");
  // Plain "Table" and "Query" share the ShowDataSource classes, while the "_Origin" types above
  // have a package and controller of their own. Which window parts appear thus depends on the
  // exact type text.
  AddSourceRow("Table", "SourceUIPackage", "ShowDataSourceUIPackage");
  AddSourceRow("Table", "SourceController", "ShowDataSourceController");
  AddSourceRow("Query", "SourceUIPackage", "ShowDataSourceUIPackage");
  AddSourceRow("Query", "SourceController", "ShowDataSourceController");
  // Only "Table" has set-choice rows. Asking for the set choice of "Query" ends in the "Result
  // Empty" error.
  AddSourceRow("Table", "SourceSetChoiceUIPackage", "SchemaChoiceUIPackage");
  AddSourceRow("Table", "SourceSetChoiceController", "SchemaChoiceController");
  AddDestRow("Table", "DestUIPackage", "TableDestUIPackage");
  AddDestRow("Table", "DestController", "TableDestController");
  AddDestRow("Table", "DestSetContainUIPackage", "SchemaContainUIPackage");
  AddDestRow("Table", "DestSetContainController", "SchemaContainController");
  // From here on the rows also register their class and a maker, so these models are bound to the
  // context. "Table_Origin" and "Table" differ in their window classes but share one options
  // class, as do the two query types.
  RegisterSourceRow<TTableSourceOptions>("Table_Origin", "SourceOptions");
  RegisterSourceRow<TQuerySourceOptions>("Query_Origin", "SourceOptions");
  RegisterSourceRow<TTableSourceOptions>("Table", "SourceOptions");
  RegisterSourceRow<TQuerySourceOptions>("Query", "SourceOptions");
  RegisterSourceRow<TSchemaChoiceOptions>("Table", "SourceSetChoiceOptions");
  RegisterDestRow<TTableDestOptions>("Table", "DestOptions");
  RegisterDestRow<TSchemaContainOptions>("Table", "DestSetContainOptions");
}

namespace {
// Guards the five item-map methods below before they create anything; side is the label in the
// message, "SourceType" or "DestType".
void CheckTableSet(const std::string &type, const std::string &operation, const char *side) {
  if (type != "TableSet") throw Error("TDBToDBSessionObjectFactory." + operation + " Error " + side + ": " + type);
}
} // namespace

std::unique_ptr<TItemMapSourceColumnOptions>
TDBToDBSessionObjectFactory::NewItemMapSourceColumnOptions(const std::string &sourceType) {
  CheckTableSet(sourceType, "NewItemMapSourceColumnOptions", "SourceType");
  return std::make_unique<TTableItemMapSourceColumnOptions>();
}

std::unique_ptr<TItemMapDestColumnOptions>
TDBToDBSessionObjectFactory::NewItemMapDestColumnOptions(const std::string &destType) {
  CheckTableSet(destType, "NewItemMapDestColumnOptions", "DestType");
  // Only the destination half receives the context, as it stands at this call; the source half
  // above is built without one.
  return std::make_unique<TTableItemMapDestColumnOptions>(Context());
}

std::unique_ptr<TObject> TDBToDBSessionObjectFactory::NewItemMapSourceColumnController(const std::string &sourceType) {
  CheckTableSet(sourceType, "NewItemMapSourceColumnController", "SourceType");
  // The short name is written out here instead of coming from a role table, since "TableSet" is
  // the only type let through. The registry must know the class by the time of the call.
  return TRttiUtil::CreateObject(QualifiedClassName("TableItemMapSourceColumnController"));
}

std::unique_ptr<TObject> TDBToDBSessionObjectFactory::NewItemMapDestColumnController(const std::string &destType) {
  CheckTableSet(destType, "NewItemMapDestColumnController", "DestType");
  return TRttiUtil::CreateObject(QualifiedClassName("TableItemMapDestColumnController"));
}

std::unique_ptr<TObject>
TDBToDBSessionObjectFactory::NewItemMapFiledsConfigColumnController(const std::string &destType) {
  CheckTableSet(destType, "NewItemMapFiledsConfigColumnController", "DestType");
  return TRttiUtil::CreateObject(QualifiedClassName("TableItemMapFiledsConfigColumnController"));
}

// The role is matched first, then the item type. A known role with an unsuitable type, such as
// "Source" with "TableSet", matches nothing in its branch and drops to the base class, which
// throws.
std::string TDBToDBSessionObjectFactory::PageClassName(const std::string &itemType, const std::string &pageRole) const {
  if (pageRole == "Source") {
    if (itemType == "Table") return "TOpenTableDlg";
    if (itemType == "Query") return "TOpenQueryDlg";
  } else if (pageRole == "SourceSet" && itemType == "TableSet") {
    return "TSelectSourceDBSchemaDlg";
  } else if (pageRole == "Dest" && itemType == "Table") {
    return "TSetTableDlg";
  } else if (pageRole == "DestSet" && itemType == "TableSet") {
    return "TSelectDestDBSchemaDlg";
  } else if (pageRole == "Summary") {
    // The summary page is never refused: "Table" has a preview version, and any other item type
    // gets the simple one.
    return itemType == "Table" ? "TPreviewSummaryDlg" : "TSimpleSummaryDlg";
  } else if (pageRole == "Convert") {
    // The output page likewise exists for any item type; only the question whether it is a set
    // type selects between the two.
    return TConvertTypeOptions::IsSetType(itemType) ? "TOutputAllDlg" : "TOutputDlg";
  }
  return TConvertSessionObjectFactory::PageClassName(itemType, pageRole);
}

} // namespace tabuvert
