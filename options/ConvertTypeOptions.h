#pragma once
// The session kind: "TableToTable", "QueryToTable", "TableSetToTable" or
// "TableSetToTableSet", with its source and destination item types.
#include <memory>
#include <string>

#include "options/DataConvertModel.h"

namespace tabuvert {

class TMyIniFile;

class TConvertTypeOptions : public TDataConvertModel {
public:
  TConvertTypeOptions() = default;
  // ConvertType = the kind name; SourceType and DestType split from it.
  explicit TConvertTypeOptions(const std::string &convertType);

  std::string ConvertType;
  std::string SourceType;      // text before the first "To"
  std::string DestType;        // text after the first "To"
  std::string SourceStoreType; // written and read back only

  void SaveToIni(TMyIniFile &ini, const std::string &sectionName) const override;
  void LoadFromFile(const std::string &fileName, const std::string &sectionName) override;
  bool IsSame(const TDataConvertModel &other) const override;

  // A copy in which an empty SourceType or DestType is filled from ConvertType.
  std::unique_ptr<TConvertTypeOptions> Clone() const;
  // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s", for error messages.
  std::string GetErrorDescription() const;

  bool IsOneToOne() const;   // neither type is a set type
  bool IsManyToOne() const;  // a set source into a plain destination
  bool IsManyToMany() const; // both are set types

  static std::string SourceTypeOf(const std::string &convertType); // "TableSetToTable" -> "TableSet"
  static std::string DestTypeOf(const std::string &convertType);   // "TableSetToTable" -> "Table"
  static bool IsSetType(const std::string &type);                  // contains "Set"
  static std::string SetItemType(const std::string &type);         // "TableSet" -> "Table"
  static std::string SetItemNoun(const std::string &type);         // "TableSet" -> "tables"

  // The type options of a session file: from the first of its sections "Load", "Unload",
  // "Import", "Export", "Convert"; nullptr when it has none of them or its SourceType or
  // DestType is empty.
  static std::unique_ptr<TConvertTypeOptions> ReadConvertType(const std::string &fileName);
  // The file type of a file destination, from section "Unload" ("CSV" gives "Txt").
  static std::string ReadSelectFileType(const std::string &fileName);
};

} // namespace tabuvert
