/*
 * Writes converted rows to text files, either as separated, quoted lines or as an SQL script.
 * BeforeWork opens the file and writes what precedes the rows; SetValue calls then build each
 * record and Write puts it out. Text goes through WriteText, which encodes it into a buffer that
 * is flushed when it is large enough and on closing. For the script, a builder makes one statement
 * with named value places; it is cut up once, and each record only fills the gaps with literals.
 */
#include "engine/FileWriter.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

[[noreturn]] void RaiseFileError(const char *what, const std::string &path, int err) {
  throw Error(std::string(what) + " \"" + path + "\". " + std::strerror(err), ErrorKind::IO);
}

// Decodes one UTF-8 sequence at s[i]; an invalid or cut sequence reads as U+FFFD and uses
// one byte.
char32_t DecodeUtf8(std::string_view s, size_t &i) {
  unsigned char c = (unsigned char)s[i];
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (len == 0 || i + size_t(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The shift keeps the payload bits of the lead byte. For E2 82 AC, len is 3, the mask 0x0F gives
  // 2, and the next two bytes bring it to 0x20AC.
  char32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char d = (unsigned char)s[i + size_t(k)];
    if ((d & 0xC0) != 0x80) {
      // Only the lead byte is used up, so the byte that broke the sequence is read again: C3 41
      // gives U+FFFD and then "A".
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  // Two-byte forms need no test, since C0 and C1 already got length 0. Surrogate values are
  // refused because they would become stray halves in UTF-16.
  bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += size_t(len);
  return cp;
}

void PutUnit(std::string &out, char16_t u, bool bigEndian) {
  char lo = char(u & 0xFF), hi = char(u >> 8);
  if (bigEndian)
    out += hi, out += lo;
  else
    out += lo, out += hi;
}

void AppendUtf16(std::string &out, std::string_view text, bool bigEndian) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      // Above U+FFFF a pair is needed: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
      // lower bits 0x200 give DE00.
      cp -= 0x10000;
      PutUnit(out, char16_t(0xD800 + (cp >> 10)), bigEndian);
      PutUnit(out, char16_t(0xDC00 + (cp & 0x3FF)), bigEndian);
    } else {
      PutUnit(out, char16_t(cp), bigEndian);
    }
  }
}

constexpr size_t kFlushSize = 64 * 1024;

} // namespace

// ---- TFileWriter ----

void TFileWriter::InitBySourceTableStruct(const TTableStruct &source) {
  sourceTableName_ = source.TableName;
  sourceColumnNames_ = source.FieldNames;
  sourceKinds_ = source.FieldKinds;
}

// The names are copied but the structure is only pointed to, so it must outlive its use here, and
// a later change of its names does not reach the copy.
void TFileWriter::SetTableStruct(const TTableStruct *target) {
  tableStruct_ = target;
  writeColumnNames_ = target ? target->FieldNames : std::vector<std::string>();
}

void TFileWriter::SetFileName(const std::string &name) {
  fileName_ = name;
  // Expanded once here, so opening the file again uses the same path even if the date has changed.
  fileNameToWrite_ = ExpandDateMacros(name);
}

// Pairs write column and source column by position, then looks the kind up by name. A column
// without an entry is ftUnknown, which the text writer quotes.
TFieldType TFileWriter::SourceKindAt(int column) const {
  if (column < 0 || size_t(column) >= sourceColumnNames_.size()) return TFieldType::ftUnknown;
  auto it = sourceKinds_.find(sourceColumnNames_[size_t(column)]);
  return it == sourceKinds_.end() ? TFieldType::ftUnknown : it->second;
}

// ---- TFlatFileWriter ----

TFlatFileWriter::~TFlatFileWriter() {
  // A destructor must not throw, so a failing last flush goes unreported here; whoever needs to
  // know of it closes the file earlier.
  try {
    CloseFile();
  } catch (...) {
  }
}

void TFlatFileWriter::OpenFile() {
  // Comes first so that text still buffered reaches the old file before out_ is cleared.
  CloseFile();
  const std::string &path = fileNameToWrite_;
  if (path.empty()) throw Error("Cannot create file \"\". No file name is given.", ErrorKind::IO);
  std::string dir = ExtractFileDir(path);
  if (!dir.empty() && !ForceDirectories(dir))
    throw Error("Cannot create folder \"" + dir + "\". " + std::strerror(errno), ErrorKind::IO);

  if (FileExists(path)) {
    // A file another writer holds is not moved away under it.
    TFileHandle held(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // The lock is tried without waiting, and only EWOULDBLOCK counts as in use. A file that cannot
    // be opened or locked for another reason goes on to the rename.
    if (held.Valid() && ::flock(held.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      throw Error("Cannot create file \"" + path + "\". The file is in use by another writer.", ErrorKind::IO);
    held.Reset();
    std::error_code ec;
    std::string bak = path + ".bak";
    // One backup is kept. A failure to remove the old one does not count, because the rename sets
    // ec anew and alone decides.
    std::filesystem::remove(bak, ec);
    std::filesystem::rename(path, bak, ec);
    if (ec) throw Error("Cannot create backup file \"" + bak + "\". " + ec.message(), ErrorKind::IO);
  }

  TWritableFile file;
  file.Open(path, TWritableFile::OpenMode::Truncate);
  if (int e = file.TryLockExclusive()) RaiseFileError("Cannot open file", path, e);
  // Taken over only once the lock is held, so a failed opening leaves the writer without an open
  // file.
  file_ = std::move(file);
  out_.clear();

  const std::string &enc = encoding_;
  // Names that match no test become UTF-16 little endian, but only the exact names tested below
  // get a byte order mark.
  if (enc.empty() || SameText(enc, "ANSI") || ContainsText(enc, "UTF-8"))
    form_ = TextForm::Utf8;
  else if (SameText(enc, "Unicode Big Endian"))
    form_ = TextForm::Utf16BE;
  else
    form_ = TextForm::Utf16LE;

  // The marks go straight into the buffer: they are finished bytes, and WriteText would encode
  // them again in the UTF-16 forms.
  if (SameText(enc, "UTF-8 + BOM"))
    out_ = "\xEF\xBB\xBF";
  else if (SameText(enc, "Unicode"))
    out_ = "\xFF\xFE";
  else if (SameText(enc, "Unicode Big Endian"))
    out_ = "\xFE\xFF";
}

void TFlatFileWriter::WriteText(std::string_view text) {
  if (!file_.IsOpen())
    throw Error("Cannot write file \"" + fileNameToWrite_ + "\". The file is not open.", ErrorKind::IO);
  // UTF-8 bytes are copied unchanged. For UTF-16 each call is decoded alone, so a character must
  // not be split between two calls.
  if (form_ == TextForm::Utf8)
    out_.append(text);
  else
    AppendUtf16(out_, text, form_ == TextForm::Utf16BE);
  if (out_.size() >= kFlushSize) Flush();
}

// What was buffered is dropped when the write fails, so the failure is raised once.
void TFlatFileWriter::Flush() {
  try {
    file_.Write(out_);
  } catch (...) {
    out_.clear();
    throw;
  }
  out_.clear();
}

void TFlatFileWriter::CloseFile() {
  // Nothing to do without an open file, which lets OpenFile and the destructor call this at any
  // time.
  if (!file_.IsOpen()) return;
  try {
    Flush();
  } catch (...) {
    file_.Abandon();
    throw;
  }
  file_.Close();
}

// ---- TTxtWriter ----

void TTxtWriter::BeforeWork() {
  OpenFile();
  if (!header_) return;
  line_.clear();
  for (size_t i = 0; i < writeColumnNames_.size(); ++i) {
    AppendQuoted(writeColumnNames_[i]);
    AppendSeparatorAfter(int(i));
  }
  line_ += "\r\n";
  WriteText(line_);
  line_.clear();
}

void TTxtWriter::AppendQuoted(std::string_view text) {
  line_ += quote_;
  // A quote of one character is doubled inside the text, so a"b becomes "a""b". With an empty
  // quote nothing is doubled or put around it.
  char q = quote_.size() == 1 ? quote_[0] : '\0';
  for (char c : text) {
    if (q && c == q) {
      line_ += c;
      line_ += c;
    } else if (cleanLineBreaks_ && c == '\r') {
      // CR turns into a space and LF is dropped, so a CR LF pair leaves one space.
      line_ += ' ';
    } else if (cleanLineBreaks_ && c == '\n') {
      continue;
    } else {
      line_ += c;
    }
  }
  line_ += quote_;
}

void TTxtWriter::AppendSeparatorAfter(int column) {
  // With three columns the separator follows columns 0 and 1; trailingSeparator_ adds one after
  // column 2.
  if (trailingSeparator_ || size_t(column) + 1 < writeColumnNames_.size()) line_ += separator_;
}

// Values are appended as they arrive, so columns must be set in order, once each. A null has empty
// text: it leaves an unquoted field empty and otherwise gives an empty pair of quotes.
void TTxtWriter::SetValue(int column, TFieldValue value) {
  if (!quoteAll_ && IsNumberKind(SourceKindAt(column)))
    line_.append(value.Text());
  else
    AppendQuoted(value.Text());
  AppendSeparatorAfter(column);
}

void TTxtWriter::Write() {
  line_ += "\r\n";
  WriteText(line_);
}

// ---- TPlainSqlStatements ----

TPlainSqlStatements::TPlainSqlStatements() = default;
TPlainSqlStatements::~TPlainSqlStatements() = default;

void TPlainSqlStatements::SetTableStruct(const TTableStruct *target) {
  struct_ = target;
  helper_ = target ? TDBObjectFactory::CreateDBHelper(target->DBType) : nullptr;
}

// The statement methods fetch the structure through this check, which also covers helper_, so they
// can use the helper without testing it.
const TTableStruct &TPlainSqlStatements::Struct() const {
  if (!struct_ || !helper_) throw Error("The target table structure is not set.");
  return *struct_;
}

// Prepare falls back on these source names only when the target structure has no field kinds of
// its own.
void TPlainSqlStatements::SetNumberFields(const TFieldKindMap &sourceKinds) {
  numberFields_.clear();
  for (const auto &[name, kind] : sourceKinds)
    if (IsNumberKind(kind)) numberFields_.push_back(name);
}

std::string TPlainSqlStatements::GetWriteMode() { return Struct().WriteMode; }

std::string TPlainSqlStatements::GetDeleteStatement() {
  const TTableStruct &s = Struct();
  return "delete from " + helper_->QualifiedName(s.Schema, s.TableName);
}

namespace {
bool IsNumericKind(TFieldType t) {
  return IsNumberKind(t) || t == TFieldType::ftFMTBcd || t == TFieldType::ftLongWord || t == TFieldType::ftByte ||
         t == TFieldType::ftSingle || t == TFieldType::ftExtended;
}

bool IsByteKind(TFieldType t) { return t == TFieldType::ftBytes || IsBlobKind(t); }

// An optional sign, digits with at most one point, and an optional exponent.
bool IsPlainNumber(std::string_view s) {
  // "-.5", "5." and "1e-3" pass; ".", "1e" and "1,5" do not.
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      ++digits;
    else if (s[i] == '.' && !point)
      point = true;
    else
      break;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    size_t exp = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
      ++exp;
    if (exp == 0) return false;
  }
  return i == n;
}

bool IsHexText(std::string_view s) {
  // An odd number of digits cannot form whole bytes. Empty text passes and ends up as X''.
  if (s.size() % 2) return false;
  for (char c : s)
    if (!std::isxdigit((unsigned char)c)) return false;
  return true;
}

// Bytes from 0x80 up count as name characters, so a name with non-ASCII UTF-8 letters is not taken
// to end in the middle.
bool IsParamChar(char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '$' || (unsigned char)c >= 0x80; }
} // namespace

// Fills the per-column tables in write order. GetParamName and AppendLiteral read them, so
// GetWriteStatement, which calls this, has to run before either.
void TPlainSqlStatements::Prepare() {
  const TTableStruct &s = Struct();
  size_t n = s.FieldNames.size();
  paramNames_.clear();
  kinds_.assign(n, TFieldType::ftUnknown);
  numeric_.assign(n, false);
  nullTexts_.assign(n, std::string());
  for (size_t i = 0; i < n; ++i) {
    const std::string &col = s.FieldNames[i];
    std::string p = MakeParamName(col);
    std::string base = p;
    // Different columns can give the same parameter name. The suffix is always added to the base:
    // three columns that all give A become A, A_001 and A_002.
    for (int k = 1; std::find(paramNames_.begin(), paramNames_.end(), p) != paramNames_.end(); ++k) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "_%.3d", k);
      p = base + suffix;
    }
    paramNames_.push_back(p);
    kinds_[i] = s.FieldKind(col);
    // Names are looked at only when the target has no kinds; the source's number columns then take
    // precedence over the structure's own list.
    bool listed = false;
    for (const std::string &f :
         s.FieldKinds.empty() ? (numberFields_.empty() ? s.NumberFields : numberFields_) : std::vector<std::string>())
      if (SameText(f, col)) listed = true;
    numeric_[i] = IsNumericKind(kinds_[i]) || listed;
    nullTexts_[i] = s.NullValues.Value(col);
  }
}

std::string TPlainSqlStatements::GetParamName(size_t column) {
  if (column >= paramNames_.size()) throw Error("No parameter for write column " + std::to_string(column));
  return paramNames_[column];
}

std::string TPlainSqlStatements::GetWriteStatement() {
  Prepare();
  const TTableStruct &s = Struct();
  std::string table = helper_->QualifiedName(s.Schema, s.TableName);
  std::string mode = LowerCase(s.WriteMode);
  if (mode == "upsert") {
    return helper_->BuildUpsertStatement(
        s.Schema, s.TableName, [this](size_t i) { return ":" + paramNames_[i]; }, s.FieldNames, s.KeyField);
  }
  if (mode == "update") {
    // The key column goes into the where clause and the others into the set list, so places need
    // not follow column order; SplitTemplate therefore notes the column of each.
    std::string set, where;
    for (size_t i = 0; i < s.FieldNames.size(); ++i) {
      std::string item = helper_->QuoteName(s.FieldNames[i]) + "=:" + paramNames_[i];
      if (SameText(s.FieldNames[i], s.KeyField))
        where = "where " + item + " ";
      else
        set += (set.empty() ? "" : ",") + item;
    }
    // Without a key condition the update would change every row of the table, so no statement is
    // made.
    if (where.empty())
      throw Error("The update statement of " + table + " has no key column: \"" + s.KeyField +
                  "\" is not among the written columns.");
    return "update " + table + " set " + set + "\r\n" + where;
  }
  std::string cols, vals;
  for (size_t i = 0; i < s.FieldNames.size(); ++i) {
    if (i) cols += ",", vals += ",";
    cols += helper_->QuoteName(s.FieldNames[i]);
    vals += ":" + paramNames_[i];
  }
  return "insert into " + table + " (" + cols + ") \r\n  values (" + vals + ") ";
}

void TPlainSqlStatements::AppendLiteral(std::string &out, size_t column, TFieldValue value, TFieldType sourceKind) {
  static const char hex[] = "0123456789ABCDEF";
  // Before Prepare has run kinds_ is empty, and every column gives NULL.
  if (value.IsNull() || column >= kinds_.size()) {
    out += "NULL";
    return;
  }
  std::string_view text = value.Text();
  // Tested ahead of the column's kind, so the configured null text gives NULL in text, number and
  // byte columns alike.
  if (!nullTexts_[column].empty() && SameText(text, nullTexts_[column])) {
    out += "NULL";
    return;
  }
  TFieldType kind = kinds_[column];
  if (IsByteKind(kind)) {
    out += "X'";
    // Text from a byte source that is valid hex is used as it stands: "4142" gives X'4142'. From
    // another source its characters are encoded, giving X'34313432'.
    if ((sourceKind == TFieldType::ftBytes || sourceKind == TFieldType::ftVarBytes) && IsHexText(text)) {
      out.append(text);
    } else {
      for (unsigned char b : text)
        out += hex[b >> 4], out += hex[b & 15];
    }
    out += "'";
    return;
  }
  // Blank text becomes NULL and a plain number is written bare. Anything else, such as "1,5" or
  // "true", falls through to the quoted literal.
  if (numeric_[column] || kind == TFieldType::ftBoolean) {
    std::string t = Trim(text);
    if (t.empty()) {
      out += "NULL";
      return;
    }
    if (IsPlainNumber(t)) {
      out += t;
      return;
    }
  }
  out += "'";
  out += helper_->EscapeString(std::string(text));
  out += "'";
}

// ---- TSqlWriter ----

TSqlWriter::TSqlWriter() : builder_(std::make_unique<TPlainSqlStatements>()) {}
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetStatementBuilder(std::unique_ptr<TSqlFileStatements> builder) {
  builder_ = std::move(builder);
  // A builder set after the structure still gets it, so the two setters can be called in either
  // order.
  if (tableStruct_) builder_->SetTableStruct(tableStruct_);
}

void TSqlWriter::SetTableStruct(const TTableStruct *target) {
  TFlatFileWriter::SetTableStruct(target);
  builder_->SetTableStruct(target);
}

void TSqlWriter::InitBySourceTableStruct(const TTableStruct &source) {
  // Has to come first: it fills sourceKinds_, which the builder is given next.
  TFlatFileWriter::InitBySourceTableStruct(source);
  builder_->SetNumberFields(sourceKinds_);
}

void TSqlWriter::ReadSourceSample(const TSampleRows &rows) { builder_->ApplySourceSample(rows); }

// Cuts the statement into fixed texts and the columns that go between them, with one more text
// than places. "values (:A,:B)" gives the texts "values (", "," and ")" and the places 0 and 1.
void TSqlWriter::SplitTemplate(const std::string &statement) {
  size_t n = writeColumnNames_.size();
  std::vector<std::string> names;
  for (size_t i = 0; i < n; ++i)
    names.push_back(":" + builder_->GetParamName(i));
  texts_.assign(1, std::string());
  places_.clear();
  // Value places are found outside quoted texts and names; the longest name wins.
  char quote = 0;
  for (size_t i = 0; i < statement.size();) {
    char c = statement[i];
    if (quote) {
      texts_.back() += c;
      // A doubled quote inside a quoted text closes it and opens it again at once, so the scan
      // stays in step.
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      quote = c == '[' ? ']' : c;
      texts_.back() += c;
      ++i;
      continue;
    }
    size_t best = n, bestLen = 0;
    if (c == ':') {
      for (size_t k = 0; k < n; ++k) {
        const std::string &p = names[k];
        // The name must also end here: :Id is not matched at the start of :IdCard.
        size_t end = i + p.size();
        if (p.size() > bestLen && statement.compare(i, p.size(), p) == 0 &&
            (end == statement.size() || !IsParamChar(statement[end])))
          best = k, bestLen = p.size();
      }
    }
    if (best < n) {
      places_.push_back(best);
      texts_.emplace_back();
      i += bestLen;
    } else {
      texts_.back() += c;
      ++i;
    }
  }
}

void TSqlWriter::BeforeWork() {
  if (!tableStruct_) throw Error("The target table structure is not set.");
  OpenFile();
  // The delete becomes the script's first statement, ahead of the rows; it takes effect when the
  // script is run.
  if (LowerCase(builder_->GetWriteMode()) == "replace") WriteText(builder_->GetDeleteStatement() + ";\r\n");
  // The statement is built before the split starts, and building it prepares the parameter names
  // the split asks for.
  SplitTemplate(builder_->GetWriteStatement() + ";\r\n");
  literals_.assign(writeColumnNames_.size(), std::string());
  bound_.assign(writeColumnNames_.size(), false);
}

// Only the marks are cleared. Old literals stay, but a column not set in this record is written as
// NULL instead of the previous row's value.
void TSqlWriter::BeginRecord() { std::fill(bound_.begin(), bound_.end(), false); }

void TSqlWriter::SetValue(int column, TFieldValue value) {
  if (column < 0 || size_t(column) >= literals_.size())
    throw Error("Write column " + std::to_string(column) + " out of range (" + std::to_string(literals_.size()) +
                    " columns)",
                ErrorKind::SetValue);
  std::string &lit = literals_[size_t(column)];
  lit.clear();
  builder_->AppendLiteral(lit, size_t(column), value, SourceKindAt(column));
  bound_[size_t(column)] = true;
}

void TSqlWriter::Write() {
  line_.clear();
  for (size_t k = 0; k < places_.size(); ++k) {
    line_ += texts_[k];
    // Looked up by column and not by place, so a column that the statement names twice gets the
    // same literal in both places.
    size_t c = places_[k];
    line_ += bound_[c] ? literals_[c] : std::string("NULL");
  }
  line_ += texts_.back();
  WriteText(line_);
}

} // namespace tabuvert
