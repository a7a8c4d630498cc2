#pragma once
// The informational options of the program file: --help (-h), --version and
// --encipher-password. They are answered before the application object exists, so they
// touch no database and write no log.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tabuvert {

std::string HelpText(const std::string &programName);
std::string VersionText();

// When params hold an informational option, answers it on out (reading in for
// --encipher-password) and returns the exit code; otherwise nullopt.
std::optional<int> RunInformationalOption(const std::vector<std::string> &params, const std::string &programName,
                                          std::FILE *in, std::FILE *out, std::FILE *err);

} // namespace tabuvert
