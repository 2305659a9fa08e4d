// Times the object-store side of the program as whole commands on stores
// of 1,000 to 300,000 items against its peers (see StoreRows.h), and
// prints for each size our median time, the time per item and the ratio
// to the peer.
// Usage: store-bench [--only WORD] [WORK_DIR [SIZE...]]
// --only times the rows whose name holds WORD.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/StoreRows.h"

namespace {

constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string only;
  if (args.size() >= 2 && args[0] == "--only") {
    only = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const std::filesystem::path work =
      args.empty() ? std::filesystem::temp_directory_path() / "klemmick-store-bench" : std::filesystem::path(args[0]);
  std::vector<size_t> sizes;
  for (size_t i = 1; i < args.size(); ++i) sizes.push_back(std::strtoul(args[i].c_str(), nullptr, 10));
  if (sizes.empty()) sizes = {1000, 10000, 100000, 300000};
  std::vector<BenchRow> rows = {StartupRow(),   NotificationRow(),   DatabaseRow(),    RegCleanRow(),
                                DuplicateRow(), LargeDuplicateRow(), LargeFolderRow(), FileFinderRow()};
  std::erase_if(rows, [&only](const BenchRow& row) { return row.strName.find(only) == std::string::npos; });
  const int result = RunBenchRows(rows, sizes, work, kRuns);
  std::filesystem::remove_all(work);
  return result;
}
