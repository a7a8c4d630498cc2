// Number conversions per second: a column's notation is detected once, then every
// value is converted with it, as the statement builder does.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "parsing/NumberFormatParser.h"

using namespace tabuvert;

namespace {

// One notation with its sample values. The list must not be empty and its values must share a
// notation, because main detects the format from the first one alone.
struct Column {
  const char *name;
  std::vector<std::string> values;
};

// gen is a plain function pointer, so a lambda passed here must capture nothing.
std::vector<std::string> Make(size_t n, std::string (*gen)(size_t)) {
  std::vector<std::string> v;
  v.reserve(n);
  for (size_t i = 0; i < n; ++i)
    v.push_back(gen(i));
  return v;
}

} // namespace

int main(int argc, char **argv) {
  const size_t n = 1000;
  const long rounds = argc > 1 ? std::atol(argv[1]) : 2000;
  std::vector<Column> cols = {
      {"normal", Make(n, [](size_t i) { return std::to_string(i * 7919) + "." + std::to_string(i % 100); })},
      {"thousands", Make(n, [](size_t i) { return std::to_string(i + 1) + ",234,567"; })},
      {"decimal comma", Make(n, [](size_t i) { return std::to_string(i) + ",5" + (i % 2 ? "-" : ""); })},
      {"hex", Make(n,
                   [](size_t i) {
                     char b[32];
                     // The multiplier spreads the leading digits: i = 1 gives "9E37ABCDEF", and i
                     // = 0 gives "0ABCDEF".
                     std::snprintf(b, sizeof b, "%zXABCDEF", i * 40503u);
                     return std::string(b);
                   })},
      {"boolean", Make(n, [](size_t i) { return std::string(i % 2 ? "Yes" : "no"); })},
  };
  TNumberFormatParser parser('.');
  std::string out;
  size_t sink = 0;
  std::printf("%-14s %14s %14s\n", "notation", "SQL values/s", "DB values/s");
  for (const auto &c : cols) {
    // Detection stays outside the timed loops, so the rates cover conversion only.
    TNumberFormat nf = parser.DetectNumberFormat(c.values.front());
    double rate[2];
    // Pass 0 calls ConvertNumberTo with false and fills the SQL column; pass 1 calls it with true
    // and fills the DB column.
    for (int target = 0; target < 2; ++target) {
      auto t0 = std::chrono::steady_clock::now();
      for (long r = 0; r < rounds; ++r)
        for (const auto &v : c.values) {
          parser.ConvertNumberTo(v, nf, target == 1, out);
          // Using each result's size, and printing the total, stops the optimiser from dropping
          // the work.
          sink += out.size();
        }
      double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      rate[target] = double(rounds) * double(n) / secs;
    }
    std::printf("%-14s %14.0f %14.0f\n", c.name, rate[0], rate[1]);
  }
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
