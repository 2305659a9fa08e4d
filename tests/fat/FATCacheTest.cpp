// The FAT cache in all its forms and the cluster cache: every form reads
// and writes the same entries, and the replacement rule keeps its counts.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fat/FATHelper.h"
#include "platform/ErrorCodes.h"
#include "platform/Memory.h"
#include "platform/TestHooks.h"
#include "storage/RawSectorDevice.h"
#include "tests/FatImageTools.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"

namespace {

struct CacheMode {
  const char* pszName;
  bool bCache, bDynamic, bWriteBack, bReadOnDemand;
  int32_t nSize;  // FAT cache slots asked for
};

const CacheMode kModes[] = {
    {"Direct", false, false, false, false, 4096},
    {"StaticWriteBack", true, false, true, false, 4096},
    {"StaticWriteThrough", true, false, false, false, 4096},
    {"OnDemandWriteBack", true, false, true, true, 4096},
    {"DynamicWriteBack", true, true, true, false, 4},
    {"DynamicWriteThrough", true, true, false, false, 4},
};

struct Volume {
  const char* pszName;
  uint32_t dwKilobytes;
  const char* pszOptions;
};

const Volume kVolumes[] = {
    {"FAT12", 2048, "-F 12 -s 1"},
    {"FAT16", 16384, "-F 16 -s 1"},
    {"FAT32", 40000, "-F 32 -s 1"},
};

// Clusters whose entries are read and rewritten: the first, both halves
// of a FAT12 entry straddling a sector, the last, and a spread between
// that makes a small dynamic cache evict dirty sectors.
std::vector<uint32_t> ClustersToChange(const FATVOLUME& vol) {
  std::vector<uint32_t> clusters = {2, 3, 341, 342, 682, vol.dwCountOfClusters + 1};
  for (uint32_t c = 5; c < vol.dwCountOfClusters; c += vol.dwCountOfClusters / 37) clusters.push_back(c);
  return clusters;
}

uint32_t ValueFor(uint32_t cluster, uint8_t type) {
  const uint32_t mask = type == kFAT12 ? 0xFFF : type == kFAT16 ? 0xFFFF : 0x0FFFFFFF;
  return (cluster * 2654435761u) & mask;
}

class FATCacheModeTest : public ::testing::TestWithParam<std::tuple<Volume, CacheMode>> {
 protected:
  FatTestCard m_card;
};

// Reads every entry, rewrites some in the active copy and closes; the image
// that results must be the same whatever the cache did, so each mode is
// compared with the direct mode on an identical image.
TEST_P(FATCacheModeTest, EveryFormReadsAndWritesTheSameEntries) {
  const auto& [volume, mode] = GetParam();
  auto run = [&](const CacheMode& m, std::vector<uint32_t>* entries, std::string* fats) {
    m_card.MakeImage(volume.dwKilobytes, volume.pszOptions);
    m_card.Mtools("mcopy", FatTestCard::Quote(m_card.HostFile("big.bin", std::string(300000, 'x'))) + " ::/");
    m_card.Attach();
    SetCacheSettings(m.bCache, m.bDynamic, m.bWriteBack, m.bReadOnDemand, m.nSize);
    FATVOLUME vol;
    ASSERT_TRUE(CFATHelper::FATInit(&vol, FatTestCard::kFolder));
    ASSERT_EQ(vol.bFATCached, m.bCache);
    ASSERT_EQ(vol.bFATCacheDynamic, m.bDynamic);
    for (uint32_t c = 0; c < vol.dwCountOfClusters + 2; ++c) {
      uint32_t value = 0;
      ASSERT_TRUE(CFATHelper::GetFATClusterValue(&vol, c, &value)) << c;
      entries->push_back(value);
    }
    for (uint32_t c : ClustersToChange(vol)) {
      ASSERT_TRUE(CFATHelper::SetFATClusterValue(&vol, c, ValueFor(c, vol.btFATType))) << c;
    }
    for (uint32_t c : ClustersToChange(vol)) {
      uint32_t value = 0;
      ASSERT_TRUE(CFATHelper::GetFATClusterValue(&vol, c, &value));
      EXPECT_EQ(value, ValueFor(c, vol.btFATType)) << c;
    }
    EXPECT_TRUE(CFATHelper::FATClose(&vol));
    m_card.Detach();
    // The FAT copies; serial numbers and times differ from image to image.
    *fats = fatimage::ReadHostFile(m_card.Image()).substr(size_t{vol.dwFirstFATSector} * vol.dwBytsPerSec,
                                            size_t{vol.dwNumFATs} * vol.dwFATSz * vol.dwBytsPerSec);
  };
  std::vector<uint32_t> direct;
  std::vector<uint32_t> cached;
  std::string directFATs;
  std::string cachedFATs;
  ASSERT_NO_FATAL_FAILURE(run(kModes[0], &direct, &directFATs));
  ASSERT_NO_FATAL_FAILURE(run(mode, &cached, &cachedFATs));
  EXPECT_EQ(cached, direct);
  EXPECT_TRUE(cachedFATs == directFATs);
}

INSTANTIATE_TEST_SUITE_P(Modes, FATCacheModeTest, ::testing::Combine(::testing::ValuesIn(kVolumes),
                                                                     ::testing::ValuesIn(kModes)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).pszName) + "_" +
                                  std::get<1>(info.param).pszName;
                         });

// A dynamic cache of three slots built in memory; sector 0 of the copy is
// absolute sector 1. The volume's raw device is not bound, so every
// transfer fails; only a dirty slot would reach it.
class DynamicSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCacheSettings(true, true, true, false);
    m_vol.pDevice = std::make_shared<CRawSectorDevice>(0, 512, 17, false);
    m_vol.dwBytsPerSec = 512;
    m_vol.dwFATSz = 16;
    m_vol.dwFirstFATSector = 1;
    m_vol.bFATCached = m_vol.bFATCacheDynamic = true;
    m_vol.dwFATCacheSize = 3;
    m_buffer.resize((3 + 1 + CFATHelper::Settings().m_dwMaxSeqSectorsInCache) * 512);
    m_status.resize(2 * (m_vol.dwFATSz / 8 + 1));
    m_vol.pFATCacheBuffer = m_buffer.data();
    m_vol.pFATCacheSlots = m_slots;
    m_vol.pFATStatus = m_status.data();
  }
  void Fill(std::initializer_list<uint32_t> tags, std::initializer_list<uint32_t> refs) {
    std::copy(tags.begin(), tags.end(), m_slots);
    std::copy(refs.begin(), refs.end(), m_slots + 3);
  }
  std::vector<uint32_t> Refs() const { return {m_slots[3], m_slots[4], m_slots[5]}; }

  FATVOLUME m_vol;
  std::vector<uint8_t> m_buffer;
  std::vector<uint8_t> m_status;
  uint32_t m_slots[6] = {};
  uint8_t m_data[512] = {0x5A};
};

TEST_F(DynamicSlotsTest, EvictsTheFirstLeastUsedSlotAfterAgeing) {
  Fill({1, 2, 3}, {20, 5, 5});
  EXPECT_EQ(CFATHelper::PlaceSectorInCache(&m_vol, 9, m_data), m_buffer.data() + 512);
  EXPECT_EQ(m_slots[1], 9u);
  EXPECT_EQ(Refs(), (std::vector<uint32_t>{19, 20, 4}));
  EXPECT_EQ(m_buffer[512], 0x5A);

  Fill({1, 2, 3}, {1, 2, 30});
  CFATHelper::PlaceSectorInCache(&m_vol, 9, m_data);
  EXPECT_EQ(Refs(), (std::vector<uint32_t>{20, 1, 29}));  // 1 is the floor
}

TEST_F(DynamicSlotsTest, HitsRaiseTheCountAndFreeSlotsFillFirst) {
  Fill({1, 0, 3}, {20, 0, 5});
  CFATHelper::PlaceSectorInCache(&m_vol, 3, m_data);
  EXPECT_EQ(Refs(), (std::vector<uint32_t>{20, 0, 8}));
  CFATHelper::PlaceSectorInCache(&m_vol, 7, m_data);
  EXPECT_EQ(m_slots[1], 7u);
  EXPECT_EQ(Refs(), (std::vector<uint32_t>{20, 20, 8}));
  EXPECT_NE(CFATHelper::FindSectorInCache(&m_vol, 7), nullptr);
  EXPECT_EQ(CFATHelper::FindSectorInCache(&m_vol, 4), nullptr);
  EXPECT_EQ(Refs(), (std::vector<uint32_t>{20, 21, 8}));
  EXPECT_EQ(m_vol.dwFATCacheHits, 1u);
  EXPECT_EQ(m_vol.dwFATCacheMisses, 1u);
}

// On a device that fails the write, a dirty slot cannot be written back: it
// keeps its sector and its change, and the sector that wanted the slot is
// not placed.
TEST_F(DynamicSlotsTest, DirtySlotThatCannotBeWrittenBackIsKept) {
  Fill({1, 2, 3}, {20, 5, 5});
  m_vol.bFATCacheWriteBack = true;
  m_buffer[512] = 0x77;
  ASSERT_TRUE(CFATHelper::MarkFATCacheDirty(&m_vol, 2));
  EXPECT_EQ(CFATHelper::PlaceSectorInCache(&m_vol, 9, m_data), nullptr);
  EXPECT_EQ(m_slots[1], 2u);
  EXPECT_EQ(m_buffer[512], 0x77);
}

class ClusterCacheTest : public ::testing::Test {
 protected:
  // failAllocation: the nth allocation of FATInit fails.
  void Open(int failAllocation = 0) {
    ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(2048, "-F 12"));
    m_card.Mtools("mcopy", FatTestCard::Quote(m_card.HostFile("f.bin", std::string(5000, 'f'))) + " ::/");
    ASSERT_NO_FATAL_FAILURE(m_card.Attach());
    SetCacheSettings(true, false, true, false);
    StartTestLog({"AppLog_LogNotice"});
    platform::TestHooks::FailAllocation(failAllocation);
    ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
  }
  void TearDown() override {
    if (m_vol.bInitialized) {
      EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
    }
  }

  FatTestCard m_card;
  FATVOLUME m_vol;
};

// A write-back FAT that cannot reach the card fails the close as an unbind
// that fails does, and the card keeps the FAT it had.
TEST_F(ClusterCacheTest, AWriteBackFATThatCannotBeWrittenFailsTheClose) {
  Open();
  ASSERT_TRUE(m_vol.bFATCached && m_vol.bFATCacheWriteBack);
  uint32_t dwBefore = 0;
  ASSERT_TRUE(CFATHelper::GetFATClusterValue(&m_vol, 100, &dwBefore));
  ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(&m_vol, 100, dwBefore == 0 ? 0xFFF : 0));
  platform::TestHooks::FailRequest("BlockDevice::Write", platform::kErrorWriteFault, 1000);
  EXPECT_FALSE(CFATHelper::FATClose(&m_vol));
  platform::TestHooks::Reset();
  ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
  uint32_t dwAfter = 0;
  ASSERT_TRUE(CFATHelper::GetFATClusterValue(&m_vol, 100, &dwAfter));
  EXPECT_EQ(dwAfter, dwBefore);
}

TEST_F(ClusterCacheTest, ClusterNumbersMapToTheDataArea) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const uint32_t last = m_vol.dwCountOfClusters + 1;
  EXPECT_EQ(CFATHelper::GetFirstSectorOfCluster(&m_vol, 2), m_vol.dwFirstDataSector);
  EXPECT_EQ(CFATHelper::GetFirstSectorOfCluster(&m_vol, last),
            m_vol.dwFirstDataSector + (last - 2) * m_vol.dwSecPerClus);
  std::vector<uint8_t> buffer(CFATHelper::ClusterBytes(&m_vol));
  for (uint32_t bad : {0u, 1u, last + 1}) {
    EXPECT_EQ(CFATHelper::GetFirstSectorOfCluster(&m_vol, bad), kFATNone);
    EXPECT_FALSE(CFATHelper::ReadCluster(&m_vol, bad, buffer.data(), true));
    EXPECT_FALSE(CFATHelper::WriteCluster(&m_vol, bad, buffer.data()));
  }
}

TEST_F(ClusterCacheTest, WritesRefreshCachedCopiesAndReadsFillTheCache) {
  ASSERT_NO_FATAL_FAILURE(Open());
  std::vector<uint8_t> buffer(CFATHelper::ClusterBytes(&m_vol));
  ASSERT_TRUE(CFATHelper::ReadCluster(&m_vol, 3, buffer.data(), false));
  EXPECT_EQ(buffer[0], 'f');
  EXPECT_EQ(m_vol.pClustCacheSlots[0], 3u);  // placed although the cache was not asked

  std::fill(buffer.begin(), buffer.end(), 'w');
  ASSERT_TRUE(CFATHelper::WriteCluster(&m_vol, 3, buffer.data()));
  std::fill(buffer.begin(), buffer.end(), 0);
  platform::TestHooks::FailRequest("DeviceIo::0x2", platform::kErrorReadFault, 100);
  ASSERT_TRUE(CFATHelper::ReadCluster(&m_vol, 3, buffer.data(), true));  // no device read
  EXPECT_EQ(buffer[0], 'w');
  EXPECT_FALSE(CFATHelper::ReadCluster(&m_vol, 4, buffer.data(), true));
  platform::TestHooks::Reset();
  EXPECT_EQ(m_vol.dwClustCacheHits, 1u);
}

TEST_F(ClusterCacheTest, AllocationFailureHalvesTheCache) {
  // Two sector buffers, the FAT status and FAT buffers, then 128 clusters.
  ASSERT_NO_FATAL_FAILURE(Open(5));
  EXPECT_EQ(m_vol.dwClustCacheSlots, 64u);
  const auto lines = TestLogLines(m_card.Device());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "note:   Successfuly allocated cluster cache to hold 64 clusters"),
            lines.end());
}

}  // namespace
