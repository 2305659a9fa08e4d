/*
 * Runs the engine's search for free runs and its moving of cluster chains on a FAT16 volume whose
 * table is written entry by entry, and checks results, progress events and log lines. UseAllBut
 * sets the whole table and must come first, because Link then overwrites single entries to join
 * used clusters into chains. The engine reports to an EventLog set as its progress sink, and Entry
 * and ClusterBytes read back what it left on the card. The fixture opens the volume before a test
 * and closes it afterwards, so the test bodies share m_vol and m_dwLast.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fat/FATHelper.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"

namespace {

// The FAT16 end-of-chain mark. UseAllBut also gives it to used clusters, so each of those is a
// complete chain of one cluster until Link changes it.
constexpr uint32_t kEndOfChain = 0xFFFF;

// The code comes first here, while Notify receives it third, so the initializer in Notify reorders
// the values.
struct Event {
  uint32_t code, position, total, value1, value2;
};

class EventLog : public IProgressSink {
 public:
  void Notify(const char*, const char*, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent, uint32_t dwValue1,
              uint32_t dwValue2) override {
    events.push_back({dwEvent, dwPosition, dwTotal, dwValue1, dwValue2});
    // Runs inside the engine's call, after the event is stored, so a test can look at the card in
    // the middle of an operation.
    if (onEvent) onEvent(dwEvent);
  }
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> codes;
    for (const Event& e : events) codes.push_back(e.code);
    return codes;
  }
  std::vector<Event> events;
  std::function<void(uint32_t)> onEvent;
};

// A FAT16 card whose FAT the tests lay out by hand: every data cluster
// used except those a test frees.
class ChainMoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_card.MakeImage(4096, "-F 16 -s 1", false);
    m_card.Attach();
    SetCacheSettings(true, false, true, false);
    StartTestLog({"AppLog_LogNotice"});
    ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
    // Data clusters are numbered from 2, so the last one is the count plus 1: 4000 clusters would
    // be numbers 2 to 4001.
    m_dwLast = m_vol.dwCountOfClusters + 1;
  }
  void TearDown() override {
    // The sink is a local of the test body and is already destroyed here, so the pointer has to go
    // before the engine is called again.
    CFATHelper::SetProgressSink(nullptr);
    CFATHelper::CleanupAfterDefragmentation(eFDP_OptimizeForFileGrowth);
    EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  }

  void UseAllBut(const std::vector<std::pair<uint32_t, uint32_t>>& freeRanges) {
    for (uint32_t c = 2; c <= m_dwLast; ++c) {
      bool bFree = false;
      // Both ends of a range are included: {10, 14} frees five clusters.
      for (const auto& [first, last] : freeRanges) bFree = bFree || (c >= first && c <= last);
      ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(&m_vol, c, bFree ? 0 : kEndOfChain));
    }
  }

  // A chain over the given clusters, ended by an end-of-chain mark.
  void Link(const std::vector<uint32_t>& clusters) {
    for (size_t i = 0; i < clusters.size(); ++i) {
      // Link({10, 12, 14}) writes 12 into entry 10, 14 into entry 12 and the end mark into entry
      // 14, in all copies of the FAT.
      ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(
          &m_vol, clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : kEndOfChain));
    }
  }

  // Reads one copy of the FAT by its index, so that a test can tell whether the copies agree.
  uint32_t Entry(uint32_t c, uint32_t dwFAT) {
    uint32_t value = 0;
    EXPECT_TRUE(CFATHelper::GetFATClusterValue(&m_vol, c, &value, dwFAT));
    return value;
  }

  bool Logged(const std::string& message) {
    for (const std::string& line : TestLogLines(m_card.Device())) {
      // Compares the end of the line, since the log puts text in front of the message. The size
      // check comes first because the unsigned subtraction would wrap on a shorter line.
      if (line.size() >= message.size() && line.compare(line.size() - message.size(), message.size(), message) == 0)
        return true;
    }
    return false;
  }

  std::vector<uint8_t> ClusterBytes(uint32_t c) {
    std::vector<uint8_t> data(CFATHelper::ClusterBytes(&m_vol));
    EXPECT_TRUE(CFATHelper::ReadCluster(&m_vol, c, data.data(), false));
    return data;
  }

  FatTestCard m_card;
  FATVOLUME m_vol;
  uint32_t m_dwLast = 0;
};

struct SearchCase {
  const char* name;
  std::vector<std::pair<uint32_t, uint32_t>> freeRanges;  // 0 stands for the last data cluster
  uint32_t dwLen;
  bool bForward;
  bool bExact;
  std::vector<uint32_t> reserved;
  bool bFound;
  uint32_t dwStart;  // 0: the last data cluster minus dwOffsetFromLast
  uint32_t dwFound;
  uint32_t dwOffsetFromLast = 0;
};

TEST_F(ChainMoverTest, SearchesFindTheRunsOfAScanEntryByEntry) {
  // A search that falls back still succeeds, so the length found has to be looked at: asking for 8
  // with only 10 to 14 free gives start 10 and length 5. With 20 to 27 free and 22 reserved the
  // length is 7, as the reserved cluster is left out of the count. A reverse search also reports
  // the lowest cluster of its run, so 28 and 29 reserved out of 20 to 29 gives start 20.
  const std::vector<SearchCase> cases = {
      {"first fit skips a short run", {{10, 14}, {20, 29}}, 8, true, false, {}, true, 20, 8},
      {"exact match wants exactly the length", {{10, 14}, {20, 29}}, 8, true, true, {}, false, 0, 0},
      {"exact match bounded by used clusters", {{10, 14}, {20, 27}}, 8, true, true, {}, true, 20, 8},
      {"longest run as a fallback", {{10, 14}}, 8, true, false, {}, true, 10, 5},
      {"earliest of equally long runs", {{10, 12}, {20, 22}}, 8, true, false, {}, true, 10, 3},
      {"reverse takes only full runs", {{10, 14}}, 8, false, false, {}, false, 0, 0},
      {"reserved clusters are passed over", {{20, 29}}, 8, true, false, {22}, true, 20, 8},
      {"reserved clusters do not count", {{20, 27}}, 8, true, false, {22}, true, 20, 7},
      {"reverse with reserved clusters", {{20, 29}}, 8, false, false, {28, 29}, true, 20, 8},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewrites the whole table, so no case depends on the free runs of the one before.
    UseAllBut(c.freeRanges);
    // Reserving clusters goes with the file growth pattern, which is set up before the first
    // SetReservedCluster and handed to the cleanup again at the end of the case.
    CFATHelper::PrepareForDefragmentation(c.reserved.empty() ? eFDP_Default : eFDP_OptimizeForFileGrowth, &m_vol);
    for (uint32_t r : c.reserved) CFATHelper::SetReservedCluster(r);
    uint32_t dwStart = 0;
    uint32_t dwFound = 0;
    EXPECT_EQ(CFATHelper::FindFreeChain(&m_vol, c.dwLen, c.bForward, c.bExact, &dwStart, &dwFound,
                                        !c.reserved.empty()),
              c.bFound);
    if (c.bFound) {
      EXPECT_EQ(dwStart, c.dwStart);
      EXPECT_EQ(dwFound, c.dwFound);
    }
    CFATHelper::CleanupAfterDefragmentation(c.reserved.empty() ? eFDP_Default : eFDP_OptimizeForFileGrowth);
  }
}

TEST_F(ChainMoverTest, EndOfVolumeRuns) {
  // A free run that reaches the end of the volume is a first fit only
  // when long enough, never the fallback and never an exact match.
  UseAllBut({{10, 12}, {m_dwLast - 4, m_dwLast}});
  uint32_t dwStart = 0;
  uint32_t dwFound = 0;
  // The run at the end has five clusters, too few for 8, so the fallback is the three at 10
  // although the other run is longer.
  ASSERT_TRUE(CFATHelper::FindFreeChain(&m_vol, 8, true, false, &dwStart, &dwFound, false));
  EXPECT_EQ(dwStart, 10u);
  EXPECT_EQ(dwFound, 3u);
  // Exactly five clusters are free at the end, yet an exact search for 5 must fail there.
  EXPECT_FALSE(CFATHelper::FindFreeChain(&m_vol, 5, true, true, &dwStart, &dwFound, false));
  ASSERT_TRUE(CFATHelper::FindFreeChain(&m_vol, 5, true, false, &dwStart, &dwFound, false));
  EXPECT_EQ(dwStart, m_dwLast - 4);

  // Reverse, one used cluster two before the end: the candidates that meet
  // it fail, and the two free clusters behind it never make a result.
  UseAllBut({{2, m_dwLast}});
  ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(&m_vol, m_dwLast - 2, kEndOfChain));
  ASSERT_TRUE(CFATHelper::FindFreeChain(&m_vol, 4, false, false, &dwStart, &dwFound, false));
  // With m_dwLast - 2 used, the highest four free clusters in a row are m_dwLast - 6 to m_dwLast -
  // 3.
  EXPECT_EQ(dwStart, m_dwLast - 6);
  EXPECT_EQ(dwFound, 4u);
}

TEST_F(ChainMoverTest, SearchEventsBracketTheScan) {
  UseAllBut({{10, 20}});
  EventLog log;
  CFATHelper::SetProgressSink(&log);
  uint32_t dwStart = 0;
  uint32_t dwFound = 0;
  ASSERT_TRUE(CFATHelper::FindFreeChain(&m_vol, 4, true, false, &dwStart, &dwFound, false));
  // Start, end and at least one progress event between them; the loop below would otherwise check
  // nothing.
  ASSERT_GE(log.events.size(), 3u);
  const Event& first = log.events.front();
  EXPECT_EQ(first.code, 5u);
  EXPECT_EQ(first.total, m_vol.dwCountOfClusters);
  EXPECT_EQ(first.value1, 2u);
  EXPECT_EQ(log.events.back().code, 7u);
  uint32_t dwLastPosition = 0;
  // Leaves out the first and the last event, which have codes of their own.
  for (size_t i = 1; i + 1 < log.events.size(); ++i) {
    EXPECT_EQ(log.events[i].code, 6u);
    EXPECT_GE(log.events[i].position, dwLastPosition);
    dwLastPosition = log.events[i].position;
  }
}

TEST_F(ChainMoverTest, MoveCopiesLinksAndKeepsTheOldChainUntilFreed) {
  UseAllBut({{100, 200}});
  Link({10, 12, 14});
  const std::vector<std::vector<uint8_t>> data = {ClusterBytes(10), ClusterBytes(12), ClusterBytes(14)};
  EventLog log;
  CFATHelper::SetProgressSink(&log);
  ASSERT_TRUE(CFATHelper::MoveClusterChain(&m_vol, 10, 150, 3));
  // 4: the linked run is written to the card before its pairs are reported.
  EXPECT_EQ(log.Codes(), (std::vector<uint32_t>{8, 9, 9, 9, 10, 11, 4, 12, 12, 12, 13}));
  // Event 8 is the second of the three pairs reported with code 12: old cluster 12 went to 151.
  EXPECT_EQ(log.events[8].value1, 12u);
  EXPECT_EQ(log.events[8].value2, 151u);
  // Three clusters times two copies of the FAT make six entries.
  EXPECT_TRUE(Logged("  3 clusters moved, 6 FAT entries updated"));
  for (uint32_t dwFAT = 0; dwFAT < m_vol.dwNumFATs; ++dwFAT) {
    SCOPED_TRACE(dwFAT);
    EXPECT_EQ(Entry(150, dwFAT), 151u);
    EXPECT_EQ(Entry(151, dwFAT), 152u);
    EXPECT_EQ(Entry(152, dwFAT), kEndOfChain);
    EXPECT_EQ(Entry(10, dwFAT), 12u) << "the old chain stays until nothing names it";
  }
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ClusterBytes(150 + i), data[i]);

  // Only the head and the length are passed, so 12 and 14 can be found only through the old links,
  // which the move must have left in place.
  ASSERT_TRUE(CFATHelper::FreeClusterChain(&m_vol, 10, 3));
  for (uint32_t dwFAT = 0; dwFAT < m_vol.dwNumFATs; ++dwFAT) {
    for (uint32_t c : {10u, 12u, 14u}) EXPECT_EQ(Entry(c, dwFAT), 0u) << c;
  }
}

// A batch's copy is reported move by move, each once its data is written:
// the first move shows before the second one's data reaches its run.
TEST_F(ChainMoverTest, BatchCopyReportsEachMoveOnceItsDataIsWritten) {
  UseAllBut({{100, 200}});
  Link({10, 11, 12});
  Link({20, 21, 22});
  // Different fill bytes show which move's data a cluster holds.
  const std::vector<uint8_t> first(CFATHelper::ClusterBytes(&m_vol), 0x5A);
  const std::vector<uint8_t> second(CFATHelper::ClusterBytes(&m_vol), 0xC3);
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(CFATHelper::WriteCluster(&m_vol, 10 + i, first.data()));
    ASSERT_TRUE(CFATHelper::WriteCluster(&m_vol, 20 + i, second.data()));
  }
  std::vector<CFATHelper::ChainMove> moves(2);
  ASSERT_TRUE(CFATHelper::PrepareMove(&m_vol, 10, 100, 3, &moves[0]));
  ASSERT_TRUE(CFATHelper::PrepareMove(&m_vol, 20, 150, 3, &moves[1]));
  int ends = 0;
  bool bFirstWritten = false;
  // Both flags start with the value that fails the test, so a missing copy-end event cannot pass
  // unnoticed.
  bool bSecondWritten = true;
  EventLog log;
  log.onEvent = [&](uint32_t dwEvent) {
    // Counts the copy-end events but looks at the card only at the first one.
    if (dwEvent != kEventCopyEnd || ++ends > 1) return;
    // 102 is the last cluster of the first run and 150 the first of the second, so the check sees
    // one move complete and the other not begun.
    bFirstWritten = ClusterBytes(102) == first;
    bSecondWritten = ClusterBytes(150) == second;
  };
  CFATHelper::SetProgressSink(&log);
  CFATHelper::CopyChains(&m_vol, &moves);
  EXPECT_TRUE(bFirstWritten);
  EXPECT_FALSE(bSecondWritten);
  EXPECT_EQ(ends, 2);
  for (const CFATHelper::ChainMove& move : moves) EXPECT_EQ(move.stage, CFATHelper::ChainMove::Stage::kCopied);
  EXPECT_EQ(ClusterBytes(152), second);
}

// One cluster is worded in the singular, and its two entries are one in each copy of the FAT.
TEST_F(ChainMoverTest, SingleClusterMoveNotice) {
  UseAllBut({{100, 200}});
  Link({10});
  ASSERT_TRUE(CFATHelper::MoveClusterChain(&m_vol, 10, 100, 1));
  EXPECT_TRUE(Logged("  1 cluster moved, 2 FAT entries updated"));
}

TEST_F(ChainMoverTest, RefusedMovesLeaveTheFATAsItWas) {
  UseAllBut({{100, 200}});
  Link({10, 11, 12, 13});
  Link({20, 21});
  struct Refusal {
    const char* name;
    uint32_t dwOld, dwNew, dwTotal;
  };
  // The chain at 10 has four clusters where three are announced. A run of two from 200 needs 201,
  // which is used, and one from m_dwLast would end past the last cluster.
  const Refusal refusals[] = {
      {"chain longer than the run", 10, 100, 3},
      {"destination not free", 20, 200, 2},
      {"destination past the volume", 20, m_dwLast, 2},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(CFATHelper::MoveClusterChain(&m_vol, r.dwOld, r.dwNew, r.dwTotal));
    EXPECT_EQ(Entry(10, 0), 11u);
    EXPECT_EQ(Entry(20, 1), 21u);
    for (uint32_t c = 100; c < 199; ++c) ASSERT_EQ(Entry(c, 0), 0u) << c;
  }
  // A chain that loops is never copied round and round.
  ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(&m_vol, 13, 10));
  // The links now go 10, 11, 12, 13 and back to 10. Clusters 100 to 149 are free, so the refusal
  // must come from the chain and not from the destination.
  EXPECT_FALSE(CFATHelper::MoveClusterChain(&m_vol, 10, 100, 50));
  EXPECT_EQ(Entry(100, 0), 0u);
}

}  // namespace
