/*
 * Checks how a conversion kind such as TableSetToTable splits into a source and a destination
 * type, how these types are read back from session files, and how the list of recently used files
 * behaves. The kind and file cases are tables of rows run in a loop, with the row named in the
 * trace or message when one fails. Tests that need the disk work in a test::TempDir; the
 * recent-file test also keeps its settings store there, shared by two lists.
 */
#include <gtest/gtest.h>

#include "options/ConvertTypeOptions.h"
#include "options/RecentFileList.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

using namespace tabuvert;

TEST(ConvertTypeOptions, KindsSplitIntoTypes) {
  struct Case {
    const char *kind, *source, *dest;
    bool oneToOne, manyToOne, manyToMany;
    const char *noun; // of the source type
  };
  // In these rows a set as source with a single destination is many-to-one, two sets are
  // many-to-many, and no set on either side is one-to-one, which takes in the two empty types of
  // "Nothing". TableToTableSet answers false three times, so code that branches on these methods
  // can't assume that one of them holds.
  const Case cases[] = {
      {"TableToTable", "Table", "Table", true, false, false, "files"},
      {"QueryToTable", "Query", "Table", true, false, false, "files"},
      {"TableSetToTable", "TableSet", "Table", false, true, false, "tables"},
      {"TableSetToTableSet", "TableSet", "TableSet", false, false, true, "tables"},
      {"TableToTableSet", "Table", "TableSet", false, false, false, "files"}, // rejected by the factory
      {"MongoCollectionSetToTable", "MongoCollectionSet", "Table", false, true, false, "collections"},
      {"Nothing", "", "", true, false, false, "files"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    TConvertTypeOptions t(c.kind);
    EXPECT_EQ(t.ConvertType, c.kind);
    EXPECT_EQ(t.SourceType, c.source);
    EXPECT_EQ(t.DestType, c.dest);
    // Nothing in these kind strings supplies a store type, so it stays empty until it is set by
    // other means.
    EXPECT_EQ(t.SourceStoreType, "");
    EXPECT_EQ(t.IsOneToOne(), c.oneToOne);
    EXPECT_EQ(t.IsManyToOne(), c.manyToOne);
    EXPECT_EQ(t.IsManyToMany(), c.manyToMany);
    EXPECT_EQ(TConvertTypeOptions::SetItemNoun(c.source), c.noun);
  }
  EXPECT_EQ(TConvertTypeOptions::SetItemType("TableSet"), "Table");
  // A type that is no set comes back unchanged, so a caller need not test for a set first.
  EXPECT_EQ(TConvertTypeOptions::SetItemType("Table"), "Table");
}

TEST(ConvertTypeOptions, CloneFillsMissingTypes) {
  TConvertTypeOptions t;
  t.ConvertType = "TableSetToTable";
  t.SourceStoreType = "db";
  // Clone derives the empty SourceType and DestType from ConvertType: TableSetToTable gives
  // TableSet and Table.
  auto c = t.Clone();
  EXPECT_EQ(c->GetErrorDescription(),
            "ConvertType: TableSetToTable, SourceType: TableSet, DestType: Table, SourceStoreType: db");
  // A type that is already set wins over the derived one: Query stays, though the kind would give
  // TableSet.
  t.SourceType = "Query";
  EXPECT_EQ(t.Clone()->SourceType, "Query");
  EXPECT_FALSE(t.Clone()->IsSame(t)); // DestType filled in the copy only
}

TEST(ConvertTypeOptions, ReadConvertTypeFindsTheFirstKnownSection) {
  struct Case {
    const char *what;
    const char *text; // nullptr: no file
    const char *kind; // nullptr: none
  };
  // The rank of the section names decides, not their place in the file: Load beats an Import that
  // stands above it. The chosen section has to hold ConvertType, SourceType and DestType; if one
  // is missing the result is null, with no second try in a later section.
  const Case cases[] = {
      {"load", "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n", "TableToTable"},
      {"import only, any case", "\xEF\xBB\xBF[IMPORT]\nconverttype=QueryToTable\nsourcetype=Query\ndesttype=Table\n",
       "QueryToTable"},
      {"load wins over an earlier import",
       "[Import]\r\nConvertType=A\r\nSourceType=A\r\nDestType=A\r\n[Load]\r\nConvertType=TableSetToTable\r\n"
       "SourceType=TableSet\r\nDestType=Table\r\n",
       "TableSetToTable"},
      {"a value holding [load] is no header",
       "[Export]\r\nSql=select '[load]'\r\nConvertType=X\r\nSourceType=Table\r\nDestType=Table\r\n", "X"},
      {"types missing", "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\n", nullptr},
      {"known section missing", "[SourceDB]\r\nServer=h\r\n", nullptr},
      {"the first known section decides, even when empty",
       "[Load]\r\nX=1\r\n[Convert]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n", nullptr},
      {"no file", nullptr, nullptr},
  };
  test::TempDir d;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = d.File("s.ula");
    // The rows share one path. Without this the "no file" row would read the text left by the row
    // before it.
    DeleteFile(f);
    if (c.text) WriteFileText(f, c.text);
    auto t = TConvertTypeOptions::ReadConvertType(f);
    if (!c.kind) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ConvertType, c.kind);
  }
}

TEST(ConvertTypeOptions, ReadSelectFileType) {
  struct Case {
    const char *text, *type;
  };
  // A DestType that names a real type wins, so Excel beats FileType=Txt. SelectFile, or no
  // DestType, hands the choice to FileType, where csv is read as Txt. Without an [Unload] section
  // the result is empty.
  const Case cases[] = {
      {"[Unload]\r\nDestType=Excel\r\nFileType=Txt\r\n", "Excel"},
      {"[Unload]\r\nDestType=SelectFile\r\nFileType=csv\r\n", "Txt"},
      {"[Unload]\r\nFileType=Xml\r\n", "Xml"},
      {"[Load]\r\nDestType=Table\r\n", ""},
  };
  test::TempDir d;
  for (const auto &c : cases) {
    WriteFileText(d.File("u.txt"), c.text);
    EXPECT_EQ(TConvertTypeOptions::ReadSelectFileType(d.File("u.txt")), c.type) << c.text;
  }
}

TEST(RecentFileList, MostRecentFirstUnderTheKindsKey) {
  test::TempDir d;
  std::string store = d.File("registry.ini");
  TRecentFileList tables("TableSessions", store, 3);
  TRecentFileList queries("QuerySessions", store, 3);
  tables.Add(d.File("a.uld"));
  tables.Add(d.File("b.uld"));
  tables.Add(d.File("./a.uld")); // the same file moves to the front
  queries.Add(d.File("q.ulq"));
  EXPECT_EQ(tables.Files(), (std::vector<std::string>{d.File("a.uld"), d.File("b.uld")}));
  // The limit is 3, so adding c and then d to the list a, b drops b, the oldest entry, and leaves
  // d, c, a.
  tables.Add(d.File("c.uld"));
  tables.Add(d.File("d.uld"));
  EXPECT_EQ(tables.Files(), (std::vector<std::string>{d.File("d.uld"), d.File("c.uld"), d.File("a.uld")}));
  // A name with a line break is left out without an exception; the list compared below holds just
  // d and a.
  tables.Add("bad\nname.uld");
  tables.Remove(d.File("c.uld"));
  EXPECT_EQ(tables.Files(), (std::vector<std::string>{d.File("d.uld"), d.File("a.uld")}));
  EXPECT_EQ(queries.Files(), std::vector<std::string>{d.File("q.ulq")});

  SettingsStore s(store);
  EXPECT_EQ(tables.KeyPath(), "Software\\Quenlor\\Tabuvert\\TableSessions");
  EXPECT_EQ(s.ReadString("Software\\Quenlor\\Tabuvert\\TableSessions", "File1"), d.File("d.uld"));
  // Removing c moves a up to File2. File3 must be gone from the store itself, not merely skipped
  // by Files().
  EXPECT_FALSE(s.ValueExists("Software\\Quenlor\\Tabuvert\\TableSessions", "File3"));
  tables.Clear();
  EXPECT_TRUE(tables.Files().empty());
  EXPECT_EQ(queries.Files().size(), 1u);
}
