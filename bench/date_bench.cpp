// Date conversions per second for a known format, as the statement builder runs them:
// the column's format is fixed, and every value is converted with it. The last rows
// show the regular-expression path and per-record detection for comparison.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "kinds/mysql/MysqlDateFormatParser.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"

using namespace tabuvert;

namespace {

// One result row: a fixed format, the parser that converts it and a generator that turns an index
// into a sample value. The parser is borrowed from main and must outlive the row.
struct Column {
  const char *label;
  TDateFormatParser *parser;
  const char *format;
  std::string (*gen)(int);
};

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Varies each part with i: 31 gives "1991-08-04 07:31:37". Days stop at 28, so they are valid in
// every month.
std::string IsoDateTime(int i) {
  return std::to_string(1990 + i % 30) + "-" + Two(1 + i % 12) + "-" + Two(1 + i % 28) + " " + Two(i % 24) + ":" +
         Two(i % 60) + ":" + Two((i * 7) % 60);
}

} // namespace

int main(int argc, char **argv) {
  const int n = 1000;
  // The first argument sets the rounds; the default makes 2000 * 1000 = 2,000,000 conversions for
  // a row with a known format.
  const long rounds = argc > 1 ? std::atol(argv[1]) : 2000;
  TSqliteDateFormatParser sqlite;
  TMysqlDateFormatParser mysql;
  const Column cols[] = {
      {"sqlite yyyy-mm-dd hh24:mi:ss", &sqlite, "yyyy-mm-dd hh24:mi:ss", IsoDateTime},
      {"sqlite mm/dd/yyyy", &sqlite, "mm/dd/yyyy",
       [](int i) { return std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2020"; }},
      {"sqlite ...ss.ffffff", &sqlite, "yyyy-mm-dd hh24:mi:ss.ffffff",
       [](int i) { return IsoDateTime(i) + "." + std::to_string(100000 + i); }},
      {"mysql %Y-%m-%d %H:%i:%s", &mysql, "%Y-%m-%d %H:%i:%s", IsoDateTime},
      {"sqlite dd mon yyyy (regex)", &sqlite, "dd mon yyyy",
       [](int i) {
         // The remainder of 12 keeps the index inside this table: i = 13 gives "14 Feb 2020".
         static const char *m[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
         return Two(1 + i % 28) + " " + m[i % 12] + " 2020";
       }},
      {"sqlite ..hh:mi:ss AM (regex)", &sqlite, "mm/dd/yyyy hh:mi:ss AM",
       [](int i) { return "01/02/2020 " + std::to_string(1 + i % 12) + ":05:09 " + (i % 2 ? "PM" : "AM"); }},
      {"sqlite detect per record", &sqlite, "detect per record", IsoDateTime},
  };
  // CPU time gives the rate per core even when other work shares the machine.
  std::printf("%-32s %16s %16s\n", "column", "values/s (wall)", "values/s (cpu)");
  size_t sink = 0;
  std::string out;
  for (const Column &c : cols) {
    // The values are built before the clocks start, so generating them does not count in the
    // rates.
    std::vector<std::string> values;
    for (int i = 0; i < n; ++i)
      values.push_back(c.gen(i));
    // The detection row runs fewer rounds: 2000 becomes 101, and the added one leaves a round to
    // time even when the argument is below 20.
    const long r = std::string(c.format) == "detect per record" ? rounds / 20 + 1 : rounds;
    auto t0 = std::chrono::steady_clock::now();
    std::clock_t c0 = std::clock();
    for (long k = 0; k < r; ++k)
      for (const std::string &v : values)
        sink += c.parser->ConvertValue(v, c.format).size();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    // Each rate is rounds times values over seconds: 2000 rounds in 0.5 s print as 4000000.
    std::printf("%-32s %16.0f %16.0f\n", c.label, double(r) * n / secs, double(r) * n / cpu);
  }
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
