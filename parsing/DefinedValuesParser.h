#pragma once
// Substitution variables of SQL scripts: "DEFINE name=value ..." lines define names,
// and every "&&name" of a defined name is replaced by its value.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NameValueList.h"

namespace tabuvert {

class TDefinedValuesParser {
public:
  // Asks the user for a value: (title, prompt) -> the entered text, or nothing when cancelled.
  using ValueAsker = std::function<std::optional<std::string>(const std::string &, const std::string &)>;

  // lines: the editor's lines, borrowed; SubstituteDefinitions rewrites them.
  explicit TDefinedValuesParser(std::vector<std::string> &lines);
  ~TDefinedValuesParser();
  TDefinedValuesParser(const TDefinedValuesParser &) = delete;
  TDefinedValuesParser &operator=(const TDefinedValuesParser &) = delete;

  // Reads every "DEFINE" line into Definitions() ("name=value" entries, in order).
  void CollectDefinitions();
  // Replaces "&&name" for every defined name found in the text; others stay as they are.
  void SubstituteDefinitions();
  const NameValueList &Definitions() const { return definitions_; }

  // Asks for the value of a name through the asker (titled "Set Value"); empty when
  // cancelled or when no asker is set.
  std::string AskValue(const std::string &name) const;
  void SetValueAsker(ValueAsker asker) { asker_ = std::move(asker); }
  static std::string AskValuePrompt(const std::string &name); // Enter value for "name"

  // A script as it is run: "DEFINE" lines read and blanked, "&&name" replaced by the defined
  // values, then each other name after a single "&" (a macro) asked once through the asker
  // and replaced by the answer (empty when cancelled or without an asker).
  static std::string ApplyToScript(const std::string &script, const ValueAsker &asker);

  // Splits text as a command line is split: blanks separate tokens, double quotes
  // group blanks into a token and are dropped.
  static std::vector<std::string> SplitCommandLine(std::string_view text);

private:
  struct Regexes;
  std::vector<std::string> &lines_;
  NameValueList definitions_;
  std::unique_ptr<Regexes> re_;
  ValueAsker asker_;
};

} // namespace tabuvert
