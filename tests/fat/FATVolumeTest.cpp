// Opening a volume: the boot sector behind a partition table, BPB checks
// on damaged boot sectors, the health bits of FAT entry 1, and walks on
// damaged cards that must end.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fat/FATHelper.h"
#include "platform/FileSystem.h"
#include "tests/FatImageTools.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"

namespace {

// Opening for both reading and writing keeps the rest of the file. With output alone the stream
// would truncate the image. The offset counts bytes from the start of the file.
void Patch(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  for (uint8_t b : bytes) file.put(static_cast<char>(b));
}

// The whole line must match, prefix and numbers included, so a change to a log text breaks the
// tests that quote it.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Searching backwards from position 0 can match only at the start of the line, so this tests for a
// prefix without scanning the rest.
bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

class FATVolumeTest : public ::testing::Test {
 protected:
  // Call it once the image is complete and patched. The inner check is wrapped because a fatal
  // failure in a helper returns only from that helper. Without the wrapper the test would run on
  // with no card.
  void Attach() {
    ASSERT_NO_FATAL_FAILURE(m_card.Attach());
    SetCacheSettings(true, false, true, false);
    StartTestLog({"AppLog_LogErr", "AppLog_LogWarn", "AppLog_LogNotice"});
  }
  std::vector<std::string> Log() { return TestLogLines(m_card.Device()); }

  // Number of entries a full walk reports; it must return.
  int Walk() {
    class Counter : public IEnumFATFS {
     public:
      // The count starts at 0 and is raised first, so the result is true for each item.
      bool EnumItemFATFS(FATFINDDATA*, const std::string&) override { return ++count > 0; }
      int count = 0;
    } counter;
    CFATHelper::EnumFATFS(&m_vol, "\\", "*", &counter, true);
    return counter.count;
  }

  FatTestCard m_card;
  FATVOLUME m_vol;
};

// The root folder has 512 entries of 32 bytes, which is 16384 bytes or 32 sectors, hence the
// distance from the root folder to the data area. The sector fields count from the start of the
// card, so each includes the 63 sectors in front of the volume.
TEST_F(FATVolumeTest, BootSectorBehindPartitionTableOffsetsEverySector) {
  ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(32768, "-F 16 -s 4 -r 512", true));
  ASSERT_NO_FATAL_FAILURE(Attach());
  ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kRawName));
  EXPECT_EQ(m_vol.dwBootSector, 63u);
  EXPECT_EQ(m_vol.dwFirstFATSector, 63 + m_vol.dwRsvdSecCnt);
  EXPECT_EQ(m_vol.dwFirstRootDirSector, 63 + m_vol.dwRsvdSecCnt + 2 * m_vol.dwFATSz);
  EXPECT_EQ(m_vol.dwFirstDataSector, m_vol.dwFirstRootDirSector + 32);
  EXPECT_EQ(m_vol.btFATType, kFAT16);
  EXPECT_TRUE(m_vol.bCleanShutdown);
  EXPECT_TRUE(m_vol.bNoIOErrors);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  const auto lines = Log();
  EXPECT_TRUE(HasLine(lines, "note:   The boot sector is at sector 63"));
  // The two log lines read in opposite senses: a set bCleanShutdown gives YES, while a set
  // bNoIOErrors gives NO.
  EXPECT_TRUE(HasLine(lines, "note:   Clean shutdown: YES"));
  EXPECT_TRUE(HasLine(lines, "note:   I/O errors: NO"));
}

// The names a walk of the root finds, and those the card's folder lists.
class RootNames : public IEnumFATFS {
 public:
  // Names go into a set, so an entry reported twice would show only once.
  bool EnumItemFATFS(FATFINDDATA* pFind, const std::string&) override {
    names.insert(pFind->strName);
    return true;
  }
  std::set<std::string> names;
};

// When the first search fails, the loop body never runs and the set stays empty. The fault tests
// below use that as the sign that the folder has no file system.
std::set<std::string> CardFolderNames() {
  std::set<std::string> names;
  platform::FindFile find;
  platform::FindData data;
  for (bool more = find.First("\\Storage Card\\*", &data); more; more = find.Next(&data)) {
    names.insert(data.strFileName);
  }
  return names;
}

// A card partitioned at sector 63 and used, then partitioned anew at 2048
// and formatted: the old boot sector is still there, but only the new
// partition is the card's volume, for the engine and the card's folder.
TEST_F(FATVolumeTest, RepartitionedCardOpensThePartitionTheTableNames) {
  ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(40000, "-F 16 -s 4", true));
  m_card.Mtools("mcopy", FatTestCard::Quote(m_card.HostFile("OLD.TXT", "old layout")) + " ::/");
  ASSERT_NO_FATAL_FAILURE(m_card.Repartition(2048, FatTestCard::kTypeFat32Lba, "-F 32 -s 1"));
  m_card.Mtools("mcopy", FatTestCard::Quote(m_card.HostFile("NEW.TXT", "new layout")) + " ::/");
  ASSERT_NO_FATAL_FAILURE(Attach());
  ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
  EXPECT_EQ(m_vol.dwBootSector, 2048u);
  EXPECT_EQ(m_vol.btFATType, kFAT32);
  RootNames walked;
  CFATHelper::EnumFATFS(&m_vol, "\\", "*", &walked, false);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  EXPECT_EQ(walked.names, std::set<std::string>{"NEW.TXT"});
  EXPECT_EQ(CardFolderNames(), std::set<std::string>{"NEW.TXT"});
  EXPECT_TRUE(HasLine(Log(), "note:   The partition table names a FAT partition at sector 2048 (77952 sectors)"));
}

// One row per damaged table. The name becomes part of the test's name, where GoogleTest accepts
// only letters, digits and underscores, and the error must equal a complete log line.
struct TableFault {
  const char* pszName;
  uint8_t btType;
  uint32_t dwSectors;  // of the partition at sector 63
  const char* pszError;
};

class PartitionTableFaultTest : public FATVolumeTest, public ::testing::WithParamInterface<TableFault> {};

// A table that names no FAT partition, or one too small for the volume at
// its start, is not passed over for a search of the card: the volume does
// not open, the card's folder has no file system, and nothing is written.
TEST_P(PartitionTableFaultTest, RefusesTheCard) {
  const TableFault& fault = GetParam();
  ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(8192, "-F 16 -s 1", true));
  fatimage::WritePartitionTable(m_card.Image(), fault.btType, FatTestCard::kPartitionStart, fault.dwSectors);
  const std::string before = fatimage::ReadHostFile(m_card.Image());
  ASSERT_NO_FATAL_FAILURE(Attach());
  EXPECT_FALSE(CFATHelper::FATInit(&m_vol, FatTestCard::kRawName));
  EXPECT_TRUE(CardFolderNames().empty());
  m_card.Detach();
  EXPECT_TRUE(fatimage::ReadHostFile(m_card.Image()) == before);
  EXPECT_TRUE(HasLine(Log(), fault.pszError)) << fault.pszError;
}

// The card has 16384 sectors, so 16321 is all that follows sector 63 and only the type is wrong in
// the first row. MakeImage takes 32 KB off for the partition start, which leaves 8160 KB or 16320
// sectors: 63 to 16382. A partition of 8000 sectors ends at 63 + 8000 - 1 = 8062, inside that
// volume.
INSTANTIATE_TEST_SUITE_P(
    Tables, PartitionTableFaultTest,
    ::testing::Values(TableFault{"NoFATPartition", 0x83, 16321, "err!:   The partition table names no FAT partition, aborting..."},
                      TableFault{"VolumeLargerThanPartition", 0x06, 8000,
                                 "err!:   The volume (sectors 63 to 16382) does not lie inside its partition (sectors 63 "
                                 "to 8062), aborting..."}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(FATVolumeTest, HealthBitsOfFATEntryOne) {
  ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(16384, "-F 16"));
  const std::string boot = fatimage::ReadHostFile(m_card.Image()).substr(0, 512);
  const uint32_t reserved = static_cast<uint8_t>(boot[14]) | static_cast<uint8_t>(boot[15]) << 8;
  Patch(m_card.Image(), reserved * 512 + 2, {0xFF, 0x7F});  // entry 1 of FAT 0: 0x7FFF
  ASSERT_NO_FATAL_FAILURE(Attach());
  ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
  EXPECT_FALSE(m_vol.bCleanShutdown);
  EXPECT_TRUE(m_vol.bNoIOErrors);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  EXPECT_TRUE(HasLine(Log(), "note:   Clean shutdown: NO"));
}

TEST_F(FATVolumeTest, FAT32WithoutExtendedSignatureStillOpens) {
  ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(40000, "-F 32 -s 1 -b 0"));
  Patch(m_card.Image(), 66, {0x00});
  ASSERT_NO_FATAL_FAILURE(Attach());
  ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
  EXPECT_EQ(m_vol.strVolLab, "N/A");
  EXPECT_EQ(m_vol.dwVolID, kFATNone);
  EXPECT_EQ(m_vol.nActiveFAT, -1);
  EXPECT_EQ(m_vol.dwFirstRootDirSector, kFATNone);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
}

// The offset counts from the start of the image. These cards have no partition table, so it is
// also the offset within the boot sector.
struct Damage {
  const char* pszName;
  uint32_t dwOffset;
  std::vector<uint8_t> bytes;
  const char* pszWarning;
};

class DamagedBootSectorTest : public FATVolumeTest, public ::testing::WithParamInterface<Damage> {};

// A FAT16 volume has no backup boot sector: the volume does not open,
// with the warning, and the card is not written.
TEST_P(DamagedBootSectorTest, IsRefusedWithItsWarningAndNothingWritten) {
  const Damage& damage = GetParam();
  ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(8192, "-F 16 -s 1 -r 512"));
  Patch(m_card.Image(), damage.dwOffset, damage.bytes);
  const std::string before = fatimage::ReadHostFile(m_card.Image());
  ASSERT_NO_FATAL_FAILURE(Attach());
  EXPECT_FALSE(CFATHelper::FATInit(&m_vol, FatTestCard::kRawName));
  EXPECT_EQ(m_vol.pDevice, nullptr);
  m_card.Detach();
  EXPECT_TRUE(fatimage::ReadHostFile(m_card.Image()) == before);
  EXPECT_TRUE(HasLine(Log(), damage.pszWarning)) << damage.pszWarning;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedBootSectorTest,
    ::testing::Values(
        Damage{"BytsPerSec256", 11, {0x00, 0x01}, "warn:   Warning, invalid bytes per sector value!"},
        Damage{"SecPerClus3", 13, {3}, "warn:   Warning, invalid sectors per cluster value!"},
        Damage{"MediaF5", 21, {0xF5}, "warn:   Warning, BPB_Media looks suspicious (0xf5)!"},
        Damage{"NoFATs", 16, {0}, "warn:   Warning, BPB_NumFATs is 0!"},
        Damage{"RootEntCnt500", 17, {0xF4, 0x01}, "warn:   Warning, root folder entries number looks strange!"},
        Damage{"MetadataPastTheEnd", 14, {0xFF, 0xFF},
               "warn:   Warning, the reserved sectors, FATs and root folder take more than the total sectors!"},
        // Still within what the FAT of 64 sectors numbers.
        Damage{"LargerThanDevice", 19, {0x10, 0x40},
               "err!:   The volume (sectors 0 to 16399) does not fit on the device (16384 sectors), aborting..."},
        Damage{"NoSignature", 510, {0, 0}, "warn:   Could not find a valid boot sector"}),
    [](const auto& info) { return std::string(info.param.pszName); });

// A damaged card: a folder whose chain loops or leaves the data area, and
// a folder that holds itself. Each walk ends with an error line.
class DamagedCardTest : public FATVolumeTest {
 protected:
  // Each file name needs two long-name entries and a short one, so 20 files take 60 entries of 32
  // bytes, or 1920 bytes. At 512 bytes per cluster Docs spans at least four clusters, enough to
  // bend its chain. The volume is left open for the test, which closes it.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(2048, "-F 12 -s 1"));
    m_card.Mtools("mmd", "::/Docs ::/Docs/Inner");
    std::string many;
    for (int i = 0; i < 20; ++i) {
      many += " " + FatTestCard::Quote(m_card.HostFile("Report number " + std::to_string(i) + ".txt", "r"));
    }
    m_card.Mtools("mcopy", many + " ::/Docs/");
    ASSERT_NO_FATAL_FAILURE(Attach());
    ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
    FATFINDDATA find;
    ASSERT_TRUE(CFATHelper::FindFirstFATEntry(&find, &m_vol, "\\Docs"));
    m_dwDocs = find.dwFirstCluster;
    CFATHelper::FindCloseFAT(&find);
    // Follows the chain and keeps the last link that is not an end mark. For 5, 8, 9, end, it
    // stores 8, then 9, and stops with 9. A folder of one cluster never enters the body, so
    // m_dwDocsLast stays 0 and the check below fails.
    for (uint32_t c = m_dwDocs, next = 0; CFATHelper::GetFATClusterValue(&m_vol, c, &next) &&
                                          !CFATHelper::IsEndOfChain(&m_vol, next);
         c = next) {
      m_dwDocsLast = next;
    }
    ASSERT_NE(m_dwDocsLast, 0u) << "Docs must span several clusters";
  }

  uint32_t m_dwDocs = 0;
  uint32_t m_dwDocsLast = 0;
};

TEST_F(DamagedCardTest, LoopingFolderChainEnds) {
  ASSERT_TRUE(CFATHelper::SetFATClusterValue(&m_vol, m_dwDocsLast, m_dwDocs));
  EXPECT_GT(Walk(), 20);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  EXPECT_TRUE(HasLineStarting(Log(), "err!:   The folder at cluster"));
}

TEST_F(DamagedCardTest, LinkOutsideTheVolumeEnds) {
  ASSERT_TRUE(CFATHelper::SetFATClusterValue(&m_vol, m_dwDocs, 0xFF0));
  Walk();
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  EXPECT_TRUE(HasLineStarting(Log(), FormatText("err!:   Cluster %d of the folder at cluster %d links to cluster 4080",
                                                m_dwDocs, m_dwDocs)));
}

TEST_F(DamagedCardTest, FolderHoldingItselfIsNotWalkedAgain) {
  FATFINDDATA find;
  ASSERT_TRUE(CFATHelper::FindFirstFATEntry(&find, &m_vol, "\\Docs\\Inner"));
  ASSERT_TRUE(CFATHelper::UpdateDirEntry(&m_vol, &find, m_dwDocs));
  CFATHelper::FindCloseFAT(&find);
  EXPECT_GT(Walk(), 20);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  EXPECT_TRUE(HasLineStarting(Log(), "err!:   Folder '\\Docs\\Inner' leads back to a folder that holds it"));
}

// Folders cross-linked level after level: at each level the entries A and
// B name the same folder. Walked entry by entry, such a card doubles the
// walk at every level; each folder is walked once instead.
TEST_F(FATVolumeTest, FolderNamedByTwoEntriesIsWalkedOnce) {
  constexpr int kLevels = 12;
  ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(2048, "-F 12 -s 1"));
  std::string folders;
  for (std::string path = "::"; path.size() < 2 + 2 * kLevels; path += "/A") folders += " " + path + "/A " + path + "/B";
  m_card.Mtools("mmd", folders);
  ASSERT_NO_FATAL_FAILURE(Attach());
  ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
  for (std::string path; path.size() < 2 * kLevels; path += "\\A") {
    FATFINDDATA a;
    FATFINDDATA b;
    ASSERT_TRUE(CFATHelper::FindFirstFATEntry(&a, &m_vol, path + "\\A"));
    ASSERT_TRUE(CFATHelper::FindFirstFATEntry(&b, &m_vol, path + "\\B"));
    ASSERT_TRUE(CFATHelper::UpdateDirEntry(&m_vol, &b, a.dwFirstCluster));
    CFATHelper::FindCloseFAT(&a);
    CFATHelper::FindCloseFAT(&b);
  }
  // The root's A and B, then ".", "..", A and B of every level below it,
  // down to the last level's "." and "..".
  EXPECT_EQ(Walk(), 4 * kLevels);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  EXPECT_TRUE(HasLineStarting(
      Log(), "err!:   Folder '\\B' is a folder already walked under another name (cluster"));
}

}  // namespace
