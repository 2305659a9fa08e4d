// The duplicate finder against jdupes -r on two trees: N files of 1 to
// 64 KB, one in ten a copy of an earlier file somewhere else in the tree;
// and files of 1 to 20 MB, one in ten a copy, the others of sizes no other
// file has (their ends left sparse: neither program reads a file whose
// size is unique). Before the timing, the groups both programs find are
// checked to be the same.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench/StoreRows.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

namespace fs = std::filesystem;

using Groups = std::set<std::set<std::string>>;

constexpr size_t kFilesPerFolder = 100;
constexpr size_t kCopyEvery = 10;
constexpr size_t kOriginals = 2000;  // the files copies are made of
constexpr size_t kSmallest = 1024;
constexpr size_t kLargestSmall = 64 * 1024;
constexpr size_t kLargeFiles = 2000;
constexpr size_t kSmallestLarge = 1 << 20;
constexpr size_t kLargestLarge = 20 << 20;
constexpr size_t kLargeHead = 4096;  // the written start of a sparse file

fs::path Slot(const fs::path& root, size_t n) {
  return root / fmt::format("d{:04}", n / kFilesPerFolder) / fmt::format("f{:06}.bin", n);
}

// Our groups, by host path.
bool OurGroups(const fs::path& device, const fs::path& output, Groups* groups) {
  const fs::path store = device / platform::host::DeviceFolder::kStoreFolder;
  if (!RunInto(Cli(device, {"duplicates", "\\dups", "--min-size", "1", "--crc", "1", "--json"}), output)) return false;
  std::ifstream in(output);
  const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
  if (report.is_discarded() || !report.contains("groups")) return false;
  for (const auto& group : report["groups"]) {
    std::set<std::string> files;
    for (const auto& file : group["files"]) {
      std::string path = file.get<std::string>();
      std::replace(path.begin(), path.end(), '\\', '/');
      files.insert(store.string() + path);
    }
    groups->insert(files);
  }
  return true;
}

// jdupes' groups: its lines, a blank line after each group.
bool PeerGroups(const fs::path& root, const fs::path& output, Groups* groups) {
  if (!RunInto({"jdupes", "-r", "-q", root.string()}, output)) return false;
  std::ifstream in(output);
  std::set<std::string> files;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) {
      files.insert(line);
    } else if (!files.empty()) {
      groups->insert(files);
      files.clear();
    }
  }
  if (!files.empty()) groups->insert(files);
  return true;
}

bool SameGroupsAsPeer(const fs::path& folder, const fs::path& device, const fs::path& root) {
  Groups ours, theirs;
  if (!OurGroups(device, folder / "ours.json", &ours) || !PeerGroups(root, folder / "peer.txt", &theirs)) {
    std::cerr << "store-bench: the duplicate finder or jdupes failed\n";
    return false;
  }
  if (ours != theirs) {
    std::cerr << fmt::format("store-bench: the duplicate finder found {} groups, jdupes {} others\n", ours.size(),
                             theirs.size());
    return false;
  }
  std::cout << fmt::format("             {} groups, the same as jdupes'", ours.size()) << std::endl;
  return true;
}

std::vector<BenchCase> Cases(const fs::path& device, const fs::path& root) {
  return {{"duplicates", Cli(device, {"duplicates", "\\dups", "--min-size", "1", "--crc", "1"}), {}, "jdupes -r",
           {"jdupes", "-r", "-q", root.string()}, {}, {}}};
}

// A copy of an earlier file lands in a folder far from it.
bool MakeSmallTree(const fs::path& root, size_t files) {
  std::mt19937_64 generator(42);
  std::uniform_int_distribution<size_t> size(kSmallest, kLargestSmall);
  std::vector<std::string> kept;
  for (size_t n = 0; n < files; ++n) {
    std::string bytes;
    if (n % kCopyEvery == kCopyEvery - 1) {
      bytes = kept[generator() % kept.size()];
    } else {
      bytes = RandomBytes(size(generator), generator);
      if (kept.size() < kOriginals) kept.push_back(bytes);
    }
    const size_t slot = n % kCopyEvery == kCopyEvery - 1 ? (n * 7919) % files : n;
    if (!WriteBenchFile(Slot(root, slot).replace_filename(fmt::format("f{:06}.bin", n)), bytes.data(), bytes.size()))
      return false;
  }
  return true;
}

// A sparse file: its first bytes written, its size set.
bool WriteSparse(const fs::path& path, const std::string& head, size_t size) {
  if (!WriteBenchFile(path, head.data(), head.size())) return false;
  std::error_code error;
  fs::resize_file(path, size, error);
  return !error;
}

bool MakeLargeTree(const fs::path& root, size_t files) {
  std::mt19937_64 generator(7);
  std::uniform_int_distribution<size_t> size(kSmallestLarge, kLargestLarge);
  std::set<size_t> sizes;
  for (size_t n = 0; n < files; n += kCopyEvery) {
    // Every tenth file has a copy; the files between have sizes of their own.
    const std::string bytes = RandomBytes(size(generator), generator);
    sizes.insert(bytes.size());
    if (!WriteBenchFile(Slot(root, n), bytes.data(), bytes.size()) ||
        !WriteBenchFile(Slot(root, (n + files / 2 + 1) % files), bytes.data(), bytes.size()))
      return false;
  }
  for (size_t n = 0; n < files; ++n) {
    if (n % kCopyEvery == 0 || (n + files - files / 2 - 1) % files % kCopyEvery == 0) continue;
    size_t unique = size(generator);
    while (!sizes.insert(unique).second) unique = size(generator);
    if (!WriteSparse(Slot(root, n), RandomBytes(kLargeHead, generator), unique)) return false;
  }
  return true;
}

}  // namespace

BenchRow DuplicateRow() {
  return {"duplicate finder (N files of 1-64 KB, one in ten a copy)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const fs::path root = device / platform::host::DeviceFolder::kStoreFolder / "dups";
            if (!MakeBenchDevice(device) || !MakeSmallTree(root, items) ||
                !SameGroupsAsPeer(folder, device, root))
              return false;
            *cases = Cases(device, root);
            return true;
          }};
}

BenchRow LargeDuplicateRow() {
  return {"duplicate finder (N files of 1-20 MB, one in ten a copy)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const fs::path root = device / platform::host::DeviceFolder::kStoreFolder / "dups";
            if (!MakeBenchDevice(device) || !MakeLargeTree(root, items) ||
                !SameGroupsAsPeer(folder, device, root))
              return false;
            *cases = Cases(device, root);
            return true;
          },
          {kLargeFiles / 10, kLargeFiles}};
}
