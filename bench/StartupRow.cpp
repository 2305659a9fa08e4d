// Start-up and shut-down of the program on an object store of N small
// files in deep folders. With the log off nothing may depend on the store;
// with notices on, the memory lines count the free store space once per
// showing (at start-up and at shut-down): two walks, against du -s once.

#include <iostream>
#include <string>

#include <fmt/format.h>

#include "bench/StoreRows.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFilesPerFolder = 100;
constexpr size_t kFanOut = 10;
constexpr size_t kLargestFile = 500;

// Files of 0 to 499 bytes, a hundred to a folder five levels down.
bool MakeTree(const fs::path& root, size_t files) {
  const std::string bytes(kLargestFile, 'x');
  for (size_t n = 0; n < files; ++n) {
    const size_t leaf = n / kFilesPerFolder;
    const fs::path folder = root / fmt::format("a{}", leaf % kFanOut) / fmt::format("b{}", leaf / kFanOut % kFanOut) /
                            fmt::format("c{}", leaf / (kFanOut * kFanOut)) / "d" / "e";
    if (!WriteBenchFile(folder / fmt::format("f{}.dat", n), bytes.data(), n % kLargestFile)) return false;
  }
  return true;
}

}  // namespace

BenchRow StartupRow() {
  return {"start-up and shut-down (store of N files)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const fs::path store = device / platform::host::DeviceFolder::kStoreFolder;
            if (!MakeBenchDevice(device) || !MakeTree(store / "tree", items)) return false;
            *cases = {
                {"boot", Cli(device, {"boot"}), {}, "", {}, {}},
                {"db list", Cli(device, {"db", "list"}), {}, "", {}, {}},
                {"boot, notices logged", Cli(device, {"boot"}), {}, "du -s (one walk)", {"du", "-s", store.string()},
                 Cli(device, {"settings", "set", "AppLog_LogNotice", "1"})},
            };
            return true;
          }};
}
