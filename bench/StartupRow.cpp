// Start-up and shut-down of the program on an object store of N small
// files in deep folders. With the log off nothing may depend on the store;
// with notices on, the memory lines count the free store space once per
// showing (at start-up and at shut-down): two walks, against du -s once.

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include <fmt/format.h>

#include "bench/StoreRows.h"
#include "platform/host/HostDevice.h"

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
    if (n % kFilesPerFolder == 0) fs::create_directories(folder);
    const int fd = ::open((folder / fmt::format("f{}.dat", n)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const size_t size = n % kLargestFile;
    const bool written = fd >= 0 && ::write(fd, bytes.data(), size) == static_cast<ssize_t>(size);
    if (fd >= 0) ::close(fd);
    if (!written) {
      std::cerr << "store-bench: cannot write the tree below " << root << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

BenchRow StartupRow() {
  return {"start-up and shut-down (store of N files)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const fs::path store = device / platform::host::HostDevice::kStoreFolder;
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
