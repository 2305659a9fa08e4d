// Sector writes that fail during a defragmentation, at every write of the
// run in turn: a single failed write, or every write from there on, as on
// a card that died; and write barriers (flushes) that fail. The item whose
// move failed stays whole where the card names it, the failure is reported
// as an error, and no file is damaged.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "defrag/DefragReport.h"
#include "defrag/FATDefrag.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "tests/defrag/FragmentedCard.h"

namespace {

using platform::TestHooks;
using platform::host::BlockDevice;

constexpr const char* kWriteHook = "BlockDevice::Write";
constexpr const char* kFlushHook = "BlockDevice::Flush";

// The error texts of a run, as its report lists them.
class ErrorList : public IProgressSink {
 public:
  void Notify(const char* pszText1, const char* pszText2, uint32_t, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override {
    const std::string error = CDefragReport::ErrorText(dwEvent, pszText1, pszText2, dwTotal, dwValue1, dwValue2);
    if (!error.empty()) errors.push_back(error);
  }
  std::vector<std::string> errors;
};

struct FailureCase {
  const char* pszName;
  CardLayout layout;
  bool bDynamicCache;
  bool bWriteBack;
  int nFailures;  // writes that fail from the chosen one on
};

// What fsck.fat may find after a failed write: clusters that nothing
// names (the copy of a move that was given up, or the old chain that could
// not be freed), with the FAT32 free count and the FAT copies that differ
// only in them. When every later write fails too, ".." entries that were
// pointed at the new copy of a folder cannot be put back.
bool IsHarmless(const std::string& line, bool bDeadCard) {
  static const char* const kHarmless[] = {
      "fsck.fat ", "Leaving filesystem unchanged.", "FATs differ but appear to be intact.", "  Using first FAT.",
      "Reclaimed ", "Free cluster summary wrong", "files, ",
  };
  if (line.empty() || line[0] == '/') return true;
  if (bDeadCard && line.find("Invalid '..' entry") != std::string::npos) return true;
  for (const char* harmless : kHarmless) {
    if (line.find(harmless) != std::string::npos) return true;
  }
  return false;
}

class DefragWriteFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  // Defragments the card with the nth call of the hooked request failing
  // (0: none); the error texts of the run.
  std::vector<std::string> Run(FragmentedCard& card, uint64_t nth, const char* pszHook = kWriteHook) {
    const FailureCase& param = GetParam();
    card.Card().Attach();
    SetCacheSettings(true, param.bDynamicCache, param.bWriteBack, false, 8);
    if (nth) TestHooks::FailRequest(pszHook, platform::kErrorWriteFault, param.nFailures, static_cast<int>(nth - 1));
    ErrorList list;
    {
      OpenedCard vol;
      EXPECT_TRUE(vol.IsOpen());
      CFATDefrag defrag;
      defrag.AttachProgressSink(&list);
      EXPECT_TRUE(defrag.DefragmentVolume(vol.get()));
    }
    card.Card().Detach();
    TestHooks::Reset();
    return list.errors;
  }

  // Every file as it was, and nothing on the card worse than lost clusters.
  void ExpectKept(FragmentedCard& card, const CardSnapshot& before, const std::string& strWhere) {
    EXPECT_TRUE(card.Snapshot().files == before.files) << strWhere;
    std::istringstream lines(card.Check().output);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(IsHarmless(line, GetParam().nFailures > 1)) << strWhere << ": " << line;
    }
  }
};

TEST_P(DefragWriteFailureTest, EveryFailedWriteIsReportedAndKeepsEveryFile) {
  FragmentedCard card(GetParam().layout);
  card.Fill();
  const CardSnapshot before = card.Snapshot();
  const std::string pristine = card.Card().Image() + ".pristine";
  std::filesystem::copy_file(card.Card().Image(), pristine);
  const uint64_t dwFirstWrite = BlockDevice::SectorWrites();
  ASSERT_TRUE(Run(card, 0).empty());
  const uint64_t dwWrites = BlockDevice::SectorWrites() - dwFirstWrite;
  ASSERT_GT(dwWrites, 0u);

  for (uint64_t n = 1; n <= dwWrites && !HasFailure(); ++n) {
    std::filesystem::copy_file(pristine, card.Card().Image(), std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(Run(card, n).empty()) << "write " << n << " failed unreported";
    ExpectKept(card, before, "write " + std::to_string(n));
  }
}

// A barrier that fails leaves it open what reached the card: the run
// keeps both chains of the items it covers. The barriers are failed one
// after the other until a run has none left to fail.
TEST_P(DefragWriteFailureTest, EveryFailedBarrierIsReportedAndKeepsEveryFile) {
  FragmentedCard card(GetParam().layout);
  card.Fill();
  const CardSnapshot before = card.Snapshot();
  const std::string pristine = card.Card().Image() + ".pristine";
  std::filesystem::copy_file(card.Card().Image(), pristine);
  uint64_t n = 1;
  for (; !HasFailure(); ++n) {
    std::filesystem::copy_file(pristine, card.Card().Image(), std::filesystem::copy_options::overwrite_existing);
    const bool bReported = !Run(card, n, kFlushHook).empty();
    ExpectKept(card, before, "barrier " + std::to_string(n));
    if (!bReported) break;
  }
  EXPECT_GT(n, 1u) << "a run without a barrier";
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DefragWriteFailureTest,
    ::testing::Values(FailureCase{"fat12_write_back", {"fat12", 1440, "-F 12 -s 1", false}, false, true, 1},
                      FailureCase{"fat16_write_through", {"fat16", 8192, "-F 16 -s 2", true}, false, false, 1},
                      FailureCase{"fat32_dynamic", {"fat32", 40000, "-F 32 -s 1", false}, true, true, 1},
                      FailureCase{"fat16_dead_card", {"fat16", 8192, "-F 16 -s 2", false}, false, true, INT_MAX}),
    [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace

namespace {

// A medium on which every write fails from the first on: no item counts as
// defragmented, and every error row says that the medium failed.
TEST(DefragMediumFailureTest, DeadCardCountsNothingAndNamesTheMedium) {
  FragmentedCard card({"fat16", 8192, "-F 16 -s 2", false});
  card.Fill();
  card.Card().Attach();
  TestHooks::FailRequest(kWriteHook, platform::kErrorWriteFault, INT_MAX, 0);
  ErrorList list;
  CFATDefrag defrag;
  {
    OpenedCard vol;
    ASSERT_TRUE(vol.IsOpen());
    defrag.AttachProgressSink(&list);
    EXPECT_TRUE(defrag.DefragmentVolume(vol.get()));
  }
  TestHooks::Reset();
  card.Card().Detach();
  ASSERT_FALSE(list.errors.empty());
  for (const std::string& error : list.errors)
    EXPECT_NE(error.find(": the medium failed (" + platform::ErrorCodeText(platform::kErrorWriteFault) + ")"),
              std::string::npos)
        << error;
  EXPECT_EQ(defrag.After().dwFilesDefragmented, 0u);
  EXPECT_EQ(defrag.After().dwFoldersDefragmented, 0u);
  EXPECT_EQ(defrag.After().dwClustersMoved, 0u);
}

}  // namespace
