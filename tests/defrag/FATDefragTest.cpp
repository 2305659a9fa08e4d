/*
 * Runs the defragmenter on FAT cards built for each test and judges it by its counters, its events
 * and the state of the card afterwards. CountChainTest writes bare chains into a FAT and checks
 * how they are counted. The whole-run tests fill a card, take a snapshot, attach the card, run the
 * engine on an opened volume, detach the card and compare; the test with damaged chains looks at
 * single clusters instead. Snapshots and checks are taken only while the card is detached.
 * EventRecorder listens to a run and can also act on it from inside.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "defrag/FATDefrag.h"
#include "fat/FATHelper.h"
#include "platform/Text.h"
#include "tests/defrag/FragmentedCard.h"

namespace {

// A FAT16 value: 0xFFF8 to 0xFFFF end a chain there, so chains written with it need a FAT16 card.
constexpr uint32_t kEndOfChain = 0xFFFF;
constexpr uint32_t kDirectoryAttr = 0x10;

// Stores the event before it calls onEvent, so a callback already finds it in the list. The
// callback runs inside Notify and can steer the run that is still going on.
class EventRecorder : public IProgressSink {
 public:
  void Notify(const char* pszText1, const char*, uint32_t, uint32_t, uint32_t dwEvent, uint32_t,
              uint32_t dwValue2) override {
    // A null text is stored as an empty string, because a std::string must not be built from a
    // null pointer.
    events.push_back({dwEvent, pszText1 ? pszText1 : "", dwValue2});
    if (onEvent) onEvent(dwEvent);
  }
  // Compares the whole item text without regard to case, so callers pass the bare file name, not
  // its path.
  bool Has(uint32_t dwEvent, const std::string& strItem) const {
    for (const auto& e : events) {
      if (e.code == dwEvent && platform::EqualsNoCase(e.item, strItem)) return true;
    }
    return false;
  }
  struct Event {
    uint32_t code;
    std::string item;
    uint32_t value2;
  };
  std::vector<Event> events;
  std::function<void(uint32_t)> onEvent;
};

// Chains laid out by hand on a FAT16 card, counted through CountChain.
class CountChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_card.MakeImage(4096, "-F 16 -s 1", false);
    m_card.Attach();
    SetCacheSettings(true, false, true, false);
    ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
  }
  void TearDown() override { EXPECT_TRUE(CFATHelper::FATClose(&m_vol)); }

  // Points each cluster at the next one in the list and ends the last: {20, 21, 30, 31} becomes 20
  // -> 21 -> 30 -> 31 -> 0xFFFF. Only the FAT is written, no directory entry, so the test makes up
  // its own find data.
  void Link(const std::vector<uint32_t>& clusters) {
    for (size_t i = 0; i < clusters.size(); ++i) {
      ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(
          &m_vol, clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : kEndOfChain));
    }
  }

  FatTestCard m_card;
  FATVOLUME m_vol;
};

TEST_F(CountChainTest, CountsClustersAndBreaks) {
  struct Case {
    std::vector<uint32_t> clusters;
    uint32_t dwTotal, dwFragmented;
  };
  // A fragment is counted for each jump, not for each piece: 20, 21, 30, 31 has one jump, from 21
  // to 30. The cases share no cluster, as earlier chains stay in the FAT.
  const Case cases[] = {
      {{10, 11, 12}, 3, 0},
      {{20, 21, 30, 31}, 4, 1},
      {{40, 50, 60}, 3, 2},
  };
  CFATDefrag defrag;
  defrag.CheckFragmentation(&m_vol, nullptr);  // binds the volume
  for (const Case& c : cases) {
    Link(c.clusters);
    FATFINDDATA find;
    find.strName = "file.bin";
    find.dwFirstCluster = c.clusters.front();
    // One byte would fit in a single cluster, so totals of 3 and 4 can only come from following
    // the chain.
    find.nFileSizeLow = 1;
    uint32_t dwTotal = 0;
    uint32_t dwFragmented = 0;
    ASSERT_TRUE(defrag.CountChain(&find, "\\", &dwTotal, &dwFragmented));
    EXPECT_EQ(dwTotal, c.dwTotal) << c.clusters.front();
    EXPECT_EQ(dwFragmented, c.dwFragmented) << c.clusters.front();
  }
  FATFINDDATA empty;
  empty.strName = "empty.txt";
  // Starts at 1 so that the 0 expected below proves that the call wrote it.
  uint32_t dwTotal = 1;
  uint32_t dwFragmented = 1;
  EXPECT_TRUE(defrag.CountChain(&empty, "\\", &dwTotal, &dwFragmented));
  EXPECT_EQ(dwTotal, 0u);
  // The ".." entry names the parent folder, whose clusters belong to another item; counting it is
  // refused with false.
  FATFINDDATA dot;
  dot.strName = "..";
  dot.dwFileAttributes = kDirectoryAttr;
  EXPECT_FALSE(defrag.CountChain(&dot, "\\Folder", &dwTotal, &dwFragmented));
}

// Defragmentation of cards that mkfs.fat made and mtools filled: the
// reference tools must find the same files, bytes and listing afterwards,
// and a clean file system.
struct OracleCase {
  CardLayout layout;
  bool bDynamicCache;
  bool bWriteBack;
};

class DefragOracleTest : public ::testing::TestWithParam<OracleCase> {};

TEST_P(DefragOracleTest, MovesEveryFragmentedItemAndKeepsEverything) {
  const OracleCase& param = GetParam();
  FragmentedCard card(param.layout);
  card.Fill();
  const CardSnapshot before = card.Snapshot();
  card.Card().Attach();
  SetCacheSettings(true, param.bDynamicCache, param.bWriteBack, false, 8);
  CFATDefrag defrag;
  {
    // The scope ends the opened volume before the card is detached and the reference tools read
    // it.
    OpenedCard vol;
    ASSERT_TRUE(vol.IsOpen());
    EXPECT_TRUE(defrag.DefragmentVolume(vol.get()));
  }
  card.Card().Detach();
  // Shows that the card had files and folders in pieces to begin with; without this, the zero
  // below could be reached with nothing moved.
  EXPECT_GT(defrag.Before().dwFragmentedFiles, 0u);
  EXPECT_GT(defrag.Before().dwFragmentedFolders, 0u);
  EXPECT_EQ(defrag.After().fTotalFragPct, 0.0f);
  EXPECT_TRUE(defrag.IsRebootNeeded());
  const fatimage::CommandResult check = card.Check();
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_TRUE(card.Snapshot() == before);
}

// The layout name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DefragOracleTest,
    ::testing::Values(OracleCase{{"fat12", 1440, "-F 12 -s 1", false}, false, true},
                      OracleCase{{"fat16_mbr", 8192, "-F 16 -s 1", true}, false, true},
                      OracleCase{{"fat16_one_fat", 8192, "-F 16 -s 2 -f 1", false}, true, true},
                      OracleCase{{"fat16_write_through", 8192, "-F 16 -s 1", false}, false, false},
                      OracleCase{{"fat32", 40000, "-F 32 -s 1", false}, false, true},
                      OracleCase{{"fat32_mbr_one_fat", 40000, "-F 32 -s 1 -f 1", true}, true, false}),
    [](const auto& info) { return std::string(info.param.layout.name); });

// The settings of one run on the FAT16 card, and what they must show.
class DefragSettingsTest : public ::testing::Test {
 protected:
  // The flag is read here, so a derived fixture has to set it in its constructor. The snapshot
  // comes before Attach.
  void SetUp() override {
    m_card.Fill(m_bNearlyFull);
    m_before = m_card.Snapshot();
    m_card.Card().Attach();
    SetCacheSettings(true, false, true, false);
  }

  // Opens the volume for one callback only and closes it on return, so checks made afterwards open
  // the card anew. A failed ASSERT leaves only this helper, not the test.
  void Run(const std::function<void(CFATDefrag&, FATVOLUME*)>& run) {
    OpenedCard vol;
    ASSERT_TRUE(vol.IsOpen());
    m_defrag.AttachProgressSink(&m_events);
    run(m_defrag, vol.get());
    // Kept because the volume is gone once Run returns.
    m_dwCountOfClusters = vol.get()->dwCountOfClusters;
  }

  // First cluster of a file, and whether the clusters after its chain are free.
  uint32_t FirstCluster(const std::string& path) {
    // Uses a volume of its own, so it is called while no other one is open in the test.
    OpenedCard vol;
    FATFINDDATA find;
    EXPECT_TRUE(CFATHelper::FindFirstFATEntry(&find, vol.get(), path));
    CFATHelper::FindCloseFAT(&find);
    return find.dwFirstCluster;
  }

  // Detaches the card, so it has to be the last step of a test.
  void ExpectIntact() {
    m_card.Card().Detach();
    const fatimage::CommandResult check = m_card.Check();
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_TRUE(m_card.Snapshot() == m_before);
  }

  bool m_bNearlyFull = false;
  FragmentedCard m_card{CardLayout{"fat16", 8192, "-F 16 -s 1", false}};
  CardSnapshot m_before;
  CFATDefrag m_defrag;
  EventRecorder m_events;
  uint32_t m_dwCountOfClusters = 0;
};

TEST_F(DefragSettingsTest, TriggerAboveEveryItemMovesNothing) {
  Run([](CFATDefrag& d, FATVOLUME* v) {
    d.m_btFragmentationTrigger = 99;
    EXPECT_TRUE(d.DefragmentVolume(v));
  });
  EXPECT_EQ(m_defrag.After().dwClustersMoved, 0u);
  // Compared with the count before the run, so the test does not depend on how many files the card
  // holds in pieces.
  EXPECT_EQ(m_defrag.After().dwFragmentedFiles, m_defrag.Before().dwFragmentedFiles);
  EXPECT_FALSE(m_defrag.IsRebootNeeded());
  ExpectIntact();
}

TEST_F(DefragSettingsTest, FoldersOffLeavesFoldersInPieces) {
  Run([](CFATDefrag& d, FATVOLUME* v) {
    d.m_bDefragmentFolders = false;
    EXPECT_TRUE(d.DefragmentVolume(v));
  });
  EXPECT_EQ(m_defrag.After().dwFragmentedFiles, 0u);
  EXPECT_EQ(m_defrag.After().dwFragmentedFolders, m_defrag.Before().dwFragmentedFolders);
  ExpectIntact();
}

TEST_F(DefragSettingsTest, ReverseSearchesMoveToTheEndOfTheVolume) {
  Run([](CFATDefrag& d, FATVOLUME* v) {
    d.m_bReverseSearches = true;
    d.m_bPreciseFreeClusterChainSearches = true;
    EXPECT_TRUE(d.DefragmentVolume(v));
  });
  EXPECT_EQ(m_defrag.After().fTotalFragPct, 0.0f);
  // Data clusters run from 2 to the count plus 1, so a first cluster above half the count lies in
  // the upper half of the volume.
  EXPECT_GT(FirstCluster("\\Big file written over the holes.bin"), m_dwCountOfClusters / 2);
  ExpectIntact();
}

TEST_F(DefragSettingsTest, GrowthPolicyLeavesRoomBehindMovedFiles) {
  Run([](CFATDefrag& d, FATVOLUME* v) {
    d.m_defragPolicy = eFDP_OptimizeForFileGrowth;
    d.m_nFileGrowth = 50;
    EXPECT_TRUE(d.DefragmentVolume(v));
  });
  EXPECT_EQ(m_defrag.After().fTotalFragPct, 0.0f);
  // Every item moved, each into a run half as long again as its chain.
  const uint32_t dwFirst = FirstCluster("\\Big file written over the holes.bin");
  OpenedCard vol;
  uint32_t dwTotal = 0;
  uint32_t c = dwFirst;
  // Stops with c on the last cluster, which the body has not counted; the increment after the loop
  // adds it. For 10 -> 11 -> 12 the body counts 10 and 11, and c stays at 12 for the check behind
  // the file.
  for (uint32_t value = 0; CFATHelper::GetFATClusterValue(vol.get(), c, &value) && !CFATHelper::IsEndOfChain(vol.get(), value);
       c = value) {
    ++dwTotal;
  }
  ++dwTotal;
  // With a growth of 50 percent, a chain of 8 clusters must have 4 free ones behind it.
  for (uint32_t k = 1; k <= dwTotal / 2; ++k) {
    // Starts at 1, since 0 is the value that means free and would hide a read that stored nothing.
    uint32_t value = 1;
    ASSERT_TRUE(CFATHelper::GetFATClusterValue(vol.get(), c + k, &value));
    EXPECT_EQ(value, 0u) << "cluster " << c + k << " behind the file";
  }
  // Closed by hand because vol lives until the end of the test, while ExpectIntact detaches the
  // card before that.
  EXPECT_TRUE(vol.Close());
  ExpectIntact();
}

TEST_F(DefragSettingsTest, ItemRunMovesOnlyTheMatchingItems) {
  Run([](CFATDefrag& d, FATVOLUME* v) {
    // Binds the volume for the item run; the second call after it counts again, so that Statistics
    // shows the state after the moves.
    d.CheckFragmentation(v, nullptr);
    EXPECT_TRUE(d.DefragmentFile(v, "\\Mail", "*"));
    d.CheckFragmentation(v, nullptr);
  });
  EXPECT_EQ(m_defrag.Statistics().dwFragmentedFolders, 0u);
  EXPECT_GT(m_defrag.Statistics().dwFragmentedFiles, 0u) << "files outside \\Mail stay as they were";
  ExpectIntact();
}

TEST_F(DefragSettingsTest, StopEndsTheRunAfterTheCurrentItem) {
  // The stop is asked for from within the run, as the first item ends. That item still counts, and
  // since it may be a file or a folder, the test adds up both counters.
  m_events.onEvent = [this](uint32_t dwEvent) {
    if (dwEvent == kEventFileEnd || dwEvent == kEventFolderEnd) m_defrag.RequestStop(true);
  };
  Run([](CFATDefrag& d, FATVOLUME* v) { EXPECT_TRUE(d.DefragmentVolume(v)); });
  EXPECT_EQ(m_defrag.After().dwFilesDefragmented + m_defrag.After().dwFoldersDefragmented, 1u);
  EXPECT_GT(m_defrag.After().dwFragmentedFiles, 0u);
  ExpectIntact();
}

// Sets the flag in the constructor, which gtest runs before SetUp fills the card.
class NearlyFullTest : public DefragSettingsTest {
 protected:
  NearlyFullTest() { m_bNearlyFull = true; }
};

TEST_F(NearlyFullTest, ItemsWithoutRoomStayAndAreReported) {
  // An item that finds no room does not fail the run: it still returns true, and the item is only
  // reported.
  Run([](CFATDefrag& d, FATVOLUME* v) { EXPECT_TRUE(d.DefragmentVolume(v)); });
  EXPECT_TRUE(m_events.Has(kEventNoFreeChain, "Big file written over the holes.bin"));
  EXPECT_GT(m_defrag.After().dwFragmentedFiles, 0u);
  ExpectIntact();
}

// Two files in two pieces each, each piece pair around a free cluster, and
// nine free clusters at the end: the first file staged takes them, and the
// other fits only where the first lay, once the batch holding it is
// committed and its old chain is free.
TEST(DefragBatchTest, AnItemWithoutRoomFindsItOnceThePendingMovesFreeTheirChains) {
  constexpr uint32_t kCluster = 512;
  FragmentedCard card(CardLayout{"fat16", 8192, "-F 16 -s 1", false});
  FatTestCard& fat = card.Card();
  // mtools fills the holes from the start of a FAT16 volume.
  uint32_t seed = 0;
  // Counted from cluster 2, a takes 2-5, gap1 6, b 7-11, c 12-15, gap2 16 and d 17-21. With a to d
  // deleted, first.bin gets 2-5 and 7-11, and second.bin 12-15 and 17-21.
  for (const auto& [name, clusters] : {std::pair{"a", 4}, {"gap1", 1}, {"b", 5}, {"c", 4}, {"gap2", 1}, {"d", 5}})
    card.Put(std::string("::/") + name, clusters * kCluster, ++seed);
  fat.Mtools("mdel", "::/a ::/b ::/c ::/d");
  card.Put("::/first.bin", 9 * kCluster, ++seed);
  card.Put("::/second.bin", 9 * kCluster, ++seed);
  // Written while the gap files still hold their clusters, so the nine clusters it leaves are in
  // one run at the end. Deleting the gaps afterwards adds two single free clusters.
  card.Put("::/filler.bin", static_cast<uint32_t>(card.FreeBytes() - 9 * kCluster), ++seed);
  fat.Mtools("mdel", "::/gap1 ::/gap2");
  const CardSnapshot before = card.Snapshot();

  fat.Attach();
  SetCacheSettings(true, false, true, false);
  CFATDefrag defrag;
  EventRecorder events;
  defrag.AttachProgressSink(&events);
  {
    OpenedCard vol;
    ASSERT_TRUE(vol.IsOpen());
    EXPECT_TRUE(defrag.DefragmentVolume(vol.get()));
  }
  // Once first.bin has left 2-5 and 7-11, clusters 2-11 are one free run of ten, enough for the
  // nine of second.bin. Having to wait for that must not be reported as a lack of room.
  EXPECT_FALSE(events.Has(kEventNoFreeChain, "first.bin"));
  EXPECT_FALSE(events.Has(kEventNoFreeChain, "second.bin"));
  EXPECT_EQ(defrag.After().dwFilesDefragmented, 2u);
  EXPECT_EQ(defrag.After().dwFragmentedFiles, 0u);
  fat.Detach();
  const fatimage::CommandResult check = card.Check();
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_TRUE(card.Snapshot() == before);
}

// Chains the FAT does not vouch for are reported and never moved, and a
// free cluster that a damaged chain still holds is not handed out.
TEST_F(DefragSettingsTest, DamagedChainsAreNotMoved) {
  uint32_t dwCrossA = 0;
  uint32_t dwCrossB = 0;
  uint32_t dwBroken = 0;
  uint32_t dwBrokenAt = 0;
  std::vector<uint8_t> brokenData;
  dwCrossA = FirstCluster("\\small0.bin");
  dwCrossB = FirstCluster("\\small4.bin");
  dwBroken = FirstCluster("\\Big file written over the holes.bin");
  {
    OpenedCard vol;
    FATVOLUME* v = vol.get();
    // Leads the chain of small0.bin into that of small4.bin, so both files claim the same
    // clusters.
    ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(v, dwCrossA, dwCrossB));
    uint32_t c = dwBroken;
    // Follows three links to the fourth cluster of the file. Its entry is then set to 0, which
    // means free, while the third cluster still points to it.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(CFATHelper::GetFATClusterValue(v, c, &c));
    dwBrokenAt = c;
    ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(v, dwBrokenAt, 0));
    brokenData.resize(CFATHelper::ClusterBytes(v));
    // Freeing the entry leaves the contents in place; they are kept to show later whether another
    // item was written over them.
    ASSERT_TRUE(CFATHelper::ReadCluster(v, dwBrokenAt, brokenData.data(), false));
    ASSERT_TRUE(CFATHelper::FlushFATCache(v));
  }
  Run([](CFATDefrag& d, FATVOLUME* v) {
    d.m_bForceDefragAlways = true;
    EXPECT_TRUE(d.DefragmentVolume(v));
  });
  EXPECT_TRUE(m_events.Has(kEventDamagedChain, "small0.bin"));
  EXPECT_TRUE(m_events.Has(kEventDamagedChain, "small4.bin"));
  EXPECT_TRUE(m_events.Has(kEventDamagedChain, "Big file written over the holes.bin"));
  // A move would give the file a new first cluster, so an unchanged one shows that it stayed.
  EXPECT_EQ(FirstCluster("\\small0.bin"), dwCrossA);
  EXPECT_EQ(FirstCluster("\\small4.bin"), dwCrossB);
  EXPECT_EQ(FirstCluster("\\Big file written over the holes.bin"), dwBroken);
  OpenedCard vol;
  std::vector<uint8_t> after(brokenData.size());
  ASSERT_TRUE(CFATHelper::ReadCluster(vol.get(), dwBrokenAt, after.data(), false));
  EXPECT_EQ(after, brokenData) << "the free cluster of the damaged chain was handed out";
  EXPECT_EQ(m_defrag.After().dwFragmentedFolders, 0u) << "the sound items were moved";
}

}  // namespace
