// Loading the item map of a many-to-many session file whose FieldsMaps holds N entries
// (default 500, 2,000, 5,000 and 20,000): the time must grow in step with N.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "options/ItemMapOptions.h"
#include "platform/FileUtil.h"

using namespace tabuvert;

namespace {

// A session section with n tables t0..t(n-1), each mapped with one column; short enough
// that 20,000 tables fit the longest value a session file holds.
std::string SessionText(size_t n) {
  std::string items, tables, fields;
  for (size_t i = 0; i < n; ++i) {
    std::string t = "t" + std::to_string(i);
    items += (i ? "," : "") + t;
    tables += (i ? "|-1;" : "-1;") + t;
    fields += (i ? "," : "") + t + "=-1;a";
  }
  return "[Load]\r\nSelectedItems=" + items + "\r\nTableMaps=" + tables + "\r\nFieldsMaps=" + fields + "\r\n";
}

} // namespace

int main(int argc, char **argv) {
  std::vector<size_t> counts = {500, 2000, 5000, 20000};
  if (argc > 1) counts = {size_t(std::atol(argv[1]))};
  char dir[] = "/tmp/fieldsmaps-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string file = std::string(dir) + "/s.ula";
  for (size_t n : counts) {
    WriteFileText(file, SessionText(n));
    auto start = std::chrono::steady_clock::now();
    TNToNItemMapOptions map(std::make_unique<TTableItemMapSourceColumnOptions>(),
                            std::make_unique<TTableItemMapDestColumnOptions>(nullptr, nullptr));
    map.SourceColumns().LoadFromFile(file, "Load");
    map.LoadFromFile(file, "Load");
    std::string text;
    size_t found = 0;
    auto &dest = dynamic_cast<TTableItemMapDestColumnOptions &>(map.DestColumns());
    for (size_t i = 0; i < n; ++i)
      found += dest.FindFieldMap("t" + std::to_string(i), text) ? 1 : 0;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("FieldsMaps entries %6zu: loaded and looked up in %.3f s (%zu items, %zu found)\n", n, s,
                size_t(map.GetItemCount()), found);
  }
  DeleteFile(file);
  rmdir(dir);
  return 0;
}
