// The large-folder finder against du -s on two trees of N small files: a
// wide one (folders of a thousand files side by side) and a deep one (ten
// folders to a folder, four levels down, ten files to a folder).

#include <string>

#include <fmt/format.h>

#include "bench/StoreRows.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kWideFolderFiles = 1000;
constexpr size_t kDeepFolderFiles = 10;
constexpr size_t kFanOut = 10;
constexpr size_t kLargestFile = 300;

bool MakeTrees(const fs::path& wide, const fs::path& deep, size_t files) {
  const std::string bytes(kLargestFile, 'x');
  for (size_t n = 0; n < files; ++n) {
    const std::string name = fmt::format("f{}.dat", n);
    const size_t leaf = n / kDeepFolderFiles;
    const fs::path deepFolder = deep / fmt::format("a{}", leaf % kFanOut) / fmt::format("b{}", leaf / kFanOut % kFanOut) /
                                fmt::format("c{}", leaf / (kFanOut * kFanOut) % kFanOut) /
                                fmt::format("d{}", leaf / (kFanOut * kFanOut * kFanOut));
    if (!WriteBenchFile(wide / fmt::format("w{}", n / kWideFolderFiles) / name, bytes.data(), n % kLargestFile) ||
        !WriteBenchFile(deepFolder / name, bytes.data(), n % kLargestFile))
      return false;
  }
  return true;
}

}  // namespace

BenchRow LargeFolderRow() {
  return {"large-folder finder (N files, wide and deep)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const fs::path store = device / platform::host::DeviceFolder::kStoreFolder;
            if (!MakeBenchDevice(device) || !MakeTrees(store / "wide", store / "deep", items)) return false;
            *cases = {
                {"large-folders, wide", Cli(device, {"large-folders", "\\wide"}), {}, "du -s",
                 {"du", "-s", (store / "wide").string()}, {}, {}},
                {"large-folders, deep", Cli(device, {"large-folders", "\\deep"}), {}, "du -s",
                 {"du", "-s", (store / "deep").string()}, {}, {}},
            };
            return true;
          }};
}
