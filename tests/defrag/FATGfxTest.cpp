// The cluster map: its geometry, cell marking, the FAT scan and the item
// walk over cards made by mkfs.fat and mtools, whose chains the engine
// then breaks up on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/IProgressSink.h"
#include "defrag/FATGfx.h"
#include "fat/FATHelper.h"
#include "platform/TestHooks.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"

namespace {

// FAT12 entries have 12 bits: 0xFF8 to 0xFFF end a chain and 0xFF7 marks a bad cluster. Both
// values fit only the FAT12 card made below.
constexpr uint32_t kFAT12EndOfChain = 0xFFF;
constexpr uint32_t kFAT12Bad = 0xFF7;

// Matches whole lines, so the level prefix and the indentation of a log text count too.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Takes any bit of the flag, so 0xFF lists every cell that is not empty. The list holds cell
// indexes in ascending order, which equal cluster numbers only on a map with one cluster per cell.
std::vector<uint32_t> CellsWith(const CFATGfx& map, uint8_t flag) {
  std::vector<uint32_t> cells;
  for (uint32_t i = 0; i < map.GetMapSize(); ++i)
    if (map.GetCell(i) & flag) cells.push_back(i);
  return cells;
}

// Each Notify as "code:position/total" and each Refresh as "R0" or "R1".
class RecordingSink : public IProgressSink {
 public:
  void Refresh(bool bForce) override { calls.push_back(bForce ? "R1" : "R0"); }
  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override {
    // The recorded string leaves out texts and values, so they are checked here: both texts must
    // be empty but not null, and both values 0. The sink therefore suits only events that carry
    // nothing but a position and a total.
    EXPECT_TRUE(pszText1 && !*pszText1 && pszText2 && !*pszText2);
    EXPECT_EQ(dwValue1 | dwValue2, 0u);
    calls.push_back(std::to_string(dwEvent) + ":" + std::to_string(dwPosition) + "/" + std::to_string(dwTotal));
  }
  std::vector<std::string> calls;
};

}  // namespace

// ---- Geometry and marking, on a volume that is only its cluster count ------

class FATGfxCellTest : public ::testing::Test {
 protected:
  void SetUp() override { StartTestLog({"AppLog_LogErr", "AppLog_LogWarn", "AppLog_LogNotice", "AppLog_LogInfo"}); }
  std::vector<std::string> Log() const { return TestLogLines(m_device); }

  TestDevice m_device;
  FATVOLUME m_vol;
};

TEST_F(FATGfxCellTest, CellsCoverEveryDataCluster) {
  struct Case {
    // Entries 0 and 1 count too, so a map covers dwClusters + 2 entries. For 10000 clusters, 10002
    // / 2000 rounds up to 6 per cell, and 10002 / 6 gives 1667 used cells; for 1999, 2001 / 2000
    // rounds up to 2, and 2001 / 2 rounds up to 1001.
    uint32_t dwClusters, dwMapSize, dwPerCell, dwUsed;
  };
  for (const Case& c : {Case{10000, 2000, 6, 1667}, Case{98, 400, 1, 100}, Case{4000, 4096, 1, 4002},
                        // The highest cluster, count + 1, would fall one
                        // cell past the map with count / size + 1 per cell.
                        Case{1999, 2000, 2, 1001}, Case{11, 12, 2, 7}}) {
    m_vol.dwCountOfClusters = c.dwClusters;
    CFATGfx map;
    ASSERT_TRUE(map.CreateFATMap(&m_vol, c.dwMapSize));
    EXPECT_EQ(map.GetClustersPerCell(), c.dwPerCell) << c.dwClusters;
    EXPECT_EQ(map.GetUsedCells(), c.dwUsed) << c.dwClusters;
    EXPECT_EQ(map.GetMapSize(), c.dwMapSize);
    EXPECT_TRUE(map.GetChanged());
    // SetCell takes a cluster number, whereas GetCell takes a cell index. The highest cluster must
    // land in the last used cell: 10001 / 6 is 1666, one less than the 1667 cells in use.
    map.SetCell(c.dwClusters + 1, CFATGfx::kCellOccupied);
    EXPECT_EQ(CellsWith(map, CFATGfx::kCellOccupied), std::vector<uint32_t>{c.dwUsed - 1}) << c.dwClusters;
  }
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("err!"); }));
  EXPECT_TRUE(Contains(log, "dbug: CFATGfx::CreateFATMap(dwMapSize = 2000)..."));
  EXPECT_TRUE(Contains(log, "note:   Trying to allocate 2000 bytes"));
  EXPECT_TRUE(Contains(log, "dbug: CFATGfx::CreateFATMap()"));
}

TEST_F(FATGfxCellTest, SetCellOrsBitsAndRefusesCellsPastTheMap) {
  m_vol.dwCountOfClusters = 98;
  CFATGfx map;
  ASSERT_TRUE(map.CreateFATMap(&m_vol, 100));
  // Creating the map leaves it marked as changed, so the flag is cleared before each step that is
  // to prove something by it.
  map.SetChanged(false);
  // With 98 clusters the valid numbers end at 99, so 100 is the first one past the map.
  map.SetCell(100, CFATGfx::kCellOccupied);
  EXPECT_TRUE(CellsWith(map, 0xFF).empty());
  EXPECT_FALSE(map.GetChanged());
  EXPECT_TRUE(Contains(Log(), "err!:   dwEntryIndex (100) is trying to access memory beyound the allocated limits!"));

  map.SetCell(5, CFATGfx::kCellOccupied);
  map.SetCell(5, CFATGfx::kCellMoveDestination);
  EXPECT_EQ(map.GetCell(5), CFATGfx::kCellOccupied | CFATGfx::kCellMoveDestination);
  EXPECT_TRUE(map.GetChanged());
  map.SetChanged(false);
  // The bit is already set, so the cell keeps its value and no repaint is asked for.
  map.SetCell(5, CFATGfx::kCellOccupied);
  EXPECT_FALSE(map.GetChanged()) << "nothing changed";

  map.SetMode(CFATGfx::kModeHighlight);
  // In highlight mode the flag passed in is replaced, not added: the cell gets the highlight bit
  // and no bad mark.
  map.SetCell(6, CFATGfx::kCellBad);
  EXPECT_EQ(map.GetCell(6), CFATGfx::kCellHighlighted) << "highlight marking sets only its own bit";
  map.SetMode(CFATGfx::kModeNormal);

  map.SetCell(7, CFATGfx::kCellScanFront | CFATGfx::kCellBad);
  // Takes away the marks of work in progress, here the move destination on cell 5 and the scan
  // front on cell 7, and keeps what describes the cluster itself.
  map.ClearActivity();
  EXPECT_EQ(map.GetCell(5), CFATGfx::kCellOccupied);
  EXPECT_EQ(map.GetCell(7), CFATGfx::kCellBad);
  EXPECT_EQ(map.GetCell(100), 0) << "past the map";
}

TEST_F(FATGfxCellTest, WithoutABufferNothingIsMarked) {
  m_vol.dwCountOfClusters = 98;
  // A map that was never created has no buffer; every call on it has to return quietly, and
  // GetCell gives 0.
  CFATGfx empty;
  empty.SetCell(5, CFATGfx::kCellOccupied);
  empty.InitMap();
  empty.RefreshMap();
  empty.HighlightItem("\\", "A.TXT");
  EXPECT_EQ(empty.GetCell(5), 0);

  CFATGfx map;
  EXPECT_FALSE(map.CreateFATMap(&m_vol, 0));
  // Armed right before the call so that it hits the allocation of the 100-byte map buffer, as the
  // log line shows.
  platform::TestHooks::FailAllocation(1);
  EXPECT_FALSE(map.CreateFATMap(&m_vol, 100));
  EXPECT_TRUE(Contains(Log(), "err!:   Unable to allocate 100 bytes for the map buffer, aborting"));
  // After the failed creation the object must behave like one that never had a buffer.
  map.SetCell(5, CFATGfx::kCellOccupied);
  EXPECT_EQ(map.GetCell(5), 0);

  ASSERT_TRUE(map.CreateFATMap(&m_vol, 100));
  // Creating a map over an existing one succeeds and leaves only a warning in the log.
  ASSERT_TRUE(map.CreateFATMap(&m_vol, 200));
  EXPECT_TRUE(Contains(Log(), "warn:   Warning, m_pMapBuffer is not NULL"));
}

// ---- The scan and the walk, on a FAT12 card of one cluster per cell -------

class FATGfxCardTest : public ::testing::Test {
 protected:
  // A card with FRAG.BIN (3 clusters, attributes as mattrib sets them)
  // moved by the engine onto clusters 100, 101 and 300, checked by fsck.
  void MakeCard(const std::string& attributes) {
    m_card.MakeImage(2048, "-F 12 -s 1");
    m_card.Mtools("mmd", "::/DIR");
    // 1500 bytes need three clusters of 512 bytes, so the chain given below must also have three,
    // or fsck would find that size and chain differ.
    m_card.Mtools("mcopy", FatTestCard::Quote(m_card.HostFile("frag.bin", std::string(1500, 'x'))) + " ::/FRAG.BIN");
    if (!attributes.empty()) m_card.Mtools("mattrib", attributes + " ::/FRAG.BIN");
    m_card.Attach();
    SetCacheSettings(true, false, true, false);
    ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
    ASSERT_NO_FATAL_FAILURE(Relink("\\FRAG.BIN", {100, 101, 300}));
    // The volume is closed and the card detached so that fsck reads a finished image; then both
    // are opened again for the test.
    ASSERT_TRUE(CFATHelper::FATClose(&m_vol));
    m_card.Detach();
    const fatimage::CommandResult fsck = fatimage::Check(m_card.Image());
    ASSERT_EQ(fsck.exitCode, 0) << fsck.output;
    m_card.Attach();
    // Started only after the preparation, so that the log holds what the map and the test itself
    // do.
    StartTestLog({"AppLog_LogErr", "AppLog_LogWarn", "AppLog_LogInfo"});
    ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
    // Set only once the volume is open, so TearDown does not close one that never opened.
    m_bOpen = true;
    // Entries 0 and 1 are included, which gives one cell per cluster: in these tests cell 300 is
    // cluster 300.
    ASSERT_TRUE(m_map.CreateFATMap(&m_vol, m_vol.dwCountOfClusters + 2));
    ASSERT_EQ(m_map.GetClustersPerCell(), 1u);
  }
  void TearDown() override {
    if (m_bOpen) {
      EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
    }
  }

  // Frees the item's chain and gives it these clusters instead.
  void Relink(const std::string& spec, const std::vector<uint32_t>& chain) {
    FATFINDDATA find;
    ASSERT_TRUE(CFATHelper::FindFirstFATEntry(&find, &m_vol, spec));
    // Ends at the first value that is no data cluster, such as the end mark. The next cluster is
    // read before the entry is cleared, since the link to the rest of the chain would be lost
    // otherwise.
    for (uint32_t c = find.dwFirstCluster; CFATHelper::IsDataCluster(&m_vol, c);) {
      uint32_t next = 0;
      ASSERT_TRUE(CFATHelper::GetFATClusterValue(&m_vol, c, &next));
      ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(&m_vol, c, 0));
      c = next;
    }
    for (size_t i = 0; i < chain.size(); ++i) {
      ASSERT_TRUE(CFATHelper::SetFATClusterValueInAllFATs(&m_vol, chain[i],
                                                          i + 1 < chain.size() ? chain[i + 1] : kFAT12EndOfChain));
    }
    // Points the directory entry at the new start, so the chain must not be empty. Only the links
    // change; the contents of the old clusters are not copied.
    ASSERT_TRUE(CFATHelper::UpdateDirEntry(&m_vol, &find, chain.front()));
    CFATHelper::FindCloseFAT(&find);
  }

  FatTestCard m_card;
  FATVOLUME m_vol;
  bool m_bOpen = false;
  CFATGfx m_map;
};

TEST_F(FATGfxCardTest, ChainsShowWhereTheyBreak) {
  struct Case {
    const char* pszAttributes;
    uint8_t bt100, bt101, bt300;
  };
  // The break is shown on the cluster before the jump: 101, whose next is 300. A hidden file looks
  // like a plain one, while a read-only or system file has 0x04 on all its cells and shows no
  // break.
  for (const Case& c : {Case{"", 0x01, 0x02, 0x01}, Case{"+h", 0x01, 0x02, 0x01}, Case{"+r", 0x04, 0x04, 0x04},
                        Case{"+s", 0x04, 0x04, 0x04}}) {
    SCOPED_TRACE(c.pszAttributes);
    ASSERT_NO_FATAL_FAILURE(MakeCard(c.pszAttributes));
    m_map.InitMap();
    m_map.RefreshMap();
    EXPECT_EQ(m_map.GetCell(100), c.bt100);
    EXPECT_EQ(m_map.GetCell(101), c.bt101);
    EXPECT_EQ(m_map.GetCell(300), c.bt300);
    // DIR has the first cluster mtools gave; its "." and ".." mark nothing
    // more, and cluster 0 of ".." is none of the map's.
    EXPECT_EQ(CellsWith(m_map, 0xFF), (std::vector<uint32_t>{2, 100, 101, 300}));
    EXPECT_EQ(m_map.GetCell(0), 0);
    // Each case makes a new card with the same members, so the volume is closed here; clearing
    // m_bOpen keeps TearDown from closing it a second time.
    EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
    m_bOpen = false;
  }
}

TEST_F(FATGfxCardTest, ScanMarksBadAndReservedEntriesThatRefreshesKeep) {
  ASSERT_NO_FATAL_FAILURE(MakeCard(""));
  ASSERT_TRUE(CFATHelper::SetFATClusterValue(&m_vol, 500, 1));
  ASSERT_TRUE(CFATHelper::SetFATClusterValue(&m_vol, 501, 2));
  ASSERT_TRUE(CFATHelper::SetFATClusterValue(&m_vol, 600, kFAT12Bad));
  // The scan alone marks only the three odd entries. The clusters of FRAG.BIN and DIR are missing
  // from the list until RefreshMap walks the items.
  m_map.InitMap();
  EXPECT_EQ(CellsWith(m_map, 0xFF), (std::vector<uint32_t>{500, 501, 600})) << "the scan front is cleared at the end";
  EXPECT_EQ(m_map.GetCell(500), CFATGfx::kCellReserved);
  EXPECT_EQ(m_map.GetCell(600), CFATGfx::kCellBad);

  m_map.RefreshMap();
  EXPECT_EQ(CellsWith(m_map, 0xFF), (std::vector<uint32_t>{2, 100, 101, 300, 500, 501, 600}));

  // After a defragmentation the chain is whole: its old cells are cleared,
  // the bad and reserved ones stay.
  ASSERT_NO_FATAL_FAILURE(Relink("\\FRAG.BIN", {102, 103, 104}));
  m_map.SetChanged(false);
  m_map.RefreshMap();
  EXPECT_TRUE(m_map.GetChanged());
  EXPECT_EQ(CellsWith(m_map, 0xFF), (std::vector<uint32_t>{2, 102, 103, 104, 500, 501, 600}));
  EXPECT_EQ(CellsWith(m_map, CFATGfx::kCellChainBreak), std::vector<uint32_t>{});
  const std::vector<std::string> log = TestLogLines(m_card.Device());
  for (const char* line : {"dbug: CFATGfx::InitMap()...", "dbug: CFATGfx::InitMap()", "dbug: CFATGfx::RefreshMap()...",
                           "dbug: CFATGfx::RefreshMap()"})
    EXPECT_TRUE(Contains(log, line)) << line;
}

TEST_F(FATGfxCardTest, DamagedChainsEndTheWalk) {
  ASSERT_NO_FATAL_FAILURE(MakeCard(""));
  // 300 -> 0 (a free entry) and a cycle 700 -> 701 -> 700.
  ASSERT_TRUE(CFATHelper::SetFATClusterValue(&m_vol, 300, 0));
  ASSERT_NO_FATAL_FAILURE(Relink("\\DIR", {700, 701}));
  // Relink ended the chain at 701; this turns the end into a link back to 700. A walk that only
  // waited for an end mark would never return.
  ASSERT_TRUE(CFATHelper::SetFATClusterValue(&m_vol, 701, 700));
  m_map.RefreshMap();
  // Cluster 2 is missing because DIR now starts at 700. The free entry behind 300 and the link
  // from 701 back to 700 both show as breaks on the cluster they leave from.
  EXPECT_EQ(CellsWith(m_map, 0xFF), (std::vector<uint32_t>{100, 101, 300, 700, 701}));
  EXPECT_EQ(m_map.GetCell(300), CFATGfx::kCellChainBreak);
  EXPECT_EQ(m_map.GetCell(701), CFATGfx::kCellChainBreak);
}

TEST_F(FATGfxCardTest, HighlightMarksOnlyTheNamedItem) {
  ASSERT_NO_FATAL_FAILURE(MakeCard(""));
  m_map.RefreshMap();
  // The name is given in lower case to show that the match ignores case. The highlight is added to
  // the marks a cell already has, so 101 keeps its break.
  m_map.HighlightItem("\\", "frag.bin");
  EXPECT_EQ(CellsWith(m_map, CFATGfx::kCellHighlighted), (std::vector<uint32_t>{100, 101, 300}));
  EXPECT_EQ(m_map.GetCell(101), CFATGfx::kCellChainBreak | CFATGfx::kCellHighlighted);
  // Each call first drops the highlight of the one before, even when the new name matches nothing.
  m_map.HighlightItem("\\", "NOPE.BIN");
  EXPECT_TRUE(CellsWith(m_map, CFATGfx::kCellHighlighted).empty());
  EXPECT_EQ(m_map.GetCell(101), CFATGfx::kCellChainBreak);
  m_map.SetCell(5, CFATGfx::kCellOccupied);
  EXPECT_EQ(m_map.GetCell(5), CFATGfx::kCellOccupied) << "back in normal marking";
}

TEST_F(FATGfxCardTest, ScanReportsEveryClusterAndRepaintsEvery64) {
  ASSERT_NO_FATAL_FAILURE(MakeCard(""));
  RecordingSink sink;
  // Attached after the card is made, so the sink sees nothing but the scan.
  m_map.AttachSink(&sink);
  m_map.InitMap();
  const uint32_t n = m_vol.dwCountOfClusters;
  const std::string total = "/" + std::to_string(n);
  std::vector<std::string> expected = {"22:0" + total};
  // Clusters are reported by number, from 2 to n + 1, while the total stays n. After cluster 64
  // the list holds "23:64/n" and then "R0"; the comparison covers the exact order, so a repaint
  // must follow its own report.
  for (uint32_t c = 2; c <= n + 1; ++c) {
    expected.push_back("23:" + std::to_string(c) + total);
    if (c % 64 == 0) expected.push_back("R0");
  }
  // One forced repaint comes after the last cluster and before the closing event, whether or not a
  // multiple of 64 has just been reached.
  expected.push_back("R1");
  expected.push_back("24:" + std::to_string(n) + total);
  EXPECT_EQ(sink.calls, expected);
}
