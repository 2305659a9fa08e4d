// Measurements of the defragmenter, each against a peer in the same run:
// the fragmentation check of a full 4 GB FAT32 card of 100,000 files
// against fsck.fat -n on the same image, and the defragmentation of two
// 1 GB cards whose every third file lies in two pieces, one of small files
// and one of large ones, as bytes moved per second against a durable
// sequential copy of the image (dd conv=fdatasync).

#include <sys/wait.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "bench/BenchDevice.h"
#include "bench/Fat32ImageWriter.h"
#include "defrag/FATDefrag.h"
#include "fat/FATHelper.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint32_t kClusterBytes = 4096;

// A 1 GB card to defragment: folders x subfolders x files of a size.
struct DefragCard {
  const char* pszName;
  uint32_t dwTopFolders;
  uint32_t dwSubFolders;
  uint32_t dwFilesPerFolder;
  uint32_t dwFileClusters;
};

constexpr DefragCard kDefragCards[] = {
    {"small files (20,000 of 36 KB)", 20, 25, 40, 9},
    {"large files (600 of 1 MB)", 6, 10, 10, 256},
};

Fat32ImageWriter::Shape DefragShape(const DefragCard& card, uint32_t dwScaleDown) {
  Fat32ImageWriter::Shape shape;
  shape.qwBytes = 1024 * kMiB;
  shape.dwTopFolders = card.dwTopFolders;
  shape.dwSubFolders = card.dwSubFolders;
  shape.dwFilesPerFolder = card.dwFilesPerFolder;
  shape.dwFileClusters = card.dwFileClusters;
  shape.bWriteData = true;
  return shape.ScaledDown(dwScaleDown);
}

bool WriteCard(const fs::path& image, const Fat32ImageWriter::Shape& shape) {
  std::string error;
  const auto start = Clock::now();
  if (!Fat32ImageWriter::Write(image.string(), shape, &error)) {
    std::cerr << "defrag-bench: " << error << "\n";
    return false;
  }
  std::cout << fmt::format("image: {} MB written in {:.2f} s\n", shape.qwBytes / kMiB, SecondsSince(start));
  return true;
}

// When the moves of a run start and end (events 14 and 15): the run also
// checks the whole volume before and after, which moves nothing.
class MovePhase : public IProgressSink {
 public:
  void Notify(const char*, const char*, uint32_t, uint32_t, uint32_t dwEvent, uint32_t, uint32_t) override {
    if (dwEvent == kEventDefragStart) start = Clock::now();
    if (dwEvent == kEventDefragEnd) seconds = SecondsSince(start);
  }
  Clock::time_point start;
  double seconds = 0;
};

// Seconds a shell command took, or a negative number when it failed.
double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SecondsSince(start) : -1;
}

bool CheckBench(const fs::path& work, uint32_t dwScaleDown) {
  const fs::path image = work / "check32.img";
  if (!WriteCard(image, Fat32ImageWriter::Shape().ScaledDown(dwScaleDown)) || !OpenBenchDevice(work / "check-device", image)) return false;
  FATVOLUME vol;
  CFATDefrag defrag;
  const auto start = Clock::now();
  if (!CFATHelper::FATInit(&vol, "Storage Card")) return false;
  defrag.CheckFragmentation(&vol, nullptr);
  const bool bClosed = CFATHelper::FATClose(&vol);
  const double check = SecondsSince(start);
  if (!CloseBenchDevice() || !bClosed) return false;
  const double fsck = TimeCommand("fsck.fat -n '" + image.string() + "' >/dev/null 2>&1");
  const FRAGSTATS& s = defrag.Statistics();
  std::cout << fmt::format("fragcheck: {:.3f} s ({} files, {} fragmented, {:.2f}%)\n", check, s.dwFiles,
                           s.dwFragmentedFiles, s.fTotalFragPct);
  std::cout << fmt::format("fsck.fat -n: {:.3f} s\n", fsck);
  std::cout << fmt::format("ratio fragcheck/fsck: {:.2f} (goal: at most 0.5)\n\n", check / fsck);
  fs::remove(image);
  return fsck > 0;
}

bool DefragBench(const fs::path& work, const DefragCard& card, uint32_t dwScaleDown) {
  std::cout << "card of " << card.pszName << "\n";
  const fs::path image = work / "defrag32.img";
  // The image writer leaves its writes in the page cache; the defragmenter's
  // first barrier would pay for writing all of them otherwise.
  if (!WriteCard(image, DefragShape(card, dwScaleDown)) || TimeCommand("sync '" + image.string() + "'") < 0) {
    return false;
  }
  const fs::path copy = work / "copy.img";
  const uint64_t qwImageBytes = fs::file_size(image);
  // The faster of two copies, as the image may still be reaching the disk.
  const std::string ddCommand =
      "dd if='" + image.string() + "' of='" + copy.string() + "' bs=1M conv=fdatasync status=none";
  const double dd = std::min(TimeCommand(ddCommand), TimeCommand(ddCommand));
  fs::remove(copy);
  if (dd <= 0 || !OpenBenchDevice(work / "defrag-device", image)) return false;
  FATVOLUME vol;
  CFATDefrag defrag;
  defrag.m_bDefragmentFolders = false;
  MovePhase moves;
  defrag.AttachProgressSink(&moves);
  const auto start = Clock::now();
  if (!CFATHelper::FATInit(&vol, "Storage Card")) {
    std::cerr << "defrag-bench: the engine could not open the card\n";
    return false;
  }
  const bool bRan = defrag.DefragmentVolume(&vol);
  const bool bClosed = CFATHelper::FATClose(&vol);
  const double run = SecondsSince(start);
  if (!CloseBenchDevice()) return false;
  if (!bRan || !bClosed) {
    std::cerr << "defrag-bench: the card took no writes, or its FAT could not be written back\n";
    return false;
  }
  const FRAGSTATS& a = defrag.After();
  const double moved = static_cast<double>(a.dwClustersMoved) * kClusterBytes;
  const double ddSpeed = static_cast<double>(qwImageBytes) / dd;
  std::cout << fmt::format("defrag: {:.3f} s in all, {:.3f} s of moves; {} files moved, {:.1f} MB moved; "
                           "fragmentation {:.2f}% -> {:.2f}%\n",
                           run, moves.seconds, a.dwFilesDefragmented, moved / kMiB, defrag.Before().fTotalFragPct,
                           a.fTotalFragPct);
  std::cout << fmt::format("moved: {:.1f} MB/s over the moves, {:.1f} MB/s over the whole run\n",
                           moved / moves.seconds / kMiB, moved / run / kMiB);
  std::cout << fmt::format("dd conv=fdatasync copy of the image: {:.3f} s, {:.1f} MB/s\n", dd, ddSpeed / kMiB);
  std::cout << fmt::format("ratio defrag/dd speed: {:.2f} over the moves, {:.2f} over the whole run (goal: at least 0.8)\n",
                           moved / moves.seconds / ddSpeed, moved / run / ddSpeed);
  const double fsck = TimeCommand("fsck.fat -n '" + image.string() + "' >/dev/null 2>&1");
  std::cout << (fsck > 0 ? "fsck.fat -n: clean\n\n" : "fsck.fat -n: PROBLEMS FOUND\n\n");
  fs::remove(image);
  return fsck > 0;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "klemmick-defrag-bench";
  fs::create_directories(work);
  const uint32_t dwScaleDown = BenchScaleDown(argc, argv);
  bool ok = CheckBench(work, dwScaleDown);
  for (const DefragCard& card : kDefragCards) ok = DefragBench(work, card, dwScaleDown) && ok;
  return ok ? 0 : 1;
}
