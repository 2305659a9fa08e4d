#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "defrag/FATDefrag.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "tests/defrag/FragmentedCard.h"

namespace {

using platform::host::BlockDevice;

// Every write up to this one is a stop point; past it every kStride-th.
constexpr uint64_t kEveryWriteUpTo = 40;
constexpr uint64_t kStride = 11;

// What fsck.fat may find on a card whose defragmentation was cut short:
// clusters nothing names any more, the free-cluster count of FAT32, FAT
// copies that differ in such clusters, and the ".." entries of the
// subfolders of a folder being moved. Nothing of a file is lost by any.
bool IsHarmless(const std::string& line) {
  static const char* const kHarmless[] = {
      "fsck.fat ",           "Leaving filesystem unchanged.", "FATs differ but appear to be intact.",
      "  Using first FAT.",  "Reclaimed ",                    "Free cluster summary wrong",
      "Invalid '..' entry",  "files, ",                       "/",
  };
  if (line.empty()) return true;
  for (const char* harmless : kHarmless) {
    if (line.rfind(harmless, 0) == 0 || (harmless[0] != '/' && line.find(harmless) != std::string::npos)) return true;
  }
  return false;
}

// How the card is cut off: the process stops (every write made so far
// stays), or the power goes and the writes since the last barrier are
// lost, all of them or some.
struct CrashCase {
  CardLayout layout;
  bool bWriteBack;
  BlockDevice::LostWrites lost;
};

// Runs the defragmentation in a child process that the host layer ends
// at its k-th sector write (0: never); true when the run finished first.
bool RunUntilWrite(FragmentedCard& card, uint64_t k, const CrashCase& crash) {
  const pid_t pid = fork();
  if (pid == 0) {
    card.Card().Attach();
    SetCacheSettings(true, false, crash.bWriteBack, false);
    BlockDevice::StopAtSectorWrite(k, crash.lost);
    {
      OpenedCard vol;
      CFATDefrag defrag;
      EXPECT_TRUE(defrag.DefragmentVolume(vol.get()));
    }
    EXPECT_TRUE(platform::host::HostDevice::Close());
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "stop " << k;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  EXPECT_TRUE(code == 0 || code == BlockDevice::kCrashExitCode) << "stop " << k << ": exit code " << code;
  return code == 0;
}

class DefragCrashTest : public ::testing::TestWithParam<CrashCase> {
 protected:
  bool RunUntilWrite(FragmentedCard& card, uint64_t k) { return ::RunUntilWrite(card, k, GetParam()); }
};

TEST_P(DefragCrashTest, EveryStopPointKeepsEveryFile) {
  FragmentedCard card(GetParam().layout);
  card.Fill();
  const CardSnapshot before = card.Snapshot();
  const std::string pristine = card.Card().Image() + ".pristine";
  std::filesystem::copy_file(card.Card().Image(), pristine);
  bool bFinished = false;
  for (uint64_t k = 1; !bFinished && !HasFailure(); k += k < kEveryWriteUpTo ? 1 : kStride) {
    std::filesystem::copy_file(pristine, card.Card().Image(), std::filesystem::copy_options::overwrite_existing);
    bFinished = RunUntilWrite(card, k);
    EXPECT_EQ(card.Snapshot().files, before.files) << "stop " << k;
    const fatimage::CommandResult check = card.Check();
    std::istringstream lines(check.output);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(IsHarmless(line)) << "stop " << k << ": " << line;
    }
    // The repair by fsck.fat gives back the card as it was, free space included.
    // Chains it cannot place are kept as FSCKnnnn.REC files; they hold
    // only copies, so they go.
    FatTestCard::Run("fsck.fat -a " + FatTestCard::Quote(card.Card().Image()));
    FatTestCard::Run("mdel -i " + card.Card().MtoolsImage() + " '::/FSCK*.REC'");
    EXPECT_EQ(card.Check().exitCode, 0) << "stop " << k;
    const CardSnapshot repaired = card.Snapshot();
    EXPECT_EQ(repaired.listing, before.listing) << "stop " << k;
    EXPECT_EQ(repaired.attributes, before.attributes) << "stop " << k;
    EXPECT_TRUE(repaired.files == before.files) << "stop " << k;
  }
  EXPECT_TRUE(bFinished);
}

using Lost = BlockDevice::LostWrites;
INSTANTIATE_TEST_SUITE_P(
    Layouts, DefragCrashTest,
    ::testing::Values(CrashCase{{"fat12_write_back", 1440, "-F 12 -s 1", false}, true, Lost::kNone},
                      CrashCase{{"fat16_write_through", 8192, "-F 16 -s 2", false}, false, Lost::kNone},
                      CrashCase{{"fat32_write_back", 40000, "-F 32 -s 1", false}, true, Lost::kNone},
                      CrashCase{{"fat12_power_cut_loses_all", 1440, "-F 12 -s 1", false}, true, Lost::kAll},
                      CrashCase{{"fat16_power_cut_loses_some", 8192, "-F 16 -s 2", false}, false, Lost::kSome},
                      CrashCase{{"fat32_power_cut_loses_some", 40000, "-F 32 -s 1", false}, true, Lost::kSome}),
    [](const auto& info) { return std::string(info.param.layout.name); });

// A run stopped while a moved folder's subfolders are pointed at its new
// chain leaves ".." entries at the old one; the next run points them back
// at their folder before it moves anything, and fsck.fat finds none left.
TEST(DefragCrashRepairTest, NextRunRepairsStaleDotDotEntries) {
  const CrashCase crash{{"fat16_write_through", 8192, "-F 16 -s 2", false}, false, BlockDevice::LostWrites::kNone};
  FragmentedCard card(crash.layout);
  card.Fill();
  const CardSnapshot before = card.Snapshot();
  const std::string pristine = card.Card().Image() + ".pristine";
  std::filesystem::copy_file(card.Card().Image(), pristine);
  auto staleDotDots = [&card] { return card.Check().output.find("Invalid '..' entry") != std::string::npos; };
  uint64_t k = 1;
  for (; !HasFailure(); ++k) {
    std::filesystem::copy_file(pristine, card.Card().Image(), std::filesystem::copy_options::overwrite_existing);
    ASSERT_FALSE(RunUntilWrite(card, k, crash)) << "no stop point left a stale '..' entry";
    if (staleDotDots()) break;
  }
  ASSERT_TRUE(RunUntilWrite(card, 0, crash));
  EXPECT_FALSE(staleDotDots()) << "after stop " << k << ": " << card.Check().output;
  EXPECT_TRUE(card.Snapshot().files == before.files);
}

}  // namespace
