// Times the duplicate finder on a tree of 50,000 files against fdupes -r
// and jdupes -r, and the large-folder finder on a tree of 100,000 files
// against du -s, each pair on the same host folder (the device's object
// store) with a warm cache, and prints the times and their ratios.

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "bench/BenchDevice.h"
#include "platform/host/DeviceFactory.h"
#include "platform/host/HostDevice.h"
#include "tools/duplicates/CFSDupFileEnumerator.h"
#include "tools/largeitems/CFSLargeFolderEnumerator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The three counts add up to the 50,000 files that the result lines name in fixed text, so a
// change here needs those labels changed too.
constexpr int kUniqueFiles = 30000;
constexpr int kSameSizeFiles = 10000;  // one size, all different
constexpr int kGroupFiles = 10000;     // 2,500 groups of four
constexpr int kGroupSize = 4;
constexpr size_t kSameSize = 4096;
constexpr int kFilesPerFolder = 100;
constexpr int kFolderTreeFiles = 100000;
constexpr int kFolderFanOut = 10;
// Step that spreads the group members over the tree. It is a prime that does not divide 40,000, so
// the numbers 0 to 9,999 multiplied by it and taken modulo 40,000 stay different from one another.
constexpr int kScatter = 7919;

std::string Bytes(size_t size, std::mt19937_64& generator) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += sizeof(uint64_t)) {
    // Each turn draws a full eight-byte word and the last one is cut to fit: a size of 1,027 takes
    // 128 whole words and three bytes of the next.
    const uint64_t word = generator();
    bytes.replace(i, std::min(sizeof word, size - i), reinterpret_cast<const char*>(&word), std::min(sizeof word, size - i));
  }
  return bytes;
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is flushed and closed when this statement ends.
  std::ofstream(path, std::ios::binary) << bytes;
}

fs::path Slot(const fs::path& root, int n) {
  // File 12,345 becomes d123/f12345.bin, so a folder gets at most 100 of these files.
  return root / fmt::format("d{:03}", n / kFilesPerFolder) / fmt::format("f{:05}.bin", n);
}

// Unique files of many sizes, files of one size that differ, and groups
// of four equal files scattered over the tree.
void MakeDuplicateTree(const fs::path& root) {
  // The fixed seed repeats the same sequence of words on each run, which keeps runs comparable.
  std::mt19937_64 generator(42);
  std::uniform_int_distribution<size_t> size(1024, 16384);
  int n = 0;
  // The 30,000 files draw from only 15,361 possible sizes, so some share a size and just their
  // contents tell them apart.
  for (int i = 0; i < kUniqueFiles; ++i) Write(Slot(root, n++), Bytes(size(generator), generator));
  for (int i = 0; i < kSameSizeFiles; ++i) Write(Slot(root, n++), Bytes(kSameSize, generator));
  // From here n stays at 40,000, so the group files join the existing folders d000 to d399. Group
  // 0 takes slots 0, 7,919, 15,838 and 23,757, hence folders d000, d079, d158 and d237.
  for (int g = 0; g < kGroupFiles / kGroupSize; ++g) {
    const std::string bytes = Bytes(size(generator), generator);
    // The members of a group land in folders far apart.
    for (int k = 0; k < kGroupSize; ++k)
      Write(Slot(root, (g * kGroupSize + k) * kScatter % n).parent_path() / fmt::format("g{:04}-{}.bin", g, k), bytes);
  }
}

// Small files in a tree ten folders wide and three deep.
void MakeFolderTree(const fs::path& root) {
  const std::string bytes(100, 'x');
  for (int n = 0; n < kFolderTreeFiles; ++n) {
    // Leaves run from 0 to 999 and each decimal digit picks one level, the lowest digit first:
    // file 12,345 is in leaf 123 and goes to a3/b2/c1.
    const int leaf = n / kFilesPerFolder;
    Write(root / fmt::format("a{}", leaf % kFolderFanOut) / fmt::format("b{}", leaf / kFolderFanOut % kFolderFanOut) /
              fmt::format("c{}", leaf / (kFolderFanOut * kFolderFanOut)) / fmt::format("f{}", n),
          bytes);
  }
}

double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  // The output is discarded so that printing it costs little, but starting the shell and the
  // program is part of the time.
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  if (!WIFEXITED(status)) std::cerr << "finder-bench: " << command << " did not end normally\n";
  return SecondsSince(start);
}

// Reads each file once to bring its contents into the host's page cache; the time itself is
// dropped.
void Warm(const fs::path& root) { TimeCommand("find '" + root.string() + "' -type f -exec cat {} +"); }

void Ratio(const char* what, double ours, const char* peer, double theirs) {
  // A ratio below 1 means ours was faster: 1.5 s against 3.0 s prints 0.50.
  std::cout << fmt::format("{:<34} {:8.3f} s   {:<14} {:8.3f} s   ratio {:.2f}\n", what, ours, peer, theirs,
                           ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "klemmick-finder-bench";
  fs::remove_all(work);
  std::string error;
  const fs::path device = work / "device";
  if (!platform::host::DeviceFactory::CreateEmpty(device.string(), KLEMMICK_RESOURCES, &error) ||
      !platform::host::HostDevice::Open(device.string(), &error)) {
    std::cerr << "finder-bench: " << error << "\n";
    return 1;
  }
  // The host path of the folder that the finders address from the device's root, so "\dups" and
  // store / "dups" are the same files.
  const fs::path store = device / platform::host::HostDevice::kStoreFolder;

  auto start = Clock::now();
  MakeDuplicateTree(store / "dups");
  std::cout << fmt::format("duplicate tree: {} files written in {:.1f} s\n",
                           kUniqueFiles + kSameSizeFiles + kGroupFiles, SecondsSince(start));
  Warm(store / "dups");
  CFSDupFileEnumerator dups;
  dups.filters.dwMinFileSizeToCheck = 1;
  dups.filters.bCRCCheck = true;
  // Restarted after the warming pass, so neither writing the tree nor reading it in counts as the
  // finder's time.
  start = Clock::now();
  dups.EnumDuplicateFiles("\\dups");
  const double ours = SecondsSince(start);
  std::cout << fmt::format("  {} files compared, {} duplicates\n", dups.Entries().size(), dups.Duplicates());
  const double fdupes = TimeCommand("fdupes -r -q '" + (store / "dups").string() + "'");
  const double jdupes = TimeCommand("jdupes -r -q '" + (store / "dups").string() + "'");
  Ratio("duplicates, 50,000 files", ours, "fdupes -r", fdupes);
  Ratio("duplicates, 50,000 files", ours, "jdupes -r", jdupes);

  start = Clock::now();
  MakeFolderTree(store / "folders");
  std::cout << fmt::format("folder tree: {} files written in {:.1f} s\n", kFolderTreeFiles, SecondsSince(start));
  Warm(store / "folders");
  CFSLargeFolderEnumerator folders;
  folders.filters = LargeItemFilters();
  start = Clock::now();
  folders.EnumLargeFolders("\\folders");
  const double walk = SecondsSince(start);
  std::cout << fmt::format("  {} folders measured\n", folders.FoldersMeasured());
  Ratio("large folders, 100,000 files", walk, "du -s", TimeCommand("du -s '" + (store / "folders").string() + "'"));

  // The device is closed before the folder that holds its files is removed.
  platform::host::HostDevice::Close();
  fs::remove_all(work);
  return 0;
}
