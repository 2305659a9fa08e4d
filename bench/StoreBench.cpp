// Times the object-store side of the program as whole commands on stores
// of 1,000 to 300,000 items against its peers (see StoreRows.h), and
// prints for each size our median time, the time per item and the ratio
// to the peer.
// Usage: store-bench [WORK_DIR [SIZE...]]

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/StoreRows.h"

namespace {

constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "klemmick-store-bench";
  std::vector<size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1000, 10000, 100000, 300000};
  const std::vector<BenchRow> rows = {StartupRow(), NotificationRow(), DatabaseRow()};
  const int result = RunBenchRows(rows, sizes, work, kRuns);
  std::filesystem::remove_all(work);
  return result;
}
