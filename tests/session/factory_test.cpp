// The session object factory: kinds, extensions and file settings, the role tables and
// their error texts, the models it makes for each kind and the wizard pages.
#include <gtest/gtest.h>

#include <functional>

#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"
#include "engine/DBConvertObjectFactory.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "options/ConvertTypeOptions.h"
#include "options/DestSetOptions.h"
#include "options/ItemMapOptions.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceSetOptions.h"
#include "platform/Error.h"

using namespace tabuvert;

namespace {

// The message of the error f raises; empty when it raises none.
template <class F> std::string ErrorOf(F f) {
  // Gives a refusal as plain text, so a test can compare whole messages with EXPECT_EQ. A call
  // that returns normally gives "", which differs from any non-empty expected message, so a
  // missing error shows up as a failed comparison. Only exceptions derived from std::exception are
  // caught; others pass on to the test framework.
  try {
    f();
  } catch (const std::exception &e) {
    // The return type is std::string, so the text is copied while the exception object still
    // exists.
    return e.what();
  }
  return "";
}

} // namespace

TEST(SessionObjectFactory, KindsExtensionsAndFileSettings) {
  TDBToDBSessionObjectFactory f;
  // The two answers differ on purpose for "orders.ULD": IsSessionFile compares the case and says
  // no, while ConvertTypeOfExtension ignores it and still gives "TableToTable". The rows without a
  // dot check that a bare "uld" is not taken for an extension.
  const struct {
    const char *file;
    bool isSession;
    const char *kind; // by extension, case ignored
  } cases[] = {
      {"orders.uld", true, "TableToTable"},
      {"q.ulq", true, "QueryToTable"},
      {"similar.uls", true, "TableSetToTable"},
      {"all.ula", true, "TableSetToTableSet"},
      {"orders.ULD", false, "TableToTable"},
      {"dir.uld/notes.txt", false, ""},
      {"uld", false, ""},
      {"orders", false, ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(f.IsSessionFile(c.file), c.isSession) << c.file;
    std::string ext = c.file;
    size_t dot = ext.rfind('.');
    // The extension keeps its dot, so "orders.uld" gives ".uld" and "dir.uld/notes.txt" gives
    // ".txt". A last dot followed by a slash belongs to a directory, and such a name counts as
    // having no extension, as does one with no dot; the lookup is then asked for "".
    ext = dot == std::string::npos || ext.find('/', dot) != std::string::npos ? "" : ext.substr(dot);
    EXPECT_EQ(f.ConvertTypeOfExtension(ext), c.kind) << c.file;
  }

  // DefaultExt is written without the dot, unlike the argument of ConvertTypeOfExtension above.
  // The filter is a caption and a pattern separated by a bar, and the caption repeats the pattern,
  // so a changed extension has to be changed in three places of a row.
  const struct {
    const char *kind, *key, *filter, *ext;
  } settings[] = {
      {"TableToTable", "TableSessions", "Import From Table Session(*.uld)|*.uld", "uld"},
      {"QueryToTable", "QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq"},
      {"TableSetToTable", "SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls"},
      {"TableSetToTableSet", "AllSessions", "Batch Table Import Session(*.ula)|*.ula", "ula"},
  };
  for (const auto &s : settings) {
    TSessionFileSetting got = f.GetFileSetting(s.kind);
    EXPECT_EQ(got.RegistryKey, s.key);
    EXPECT_EQ(got.FileFilter, s.filter);
    EXPECT_EQ(got.DefaultExt, s.ext);
    EXPECT_EQ(got.SectionName, "Load");
  }
  // A kind the factory has no file setting for is no error: it gets a setting whose four texts are
  // empty. ModelSection() still answers "Convert" for it, although SectionName is empty.
  TSessionFileSetting none = f.GetFileSetting("FileToTable");
  EXPECT_TRUE(none.RegistryKey.empty() && none.FileFilter.empty() && none.DefaultExt.empty() &&
              none.SectionName.empty());
  EXPECT_EQ(none.ModelSection(), "Convert");
  EXPECT_FALSE(f.ShowsNullIf());
}

TEST(SessionObjectFactory, RoleTablesAndTheirErrors) {
  TDBToDBSessionObjectFactory f;
  EXPECT_EQ(f.GetSourceTypeClass("Table", "SourceOptions"), "TableSourceOptions");
  EXPECT_EQ(f.GetSourceTypeClass("Query", "SourceOptions"), "QuerySourceOptions");
  // "Table_Origin" is accepted as a source type too and leads to the class of the plain table.
  EXPECT_EQ(f.GetSourceTypeClass("Table_Origin", "SourceUIPackage"), "TableSourceUIPackage");
  EXPECT_EQ(f.GetSourceTypeClass("Query", "SourceController"), "ShowDataSourceController");
  EXPECT_EQ(f.GetSourceTypeClass("Table", "SourceSetChoiceOptions"), "SchemaChoiceOptions");
  EXPECT_EQ(f.GetDestTypeClass("Table", "DestOptions"), "TableDestOptions");
  EXPECT_EQ(f.GetDestTypeClass("Table", "DestSetContainOptions"), "SchemaContainOptions");
  EXPECT_EQ(f.GetDestTypeClass("Table", "DestSetContainController"), "SchemaContainController");
  // Adds up the rows of the role lists of both sides. The total changes when a row is added or
  // dropped anywhere, so a new entry in either table needs the number below raised as well; a row
  // moved from one side to the other is not noticed here.
  size_t rows = 0;
  for (const auto &[role, list] : f.SourceRoles())
    rows += list.Count();
  for (const auto &[role, list] : f.DestRoles())
    rows += list.Count();
  EXPECT_EQ(rows, 21u);
  // The role tables give bare names. The qualified form puts "U" before the name for the unit and
  // "T" before it for the class, and it is the form in which classes are registered and in which
  // the "Can not find class type" messages below quote them.
  EXPECT_EQ(TConvertSessionObjectFactory::QualifiedClassName("TableSourceOptions"),
            "UTableSourceOptions.TTableSourceOptions");

  // The calls are stored and run only in the loop below, inside ErrorOf. The lookups fail in two
  // ways: a role that is in the table but has no row for the type says "Result Empty"
  // (View/SourceOptions), while a role that is not in the table at all says "TryGetValue False"
  // (Table/Unknown). The type is quoted as the caller gave it, so "Csv" appears in the message and
  // not "Txt".
  const struct {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { f.GetSourceTypeClass("View", "SourceOptions"); },
       "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: View/SourceOptions"},
      {[&] { f.GetSourceTypeClass("Table", "Unknown"); },
       "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Table/Unknown"},
      {[&] { f.GetDestTypeClass("Csv", "DestOptions"); }, // file types are looked up as "Txt"
       "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Csv/DestOptions"},
      {[&] { f.GetDestTypeClass("Table", "FileExportOptions"); },
       "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: "
       "Table/FileExportOptions"},
      // Classes of the window face are not in this program's core.
      {[&] { f.NewSourceUIPackage("Table"); },
       "Can not find class type: UShowDataSourceUIPackage.TShowDataSourceUIPackage"},
      {[&] { f.NewDestController("Table"); }, "Can not find class type: UTableDestController.TTableDestController"},
      {[&] { f.NewSourceSetChoiceUIPackage("Table"); },
       "Can not find class type: USchemaChoiceUIPackage.TSchemaChoiceUIPackage"},
      {[&] { f.NewItemMapSourceColumnController("Query"); },
       "TDBToDBSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: Query"},
      {[&] { f.NewItemMapDestColumnController("Table"); },
       "TDBToDBSessionObjectFactory.NewItemMapDestColumnController Error DestType: Table"},
      {[&] { f.NewItemMapFiledsConfigColumnController("Table"); },
       "TDBToDBSessionObjectFactory.NewItemMapFiledsConfigColumnController Error DestType: Table"},
      {[&] { f.NewItemMapFiledsConfigColumnController("TableSet"); },
       "Can not find class type: UTableItemMapFiledsConfigColumnController.TTableItemMapFiledsConfigColumnController"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ErrorOf(c.call), c.message);
}

TEST(SessionObjectFactory, APlainSourceIntoASetIsRefused) {
  TDBToDBSessionObjectFactory f;
  // Filled field by field, because this combination is none of the four kinds the factory serves:
  // one source table cannot be spread over a set of tables.
  TConvertTypeOptions bad;
  bad.ConvertType = "TableToTableSet";
  bad.SourceType = "Table";
  bad.DestType = "TableSet";
  // SourceStoreType is not set, so its value is empty and the expected text ends in a space after
  // the colon. The space is part of the comparison.
  const std::string description =
      "ConvertType: TableToTableSet, SourceType: Table, DestType: TableSet, SourceStoreType: ";
  EXPECT_EQ(ErrorOf([&] { f.NewSourceSetOptions(bad); }),
            "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + description);
  EXPECT_EQ(ErrorOf([&] { f.NewDestSetOptions(bad); }),
            "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: " + description);

  // The shape counts the items on the source and destination sides. A query is one item just like
  // a table, so QueryToTable is OneToOne; only a TableSet makes a side "many".
  const struct {
    const char *kind;
    TSessionShape shape;
  } shapes[] = {{"TableToTable", TSessionShape::OneToOne},
                {"QueryToTable", TSessionShape::OneToOne},
                {"TableSetToTable", TSessionShape::ManyToOne},
                {"TableSetToTableSet", TSessionShape::ManyToMany}};
  for (const auto &s : shapes)
    EXPECT_EQ(TConvertSessionObjectFactory::ShapeOf(TConvertTypeOptions(s.kind), "Op"), s.shape) << s.kind;
}

TEST(SessionObjectFactory, WizardPages) {
  TDBToDBSessionObjectFactory f;
  // The page depends on item type and role together: "Summary" leads to different pages for Table
  // and TableSet, and "Source" to different ones for Table and Query. A pair without a page raises
  // an error, as the two checks after the loop show, instead of giving an empty name.
  const struct {
    const char *itemType, *role, *page;
  } cases[] = {
      {"Table", "Source", "TOpenTableDlg"},
      {"Query", "Source", "TOpenQueryDlg"},
      {"TableSet", "SourceSet", "TSelectSourceDBSchemaDlg"},
      {"Table", "Dest", "TSetTableDlg"},
      {"TableSet", "DestSet", "TSelectDestDBSchemaDlg"},
      {"Table", "Summary", "TPreviewSummaryDlg"},
      {"TableSet", "Summary", "TSimpleSummaryDlg"},
      {"TableSet", "Convert", "TOutputAllDlg"},
      {"Query", "Convert", "TOutputDlg"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(f.PageClassName(c.itemType, c.role), c.page) << c.itemType << "/" << c.role;
  EXPECT_EQ(ErrorOf([&] { f.PageClassName("Query", "Dest"); }), "Error ItemType/DlgType: Query/Dest");
  EXPECT_EQ(ErrorOf([&] { f.PageClassName("Table", "SourceSet"); }), "Error ItemType/DlgType: Table/SourceSet");
}

TEST(SessionObjectFactory, OptionsModelsByNameAndByKind) {
  // The models bind to the factories of both sides (not connected here).
  RegisterMysqlClasses();
  RegisterSqliteClasses();
  TDBObjectFactory source("Mysql"), target("Sqlite");
  TDBConvertObjectFactory sourceConvert, targetConvert;
  sourceConvert.SetConnection(&source.GetConnection());
  targetConvert.SetConnection(&target.GetConnection());
  // The context takes the addresses of the four factories above. They are declared before f and so
  // outlive it, which has to stay so if these lines are rearranged.
  TSessionContext current;
  current.sourceDBFactory = &source;
  current.targetDBFactory = &target;
  current.sourceConvertFactory = &sourceConvert;
  current.targetConvertFactory = &targetConvert;
  TDBToDBSessionObjectFactory f;
  f.SetContext(current);
  // Checks the registered names first, so that a class missing from the registry is reported by
  // its name before the creating calls below depend on it.
  for (const char *name : {"UTableSourceOptions.TTableSourceOptions", "UQuerySourceOptions.TQuerySourceOptions",
                           "USchemaChoiceOptions.TSchemaChoiceOptions", "UTableDestOptions.TTableDestOptions",
                           "USchemaContainOptions.TSchemaContainOptions"})
    EXPECT_TRUE(TRttiUtil::IsRegistered(name)) << name;
  EXPECT_EQ(f.NewSourceOptions("Table")->ClassName(), "TTableSourceOptions");
  EXPECT_EQ(f.NewSourceOptions("Query")->ClassName(), "TQuerySourceOptions");
  EXPECT_EQ(f.NewSourceSetChoiceOptions("Table")->ClassName(), "TSchemaChoiceOptions");
  EXPECT_EQ(f.NewDestOptions("Table")->ClassName(), "TTableDestOptions");
  EXPECT_EQ(f.NewDestSetContainOptions("Table")->ClassName(), "TSchemaContainOptions");
  // A query has no row under this role. The message names GetSourceTypeClass and not the method
  // called, because the lookup fails before any object is made.
  EXPECT_EQ(ErrorOf([&] { f.NewSourceSetChoiceOptions("Query"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
            "Query/SourceSetChoiceOptions");

  // The set class follows the side's number of items, and the item class follows what a single
  // item is. TableSetToTable, for example, has the N-item class on the source side and the 1-item
  // class on the destination side, yet both hold options of a single table.
  const struct {
    const char *kind, *sourceSet, *sourceItem, *setType, *destSet, *destItem;
  } cases[] = {
      {"TableToTable", "T1ItemSourceSetOptions", "TTableSourceOptions", "SetType1To1", "T1ItemDestSetOptions",
       "TTableDestOptions"},
      {"QueryToTable", "T1ItemSourceSetOptions", "TQuerySourceOptions", "SetType1To1", "T1ItemDestSetOptions",
       "TTableDestOptions"},
      {"TableSetToTable", "TNItemSourceSetOptions", "TTableSourceOptions", "SetTypeNTo1", "T1ItemDestSetOptions",
       "TTableDestOptions"},
      {"TableSetToTableSet", "TNItemSourceSetOptions", "TTableSourceOptions", "SetTypeNToN", "TNItemDestSetOptions",
       "TTableDestOptions"},
  };
  for (const auto &c : cases) {
    TConvertTypeOptions type(c.kind);
    // Within the loop this name hides the database factory called source above; f reaches that one
    // through its context.
    auto source = f.NewSourceSetOptions(type);
    EXPECT_EQ(source->ClassName(), c.sourceSet) << c.kind;
    EXPECT_EQ(source->ItemOptions().ClassName(), c.sourceItem) << c.kind;
    // Both kinds with a table set as source get the same set and item classes, so SetType is what
    // tells them apart: SetTypeNTo1 for one destination table, SetTypeNToN for a set.
    EXPECT_EQ(source->ItemOptions().SetType, c.setType) << c.kind;
    auto dest = f.NewDestSetOptions(type);
    EXPECT_EQ(dest->ClassName(), c.destSet) << c.kind;
    EXPECT_EQ(dest->ItemOptions().ClassName(), c.destItem) << c.kind;
  }
}

TEST(SessionObjectFactory, ItemMapModelPerKindAndTheHalvesOfManyToMany) {
  TDBToDBSessionObjectFactory f;
  const struct {
    const char *kind, *itemMap;
  } cases[] = {{"TableToTable", "T1To1ItemMapOptions"},
               {"QueryToTable", "T1To1ItemMapOptions"},
               {"TableSetToTable", "TNTo1ItemMapOptions"},
               {"TableSetToTableSet", "TNToNItemMapOptions"}};
  for (const auto &c : cases)
    EXPECT_EQ(f.NewItemMapOptions(TConvertTypeOptions(c.kind))->ClassName(), c.itemMap) << c.kind;
  auto nn = f.NewItemMapOptions(TConvertTypeOptions("TableSetToTableSet"));
  // A cast to a reference throws when the model has another class, so the test ends here instead
  // of going on with a null pointer. The map belongs to nn, which must live until the last check
  // on it.
  auto &map = dynamic_cast<TNToNItemMapOptions &>(*nn);
  EXPECT_EQ(map.SourceColumns().ClassName(), "TTableItemMapSourceColumnOptions");
  EXPECT_EQ(map.DestColumns().ClassName(), "TTableItemMapDestColumnOptions");

  TConvertTypeOptions bad;
  bad.ConvertType = "QueryToTableSet";
  bad.SourceType = "Query";
  bad.DestType = "TableSet";
  // The many-to-many model above has column halves of the table classes, but asking for such a
  // half with the item type "Table" is refused. The first message describes the whole kind, the
  // other two only the type of their own side.
  const struct {
    std::function<void()> call;
    std::string message;
  } refusals[] = {
      {[&] { f.NewItemMapOptions(bad); },
       "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: ConvertType: QueryToTableSet, "
       "SourceType: Query, DestType: TableSet, SourceStoreType: "},
      {[&] { f.NewItemMapSourceColumnOptions("Table"); },
       "TDBToDBSessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: Table"},
      {[&] { f.NewItemMapDestColumnOptions("Table"); },
       "TDBToDBSessionObjectFactory.NewItemMapDestColumnOptions Error DestType: Table"},
  };
  for (const auto &r : refusals)
    EXPECT_EQ(ErrorOf(r.call), r.message);
}

TEST(SessionObjectFactory, WizardPartsByKind) {
  TDBToDBSessionObjectFactory f;
  using Args = std::vector<std::string>;
  // KindClass answers with a class name and its arguments as text and makes no object, so window
  // classes can be checked too. An N-item source part gets the item type and the set type,
  // {"Table", "SetTypeNTo1"}, while a destination part gets the item type alone. Operations are
  // found by their exact text, so "NewExcuteController" must be spelled as it is in the factory.
  const struct {
    const char *operation, *kind, *cls;
    Args args;
  } cases[] = {
      {"NewSourceAreaUIPackage", "TableToTable", "TShowDataSourceUIPackage", {"Table"}},
      {"NewSourceAreaUIPackage", "TableSetToTable", "TNItemSourceSetUIPackage", {"Table", "SetTypeNTo1"}},
      {"NewSourceAreaUIPackage", "TableSetToTableSet", "TNItemSourceSetUIPackage", {"Table", "SetTypeNToN"}},
      {"NewDestAreaUIPackage", "QueryToTable", "TTableDestUIPackage", {"Table"}},
      {"NewDestAreaUIPackage", "TableSetToTable", "TTableDestUIPackage", {"Table"}},
      {"NewDestAreaUIPackage", "TableSetToTableSet", "TNItemDestSetUIPackage", {"Table"}},
      {"NewSourceSetController", "QueryToTable", "T1ItemSourceSetController", {"Query"}},
      {"NewSourceSetController", "TableSetToTable", "TNItemSourceSetController", {"Table", "SetTypeNTo1"}},
      {"NewDestSetController", "TableSetToTable", "T1ItemDestSetController", {"Table"}},
      {"NewDestSetController", "TableSetToTableSet", "TNItemDestSetController", {"Table"}},
      {"NewExecuteUIPackage", "TableToTable", "TConvertExecuteUIPackage", {}},
      {"NewExecuteUIPackage", "TableSetToTable", "TNItemConvertExecuteUIPackage", {}},
      {"NewExcuteController", "TableSetToTableSet", "TNItemConvertSessionExecuteController", {}},
      {"NewItemMapUIPackage", "TableSetToTable", "TNullItemMapUIPackage", {}},
      {"NewItemMapUIPackage", "TableSetToTableSet", "TItemMapUIPackage", {}},
      {"NewItemMapController", "TableToTable", "TNullItemMapController", {}},
      {"NewItemMapController", "TableSetToTableSet", "TNToNItemMapController", {}},
      {"NewPreviewUIPackage", "TableToTable", "TGridPreviewUIPackage", {}},
      {"NewPreviewUIPackage", "TableSetToTableSet", "TPartUIPackage", {}},
      {"NewPreviewController", "TableSetToTableSet", "TNullPreviewController", {}},
      {"NewFieldMapUIPackage", "QueryToTable", "TFieldMapUIPackage", {}},
      {"NewFieldMapUIPackage", "TableSetToTableSet", "TPartUIPackage", {}},
      {"NewFieldMapController", "TableSetToTable", "TTableFieldMapController", {}},
      {"NewFieldMapController", "TableSetToTableSet", "TNullFieldMapController", {}},
      {"NewConvertUIPackage", "TableSetToTable", "TConvertUIPackage", {}},
      {"NewConvertUIPackage", "TableSetToTableSet", "TBatchConvertUIPackage", {}},
  };
  for (const auto &c : cases) {
    auto got = f.KindClass(c.operation, TConvertTypeOptions(c.kind));
    EXPECT_EQ(got.ClassName, c.cls) << c.operation << " " << c.kind;
    EXPECT_EQ(got.Args, c.args) << c.operation << " " << c.kind;
  }

  TConvertTypeOptions bad;
  bad.ConvertType = "TableToTableSet";
  bad.SourceType = "Table";
  bad.DestType = "TableSet";
  const std::string description =
      "ConvertType: TableToTableSet, SourceType: Table, DestType: TableSet, SourceStoreType: ";
  // One unsupported kind is treated in two ways, depending on the operation: the source set
  // controller raises an error, while the item map controller gives an empty class name that a
  // caller has to expect.
  EXPECT_EQ(ErrorOf([&] { f.KindClass("NewSourceSetController", bad); }),
            "TConvertSessionObjectFactory.NewSourceSetController Error ConvertTypeOptions: " + description);
  EXPECT_EQ(f.KindClass("NewItemMapController", bad).ClassName, ""); // makes nothing instead
  // Here the types come from the kind's name alone: "TableToTxt" gives the source type Table and
  // the destination type Txt, as the message below shows.
  TConvertTypeOptions toFile("TableToTxt");
  EXPECT_EQ(ErrorOf([&] { f.KindClass("NewFieldMapController", toFile); }),
            "TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: ConvertType: TableToTxt, "
            "SourceType: Table, DestType: Txt, SourceStoreType: ");
  // An unknown operation has its own message, which names the operation and leaves out the
  // description of the kind.
  EXPECT_EQ(ErrorOf([&] { f.KindClass("NewSomething", toFile); }),
            "TConvertSessionObjectFactory.KindClass: unknown operation NewSomething");
}
