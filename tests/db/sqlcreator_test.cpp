// The statement builder: parameter names, every statement, value expressions and literals,
// and the table structure's own operations.
#include <gtest/gtest.h>

#include "db/SqlCreator.h"
#include "kinds/mysql/MysqlRegistration.h"
#include "kinds/sqlite/SqliteRegistration.h"
#include "parsing/DateFormatParser.h"
#include "platform/Error.h"

using namespace tabuvert;

namespace {

// The creator c works on the structure s through a pointer, so a test can change s after Table and
// see the effect. Schema and KeyField are picked up when a statement is built; after a change of
// field kinds or date formats the tests call Prepare again before they look at column classes or
// value expressions. s is declared before c and therefore outlives it.
class SqlCreatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The kinds are registered before a test names one, because SetDBType selects objects that
    // belong to the kind, such as its date parser.
    RegisterMysqlClasses();
    RegisterSqliteClasses();
  }
  // A table t with columns id (integer), name (text), d (date-time), amount (float), data (blob).
  TTableStruct &Table(const std::string &kind, const std::string &mode = "Append") {
    s.SetDBType(kind);
    s.TableName = "t";
    s.WriteMode = mode;
    s.KeyField = "id";
    s.FieldNames = {"id", "name", "d", "amount", "data"};
    s.FieldKinds = {{"id", TFieldType::ftLargeint},
                    {"name", TFieldType::ftString},
                    {"d", TFieldType::ftDateTime},
                    {"amount", TFieldType::ftFloat},
                    {"data", TFieldType::ftBlob}};
    // Hands over the address of s, not a snapshot, and Prepare then derives parameter names and
    // column classes from the fields filled in above.
    c.SetTableStruct(&s);
    c.Prepare();
    return s;
  }
  TTableStruct s;
  TSqlCreator c;
};

} // namespace

// The arguments 30 and 4 are the longest name allowed and the room for a suffix such as _001. The
// second name has 30 characters, so it is cut to 26 before the suffix brings it back to 30. A
// numeric suffix at that place is counted on, _004 to _005, while _x is no number: it falls away
// with the cut and counting starts at _001.
TEST(MakeUniqueName, CutsTheNameAndCountsOnFromAnEarlierSuffix) {
  EXPECT_EQ(MakeUniqueName("p_a_b_0", 30, 4), "p_a_b_0_001");
  EXPECT_EQ(MakeUniqueName("p_abcdefghijklmnopqrstuvwxyz_0", 30, 4), "p_abcdefghijklmnopqrstuvwx_001");
  EXPECT_EQ(MakeUniqueName("p_abcdefghijklmnopqrstuvwx_004", 30, 4), "p_abcdefghijklmnopqrstuvwx_005");
  EXPECT_EQ(MakeUniqueName("p_abcdefghijklmnopqrstuvwx_x", 30, 4), "p_abcdefghijklmnopqrstuvwx_001");
}

// Blank and hyphen both become an underscore, so the three columns all ask for p_a_b_0. The second
// gets _001; the third finds that name taken too and gets another _001 appended, since these names
// are short enough to grow. Without distinct names, two columns would share one value.
TEST_F(SqlCreatorTest, ParameterNamesAreUniqueWhenColumnNamesCollapse) {
  s.SetDBType("Sqlite");
  s.TableName = "t";
  s.FieldNames = {"a b", "a_b", "a-b"};
  c.SetTableStruct(&s);
  c.Prepare();
  EXPECT_EQ(c.ParamNames(), (std::vector<std::string>{"p_a_b_0", "p_a_b_0_001", "p_a_b_0_001_001"}));
  EXPECT_EQ(c.GetParamInsertStatement(),
            "insert into [t] ([a b],[a_b],[a-b]) \r\n  values (:p_a_b_0,:p_a_b_0_001,:p_a_b_0_001_001) ");
}

// An update or upsert mode selects its own statement, in whatever case it is written. Other texts,
// including an empty or unknown mode, fall back to the plain insert.
TEST_F(SqlCreatorTest, WriteStatementFollowsTheWriteMode) {
  const std::string insert = "insert into [t] ([id],[name],[d],[amount],[data]) \r\n"
                             "  values (:p_id_0,:p_name_0,:p_d_0,:p_amount_0,:p_data_0) ";
  for (const char *mode : {"Replace", "Append", "", "whatever"}) {
    Table("Sqlite", mode);
    EXPECT_EQ(c.GetWriteStatement(), insert) << mode;
  }
  Table("Sqlite", "UPDATE");
  // The key column is left out of the set list and appears just in the where clause, although it
  // comes first among the fields.
  EXPECT_EQ(c.GetWriteStatement(),
            "update [t] set [name]=:p_name_0,[d]=:p_d_0,[amount]=:p_amount_0,[data]=:p_data_0\r\nwhere [id]=:p_id_0 ");
  Table("Sqlite", "upsert");
  // SQLite refers to the rejected row as excluded, so a parameter occurs once. The MySQL form
  // below repeats the parameters in its update part, so there a non-key parameter occurs twice and
  // both places need the value.
  EXPECT_EQ(c.GetWriteStatement(), "INSERT INTO [t] ([id],[name],[d],[amount],[data])\r\n"
                                   "VALUES (:p_id_0,:p_name_0,:p_d_0,:p_amount_0,:p_data_0)\r\n"
                                   "ON CONFLICT ([id]) DO UPDATE SET [name]=excluded.[name],[d]=excluded.[d],"
                                   "[amount]=excluded.[amount],[data]=excluded.[data]");
  Table("Mysql", "Upsert");
  // The schema is set after Prepare has run, and the statements still carry it: the qualified name
  // is put together when a statement is requested.
  s.Schema = "db";
  EXPECT_EQ(c.GetWriteStatement(),
            "INSERT INTO `db`.`t` (`id`,`name`,`d`,`amount`,`data`)\r\nVALUES "
            "(:p_id_0,:p_name_0,:p_d_0,:p_amount_0,:p_data_0)"
            "\r\nON DUPLICATE KEY UPDATE `name`=:p_name_0,`d`=:p_d_0,`amount`=:p_amount_0,`data`=:p_data_0");
  EXPECT_EQ(c.GetDeleteStatement(), "delete from `db`.`t`");
  EXPECT_EQ(c.GetTruncateStatement(), "truncate table `db`.`t`");
  EXPECT_EQ(c.GetQualifiedTableName(), "`db`.`t`");
}

TEST_F(SqlCreatorTest, UpdateWithTheKeyLastHasNoTrailingCommaAndNeedsItsKey) {
  Table("Sqlite", "Update");
  // With the key as the last field, a comma written after each column but the last would be left
  // hanging in front of the where clause. "DATA" also has to find the column data regardless of
  // case.
  s.KeyField = "DATA";
  EXPECT_EQ(c.GetUpdateStatement(),
            "update [t] set [id]=:p_id_0,[name]=:p_name_0,[d]=:p_d_0,[amount]=:p_amount_0\r\nwhere [data]=:p_data_0 ");
  s.KeyField = "missing";
  // A key that is not among the fields raises an error, so the caller never receives an update
  // that lacks its where condition.
  EXPECT_THROW(c.GetUpdateStatement(), Error);
}

TEST_F(SqlCreatorTest, ColumnClassesAndLookups) {
  Table("Sqlite");
  EXPECT_EQ(c.DateFields(), std::vector<std::string>{"d"});
  EXPECT_EQ(c.NumberFieldNames(), (std::vector<std::string>{"id", "amount"}));
  EXPECT_EQ(c.LobFields(), std::vector<std::string>{"data"});
  EXPECT_TRUE(c.HasLobFields());
  EXPECT_TRUE(c.HasBinaryLob());
  EXPECT_EQ(c.GetFieldKind(3), TFieldType::ftFloat);
  // Index 9 lies past the five columns; the lookup answers ftUnknown and does not throw.
  EXPECT_EQ(c.GetFieldKind(9), TFieldType::ftUnknown);
  // A memo is still a large object but holds text, so HasLobFields stays true while HasBinaryLob
  // turns false once Prepare has classified the columns anew.
  s.FieldKinds["data"] = TFieldType::ftMemo;
  c.Prepare();
  EXPECT_TRUE(c.HasLobFields());
  EXPECT_FALSE(c.HasBinaryLob());
  // Without field kinds the classes come from the date formats and the number columns.
  s.FieldKinds.clear();
  s.DateFormats.SetValue("name", "yyyy-mm-dd");
  // "ID" is matched without regard to case, and the result carries the column's own spelling, id.
  s.NumberFields = {"ID"};
  c.Prepare();
  EXPECT_EQ(c.DateFields(), std::vector<std::string>{"name"});
  EXPECT_EQ(c.NumberFieldNames(), std::vector<std::string>{"id"});
  EXPECT_TRUE(c.LobFields().empty());
  // The typed list takes the place of the number columns named before: id disappears, and name is
  // passed over because its kind is a string.
  c.SetNumberFields({{"amount", TFieldType::ftFloat}, {"name", TFieldType::ftString}});
  c.Prepare();
  EXPECT_EQ(c.NumberFieldNames(), std::vector<std::string>{"amount"});
}

TEST_F(SqlCreatorTest, MysqlDatesGoThroughTheirFormatFunction) {
  Table("Mysql");
  // Index 2 is column d. Value expressions are what the statement puts in the place of a column's
  // value: the bare parameter or a function call around it.
  EXPECT_EQ(c.ValueExpressions()[2], ":p_d_0"); // no format: the plain parameter
  s.DateFormats.SetValue("d", "yyyy-mm-dd");
  c.Prepare();
  EXPECT_EQ(c.ValueExpressions()[2], "str_to_date(:p_d_0,'%Y-%m-%d')");
  // The auto-detect mark says the format is still unknown, so it must not end up inside
  // str_to_date; the plain parameter is used as if no format were set.
  s.DateFormats.SetValue("d", "Auto Detect");
  c.Prepare();
  EXPECT_EQ(c.ValueExpressions()[2], ":p_d_0");
  // A format that contains ParamName serves as a ready expression: the word is replaced by the
  // column's parameter and the rest is kept.
  s.DateFormats.SetValue("d", "date(ParamName)");
  c.Prepare();
  EXPECT_EQ(c.ValueExpressions()[2], "date(:p_d_0)");
  // SQLite has no such function.
  Table("Sqlite");
  s.DateFormats.SetValue("d", "yyyy-mm-dd");
  c.Prepare();
  EXPECT_EQ(c.ValueExpressions()[2], ":p_d_0");
}

TEST_F(SqlCreatorTest, LiteralsOfEachColumnClass) {
  // One value bound to one column of the fixture's table: column is the index into id, name, d,
  // amount, data, and literal is the exact SQL text expected in the placeholder's place.
  struct Case {
    const char *kind;
    size_t column;
    TFieldValue value;
    std::string literal;
  };
  // The column's class decides how a value is read. "N/A" is null for a date or a number, but a
  // text column gives null just for the lower-case word null, while "NULL" is quoted as ordinary
  // text. Parentheses around a number are dropped without making it negative. The smallest 64-bit
  // integer comes through digit by digit, with no detour through floating point. A quote is
  // doubled for SQLite and escaped by a backslash for MySQL, where a backslash itself must be
  // doubled.
  const Case cases[] = {
      {"Sqlite", 2, "0000-00-00 00:00:00.0", "null"},
      {"Sqlite", 2, "1900-01-01", "null"},
      {"Sqlite", 2, "N/A", "null"},
      {"Sqlite", 2, "2024-02-29 13:14:15.005", "'2024-02-29 13:14:15.005'"},
      {"Sqlite", 3, "(12.5)", "12.5"},
      {"Sqlite", 3, "NaN", "null"},
      {"Sqlite", 3, "n/a", "null"},
      {"Sqlite", 3, "-", "null"},
      {"Sqlite", 3, "1,5", "1.5"},
      {"Sqlite", 0, "-9223372036854775808", "-9223372036854775808"},
      {"Sqlite", 1, "O'Neil", "'O''Neil'"},
      {"Mysql", 1, "O'Neil", "'O\\'Neil'"},
      {"Mysql", 1, "back\\slash", "'back\\\\slash'"},
      {"Sqlite", 1, "null", "null"},
      {"Sqlite", 1, "NULL", "'NULL'"},
      {"Sqlite", 1, "", "''"},
      {"Sqlite", 1, TFieldValue::Null(), "null"},
      {"Sqlite", 1, "a'&b", "'a''&b'"},
      {"Sqlite", 4, TFieldValue::HexBytes("00FF41"), "X'00FF41'"},
      {"Sqlite", 4, std::string_view("\0\xFF", 2), "X'00FF'"},
      {"Mysql", 2, "N/A", "null"},
  };
  for (const Case &k : cases) {
    // The table is set up anew for each case because a number column remembers the notation of its
    // first value. Otherwise "(12.5)" would settle the decimal point and change how "1,5" is read
    // later.
    Table(k.kind);
    std::string ph = ":" + c.GetParamName(k.column);
    // The text around the placeholder shows that nothing but the placeholder is replaced.
    EXPECT_EQ(c.BindLiteral("x " + ph + " y", k.column, k.value), "x " + k.literal + " y")
        << k.kind << " column " << k.column << " value " << k.value.ToString();
  }
}

TEST_F(SqlCreatorTest, NullDatesReplaceTheWholeDateFunction) {
  Table("Mysql");
  s.DateFormats.SetValue("d", "yyyy-mm-dd");
  c.Prepare();
  std::string sql = c.GetInsertStatement();
  ASSERT_NE(sql.find("str_to_date(:p_d_0,'%Y-%m-%d')"), std::string::npos);
  // A null date has to take the function call with it: replacing the parameter alone would leave a
  // null text or value inside str_to_date. The search for ",null," proves that null stands alone
  // between its neighbours.
  std::string bound = c.BindLiteral(sql, 2, "0000-00-00 00:00:00.0");
  EXPECT_NE(bound.find(",null,"), std::string::npos) << bound;
  EXPECT_EQ(bound.find("str_to_date"), std::string::npos) << bound;
  // A real date replaces just the parameter, and the function around it keeps its format.
  bound = c.BindLiteral(sql, 2, "2024-02-29");
  EXPECT_NE(bound.find("str_to_date('2024-02-29','%Y-%m-%d')"), std::string::npos) << bound;
}

TEST_F(SqlCreatorTest, NullTextsAndBooleans) {
  Table("Sqlite");
  // This text means null in the column name and nowhere else. Column and text are compared without
  // regard to case, but the whole value must match, so "nonesuch" stays a string.
  s.NullValues.SetValue("name", "none");
  s.FieldKinds["amount"] = TFieldType::ftBoolean;
  c.Prepare();
  EXPECT_TRUE(c.IsNullValue("NAME", "None"));
  EXPECT_FALSE(c.IsNullValue("id", "none"));
  EXPECT_EQ(c.BindLiteral(":p_name_0", 1, "none"), "null");
  EXPECT_EQ(c.BindLiteral(":p_name_0", 1, "NONE"), "null");
  EXPECT_EQ(c.BindLiteral(":p_name_0", 1, "nonesuch"), "'nonesuch'");
  EXPECT_EQ(c.BindLiteral(":p_amount_0", 3, "yes"), "1");
  EXPECT_EQ(c.BindLiteral(":p_amount_0", 3, "no"), "0");
  EXPECT_EQ(c.BindLiteral(":p_amount_0", 3, ""), "null");
  // Assigning the field directly changes the kind's name and nothing else, whereas SetDBType would
  // also choose a date parser. The boolean literal follows this name: True in place of 1.
  s.DBType = "Postgres";
  EXPECT_EQ(c.BindLiteral(":p_amount_0", 3, "yes"), "True");
}

TEST_F(SqlCreatorTest, LiteralsNeverChangeTheStatementAroundThem) {
  s.SetDBType("Sqlite");
  s.TableName = "t";
  s.FieldNames = {"a", "a b", "n"};
  s.FieldKinds = {{"a", TFieldType::ftString}, {"a b", TFieldType::ftString}, {"n", TFieldType::ftFloat}};
  c.SetTableStruct(&s);
  // The statement is requested right after SetTableStruct, without a call of Prepare in between.
  std::string sql = c.GetInsertStatement();
  // A value that holds another column's placeholder, bound first, stays as it is.
  sql = c.BindLiteral(sql, 0, ":p_a_b_0 and :p_n_0");
  // The literal bound before now contains :p_a_b_0, which is also this column's placeholder.
  // Binding must replace the one in the values list and leave the one between quotes alone, or the
  // stored text would change.
  sql = c.BindLiteral(sql, 1, "x");
  sql = c.BindLiteral(sql, 2, "1.5");
  EXPECT_EQ(sql, "insert into [t] ([a],[a b],[n]) \r\n  values (':p_a_b_0 and :p_n_0','x',1.5) ");
  // A placeholder that begins another one is not replaced inside it.
  s.FieldNames = {"a_0", "a"};
  // The columns now yield the parameters p_a_0_0 and p_a_0, so the second placeholder is a prefix
  // of the first. A plain text replacement would turn :p_a_0_0 into 'v'_0; the match has to end
  // where the name ends.
  s.FieldKinds.clear();
  c.Prepare();
  EXPECT_EQ(c.BindLiteral(":p_a_0_0,:p_a_0", 1, "v"), ":p_a_0_0,'v'");
  // A number column takes plain numbers only.
  s.FieldNames = {"n"};
  s.FieldKinds = {{"n", TFieldType::ftFloat}};
  c.Prepare();
  // Number literals are written without quotes, so text that is no number must raise an error;
  // placed in the statement, it would be read as SQL.
  EXPECT_THROW(c.BindLiteral(":p_n_0", 0, "1); drop table t; --"), Error);
}

TEST_F(SqlCreatorTest, TheFirstValueFixesTheNumberNotationOfItsColumn) {
  Table("Sqlite");
  // In "1,5" the comma can be taken as the decimal sign, which makes the point a thousands
  // separator for later values of column 3: "2.5" loses its point and becomes 25. Column 0 has its
  // own memory and reads the same text as 2.5.
  EXPECT_EQ(c.ParseNumber(3, "1,5", "SQL"), "1.5");
  EXPECT_EQ(c.ParseNumber(3, "2.5", "SQL"), "25"); // still read with a decimal comma
  EXPECT_EQ(c.ParseNumber(0, "2.5", "SQL"), "2.5");
  // Prepare forgets the notation learned so far, so the next value decides again.
  c.Prepare();
  EXPECT_EQ(c.ParseNumber(3, "2.5", "SQL"), "2.5");
}

TEST_F(SqlCreatorTest, NullDateTexts) {
  // These are matched as fixed texts, not as parsed dates. The zero date with a fraction,
  // "0000-00-00 00:00:00.0", counts as null, while the same date without ".0" is in the second
  // list and does not.
  for (const char *t : {"", "-", "--", "null", "NULL", "n/a", "N/A", "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
                        "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"})
    EXPECT_TRUE(TSqlCreator::IsNullDate(t)) << t;
  for (const char *t : {"0000-00-00", "0000-00-00 00:00:00", "1900-01-02", "nul"})
    EXPECT_FALSE(TSqlCreator::IsNullDate(t)) << t;
}

TEST_F(SqlCreatorTest, DatesFormatAndParseByTheColumnFormat) {
  Table("Sqlite");
  s.DateFormats.SetValue("d", "dd/mm/yyyy");
  // The column's format is looked up at the time of the call, so no Prepare is needed; day and
  // month change places into the year-first form.
  EXPECT_EQ(c.FormatDateValue("d", "29/02/2024"), "2024-02-29");
  s.DateFormats.Clear();
  // With no format stored, the first value is used to detect one, and the detected format is
  // entered in the structure itself, where later values of the column find it.
  TDateTime t = c.ParseDate(2, "2024-02-29 13:14:15");
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.second, 15);
  EXPECT_FALSE(s.DateFormats.Value("d").empty()); // detected and kept
  c.ClearDateFormats();
  EXPECT_TRUE(s.DateFormats.Empty());
}

TEST(TableStruct, ClearKeepsTheKindAndItsParser) {
  RegisterMysqlClasses();
  TTableStruct s;
  s.SetDBType("Mysql");
  // The address is kept to tell the same parser object from a new one of the same class: setting
  // the same kind again and clearing the structure must both leave it in place.
  TDateFormatParser *parser = &s.DateParser();
  EXPECT_EQ(parser->ClassName(), "TMysqlDateFormatParser");
  s.SetDBType("Mysql");
  EXPECT_EQ(&s.DateParser(), parser);
  s.TableName = "t", s.WriteMode = "Update", s.KeyField = "k";
  s.FieldNames = {"a", "b"};
  s.FieldKinds = {{"a", TFieldType::ftLargeint}, {"b", TFieldType::ftDate}};
  EXPECT_EQ(s.GetFieldTypeNames().Text(), "a=ftLargeint\r\nb=ftDate\r\n");
  EXPECT_TRUE(s.IsDateTimeField("B"));
  EXPECT_FALSE(s.HasAutoDetectDates());
  s.DateFormats.SetValue("b", "AUTO DETECT");
  EXPECT_TRUE(s.HasAutoDetectDates());
  // Clear empties what describes one table and puts the write mode back to Replace, but keeps the
  // database kind and its parser, so the structure can be filled for the next table without
  // another SetDBType.
  s.Clear();
  EXPECT_EQ(s.WriteMode, "Replace");
  EXPECT_TRUE(s.TableName.empty() && s.KeyField.empty() && s.FieldNames.empty() && s.FieldKinds.empty());
  EXPECT_TRUE(s.DateFormats.Empty());
  EXPECT_EQ(s.DBType, "Mysql");
  EXPECT_EQ(&s.DateParser(), parser);
  // Without a kind the structure falls back to the general parser class.
  s.SetDBType("");
  EXPECT_EQ(s.DateParser().ClassName(), "TDateFormatParser");
}

TEST(TableStruct, SamplesDetectFormatsNumbersAndKinds) {
  RegisterSqliteClasses();
  TTableStruct s;
  s.SetDBType("Sqlite");
  s.FieldNames = {"when", "qty", "price", "name", "note"};
  // The samples hold one case per column: "N/A" must not stop qty from being a number, the empty
  // text leaves name a string, and 300 characters push note from ftString to ftMemo.
  const TSampleRows rows = {{"2024-02-29 13:14:15", "1", "1.5", "abc", std::string(300, 'x')},
                            {"2024-03-01 00:00:00", "N/A", "-2", "", "y"}};
  s.DateFormats.SetValue("when", "auto detect");
  // The detected format replaces the auto-detect mark, so later calls see a real format and keep
  // it.
  s.ReadSourceSample(rows);
  EXPECT_EQ(s.DateFormats.Value("when"), "yyyy-mm-dd hh24:mi:ss");
  s.ReadSourceSampleForToFile(rows);
  EXPECT_EQ(s.DateFormats.Value("when"), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(s.NumberFields, (std::vector<std::string>{"qty", "price"}));
  s.ReadSourceSampleForFieldTypes(rows);
  EXPECT_EQ(s.GetFieldTypeNames().Text(),
            "when=ftDateTime\r\nqty=ftInteger\r\nprice=ftFloat\r\nname=ftString\r\nnote=ftMemo\r\n");
  // More written columns than sample columns.
  s.FieldNames.push_back("extra");
  // Fields are matched to sample columns by position. The sample has columns 0 to 4, so the new
  // field at index 5 has no data to detect from, and the message names both figures.
  s.DateFormats.SetValue("extra", "Auto Detect");
  try {
    s.ReadSourceSample(rows);
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(),
                 "TTableStruct.ReadSourceSample, FieldName: extra FieldIndex: 5 >  Source Column Count: 5 - 1");
  }
  EXPECT_THROW(s.ReadSourceSampleForFieldTypes(rows), Error);
}
