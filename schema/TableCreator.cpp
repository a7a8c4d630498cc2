/*
 * Builds the create statement and the index statements of one table structure, keeps them as
 * members and runs them through an executor it does not own. A kind's constructor calls
 * Initialize, the caller then sets the structure and the executor, and BuildStatements fills the
 * statements that the create methods, CreateIndexes and GetScript use. While columns are written,
 * field_ holds the current one, and the kind's virtual clause methods read it from there. The name
 * functions measure length in UTF-8 characters, not bytes.
 */
#include "schema/TableCreator.h"

#include <algorithm>
#include <random>

#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "schema/FieldKindTypeMap.h"

namespace tabuvert {

namespace {

const char *const kCrLf = "\r\n";

// Name cleaning: quote characters are removed, so are the removed characters; the replaced
// texts and the full-width parentheses become "_". The removed and replaced entries are the
// ones a name check reports, in this order.
const std::vector<std::string> kQuoteChars = {"\"", "[", "]"};
const std::vector<std::string> kRemovedChars = {"(", ")", "'", "#", "$"};
const std::vector<std::string> kReplacedChars = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
const std::vector<std::string> kFullWidthParens = {"\xEF\xBC\x88", "\xEF\xBC\x89"}; // U+FF08, U+FF09

// UTF-8 bytes of the form 10xxxxxx continue a character; any other byte starts one.
bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

bool ContainsName(const std::vector<std::string> &names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string &n) { return SameText(n, name); });
}

std::string RemoveBlanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// Each thread has its own generator, seeded once, so no lock is needed.
int RandomBelow100() {
  thread_local std::mt19937 gen{std::random_device{}()};
  return int(std::uniform_int_distribution<int>(0, 99)(gen));
}

// True for an empty text as well, which is how "now()" passes without a precision.
bool IsDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The referential actions a foreign key may name; any other text is left out.
bool IsReferentialAction(const std::string &action) {
  // The match is exact and in upper case, because the accepted text is appended to the statement
  // unchanged.
  for (const char *a : {"CASCADE", "SET NULL", "SET DEFAULT", "RESTRICT", "NO ACTION"})
    if (action == a) return true;
  return false;
}

} // namespace

// Counts digits and points up to the first other character, then accepts an exponent there.
// "-1.5e3" has two digits, one point and one exponent digit and passes; "." fails for want of a
// digit, "1.2.3" for its second point.
bool IsNumberText(std::string_view s) {
  size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  size_t digits = 0, points = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '.')
      ++points;
    else if (s[i] >= '0' && s[i] <= '9')
      ++digits;
    else
      break;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t expDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      ++expDigits;
    // An "e" without digits after it, as in "1e", is not a number.
    if (expDigits == 0) return false;
  }
  return i == s.size() && digits > 0 && points <= 1;
}

size_t CharCount(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if (!IsContinuationByte(static_cast<unsigned char>(c))) ++n;
  return n;
}

std::string CutToChars(const std::string &text, int maxChars) {
  if (maxChars <= 0) return "";
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(static_cast<unsigned char>(text[i]))) continue;
    // Tested only at the first byte of a character, so the cut falls between characters: "aéb" cut
    // to 2 stops at byte 3 and gives "aé".
    if (chars == size_t(maxChars)) return text.substr(0, i);
    ++chars;
  }
  return text;
}

// Splits the text at the first "(" into a word and an optional precision, which is checked and
// then dropped: "now(6)" gives the word "now", the digits "6" and the result CURRENT_TIMESTAMP.
std::string CurrentTimeKeyword(std::string_view defaultValue) {
  std::string s = LowerCase(Trim(defaultValue));
  size_t open = s.find('(');
  std::string word = Trim(s.substr(0, open));
  bool parens = open != std::string::npos;
  if (parens) {
    if (s.back() != ')') return "";
    if (!IsDigits(Trim(s.substr(open + 1, s.size() - open - 2)))) return "";
  }
  // "now", like "curdate" and "curtime" below, counts only with parentheses; bare, it may be an
  // ordinary text default.
  if (word == "current_timestamp" || word == "localtime" || word == "localtimestamp" || (word == "now" && parens))
    return "CURRENT_TIMESTAMP";
  if (word == "current_date" || (word == "curdate" && parens)) return "CURRENT_DATE";
  if (word == "current_time" || (word == "curtime" && parens)) return "CURRENT_TIME";
  return "";
}

// Defined here because the header only declares TDBHelper, and destroying the unique_ptr needs the
// complete type.
TTableCreator::~TTableCreator() = default;

std::unique_ptr<TTableCreator> TTableCreator::Create(const std::string &kind) {
  return TDBObjectFactory::CreateKindObject<TTableCreator>(kind, "TableCreator");
}

// Calls virtual methods that are pure in this class, so it has to run from the kind's constructor,
// when the kind's overrides are already in effect. Until then helper_ is null and names cannot be
// quoted.
void TTableCreator::Initialize(std::string defaultType) {
  typeNames_.clear();
  lobTypeNames_.clear();
  FillTypeNames(typeNames_);
  FillLobTypeNames(lobTypeNames_);
  helper_ = CreateDBHelper();
  defaultType_ = std::move(defaultType);
  std::string configured = DefaultFieldType();
  // The configured type takes precedence over the kind's own default.
  if (!configured.empty()) defaultType_ = configured;
}

std::string TTableCreator::QuoteName(const std::string &name) const { return helper_->QuoteName(name); }

std::string TTableCreator::EscapeString(const std::string &text) const { return helper_->EscapeString(text); }

std::string TTableCreator::GetQualifiedTableName() const {
  return tableInfo_ ? helper_->QualifiedName(tableInfo_->Schema, tableInfo_->TableName) : "";
}

bool TTableCreator::RunStatement(const std::string &statement) {
  if (!executor_) throw Error("The table creator has no SQL executor");
  return executor_->ExecuteSql(statement);
}

// The result tells only about the table: the results of the index statements are not looked at.
// AfterExecute also runs when the create statement returned false, but an exception skips it.
bool TTableCreator::CreateTableAndIndexes() {
  BuildStatements();
  BeforeExecute();
  bool created = RunStatement(createStatement_);
  if (created)
    for (const std::string &statement : indexStatements_)
      RunStatement(statement);
  AfterExecute();
  return created;
}

// Leaves the index statements ready for CreateIndexes, so that a caller can run them at a later
// time.
bool TTableCreator::CreateTable() {
  BuildStatements();
  BeforeExecute();
  bool created = RunStatement(createStatement_);
  AfterExecute();
  return created;
}

void TTableCreator::CreateIndexes() {
  for (const std::string &statement : indexStatements_)
    RunStatement(statement);
}

bool TTableCreator::IndexNameInUse(const std::string &) const { return false; }

bool TTableCreator::IsLobType(const std::string &type) const {
  // Compares only the word before the size: "blob(100)" is looked up as "blob".
  std::string word = Trim(type.substr(0, type.find('(')));
  return ContainsName(lobTypeNames_, word);
}

void TTableCreator::BuildStatements() {
  if (!tableInfo_) throw Error("The table creator has no table structure");
  TTableInfo &ti = *tableInfo_;

  // Not-null flags: key columns, and the column of a single-column unique index when the
  // source declares it not null. A unique index accepts many NULLs on both sides, so a
  // nullable unique column stays nullable and its NULL rows still arrive.
  if (nullsTakenFrom_ != &ti) {
    // The copy has to be taken before the flags are cleared below. A second build finds the same
    // pointer and keeps this copy instead of reading its own output; SetTableInfo resets the
    // pointer, so a structure set again is read afresh.
    sourceNulls_ = ti.NullFlags;
    nullsTakenFrom_ = &ti;
  }
  const NameValueList &sourceNulls = sourceNulls_;
  // From here the flags change their meaning: the source's true is "accepts nulls", the rebuilt
  // true is "not null".
  ti.NullFlags.Clear();
  for (size_t i = 0; i < ti.PrimaryKeys.Count(); ++i)
    if (ti.IsPrimaryKey(ti.PrimaryKeys.Name(i))) ti.NullFlags.SetBoolValue(ti.PrimaryKeys.Name(i), true);
  // An empty source value means that nothing is known about the column, which then stays nullable.
  for (const std::string &column : ti.UniqueIndexFields())
    if (!sourceNulls.Value(column).empty() && !sourceNulls.BoolValue(column, true))
      ti.NullFlags.SetBoolValue(column, true);
  // Kept constraints: every column the source declares not null.
  if (ti.KeepSourceConstraints)
    for (const std::string &column : ti.FieldNames)
      if (!sourceNulls.Value(column).empty() && !sourceNulls.BoolValue(column, true))
        ti.NullFlags.SetBoolValue(column, true);

  // Column names: cut to the limit, duplicates numbered.
  const int maxField = MaxFieldNameLength();
  fieldNames_.clear();
  for (const std::string &source : ti.FieldNames) {
    std::string name = CutToChars(source, maxField);
    if (ContainsName(fieldNames_, name)) {
      if (CharCount(name) == size_t(maxField)) name = CutToChars(name, maxField - 2);
      // Numbers start at 2 and are tried against the names already taken: a second "a" becomes
      // "a_2", a third "a_3".
      for (int k = 2;; ++k) {
        std::string candidate = name + "_" + std::to_string(k);
        if (!ContainsName(fieldNames_, candidate)) {
          name = candidate;
          break;
        }
      }
    }
    fieldNames_.push_back(name);
  }

  // Columns.
  std::string statement = "create table " + GetQualifiedTableName() + " (" + kCrLf;
  std::string keyList;
  bool keyInColumn = false;
  for (const std::string &name : fieldNames_) {
    // Filled completely before any clause is asked for, because the kind's overrides see the
    // column only through CurrentField.
    field_.Clear();
    field_.Name = name;
    field_.FieldType = ti.FieldType(name);
    if (field_.FieldType.empty()) field_.FieldType = defaultType_;
    field_.NotNull = ti.NullFlags.BoolValue(name, false);
    field_.PrimaryKey = ti.IsPrimaryKey(name);
    field_.AutoIncrement = ti.IsAutoIncrement(name);
    field_.DefaultValue = Trim(ti.DefaultValue(name));

    statement += QuoteName(name) + " " + FormatColumnType(field_.FieldType);
    if (!field_.DefaultValue.empty())
      statement += ti.KeepSourceConstraints ? GetSourceDefaultClause() : GetDefaultClause();
    if (field_.NotNull) statement += " not null ";
    if (field_.AutoIncrement) {
      std::string clause = GetAutoIncrementClause();
      statement += clause;
      // A kind may declare the key within the column's own clause; a table constraint on top would
      // declare the primary key twice.
      if (UpperCase(clause).find("PRIMARY KEY") != std::string::npos) keyInColumn = true;
    }
    // Every column ends with a comma, the last one too; it is needed when the key constraint
    // follows and taken off otherwise.
    statement += std::string(",") + kCrLf;
    if (field_.PrimaryKey) keyList += QuoteName(name) + ",";
  }
  field_.Clear();

  // The table key, unless a column already declares it.
  if (!keyList.empty() && !keyInColumn) {
    keyList.pop_back();
    // The table "order-items 2" gives the key name "pk_order_items2".
    std::string keyName = CutToChars("pk_" + ReplaceAll(RemoveBlanks(ti.TableName), "-", "_"), maxField);
    statement += "CONSTRAINT " + QuoteName(keyName) + " PRIMARY KEY(" + keyList + ")";
  } else {
    // Trimming drops the final CR LF, which leaves the comma as the last character to remove.
    statement = Trim(statement);
    if (!statement.empty() && statement.back() == ',') statement.pop_back();
  }
  // Neither branch above leaves a trailing comma, so each foreign key brings its own in front.
  if (ti.KeepSourceConstraints)
    for (const TForeignKeyInfo &key : ti.ForeignKeys)
      statement += std::string(",") + kCrLf + ForeignKeyClause(key);
  statement += std::string(kCrLf) + ")" + GetTableOptions();
  createStatement_ = statement;

  // Indexes; an index that holds a key column is left out unless constraints are kept.
  indexStatements_.clear();
  indexNames_.clear();
  for (size_t i = 0; i < ti.Indexes.Count(); ++i) {
    std::string indexName = ti.Indexes.Name(i);
    std::vector<std::string> columns = ti.IndexColumns(indexName);
    if (!ti.KeepSourceConstraints &&
        std::any_of(columns.begin(), columns.end(), [&](const std::string &c) { return ti.IsPrimaryKey(c); }))
      continue;
    // Receives the names chosen so far, so indexes have to be named one after another.
    std::string name = MakeIndexName(indexName, indexNames_);
    std::string quoted;
    for (const std::string &column : columns) {
      if (!quoted.empty()) quoted += ",";
      quoted += QuoteName(column);
    }
    indexNames_.push_back(name);
    indexStatements_.push_back("create " + std::string(ti.IsUniqueIndex(indexName) ? "unique " : "") + "index " +
                               QuoteName(name) + " on " + GetQualifiedTableName() + " (" + quoted + ")");
  }
}

// Expects the default as an SQL expression. The tests go from NULL over numbers and keywords to
// text, and a quoted number such as '5' fails the number test and so stays a text.
std::string TTableCreator::GetSourceDefaultClause() const {
  const std::string &d = field_.DefaultValue;
  if (SameText(d, "null")) return " DEFAULT NULL ";
  if (IsNumberText(d)) return " DEFAULT " + d + " ";
  // Only the keyword itself is written bare; another spelling such as "now()" is taken as text
  // here.
  if (std::string keyword = CurrentTimeKeyword(d); !keyword.empty() && SameText(keyword, d))
    return " DEFAULT " + keyword + " ";
  std::string text = d;
  // Undoes the standard quoting first, so that the kind's own escaping is not applied on top of
  // it: 'it''s' becomes it's and is then escaped once.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    text = ReplaceAll(text.substr(1, text.size() - 2), "''", "'");
  return " DEFAULT '" + EscapeString(text) + "' ";
}

// Column names are cut to the same limit as in the column list of the create statement, so that
// long names still refer to the same columns.
std::string TTableCreator::ForeignKeyClause(const TForeignKeyInfo &key) const {
  auto quotedList = [&](const std::vector<std::string> &names) {
    std::string list;
    for (const std::string &name : names)
      list += (list.empty() ? "" : ",") + QuoteName(CutToChars(name, MaxFieldNameLength()));
    return list;
  };
  std::string clause = "CONSTRAINT " + QuoteName(CutToChars(key.Name, MaxFieldNameLength())) + " FOREIGN KEY (" +
                       quotedList(key.Columns) + ") REFERENCES " + QuoteName(key.RefTable) + " (" +
                       quotedList(key.RefColumns) + ")";
  if (IsReferentialAction(key.OnDelete)) clause += " ON DELETE " + key.OnDelete;
  if (IsReferentialAction(key.OnUpdate)) clause += " ON UPDATE " + key.OnUpdate;
  return clause;
}

// Derives the name in steps: add the table name where names are shared, remove blanks, cut to the
// limit, replace points, then resolve clashes.
std::string TTableCreator::MakeIndexName(const std::string &indexName, const std::vector<std::string> &usedHere) const {
  const std::string &table = tableInfo_->TableName;
  const int maxField = MaxFieldNameLength();
  std::string name = indexName;
  if (!IndexNamesPerTable() && !EndsText(table, name)) name += "_" + table;
  // Points are replaced one for one after the cut, so the length stays within the limit.
  name = ReplaceAll(CutToChars(RemoveBlanks(name), maxField), ".", "_");

  // Unique among the indexes of this table.
  if (CharCount(name) > 3 && ContainsName(usedHere, name)) {
    std::string stem = CutToChars(name, int(CharCount(name)) - 3);
    std::string candidate;
    int tries = 0;
    do {
      // Two random digits and the underscore fill the three characters cut off. After 200 tries
      // the number counts up from 301, so the loop ends even when all random suffixes are taken.
      int n = ++tries <= 200 ? RandomBelow100() : 100 + tries;
      candidate = stem + "_" + std::to_string(n);
    } while (ContainsName(usedHere, candidate));
    name = candidate;
  }

  // Where index names are shared by the whole database, also unique there.
  if (!IndexNamesPerTable()) {
    const std::string base = name;
    for (int k = 2; ContainsName(usedHere, name) || IndexNameInUse(name); ++k) {
      std::string suffix = "_" + std::to_string(k);
      // Cuts the original base each time, so suffixes do not pile up: with a limit of 30, "_2"
      // follows 28 characters and "_10" follows 27.
      name = CutToChars(base, maxField - int(suffix.size())) + suffix;
    }
  }
  return name;
}

// Returns what the last build left; before any build that is a lone CR LF.
std::string TTableCreator::GetScript() const {
  std::string script = createStatement_ + kCrLf;
  for (const std::string &s : indexStatements_)
    script += s + kCrLf;
  return script;
}

// Trims first, so outer blanks vanish instead of becoming "_", and cuts only after all
// replacements. " Unit Price ($) " loses "(", "$" and ")" and ends as "Unit_Price_", before the
// kind's AdjustName has the last word.
std::string TTableCreator::CleanName(const std::string &text, int maxLength) const {
  std::string name = Trim(text);
  for (const std::string &c : kQuoteChars)
    name = ReplaceAll(name, c, "");
  for (const std::string &c : kRemovedChars)
    name = ReplaceAll(name, c, "");
  // Line-break tags go before the single characters; otherwise "/" would be replaced inside
  // "<br/>" and the tag no longer found.
  name = ReplaceAll(ReplaceAll(name, "<br/>", "_"), "<br>", "_");
  for (const std::string &c : kReplacedChars)
    name = ReplaceAll(name, c, "_");
  for (const std::string &c : kFullWidthParens)
    name = ReplaceAll(name, c, "_");
  return AdjustName(CutToChars(name, maxLength));
}

std::string TTableCreator::CleanTableName(const std::string &name) const {
  return CleanName(name, MaxTableNameLength());
}

std::string TTableCreator::CleanFieldName(const std::string &name) const {
  return CleanName(name, MaxFieldNameLength());
}

// A name that is too long gets only the length message. Otherwise each entry found is listed once,
// in table order: "a-b.c" reports ". - ".
std::string TTableCreator::CheckName(const std::string &name, const char *what, int maxLength) const {
  if (CharCount(name) > size_t(maxLength))
    return std::string(what) + " Name length can not > " + std::to_string(maxLength) + ".";
  std::string list;
  for (const auto *chars : {&kRemovedChars, &kReplacedChars})
    for (const std::string &c : *chars)
      if (name.find(c) != std::string::npos) list += c + " ";
  if (list.empty()) return "";
  return std::string(what) + " Name can not contain char \" " + list + " \".";
}

std::string TTableCreator::CheckTableName(const std::string &name) const {
  return CheckName(name, "Table", MaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string &name) const {
  return CheckName(name, "Field", MaxFieldNameLength());
}

// Index names share the column name limit, the same one MakeIndexName cuts to.
std::string TTableCreator::CheckIndexName(const std::string &name) const {
  return CheckName(name, "Index", MaxFieldNameLength());
}

} // namespace tabuvert
