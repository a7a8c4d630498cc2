/*
 * Turns a date format name into a regular expression, a list telling which date part each capture
 * group holds and, for plain numeric layouts, a list of steps for a matcher that needs no regex.
 * Build makes all three from the tokens of Tokenize, and a TDatePattern keeps them with the
 * compiled code. Match runs the steps where they exist and the text allows it, and PCRE2
 * otherwise; both paths must give the same answer and report their captures through TDateFields.
 * FindDatePattern shares one set of patterns across the process, while PCRE2 writes its results to
 * a buffer owned by each thread.
 */
#include "parsing/DatePattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <atomic>
#include <cstring>
#include <unordered_map>

#include "platform/Error.h"

namespace tabuvert {

namespace {

// Each of these pieces holds exactly one capture group, and Build adds one TDatePart for it; a
// second group in a piece would shift the parts of all groups after it. The ranges are loose:
// month and day accept "0" and "00", and the hour accepts "24", so a match does not prove that the
// date exists.
const char *const kYear4 = R"((\d{4}))";
const char *const kYear2 = R"((\d{2}))";
const char *const kMonth = R"((1[0-2]|0?[0-9]))";
const char *const kMonth2 = R"((1[0-2]|0[0-9]))";
// Can match no characters at all. It stops at digits, white space, '-' and the backslash, which is
// how the name in "dd-mon-yy" ends at the second dash.
const char *const kMonthName = R"(([^\d\s\-\\]*))";
const char *const kDay = R"(([1|2][0-9]|3[0-1]|0?[0-9]))";
const char *const kDay2 = R"(([1|2][0-9]|3[0-1]|0[0-9]))";
const char *const kHour = R"((2[0-4]|1[0-9]|0?[0-9]))";
const char *const kMinute = R"(([0-5]?[0-9]))";
const char *const kSecond = R"((0?[0-9]|[1-5][0-9]))";

enum class Tok { Yyyy, Yy, Mm, Mon, Dd, Dy, Hh, Mi, Ss, Frac, Am, Tzr, Gmt, Utc, Space, Lit };
struct Token {
  Tok tok;
  int count = 0; // Frac: digits
  char ch = 0;   // Lit
};

bool At(std::string_view s, size_t i, std::string_view word) { return s.substr(i, word.size()) == word; }

std::vector<Token> Tokenize(std::string_view name) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < name.size()) {
    struct Word {
      const char *text;
      Tok tok;
    };
    // The first word that fits wins, so a longer word must stand before its own prefix: "yyyy"
    // before "yy", "hh24" before "hh". With "hh" first, "hh24" would leave "24" behind as two
    // literal characters.
    static const Word kWords[] = {{"yyyy", Tok::Yyyy}, {"yy", Tok::Yy},  {"mon", Tok::Mon}, {"mm", Tok::Mm},
                                  {"mi", Tok::Mi},     {"dy", Tok::Dy},  {"dd", Tok::Dd},   {"hh24", Tok::Hh},
                                  {"hh", Tok::Hh},     {"ss", Tok::Ss},  {"AM", Tok::Am},   {"TZR", Tok::Tzr},
                                  {"GMT", Tok::Gmt},   {"UTC", Tok::Utc}};
    bool matched = false;
    for (const Word &w : kWords) {
      if (At(name, i, w.text)) {
        out.push_back({w.tok});
        i += std::strlen(w.text);
        matched = true;
        break;
      }
    }
    if (matched) continue;
    // The length of the run is the exact number of fraction digits: "ffffff" becomes one Frac
    // token with count 6.
    if (name[i] == 'f') {
      int n = 0;
      while (i < name.size() && name[i] == 'f')
        ++n, ++i;
      out.push_back({Tok::Frac, n});
    } else if (name[i] == ' ') {
      // A run of blanks becomes one token, since the \s+ built from it takes any amount of white
      // space.
      while (i < name.size() && name[i] == ' ')
        ++i;
      out.push_back({Tok::Space});
    } else {
      out.push_back({Tok::Lit, 0, name[i]});
      ++i;
    }
  }
  return out;
}

// Names whose month and day must have two digits each. Without a separator, one-digit pieces would
// make the split ambiguous. "yyyy-mm" is held to the same rule, so "2020-1" does not match it.
bool IsCompactForm(std::string_view name) {
  return name == "yyyymmdd" || name == "yyyymmddhh24miss" || name == "yyyymmdd hh24:mi:ss" || name == "yymmdd" ||
         name == "yyyymm" || name == "yyyy-mm";
}

struct Built {
  std::string pattern;
  std::vector<TDatePart> parts;
  std::vector<TDatePattern::FastStep> fast;
};

// relaxed: every month, day and time piece takes any one or two digits (two in
// compact forms), so that a text of the format's shape with out-of-range parts matches.
Built Build(std::string_view name, bool relaxed = false) {
  Built b;
  const char *const kAny = R"((\d{1,2}))", *const kTwo = R"((\d{2}))";
  // Only the start of the text is tested here: there is no "$", no capture group and no fast step,
  // so a match succeeds without filling any field.
  if (name == "ISODate") {
    b.pattern = "^ISODATE";
    return b;
  }
  using FS = TDatePattern::FastStep;
  const bool compact = IsCompactForm(name);
  bool fastOk = true;
  b.pattern = "^";
  for (const Token &t : Tokenize(name)) {
    switch (t.tok) {
    case Tok::Yyyy:
      // Only this exact name splits the year into two groups and limits it to 1900-2099.
      // "20200131" yields century "20" and year "20", while "18991231" does not match. The other
      // compact names take any four digits.
      if (name == "yyyymmdd") {
        b.pattern += R"((19|20)(\d{2}))";
        b.parts.push_back(TDatePart::Century);
        b.parts.push_back(TDatePart::Year);
        b.fast.push_back({FS::Century, 0, 2, 0, TDatePart::Century});
        b.fast.push_back({FS::Fixed, 0, 2, 0, TDatePart::Year});
      } else {
        b.pattern += kYear4;
        b.parts.push_back(TDatePart::Year);
        b.fast.push_back({FS::Fixed, 0, 4, 0, TDatePart::Year});
      }
      break;
    case Tok::Yy:
      b.pattern += kYear2;
      b.parts.push_back(TDatePart::Year2);
      b.fast.push_back({FS::Fixed, 0, 2, 0, TDatePart::Year2});
      break;
    case Tok::Mm:
      b.pattern += relaxed ? (compact ? kTwo : kAny) : compact ? kMonth2 : kMonth;
      b.parts.push_back(TDatePart::Month);
      // The last number is the largest value allowed and has to agree with the strict regex piece,
      // or FastMatch and MatchWithRegex would differ. The same holds for the day, hour, minute and
      // second steps below.
      b.fast.push_back(compact ? FS{FS::Fixed, 0, 2, 12, TDatePart::Month}
                               : FS{FS::Variable, 0, 0, 12, TDatePart::Month});
      break;
    case Tok::Dd:
      b.pattern += relaxed ? (compact ? kTwo : kAny) : compact ? kDay2 : kDay;
      b.parts.push_back(TDatePart::Day);
      b.fast.push_back(compact ? FS{FS::Fixed, 0, 2, 31, TDatePart::Day} : FS{FS::Variable, 0, 0, 31, TDatePart::Day});
      break;
    case Tok::Hh:
      // Hour, minute and second have no two-digit variant, so they take one or two digits even in
      // compact names.
      b.pattern += relaxed ? kAny : kHour;
      b.parts.push_back(TDatePart::Hour);
      b.fast.push_back({FS::Variable, 0, 0, 24, TDatePart::Hour});
      break;
    case Tok::Mi:
      b.pattern += relaxed ? kAny : kMinute;
      b.parts.push_back(TDatePart::Minute);
      b.fast.push_back({FS::Variable, 0, 0, 59, TDatePart::Minute});
      break;
    case Tok::Ss:
      b.pattern += relaxed ? kAny : kSecond;
      b.parts.push_back(TDatePart::Second);
      b.fast.push_back({FS::Variable, 0, 0, 59, TDatePart::Second});
      break;
    case Tok::Frac:
      b.pattern += t.count == 1 ? std::string(R"((\d))") : std::string(R"((\d{)") + std::to_string(t.count) + "})";
      b.parts.push_back(TDatePart::Fraction);
      b.fast.push_back({FS::Fixed, 0, static_cast<uint8_t>(t.count), 0, TDatePart::Fraction});
      break;
    case Tok::Mon:
      b.pattern += kMonthName;
      b.parts.push_back(TDatePart::MonthName);
      fastOk = false;
      break;
    case Tok::Dy:
      // The weekday has no capture group, so nothing is added to parts; its three word characters
      // are not checked against the date.
      b.pattern += R"(\w{3})";
      fastOk = false;
      break;
    case Tok::Am:
      b.pattern += R"(([^\d\s]*))";
      b.parts.push_back(TDatePart::AmPm);
      fastOk = false;
      break;
    case Tok::Tzr:
      // Two groups come from kHour and kMinute, hence two Unused entries. They keep later groups
      // aligned, such as the year in "dy mon dd hh24:mi:ss TZR yyyy".
      b.pattern += std::string("[+|-]?") + kHour + ":?" + kMinute + "?";
      b.parts.push_back(TDatePart::Unused);
      b.parts.push_back(TDatePart::Unused);
      fastOk = false;
      break;
    case Tok::Gmt:
    case Tok::Utc:
      b.pattern += t.tok == Tok::Gmt ? "(GMT)" : "(UTC)";
      b.parts.push_back(TDatePart::Unused);
      fastOk = false;
      break;
    case Tok::Space:
      b.pattern += R"(\s+)";
      b.fast.push_back({FS::Space, 0, 0, 0, TDatePart::Unused});
      break;
    case Tok::Lit:
      // Characters with a meaning in a regex are escaped, so the dots of "dd.mm.yyyy" match only
      // dots.
      if (std::strchr(R"(\.^$|?*+()[]{})", t.ch)) b.pattern += '\\';
      b.pattern += t.ch;
      // A literal digit after a one-or-two-digit piece would be swallowed by that piece's run of
      // digits, so such names are left to PCRE2.
      if (t.ch >= '0' && t.ch <= '9') fastOk = false;
      b.fast.push_back({FS::Literal, t.ch, 0, 0, TDatePart::Unused});
      break;
    }
  }
  b.pattern += "$";
  // A piece of one or two digits must be followed by something that is not a digit,
  // so that it always takes the whole run of digits; otherwise only PCRE2's
  // backtracking gives the right split.
  for (size_t i = 0; fastOk && i + 1 < b.fast.size(); ++i) {
    if (b.fast[i].kind == FS::Variable && b.fast[i + 1].kind != FS::Literal && b.fast[i + 1].kind != FS::Space)
      fastOk = false;
  }
  // An empty list is the signal for Match to use the regex, so a half-usable list must not
  // survive.
  if (!fastOk) b.fast.clear();
  return b;
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data *m) const { pcre2_match_data_free(m); }
};

pcre2_match_data *ThreadMatchData() {
  // One buffer per thread lets threads match with the same compiled patterns at once. The next
  // match on the thread overwrites it, so offsets must be read before then. It has room for 32
  // offset pairs, the first being the whole match.
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create(32, nullptr));
  return data.get();
}

std::atomic<size_t> g_compileCount{0};

pcre2_code *CompileOrThrow(const std::string &pattern) {
  // Counts attempts, so a pattern that PCRE2 rejects is included.
  ++g_compileCount;
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code *code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &err, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR msg[256];
    pcre2_get_error_message(err, msg, sizeof msg);
    throw Error("Invalid date pattern " + pattern + ": " + reinterpret_cast<const char *>(msg));
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // falls back to the interpreter when JIT is unavailable
  return code;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The characters that \s matches in PCRE2: the blank and tab through carriage return, vertical tab
// included. FastMatch relies on this set being the same.
inline bool IsPcreSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

TDateField *TDateFields::Slot(TDatePart part) {
  switch (part) {
  case TDatePart::Century: return &century;
  case TDatePart::Year: return &year;
  case TDatePart::Year2: return &year2;
  case TDatePart::Month: return &month;
  case TDatePart::MonthName: return &monthName;
  case TDatePart::Day: return &day;
  case TDatePart::Hour: return &hour;
  case TDatePart::Minute: return &minute;
  case TDatePart::Second: return &second;
  case TDatePart::Fraction: return &fraction;
  case TDatePart::AmPm: return &amPm;
  // Only MatchWithRegex checks for the null slot. FastMatch writes through the pointer directly,
  // so Build must not give a Fixed or Variable step the Unused part.
  case TDatePart::Unused: return nullptr;
  }
  return nullptr;
}

const std::array<const char *, kDetectorFormatCount> &DetectorFormatNames() {
  // The order matters to a caller that stops at the first match: "01/02/2020" fits both
  // "mm/dd/yyyy" and "dd/mm/yyyy". kDetectorFormatCount has to change with the list, since a
  // shorter list would leave null entries that FindDatePattern turns into strings.
  static const std::array<const char *, kDetectorFormatCount> kNames = {
      "dd/mon/yyyy:hh24:mi:ss TZR",
      "mon dd yyyy hh:miAM",
      "mm/dd/yyyy",
      "yyyy.mm.dd",
      "dd/mm/yyyy",
      "dd.mm.yyyy",
      "dd-mm-yyyy",
      "dd mon yyyy",
      "mon dd, yyyy",
      "hh24:mi:ss",
      "mon dd yyyy hh:mi:ss:fffAM",
      "mm-dd-yyyy",
      "yyyy/mm/dd",
      "yyyymmdd",
      "yyyymmddhh24miss",
      "dd mon yyyy hh24:mi:ss:fff",
      "hh24:mi:ss:fff",
      "hh24:mi:ss AM",
      "yyyy-mm-dd hh24:mi:ss",
      "yyyy-mm-dd hh24:mi",
      "yyyymmdd hh24:mi:ss",
      "yyyy-mm-dd hh24:mi:ss.f",
      "yyyy-mm-dd hh24:mi:ss.ff",
      "yyyy-mm-dd hh24:mi:ss.fff",
      "yyyy-mm-ddThh24:mi:ss.fff",
      "yyyy.mm.dd hh24:mi:ss.fff",
      "yyyy mm dd hh24:mi:ss",
      "mm/dd/yy",
      "yy.mm.dd",
      "dd/mm/yy",
      "dd.mm.yy",
      "dd-mm-yy",
      "dd mon yy",
      "mon dd, yy",
      "mm-dd-yy",
      "yy/mm/dd",
      "yymmdd",
      "yyyymm",
      "yyyy-mm",
      "mm/dd/yy hh:mi:ss AM",
      "yyyy-mm-dd",
      "dd/mm/yyyy hh24:mi:ss",
      "mm.dd.yyyy hh24.mi.ss",
      "yyyy/mm/dd hh24:mi",
      "dd/mm/yyyy hh24:mi",
      "dd-mon-yy",
      "yyyy/mm/dd AM hh:mi:ss",
      "yyyy-mm-dd AM hh:mi:ss",
      "yyyy-mm-dd-hh24.mi.ss.ffffff",
      "yyyy-mm-dd hh24:mi:ss.ffffff",
      "yyyy-mm-dd hh24:mi:ss.fffffff",
      "yyyy-mm-dd hh24:mi:ss.fffffffff",
      "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
      "yyyy-mm-dd hh24:mi:ss.ffffffTZR",
      "dy, dd mon yyyy",
      "dy, dd mon yyyy hh24:mi:ss TZR",
      "dy mon dd yyyy hh24:mi:ss GMTTZR",
      "dy mon dd hh24:mi:ss TZR yyyy",
      "ISODate",
      "yyyy-mm-dd hh24:mi:ssTZR",
      "yyyy-mm-dd hh24:mi:ssZ",
      "yyyy-mm-ddThh24:mi:ssZ",
      "yyyy-mm-ddThh24:mi:ss.fffZ",
      "yyyy-mm-ddThh24:mi:ss.ffffffZ",
      "yyyy-mm-ddThh24:mi:ss.ffffff",
      "yyyy-mm-ddThh24:mi:ss",
      "yyyy-mm-ddThh24:mi:ssTZR",
      "yyyy-mm-ddThh24:mi:ss.fffTZR",
      "dd.mm.yyyy.",
      "dd.mm.yyyy. hh24:mi:ss",
      "dd.mm.yyyy hh24:mi:ss",
      "yyyy/mm/dd hh24:mi:ss",
      "mm/dd/yy hh24:mi:ss",
      "dd-mm-yy hh24:mi",
      "mm/dd/yyyy hh:mi:ss AM",
      "dd/mm/yyyy hh:mi:ss AM",
      "mm/dd/yy hh:mi AM",
      "dd/mm/yyyy hh24.mi",
      "yyyy_mm_dd_hh24:mi:ss",
      "yyyy_mm_dd hh24:mi:ss",
      "yyyy_mm_dd hh24_mi_ss",
      "yyyy:mm:dd",
      "yyyy:mm:dd hh24:mi:ss",
      "yyyy:mm:dd hh24:mi:ssTZR",
      "yyyy-mm-dd hh24:mi:ss UTC",
  };
  return kNames;
}

const std::vector<std::pair<std::string, std::string>> &DateBuildingBlocks() {
  // The named constants are the ones Build uses. The four fraction pieces are written out by hand
  // and must stay spelled exactly as Build's Frac case produces them.
  static const std::vector<std::pair<std::string, std::string>> kBlocks = {
      {kYear4, "YEAR_4_REG"},      {kYear2, "YEAR_2_REG"},   {kMonth, "MONTH_D_REG"},  {kMonth2, "MONTH_D_2_REG"},
      {kMonthName, "MONTH_W_REG"}, {kDay, "DAY_REG"},        {kDay2, "DAY_2_REG"},     {kHour, "HOUR_REG"},
      {kMinute, "MINUTE_REG"},     {kSecond, "SECOND_REG"},  {R"((\d{3}))", "F3_REG"}, {R"((\d{6}))", "F6_REG"},
      {R"((\d{7}))", "F7_REG"},    {R"((\d{9}))", "F9_REG"},
  };
  return kBlocks;
}

struct TDatePattern::Compiled {
  pcre2_code *code = nullptr;
  pcre2_code *relaxed = nullptr;
  ~Compiled() {
    pcre2_code_free(code);
    pcre2_code_free(relaxed);
  }
};

TDatePattern::TDatePattern(std::string formatName) : formatName_(std::move(formatName)) {
  Built b = Build(formatName_);
  pattern_ = std::move(b.pattern);
  groupParts_ = std::move(b.parts);
  fast_ = std::move(b.fast);
  // The holder exists before anything is compiled, so if the second compilation throws, the first
  // code is still freed with it.
  compiled_ = std::make_unique<Compiled>();
  compiled_->code = CompileOrThrow(pattern_);
  std::string relaxed = Build(formatName_, true).pattern;
  // The relaxed code stays null when the name has no month, day or time piece to loosen, as with
  // "ISODate"; MatchesShape then uses the strict one.
  if (relaxed != pattern_) compiled_->relaxed = CompileOrThrow(relaxed);
}

bool TDatePattern::MatchesShape(std::string_view text) const {
  pcre2_code *code = compiled_->relaxed ? compiled_->relaxed : compiled_->code;
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, PCRE2_NOTEMPTY, ThreadMatchData(),
                     nullptr) >= 0;
}

// Defined here because destroying compiled_ needs the complete Compiled type, which the header
// only declares.
TDatePattern::~TDatePattern() = default;

bool TDatePattern::Match(std::string_view text, TDateFields &fields) const {
  // The hand-written matcher decides exactly what the regex would, except for the
  // bar that "[1|2]" admits and "$" before a final line feed; those go to PCRE2.
  if (!fast_.empty() && text.find('|') == std::string_view::npos && (text.empty() || text.back() != '\n'))
    return FastMatch(text, fields);
  return MatchWithRegex(text, fields);
}

bool TDatePattern::FastMatch(std::string_view text, TDateFields &fields) const {
  fields = TDateFields{};
  size_t pos = 0;
  const size_t n = text.size();
  // Walks the text once without backtracking. For "yyyy-mm-dd" and "2020-1-31", the steps take
  // "2020", "-", "1", "-" and "31", and pos ends at 9, the length of the text. A mismatch returns
  // at once and can leave fields partly filled.
  for (const FastStep &step : fast_) {
    switch (step.kind) {
    case FastStep::Literal:
      if (pos >= n || text[pos] != step.ch) return false;
      ++pos;
      break;
    case FastStep::Space:
      if (pos >= n || !IsPcreSpace(text[pos])) return false;
      while (pos < n && IsPcreSpace(text[pos]))
        ++pos;
      break;
    case FastStep::Century:
      if (pos + 2 > n || !((text[pos] == '1' && text[pos + 1] == '9') || (text[pos] == '2' && text[pos + 1] == '0')))
        return false;
      fields.century = {text.substr(pos, 2), true};
      pos += 2;
      break;
    case FastStep::Fixed: {
      if (pos + step.width > n) return false;
      for (size_t i = 0; i < step.width; ++i)
        if (!IsDigit(text[pos + i])) return false;
      // Reads exactly two digits, so a nonzero max belongs only on steps of width 2. Years and
      // fractions carry 0 and skip the test.
      if (step.max && (text[pos] - '0') * 10 + (text[pos + 1] - '0') > step.max) return false;
      *fields.Slot(step.part) = {text.substr(pos, step.width), true};
      pos += step.width;
      break;
    }
    case FastStep::Variable: {
      size_t end = pos;
      while (end < n && IsDigit(text[end]))
        ++end;
      size_t len = end - pos;
      if (len == 0 || len > 2) return false;
      // A single digit needs no test, as the smallest max in use is 12. The month "13" fails here,
      // just as the regex finds no way to take both digits.
      if (len == 2 && (text[pos] - '0') * 10 + (text[pos + 1] - '0') > step.max) return false;
      *fields.Slot(step.part) = {text.substr(pos, len), true};
      pos = end;
      break;
    }
    }
  }
  // Stands for the "$" of the pattern: leftover text means no match.
  return pos == n;
}

bool TDatePattern::MatchWithRegex(std::string_view text, TDateFields &fields) const {
  fields = TDateFields{};
  pcre2_match_data *md = ThreadMatchData();
  int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, PCRE2_NOTEMPTY, md,
                       nullptr);
  if (rc < 0) return false;
  const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
  const uint32_t pairs = pcre2_get_ovector_count(md);
  // Pair 0 is the whole match, so part g belongs to pair g + 1.
  for (size_t g = 0; g < groupParts_.size() && g + 1 < pairs; ++g) {
    PCRE2_SIZE s = ov[2 * (g + 1)], e = ov[2 * (g + 1) + 1];
    // A group that took no part in the match, such as the optional minutes of a zone offset, has
    // no offsets to read.
    if (s == PCRE2_UNSET) continue;
    TDateField *slot = fields.Slot(groupParts_[g]);
    if (slot && !slot->found) *slot = {text.substr(s, e - s), true};
  }
  return true;
}

std::string BuildDatePatternText(std::string_view formatName) { return Build(formatName).pattern; }

size_t DateRegexCompileCount() { return g_compileCount; }

const TDatePattern *FindDatePattern(std::string_view formatName) {
  struct Store {
    std::vector<std::unique_ptr<TDatePattern>> patterns;
    std::unordered_map<std::string_view, const TDatePattern *> byName;
    Store() {
      for (const char *name : DetectorFormatNames()) {
        patterns.push_back(std::make_unique<TDatePattern>(name));
        // The keys are views into the names held by the patterns. Each pattern lives on the heap,
        // so growth of the vector does not move the names.
        byName.emplace(patterns.back()->FormatName(), patterns.back().get());
      }
    }
  };
  // The first call compiles every known format and later calls only look up. Initialization of a
  // local static is thread-safe, and the store is not changed afterwards.
  static const Store store;
  auto it = store.byName.find(formatName);
  return it == store.byName.end() ? nullptr : it->second;
}

std::pair<size_t, size_t> FindTrailingZoneOffset(std::string_view text) {
  struct Zone {
    // Sign, colon and minutes are all optional, so a match alone does not prove there is an
    // offset. "10:00:00+02:00" gives start 8 and length 6, but the plain date "2020-01-31" also
    // matches with its "-31", at start 7 and length 3.
    pcre2_code *code = CompileOrThrow(R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
    ~Zone() { pcre2_code_free(code); }
  };
  static const Zone zone;
  pcre2_match_data *md = ThreadMatchData();
  int rc =
      pcre2_match(zone.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, PCRE2_NOTEMPTY, md, nullptr);
  if (rc < 0) return {std::string_view::npos, 0};
  const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
  return {ov[0], ov[1] - ov[0]};
}

} // namespace tabuvert
