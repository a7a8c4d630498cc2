/*
 * Splits a conversion type word into its source and destination sides and keeps all of them as an
 * options model. "Set" within a side marks it as many items, and the one-to-one, many-to-one and
 * many-to-many tests follow from that. Two static readers take a type straight from a session
 * file, so that it can be known before a session is built.
 */
#include "options/ConvertTypeOptions.h"

#include "options/MyIniFile.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"

namespace tabuvert {

TConvertTypeOptions::TConvertTypeOptions(const std::string &convertType)
    : ConvertType(convertType), SourceType(SourceTypeOf(convertType)), DestType(DestTypeOf(convertType)) {}

std::string TConvertTypeOptions::SourceTypeOf(const std::string &convertType) {
  // The first "To" splits the word, and its case matters: "TxtToTableSet" gives "Txt". A word
  // without "To" gives an empty side.
  size_t p = convertType.find("To");
  return p == std::string::npos ? std::string() : convertType.substr(0, p);
}

std::string TConvertTypeOptions::DestTypeOf(const std::string &convertType) {
  size_t p = convertType.find("To");
  // Adding 2 steps over "To" itself: in "TxtToTable" it is found at 3, so the destination starts
  // at 5.
  return p == std::string::npos ? std::string() : convertType.substr(p + 2);
}

void TConvertTypeOptions::SaveToIni(TMyIniFile &ini, const std::string &sectionName) const {
  ini.WriteString(sectionName, "ConvertType", ConvertType);
  ini.WriteString(sectionName, "SourceType", SourceType);
  ini.WriteString(sectionName, "DestType", DestType);
  ini.WriteString(sectionName, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string &fileName, const std::string &sectionName) {
  TMyIniFile ini(fileName);
  ConvertType = ini.ReadString(sectionName, "ConvertType");
  SourceType = ini.ReadString(sectionName, "SourceType");
  DestType = ini.ReadString(sectionName, "DestType");
  SourceStoreType = ini.ReadString(sectionName, "SourceStoreType");
}

bool TConvertTypeOptions::IsSame(const TDataConvertModel &other) const {
  const auto &o = SameClassAs<TConvertTypeOptions>(other);
  return ConvertType == o.ConvertType && SourceType == o.SourceType && DestType == o.DestType &&
         SourceStoreType == o.SourceStoreType;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const {
  auto c = std::make_unique<TConvertTypeOptions>();
  c->ConvertType = ConvertType;
  // An empty side is filled from ConvertType, so a clone can have a side that its original lacks,
  // and IsSame then tells the two apart.
  c->SourceType = SourceType.empty() ? SourceTypeOf(ConvertType) : SourceType;
  c->DestType = DestType.empty() ? DestTypeOf(ConvertType) : DestType;
  c->SourceStoreType = SourceStoreType;
  return c;
}

std::string TConvertTypeOptions::GetErrorDescription() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

bool TConvertTypeOptions::IsSetType(const std::string &type) { return type.find("Set") != std::string::npos; }

std::string TConvertTypeOptions::SetItemType(const std::string &type) {
  size_t p = type.find("Set");
  // Cuts at the first "Set", so "MongoCollectionSet" gives "MongoCollection"; a type without it
  // comes back whole.
  return p == std::string::npos ? type : type.substr(0, p);
}

std::string TConvertTypeOptions::SetItemNoun(const std::string &type) {
  if (type == "TableSet") return "tables";
  if (type == "MongoCollectionSet") return "collections";
  // Any other type, even an empty one, is spoken of as files.
  return "files";
}

bool TConvertTypeOptions::IsOneToOne() const { return !IsSetType(SourceType) && !IsSetType(DestType); }

bool TConvertTypeOptions::IsManyToOne() const { return IsSetType(SourceType) && !IsSetType(DestType); }

// A single source with a set as destination answers false to all three tests.
bool TConvertTypeOptions::IsManyToMany() const { return IsSetType(SourceType) && IsSetType(DestType); }

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::ReadConvertType(const std::string &fileName) {
  if (!FileExists(fileName)) return nullptr;
  // Section header lines only: a value that happens to hold "[load]" does not count.
  TMyIniFile ini(fileName);
  std::vector<std::string> sections = ini.ReadSections();
  static const char *const kSections[] = {"Load", "Unload", "Import", "Export", "Convert"};
  // The order of this list decides, not the order in the file: with both [Convert] and [Load]
  // present, Load is read. The first section found also ends the search, so one that lacks a
  // source or destination type gives null even when a later one is complete.
  for (const char *section : kSections) {
    bool found = false;
    for (const auto &s : sections)
      found = found || SameText(s, section);
    if (!found) continue;
    auto opts = std::make_unique<TConvertTypeOptions>();
    opts->LoadFromFile(fileName, section);
    if (opts->SourceType.empty() || opts->DestType.empty()) return nullptr;
    return opts;
  }
  return nullptr;
}

std::string TConvertTypeOptions::ReadSelectFileType(const std::string &fileName) {
  TMyIniFile ini(fileName);
  std::string type = ini.ReadString("Unload", "DestType");
  // FileType is asked only when DestType is empty or exactly "SelectFile". With
  // DestType=SelectFile and FileType=csv the result is "Txt", since CSV in any casing is renamed
  // below.
  if (type.empty() || type == "SelectFile") type = ini.ReadString("Unload", "FileType");
  if (UpperCase(type) == "CSV") type = "Txt";
  return type;
}

} // namespace tabuvert
