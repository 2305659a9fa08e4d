// The walks that pick files by name or size, against find with the same
// masks on one tree of N files (a hundred to a folder, three levels down):
// large-files against find printing every file's size; shortcuts, which
// reads every .lnk file (one in fifty, none of them a valid shortcut),
// against find reading the same files; cleanup scan with one rule set that
// collects *.tmp (one in ten) against find printing their sizes.

#include <string>

#include <fmt/format.h>

#include "bench/StoreRows.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFilesPerFolder = 100;
constexpr size_t kFanOut = 10;
constexpr size_t kLargestFile = 5000;
constexpr size_t kShortcutEvery = 50;
constexpr size_t kTemporaryEvery = 10;
// The rule sets a new device installs, left out of the scan.
constexpr const char* kShippedRuleSets[] = {"Browser caches", "Temporary files", "Empty folders"};

const char* ExtensionOf(size_t n) {
  if (n % kShortcutEvery == 1) return ".lnk";
  return n % kTemporaryEvery == 0 ? ".tmp" : ".dat";
}

bool MakeTree(const fs::path& root, size_t files) {
  const std::string bytes(kLargestFile, 'x');
  for (size_t n = 0; n < files; ++n) {
    const size_t leaf = n / kFilesPerFolder;
    const fs::path folder = root / fmt::format("a{}", leaf % kFanOut) / fmt::format("b{}", leaf / kFanOut % kFanOut) /
                            fmt::format("c{}", leaf / (kFanOut * kFanOut));
    if (!WriteBenchFile(folder / fmt::format("f{}{}", n, ExtensionOf(n)), bytes.data(), n % kLargestFile))
      return false;
  }
  return true;
}

// Only a rule set that collects the tree's *.tmp files is enabled.
bool MakeRuleSet(const fs::path& device) {
  for (const char* name : kShippedRuleSets) RunQuietly(Cli(device, {"cleanup", "rules", "disable", name}));
  return RunQuietly(Cli(device, {"cleanup", "rules", "add", "Bench", "--start", "\\tree", "--include-file", "*.tmp"}));
}

}  // namespace

BenchRow FileFinderRow() {
  return {"file finders (tree of N files)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const std::string tree = (device / platform::host::DeviceFolder::kStoreFolder / "tree").string();
            if (!MakeBenchDevice(device) || !MakeTree(tree, items) || !MakeRuleSet(device)) return false;
            *cases = {
                {"large-files", Cli(device, {"large-files", "\\tree"}), {}, "find -printf size",
                 {"find", tree, "-type", "f", "-printf", "%s %p\\n"}, {}, {}},
                {"shortcuts", Cli(device, {"shortcuts", "\\tree"}), {}, "find *.lnk -exec cat",
                 {"find", tree, "-type", "f", "-iname", "*.lnk", "-exec", "cat", "{}", "+"}, {}, {}},
                {"cleanup scan", Cli(device, {"cleanup", "scan"}), {}, "find *.tmp -printf size",
                 {"find", tree, "-type", "f", "-iname", "*.tmp", "-printf", "%s %p\\n"}, {}, {}},
            };
            return true;
          }};
}
