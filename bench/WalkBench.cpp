// Times a complete walk of a large FAT32 card with EnumFATFS against
// fsck.fat -n on the same image, in one run, and prints both and their ratio.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "bench/BenchDevice.h"
#include "bench/Fat32ImageWriter.h"
#include "fat/FATHelper.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kAttrVolumeId = 0x08;
constexpr uint32_t kAttrDirectory = 0x10;

// Tallies what the walk reports. The folder bit is tested first, and an entry that has only the
// volume label bit of the two goes into neither count.
class Counter : public IEnumFATFS {
 public:
  bool EnumItemFATFS(FATFINDDATA* pFind, const std::string&) override {
    if (pFind->dwFileAttributes & kAttrDirectory) {
      ++folders;
    } else if (!(pFind->dwFileAttributes & kAttrVolumeId)) {
      ++files;
    }
    return true;
  }
  uint64_t files = 0;
  uint64_t folders = 0;  // "." and ".." included
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "klemmick-walk-bench";
  fs::create_directories(work);
  const fs::path image = work / "card32.img";
  const Fat32ImageWriter::Shape shape = Fat32ImageWriter::Shape().ScaledDown(BenchScaleDown(argc, argv));
  std::string error;
  auto start = Clock::now();
  if (!Fat32ImageWriter::Write(image.string(), shape, &error)) {
    std::cerr << "walk-bench: " << error << "\n";
    return 1;
  }
  // These totals come from the shape, not from the image: 10 top folders with 9 sub-folders each
  // give 10 * (1 + 9) = 100 folders, and the files are reckoned per sub-folder. The shift by 20
  // turns bytes into MB.
  std::cout << fmt::format("image: {} ({} MB, {} folders, {} files) written in {:.2f} s\n", image.string(),
                           shape.qwBytes >> 20, shape.dwTopFolders * (1 + shape.dwSubFolders),
                           shape.dwTopFolders * shape.dwSubFolders * shape.dwFilesPerFolder, SecondsSince(start));

  if (!OpenBenchDevice(work / "device", image)) return 1;
  FATVOLUME vol;
  Counter counter;
  // The clock starts anew after the device is open, so the walk's time holds the engine's opening
  // and closing of the volume but not the making of the device.
  start = Clock::now();
  if (!CFATHelper::FATInit(&vol, "Storage Card")) {
    std::cerr << "walk-bench: the engine could not open the card\n";
    return 1;
  }
  CFATHelper::EnumFATFS(&vol, "\\", "*", &counter, true);
  // The walk only read the card: a close that fails loses nothing.
  (void)CFATHelper::FATClose(&vol);
  const double walk = SecondsSince(start);
  // Closed before the peer starts, so that the two do not have the image in use at once.
  if (!CloseBenchDevice()) return 1;

  start = Clock::now();
  // The shell's own start is part of this time. The output is thrown away, so no printing to a
  // terminal slows the peer.
  const int status = std::system(("fsck.fat -n '" + image.string() + "' >/dev/null 2>&1").c_str());
  const double fsck = SecondsSince(start);
  // A peer ended by a signal has no exit code and shows as -1.
  const int fsckExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  std::cout << fmt::format("EnumFATFS walk: {:.3f} s ({} files, {} folder entries)\n", walk, counter.files,
                           counter.folders);
  std::cout << fmt::format("fsck.fat -n:    {:.3f} s (exit {})\n", fsck, fsckExit);
  // Below 1 the walk was the faster: 0.5 s against 2 s gives 0.25.
  std::cout << fmt::format("ratio walk/fsck: {:.2f}\n", walk / fsck);
  return 0;
}
