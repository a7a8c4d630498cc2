/*
 * Checks how DEFINE lines in a script become name and value pairs, and how && references are
 * replaced by them. The parser works on the caller's own vector: definitions are collected first,
 * then substitution rewrites the lines in place. ApplyToScript does both on a whole text and also
 * asks for a value for each macro with a single ampersand.
 */
#include <gtest/gtest.h>

#include "parsing/DefinedValuesParser.h"

using namespace tabuvert;
using Lines = std::vector<std::string>;

namespace {

struct DefineCase {
  const char *what;
  Lines script;
  Lines definitions; // "name=value" entries, in order
  Lines substituted;
};

// References are matched by prefix: with a=1, &&ab turns into 1b. Quotes only group and then
// vanish, so q="a b"c defines q as a bc.
const DefineCase kCases[] = {
    {"one blank around = is tolerated, quotes group blanks",
     {"DEFINE a = 1 b= \"x y\"", "select &&a, '&&b'"},
     {"a=1", "b=x y"},
     {"DEFINE a = 1 b= \"x y\"", "select 1, 'x y'"}},
    {"a reference that starts with a defined name is replaced too",
     {"DEFINE a=1", "select &&a, &&ab"},
     {"a=1"},
     {"DEFINE a=1", "select 1, 1b"}},
    {"names are found without regard to case, replaced as written",
     {"  -- DEFINE Tab=orders", "select * from &&tab where x = &&TAB"},
     {"Tab=orders"},
     {"  -- DEFINE Tab=orders", "select * from orders where x = orders"}},
    {"two blanks before = split the entry, which then defines nothing",
     {"DEFINE a  = 1", "select &&a"},
     {"a", "=1"},
     {"DEFINE a  = 1", "select &&a"}},
    {"define is case-sensitive; nothing defined leaves the text alone",
     {"define a=1", "select &&a"},
     {},
     {"define a=1", "select &&a"}},
    {"undefined names and single ampersands stay",
     {"DEFINE n=5", "select &&n, &&m, &x from t", "where k = &&n"},
     {"n=5"},
     {"DEFINE n=5", "select 5, &&m, &x from t", "where k = 5"}},
    {"empty quoted pairs are skipped, the last definition line adds after the first",
     {"DEFINE \"\" p=2", "DEFINE q=\"a b\"c", "&&p&&q"},
     {"p=2", "q=a bc"},
     {"DEFINE \"\" p=2", "DEFINE q=\"a b\"c", "2a bc"}},
};

} // namespace

TEST(DefinedValuesParser, CollectsAndSubstitutes) {
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    // A copy, because substitution changes the lines and the table is constant.
    Lines lines = c.script;
    TDefinedValuesParser p(lines);
    p.CollectDefinitions();
    EXPECT_EQ(p.Definitions().Lines(), c.definitions);
    p.SubstituteDefinitions();
    EXPECT_EQ(lines, c.substituted);
  }
}

TEST(DefinedValuesParser, CollectingAgainStartsAfresh) {
  Lines lines = {"DEFINE a=1"};
  TDefinedValuesParser p(lines);
  p.CollectDefinitions();
  // Assigned to the vector the parser already refers to, so it sees the new script. The old a must
  // be gone, which leaves &&a in place below.
  lines = {"DEFINE b=2", "&&a &&b"};
  p.CollectDefinitions();
  EXPECT_EQ(p.Definitions().Lines(), Lines{"b=2"});
  p.SubstituteDefinitions();
  EXPECT_EQ(lines[1], "&&a 2");
}

TEST(DefinedValuesParser, AskValueUsesTheAsker) {
  Lines lines;
  TDefinedValuesParser p(lines);
  // With no asker set the answer is empty, the same as for a cancelled prompt.
  EXPECT_EQ(p.AskValue("x"), "");
  std::string title, prompt;
  p.SetValueAsker([&](const std::string &t, const std::string &pr) -> std::optional<std::string> {
    title = t;
    prompt = pr;
    return pr.find("\"ok\"") != std::string::npos ? std::optional<std::string>("42") : std::nullopt;
  });
  EXPECT_EQ(p.AskValue("ok"), "42");
  EXPECT_EQ(title, "Set Value");
  EXPECT_EQ(prompt, "Enter value for \"ok\"");
  EXPECT_EQ(p.AskValue("cancelled"), "");
}

TEST(DefinedValuesParser, ApplyToScriptDefinesSubstitutesAndAsksMacrosOnce) {
  std::vector<std::string> asked;
  auto asker = [&](const std::string &title, const std::string &prompt) -> std::optional<std::string> {
    EXPECT_EQ(title, "Set Value");
    asked.push_back(prompt);
    if (prompt == "Enter value for \"skip\"") return std::nullopt; // cancelled
    return std::string("7");
  };
  // The DEFINE line ends up empty but its line break stays, so the later lines keep their numbers.
  // &min occurs twice and is asked for once, with 7 used in both places; the cancelled &skip
  // becomes empty; &&undefined is neither asked for nor changed.
  const std::string script = "DEFINE tbl = orders\n"
                             "select * from &&tbl where id > &min and id < &min + 10 and x = '&skip'\n"
                             "  and y = &&undefined;";
  EXPECT_EQ(TDefinedValuesParser::ApplyToScript(script, asker),
            "\nselect * from orders where id > 7 and id < 7 + 10 and x = ''\n  and y = &&undefined;");
  // Prompts come in the order in which the macros first appear.
  EXPECT_EQ(asked, (std::vector<std::string>{"Enter value for \"min\"", "Enter value for \"skip\""}));
  // Without an asker a macro becomes empty; text without ampersands is unchanged.
  EXPECT_EQ(TDefinedValuesParser::ApplyToScript("select &a", nullptr), "select ");
  EXPECT_EQ(TDefinedValuesParser::ApplyToScript("select 1;\nselect 2", nullptr), "select 1;\nselect 2");
}
