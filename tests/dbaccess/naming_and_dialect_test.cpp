// Kind names, composed class names, the factories and the dialect helpers.
#include <gtest/gtest.h>

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/access/DBConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "kinds/mysql/MysqlDBHelper.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteDBHelper.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "platform/Error.h"
#include "support/TestSupport.h"

namespace tabuvert {
namespace {

// Checks how a database kind becomes class names, how the factories find classes by those names,
// and how the MySQL and SQLite helpers quote, escape and build SQL, along with shared text and
// time functions. Tests that create objects by kind name use this fixture, whose SetUp fills the
// class registry first. It runs before each such test and takes nothing out afterwards, so
// registering a class twice must do no harm. The dialect tests construct their helpers directly
// and need no registry.
class Registered : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterMysqlClasses();
    RegisterSqliteClasses();
  }
};

TEST(KindNames, NormalizeProviderAbbreviationAndClassName) {
  struct Case {
    std::string in, normalized, provider, expanded;
  };
  // Normalizing and expanding are separate steps: "My" expands to "Mysql" but normalizes to
  // itself. The text naming both PostgreSQL and SQL Server must become Postgres, so PostgreSQL has
  // to win over SQL Server.
  const Case cases[] = {
      {"MySQL", "Mysql", "MySQL", "MySQL"},
      {"Mysql", "Mysql", "MySQL", "Mysql"},
      {"SQLite", "Sqlite", "SQLite", "SQLite"},
      {"Sqlite", "Sqlite", "SQLite", "Sqlite"},
      {"PostgreSQL over SQL Server", "Postgres", "PostgreSQL over SQL Server", "PostgreSQL over SQL Server"},
      {"SQL Server", "MsSql", "SQL Server", "SQL Server"},
      {"dbf files", "DBF", "dbf files", "dbf files"},
      {"Oracle", "Oracle", "Oracle", "Oracle"},
      {"My", "My", "My", "Mysql"},
      {"PG", "PG", "PG", "Postgres"},
      {"Sql", "Sql", "Sql", "MsSql"},
      {"Ora", "Ora", "Ora", "Oracle"},
      {"Mdb", "Mdb", "Mdb", "Access"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NormalizeDBType(c.in), c.normalized) << c.in;
    EXPECT_EQ(ExpandDBTypeAbbreviation(c.in), c.expanded) << c.in;
  }
  EXPECT_EQ(GetProviderName("MsSql"), "SQL Server");
  EXPECT_EQ(GetProviderName("Postgres"), "PostgreSQL");
  EXPECT_EQ(GetProviderName("Mysql"), "MySQL");
  EXPECT_EQ(GetProviderName("Sqlite"), "SQLite");
  EXPECT_EQ(GetProviderName("mysql"), "mysql"); // exact names only
  // The kind is normalized first, then placed twice around the suffix: "SQLite" becomes "Sqlite"
  // and gives U + Sqlite + DBHelper, a dot, then T + Sqlite + DBHelper. This text is the key under
  // which the registry holds the class.
  EXPECT_EQ(GetKindClassName("SQLite", "DBHelper"), "USqliteDBHelper.TSqliteDBHelper");
  EXPECT_EQ(GetKindClassName("Mysql", "Writer"), "UMysqlWriter.TMysqlWriter");
}

TEST_F(Registered, FactoryCreatesKindObjectsAndReportsRegistryErrors) {
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("MySQL")->ClassName(), "TMysqlDBHelper");
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("Sqlite")->ClassName(), "TSqliteDBHelper");
  EXPECT_EQ(TDBObjectFactory::CreateConnection("Mysql")->ProviderName(), "MySQL");
  EXPECT_FALSE(TDBObjectFactory::CreateConnection("Sqlite")->LoginPrompt());

  // No Postgres classes are registered, so the lookup fails and the message carries the composed
  // key. FAIL() records the failure and returns from the test, so the catch below sees only an
  // Error thrown by the factory.
  try {
    TDBObjectFactory::CreateDBHelper("Postgres");
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UPostgresDBHelper.TPostgresDBHelper");
  }
  // A class registered under a kind name that is not of the expected base.
  TRttiUtil::RegisterClass("UOddDBHelper.TOddDBHelper", [] { return std::unique_ptr<TObject>(new TDBDictionary()); });
  // "Odd" is no known kind and passes through unchanged, which makes the composed key match the
  // one registered above. The object is created, and only the cast to the expected base fails.
  try {
    TDBObjectFactory::CreateDBHelper("Odd");
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TDBHelper, Real type: TDBDictionary");
  }
}

TEST_F(Registered, ObjectFactoryOwnsLogonDictionaryAndExecutorOnOneConnection) {
  // Declared before the factory, so it is destroyed after the factory and the connection that
  // holds the file open.
  test::TempDir dir;
  TDBObjectFactory f("SQLite");
  EXPECT_EQ(f.GetDBType(), "SQLite");
  TDBConnection &c = f.GetConnection();
  EXPECT_EQ(&c, &f.GetLogon()->GetConnection());
  EXPECT_EQ(f.GetDictionary()->GetConnection(), &c);
  EXPECT_EQ(f.GetSqlExecutor()->GetConnection(), &c);
  EXPECT_FALSE(f.GetDictionary()->IsServerDatabase());
  // Handing out the logon, dictionary and executor must not open the connection, because the
  // database path is set only afterwards.
  EXPECT_FALSE(f.GetLogon()->IsConnected());
  c.SetDatabase(dir.File("f.db"));
  EXPECT_TRUE(f.GetLogon()->EnsureConnected());
  EXPECT_TRUE(f.GetSqlExecutor()->ExecuteSql("create table t(a);insert into t values(1);"));
  // Both an empty and a blank schema count as no schema, so no prefix appears before the table.
  EXPECT_EQ(f.GetDictionary()->GetSelectStatement("", "t"), "select * from [t]");
  EXPECT_EQ(f.GetDictionary()->GetCountStatement(" ", "t"), "select count(1) from [t]");

  TDBConvertObjectFactory convert;
  // The kind comes from the connection, so there is none to report before SetConnection.
  // Afterwards it is the normalized "Sqlite", while the factory above keeps "SQLite" as it was
  // given.
  EXPECT_THROW(convert.GetDBType(), Error);
  convert.SetConnection(&c);
  EXPECT_EQ(convert.GetDBType(), "Sqlite");
  EXPECT_EQ(convert.CreateKindObject<TDBHelper>("DBHelper")->ClassName(), "TSqliteDBHelper");
}

TEST(DialectHelpers, QuotingAndEscaping) {
  TMysqlDBHelper my;
  TSqliteDBHelper lite;
  struct Case {
    std::string name, mysql, sqlite;
  };
  // A name already in the dialect's own quotes is kept, but only if nothing inside would end the
  // quoting early. The last name starts with "[" and ends with "]", yet its inner "]" means it is
  // quoted again as a whole.
  const Case cases[] = {
      {"Order Date", "`Order Date`", "[Order Date]"},
      {"`already`", "`already`", "[`already`]"},
      {"[already]", "`[already]`", "[already]"},
      {"a`b", "`a``b`", "[a`b]"}, // a quote inside is escaped, not trusted
      {"x` ; drop table t; -- ", "`x`` ; drop table t; -- `", "[x` ; drop table t; -- ]"},
      {"a]b", "`a]b`", "\"a]b\""}, // "]" cannot be escaped in brackets
      {"[x]; drop table t; --[y]", "`[x]; drop table t; --[y]`", "\"[x]; drop table t; --[y]\""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(my.QuoteName(c.name), c.mysql) << c.name;
    EXPECT_EQ(lite.QuoteName(c.name), c.sqlite) << c.name;
  }
  // MySQL puts a backslash before both the quote and the backslash. SQLite doubles the quote and
  // leaves the backslash alone, since it is an ordinary character there.
  EXPECT_EQ(my.EscapeString("a'b\\c"), "a\\'b\\\\c");
  EXPECT_EQ(my.EscapeString("'\\").size(), 4u);
  EXPECT_EQ(lite.EscapeString("a'b\\c"), "a''b\\c");
  EXPECT_EQ(my.QualifiedName("  ", " t "), "`t`");
  EXPECT_EQ(my.QualifiedName(" s ", "t"), "`s`.`t`");
  EXPECT_EQ(lite.QualifiedName("", "t"), "[t]");
  EXPECT_EQ(QuoteNameList(lite, {"a", "b c"}), "[a],[b c]");
}

TEST(DialectHelpers, KindAnswers) {
  TMysqlDBHelper my;
  TSqliteDBHelper lite;
  EXPECT_EQ(my.GetCommitCount(), 50);
  EXPECT_EQ(lite.GetCommitCount(), 1000);
  EXPECT_TRUE(my.UseTransaction());
  EXPECT_EQ(my.GetTestStatement(), "select now()");
  EXPECT_EQ(lite.GetTestStatement(), "");
  EXPECT_EQ(my.GetStringToDateFunction(TFieldType::ftDate), "str_to_date");
  EXPECT_EQ(lite.GetStringToDateFunction(TFieldType::ftDate), "");
  EXPECT_EQ(my.AddLimit("select 1", 10), "select 1 limit 10");
  EXPECT_EQ(lite.AddLimit("select 1", 10), "select 1 limit 10");
  EXPECT_EQ(my.GetClobTypeName(), "TEXT");
  EXPECT_EQ(lite.GetClobTypeName(), "CLOB");
  EXPECT_EQ(lite.GetBlobTypeName(), "BLOB");
  EXPECT_EQ(my.GetParamExpression("p_a_0", ""), ":p_a_0");
  // For MySQL a second "select" anywhere in the text, in any letter case, turns the answer to
  // false.
  EXPECT_TRUE(my.CanCountFromResult(nullptr, "SELECT * FROM T"));
  EXPECT_FALSE(my.CanCountFromResult(nullptr, "select * from (select 1) a"));
  EXPECT_FALSE(my.CanCountFromResult(nullptr, "select selected from t")); // counted inside words too
  EXPECT_TRUE(lite.CanCountFromResult(nullptr, "select * from (select 1) a"));

  // A kind that says it has a text-to-date function must supply it.
  struct THalfDBHelper : TSqliteDBHelper {
    // Only the flag is overridden, not the function, so the inherited GetStringToDateFunction must
    // throw instead of returning an empty name.
    bool HasStringToDateFunction() const override { return true; }
  } half;
  try {
    half.GetStringToDateFunction(TFieldType::ftDate);
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(std::string(e.what()).rfind("Class: ", 0), 0u);
    EXPECT_NE(std::string(e.what()).find(" Should implement GetStringToDateFunction"), std::string::npos);
  }
}

TEST(DialectHelpers, UpsertStatements) {
  TMysqlDBHelper my;
  TSqliteDBHelper lite;
  // Gives the value expression for a column's index. MySQL uses it again in the update part, so
  // :p1 stands twice in one statement and both places need the same value.
  TValueSource values = [](size_t i) { return ":p" + std::to_string(i); };
  EXPECT_EQ(my.BuildUpsertStatement("", "t", values, {"id", "name"}, "id"),
            "INSERT INTO `t` (`id`,`name`)\r\nVALUES (:p0,:p1)\r\nON DUPLICATE KEY UPDATE `name`=:p1");
  // The key is found by name, not by position: with "name" as key, the first column is the one
  // updated.
  EXPECT_EQ(my.BuildUpsertStatement("s", "t", values, {"id", "name"}, "name"),
            "INSERT INTO `s`.`t` (`id`,`name`)\r\nVALUES (:p0,:p1)\r\nON DUPLICATE KEY UPDATE `id`=:p0");
  // The key "ID" matches the column "id" regardless of case, and the column's own spelling is
  // written.
  EXPECT_EQ(lite.BuildUpsertStatement("", "t", values, {"id", "name", "n"}, "ID"),
            "INSERT INTO [t] ([id],[name],[n])\r\nVALUES (:p0,:p1,:p2)\r\n"
            "ON CONFLICT ([id]) DO UPDATE SET [name]=excluded.[name],[n]=excluded.[n]");
  // With the key as sole column nothing is left to update, and an empty SET list would not be
  // valid SQL.
  EXPECT_EQ(lite.BuildUpsertStatement("", "t", values, {"id"}, "id"),
            "INSERT INTO [t] ([id])\r\nVALUES (:p0)\r\nON CONFLICT ([id]) DO NOTHING");
  EXPECT_THROW(lite.BuildUpsertStatement("", "t", values, {"id", "name"}, ""), Error);
  EXPECT_THROW(lite.BuildUpsertStatement("", "t", values, {"id", "name"}, "code"), Error);
}

TEST(DialectHelpers, VarcharSum) {
  TMysqlDBHelper my;
  // The lengths add up to 20000 and everything stays, including the upper-case spelling. In the
  // next list they reach 20201, and the two long columns become text while varchar(200) is kept.
  NameValueList stay({"a=varchar(10000)", "b=VARCHAR(10000)", "c=int"});
  my.AdjustColumnTypes(stay);
  EXPECT_EQ(stay.Text(), "a=varchar(10000)\r\nb=VARCHAR(10000)\r\nc=int\r\n");
  NameValueList change({"a=varchar(10000)", "b=varchar(10001)", "c=varchar(200)"});
  my.AdjustColumnTypes(change);
  EXPECT_EQ(change.Text(), "a=text\r\nb=text\r\nc=varchar(200)\r\n");
  NameValueList bad({"a=varchar(max)"});
  EXPECT_THROW(my.AdjustColumnTypes(bad), Error);
  TSqliteDBHelper lite;
  lite.AdjustColumnTypes(change); // nothing for SQLite
}

TEST(SharedFunctions, ValuesNamesAndTimes) {
  EXPECT_TRUE(IsNullText("null"));
  EXPECT_TRUE(IsNullText("(null)"));
  EXPECT_FALSE(IsNullText("NULL"));
  for (const char *t : {"", "-", "--", "n/a", "N/A"})
    EXPECT_TRUE(IsEmptyValue(t)) << t;
  EXPECT_FALSE(IsEmptyValue("0"));
  EXPECT_TRUE(IsVarcharWithLength("nvarchar(20)"));
  EXPECT_FALSE(IsVarcharWithLength("varchar"));

  struct Case {
    std::string column, param;
  };
  // Line breaks are dropped, the text is cut at "/", and other special characters become
  // underscores. At most 26 characters of the column remain, so with "p_" and "_0" a name has no
  // more than 30.
  const Case names[] = {
      {"Order Date", "p_Order_Date_0"},
      {"a/b", "p_a_0"},
      {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "p_abcdefghijklmnopqrstuvwxyz_0"},
      {"x.y-z:(1)[2]<3>'\"`~!@#$%^&*?|\\", "p_x_y_z__1__2__3_____________0"},
      {"line\r\nbreak", "p_linebreak_0"},
      {"a+b=c,d;e", "p_a_b_c_d_e_0"}, // every non-name character, so the name reads back whole
      {"Größe", "p_Größe_0"},
      {"ääääääääääääääääääääääääääääää", "p_ääääääääääääääääääääääääää_0"}, // cut by characters
  };
  for (const Case &c : names)
    EXPECT_EQ(MakeParamName(c.column), c.param) << c.column;

  // Milliseconds are rounded to whole seconds before being split, so 59600 becomes 60 seconds and
  // carries into the minute. Hours do not roll over into days.
  EXPECT_EQ(FormatElapsed(0), "00:00:00");
  EXPECT_EQ(FormatElapsed(3723000), "01:02:03");
  EXPECT_EQ(FormatElapsed(1500), "00:00:02"); // half to even
  EXPECT_EQ(FormatElapsed(2500), "00:00:02");
  EXPECT_EQ(FormatElapsed(59600), "00:01:00"); // never 60 seconds
  EXPECT_EQ(FormatElapsed(360000000), "100:00:00");
  // 25 of 100 took 1000 ms, or 40 ms each, so the other 75 need 3000. With nothing done or no
  // total there is no rate to work from, and the answer is 0.
  EXPECT_EQ(EstimateRemaining(25, 100, 1000), 3000);
  EXPECT_EQ(EstimateRemaining(0, 100, 1000), 0);
  EXPECT_EQ(EstimateRemaining(5, 0, 1000), 0);

  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
  t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 9;
  // Letter case in a macro is ignored. Minutes are MI because mm already means the month.
  EXPECT_EQ(ExpandDateMacros("out_#YYYY##mm##Dd#_#hh##MI##ss#.csv", t), "out_20240305_070809.csv");
  EXPECT_EQ(ExpandDateMacros("no macros", t), "no macros");

  EXPECT_TRUE(IsBlobKind(TFieldType::ftVarBytes));
  EXPECT_FALSE(IsBlobKind(TFieldType::ftBytes));
  EXPECT_TRUE(IsMemoKind(TFieldType::ftWideMemo));
  EXPECT_TRUE(IsLobKind(TFieldType::ftOraClob));
  EXPECT_TRUE(IsDateTimeKind(TFieldType::ftTimeStampOffset));
  EXPECT_TRUE(IsNumberKind(TFieldType::ftShortint));
  // Some of these hold numbers, yet they belong to none of the three groups; code that branches on
  // the groups must handle them separately.
  for (TFieldType t2 : {TFieldType::ftBoolean, TFieldType::ftFMTBcd, TFieldType::ftLongWord, TFieldType::ftByte,
                        TFieldType::ftExtended, TFieldType::ftSingle})
    EXPECT_FALSE(IsNumberKind(t2) || IsLobKind(t2) || IsDateTimeKind(t2)) << FieldTypeName(t2);
}

} // namespace
} // namespace tabuvert
