#pragma once
// The session object factory: it knows the session kinds (names, file extensions, dialog
// filters, INI section) and, for every source and destination type, which class plays
// which role; it composes the class names and creates the objects through the class
// registry. The conversion core never names a concrete options class: it asks here.
//
// TConvertSessionObjectFactory holds the tables and the creation rules;
// TDBToDBSessionObjectFactory fills the tables for database-to-database sessions.
// Rows of the window face (UI packages, controllers) stay in the tables; their classes
// are registered by the window face, so asking for one without it fails with the
// registry's "Can not find class type: " error.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "options/SessionContext.h"
#include "options/SessionFileSetting.h"
#include "platform/NameValueList.h"

namespace tabuvert {

class TConvertSession;
class TConvertSessionExecutor;
class TConvertTypeOptions;
class TDestOptions;
class TDestSetContainOptions;
class TDestSetOptions;
class TItemMapDestColumnOptions;
class TItemMapOptions;
class TItemMapSourceColumnOptions;
class TLogConvertOutputer;
class TObject;
class TSourceOptions;
class TSourceSetChoiceOptions;
class TSourceSetOptions;

// The kinds of session a set of type options describes.
enum class TSessionShape { OneToOne, ManyToOne, ManyToMany };

class TConvertSessionObjectFactory {
public:
  virtual ~TConvertSessionObjectFactory();
  TConvertSessionObjectFactory(const TConvertSessionObjectFactory &) = delete;
  TConvertSessionObjectFactory &operator=(const TConvertSessionObjectFactory &) = delete;

  // The factories every model it makes is bound to, and whether a window face runs.
  void SetContext(const TSessionContext &context) { context_ = context; }
  const TSessionContext &Context() const { return context_; }

  // "U" + name + ".T" + name: the registry name of a role-table class name.
  static std::string QualifiedClassName(const std::string &className);

  // ---- Session files (the command-line runner) ----
  // True when the file's extension, compared with regard to case, is one of the kinds'.
  virtual bool IsSessionFile(const std::string &fileName) const;
  // The session of the file: typed by its own section, else by its extension; the models
  // are read from the kind's section. Raises Error when the kind cannot be told.
  virtual std::unique_ptr<TConvertSession> LoadSession(const std::string &fileName);
  // Raises Error naming the value when the file's ConvertType is present but no kind of
  // this factory (empty included); a file without the key is typed by its extension.
  void CheckSessionKind(const std::string &fileName) const;
  virtual std::unique_ptr<TConvertSessionExecutor> CreateSessionExecutor(const std::string &fileName);
  // An output that writes into logFileName.
  virtual std::unique_ptr<TLogConvertOutputer> CreateLogOutputer(const std::string &fileName,
                                                                 const std::string &logFileName);

  // ---- Kinds ----
  // The kind registered for an extension (".uld"; case ignored); empty when none.
  std::string ConvertTypeOfExtension(const std::string &extension) const;
  // The kind's file setting; empty texts when the kind is not registered.
  TSessionFileSetting GetFileSetting(const std::string &convertType) const;
  // A new session of the kind of typeOptions (owned by the session), with the kind's file
  // setting.
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> typeOptions);
  static std::string SetItemNoun(const std::string &type);
  virtual bool ShowsNullIf() const { return true; }

  // ---- Role tables ----
  // The class name (without its "T") that plays role for a source or destination type;
  // "Csv" and "Tsv" are looked up as "Txt". Raise the "TryGetValue False" error for an
  // unknown role and the "Result Empty" error for a type without a class.
  std::string GetSourceTypeClass(const std::string &type, const std::string &role) const;
  std::string GetDestTypeClass(const std::string &type, const std::string &role) const;

  // ---- Creation by type and role ----
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string &sourceType);
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string &sourceType);
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string &destType);
  std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const std::string &destType);
  // Classes of the window face, created by name (the window face casts them).
  virtual std::unique_ptr<TObject> NewSourceUIPackage(const std::string &sourceType);
  virtual std::unique_ptr<TObject> NewSourceController(const std::string &sourceType);
  std::unique_ptr<TObject> NewSourceSetChoiceUIPackage(const std::string &sourceType);
  std::unique_ptr<TObject> NewSourceSetChoiceController(const std::string &sourceType);
  std::unique_ptr<TObject> NewDestUIPackage(const std::string &destType);
  std::unique_ptr<TObject> NewDestController(const std::string &destType);
  std::unique_ptr<TObject> NewDestSetContainUIPackage(const std::string &destType);
  std::unique_ptr<TObject> NewDestSetContainController(const std::string &destType);

  // ---- Creation by kind ----
  // The shape of the type options; raises "TConvertSessionObjectFactory." + operation +
  // " Error ConvertTypeOptions: " + their description for a plain source into a set.
  static TSessionShape ShapeOf(const TConvertTypeOptions &typeOptions, const std::string &operation);
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions &typeOptions);
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions &typeOptions);
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions &typeOptions);

  // ---- Parts of the wizards that depend on the kind ----
  // The class the window face makes for operation ("NewSourceAreaUIPackage",
  // "NewDestAreaUIPackage", "NewSourceSetController", "NewDestSetController",
  // "NewExecuteUIPackage", "NewExcuteController", "NewItemMapUIPackage",
  // "NewItemMapController", "NewPreviewUIPackage", "NewPreviewController",
  // "NewFieldMapUIPackage", "NewFieldMapController", "NewConvertUIPackage") and the type
  // texts its constructor takes. ClassName is empty where the operation makes nothing
  // (the item-map controller of a plain source into a set). Raises the operation's
  // "Error ConvertTypeOptions" for a kind it refuses, and Error for an unknown operation.
  struct TKindClass {
    std::string ClassName;
    std::vector<std::string> Args;
  };
  TKindClass KindClass(const std::string &operation, const TConvertTypeOptions &typeOptions) const;

  // ---- The halves of a many-to-many item map ----
  virtual std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string &sourceType) = 0;
  virtual std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string &destType) = 0;

  // ---- Wizard pages ----
  // The page class for an item type and a page role; raises "Error ItemType/DlgType: "
  // + item type + "/" + page role for any other pair.
  virtual std::string PageClassName(const std::string &itemType, const std::string &pageRole) const;

  // The tables, for the window face and for checks.
  const NameValueList &Extensions() const { return extensions_; }
  const std::map<std::string, NameValueList> &SourceRoles() const { return sourceRoles_; }
  const std::map<std::string, NameValueList> &DestRoles() const { return destRoles_; }

protected:
  TConvertSessionObjectFactory();
  // Creates and fills the tables; constructors of the final factories call it.
  void Initialize();

  virtual void InitExtensions() = 0;
  virtual void InitFileSettings() = 0;
  virtual void InitFormClasses() = 0;
  virtual void InitRoleClasses() = 0;

  void AddExtension(const std::string &extension, const std::string &convertType);
  void AddFileSetting(const std::string &convertType, const TSessionFileSetting &setting);
  // A row without registering a class (classes of the window face).
  void AddSourceRow(const std::string &type, const std::string &role, const std::string &className);
  void AddDestRow(const std::string &type, const std::string &role, const std::string &className);
  // A row whose class T ("T" + class name) is registered with the class registry; the
  // factory makes T itself, bound to its context (T has a constructor taking a TSessionContext).
  template <class T> void RegisterSourceRow(const std::string &type, const std::string &role);
  template <class T> void RegisterDestRow(const std::string &type, const std::string &role);

  NameValueList extensions_;
  std::map<std::string, TSessionFileSetting> fileSettings_;
  std::map<std::string, std::string> formClasses_;
  std::map<std::string, NameValueList> sourceRoles_;
  std::map<std::string, NameValueList> destRoles_;

private:
  template <class T> void AddModelMaker();
  // The model of the registry name: made here, bound to the context, when a row registered
  // it; otherwise by the class registry.
  template <class T> std::unique_ptr<T> NewModel(const std::string &qualifiedName) const;

  TSessionContext context_;
  std::map<std::string, std::function<std::unique_ptr<TObject>(const TSessionContext &)>> modelMakers_;

  static std::string TypeClass(const std::map<std::string, NameValueList> &table, const std::string &type,
                               const std::string &role, const char *operation, const char *side);
};

class TDBToDBSessionObjectFactory : public TConvertSessionObjectFactory {
public:
  TDBToDBSessionObjectFactory();
  ~TDBToDBSessionObjectFactory() override;

  bool ShowsNullIf() const override { return false; }

  // Only "TableSet"; raise "TDBToDBSessionObjectFactory." + operation + " Error SourceType: "
  // (or " Error DestType: ") + type otherwise.
  std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string &sourceType) override;
  std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string &destType) override;
  // Window-face classes of the many-to-many map, checked the same way.
  std::unique_ptr<TObject> NewItemMapSourceColumnController(const std::string &sourceType);
  std::unique_ptr<TObject> NewItemMapDestColumnController(const std::string &destType);
  std::unique_ptr<TObject> NewItemMapFiledsConfigColumnController(const std::string &destType);

  // Database pages first.
  std::string PageClassName(const std::string &itemType, const std::string &pageRole) const override;

protected:
  void InitExtensions() override;
  void InitFileSettings() override;
  void InitFormClasses() override {}
  void InitRoleClasses() override;
};

} // namespace tabuvert
