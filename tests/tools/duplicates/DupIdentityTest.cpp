// A file is one file whatever names reach it: the duplicate finder never
// groups two names of one file nor a name a damaged folder holds twice, and
// the card driver never frees clusters that another entry's chain uses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/host/DeviceDescription.h"
#include "platform/host/HostDevice.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"
#include "tests/tools/FinderTree.h"
#include "tools/duplicates/CFSDupFileEnumerator.h"

namespace {

// Checks that the duplicate finder and the delete paths judge a file by its identity and not by
// its name. The card tests build a FAT16 image, patch its raw bytes while no driver is attached,
// then attach it and look at what the finder lists and what the driver refuses to delete. The host
// tests reach one file through hard links and through a folder volume, then change files behind
// recorded entries to see what the check before a delete reports. Each scan uses the same
// content-based filters.
DupFinderFilters ByContent() {
  DupFinderFilters filters;
  filters.dwMinFileSizeToCheck = 1;
  filters.bCRCCheck = true;
  return filters;
}

// Counts flagged entries, not groups, so one pair of duplicates gives 2.
size_t Grouped(const CFSDupFileEnumerator& finder) {
  size_t n = 0;
  for (const DupFileEntry& entry : finder.Entries()) n += entry.bDuplicate ? 1 : 0;
  return n;
}

// Reads a little-endian 16-bit field: bytes 00 02 give 0x0200, which is 512. The casts to uint8_t
// keep a byte of 0x80 or more from being sign-extended into the other half.
uint16_t Get16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// A FAT16 card from mkfs.fat, filled by mtools, whose root entries the
// test patches as a damaged card would have them.
class DupCardTest : public ::testing::Test {
 protected:
  // The three files have equal length but different content, so none is a duplicate until a test
  // patches the card.
  void SetUp() override {
    // FAT16 is forced because the helpers rely on its fixed root directory and two-byte FAT
    // entries. With one 512-byte sector per cluster, a 700-byte file takes two clusters.
    m_card.MakeImage(4096, "-F 16 -s 1");
    Put("A.TXT", std::string(700, 'a'));
    Put("B.TXT", std::string(700, 'b'));
    Put("C.TXT", std::string(700, 'c'));
  }

  void Put(const std::string& name, const std::string& content) {
    m_card.Mtools("mcopy", FatTestCard::Quote(m_card.HostFile(name, content)) + " ::/" + name);
  }

  // Where the root entry shortName11 lies in the image.
  size_t RootEntry(const std::string& shortName11) const {
    const std::string bytes = fatimage::ReadHostFile(m_card.Image());
    const size_t sector = Get16(bytes, 11);
    // The root directory follows the reserved sectors and all FAT copies. With 4 reserved sectors
    // and 2 FATs of 32 sectors, it starts at (4 + 2 * 32) * 512 = 34816.
    const size_t root = (Get16(bytes, 14) + static_cast<uint8_t>(bytes[16]) * size_t{Get16(bytes, 22)}) * sector;
    // Field 17 holds the number of root entries, each 32 bytes long. The name is compared in its
    // stored form, padded with spaces to 8 + 3 characters and without the dot.
    for (size_t at = root; at < root + Get16(bytes, 17) * 32; at += 32)
      if (bytes.compare(at, 11, shortName11) == 0) return at;
    ADD_FAILURE() << "no entry " << shortName11;
    return 0;
  }

  // Opening for both input and output overwrites bytes in place and keeps the rest of the image.
  // The stream closes on return, so the next read of the image sees the change. Call it before the
  // card is attached.
  void Patch(size_t at, const std::string& bytes) {
    std::fstream image(m_card.Image(), std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(static_cast<std::streamoff>(at));
    image.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // B.TXT takes A.TXT's first cluster: two entries, one chain.
  void CrossLinkBToA() {
    const std::string bytes = fatimage::ReadHostFile(m_card.Image());
    // Offset 26 of a root entry holds the first cluster. B.TXT keeps its own name and its size of
    // 700, so it now reads as A.TXT's bytes and would match by content.
    Patch(RootEntry("B       TXT") + 26, bytes.substr(RootEntry("A       TXT") + 26, 2));
  }

  // Returns at most 4096 bytes, enough for the files read here. The failure text cannot equal any
  // expected content, so an unreadable file fails the comparison.
  std::string Read(const std::string& path) {
    platform::File file;
    std::string content(4096, '\0');
    size_t done = 0;
    if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting) ||
        !file.Read(content.data(), content.size(), &done))
      return "<unreadable>";
    content.resize(done);
    return content;
  }

  FatTestCard m_card;
  CFSDupFileEnumerator m_finder;
};

TEST_F(DupCardTest, TwoEntriesOfOneNameAreLeftOutWithAWarning) {
  // Only the 11 name bytes change. Both entries keep their own chains, yet the path A.TXT can open
  // just one of them.
  Patch(RootEntry("B       TXT"), "A       TXT");
  m_card.Attach();
  // Logging starts before the scan so that the warning is captured.
  StartTestLog({"AppLog_LogWarn"});
  m_finder.filters = ByContent();
  m_finder.EnumDuplicateFiles("\\Storage Card");
  EXPECT_EQ(Grouped(m_finder), 0u) << "the one path read twice is no duplicate";
  EXPECT_EQ(m_finder.Entries().size(), 1u) << "C.TXT only";
  const auto lines = TestLogLines(m_card.Device());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "warn:   Path '\\Storage Card\\A.TXT' names 2 files of one folder, leaving them out (check the "
                      "volume)..."),
            lines.end());
}

TEST_F(DupCardTest, CrossLinkedEntriesAreOneFileAndTheDriverFreesNoSharedCluster) {
  CrossLinkBToA();
  m_card.Attach();
  platform::FindData a;
  platform::FindData b;
  platform::FindData c;
  ASSERT_TRUE(platform::FileSystem::GetFileInfo("\\Storage Card\\A.TXT", &a));
  ASSERT_TRUE(platform::FileSystem::GetFileInfo("\\Storage Card\\B.TXT", &b));
  ASSERT_TRUE(platform::FileSystem::GetFileInfo("\\Storage Card\\C.TXT", &c));
  EXPECT_TRUE(a.identity.IsKnown());
  EXPECT_EQ(a.identity, b.identity);
  EXPECT_FALSE(a.identity == c.identity);

  m_finder.filters = ByContent();
  m_finder.EnumDuplicateFiles("\\Storage Card");
  EXPECT_EQ(Grouped(m_finder), 0u);

  // Both names are tried, since neither the patched entry nor the original one may release the
  // shared chain.
  for (const char* name : {"\\Storage Card\\B.TXT", "\\Storage Card\\A.TXT"}) {
    // Cleared so that the code checked below comes from this delete.
    platform::SetLastErrorCode(platform::kErrorSuccess);
    EXPECT_FALSE(platform::FileSystem::DeleteFile(name)) << name;
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorDiskCorrupt) << name;
  }
  EXPECT_TRUE(platform::FileSystem::DeleteFile("\\Storage Card\\C.TXT")) << "an unshared chain still goes";
  // What the freed clusters would have taken: A keeps its bytes.
  platform::File file;
  ASSERT_TRUE(file.Open("\\Storage Card\\D.TXT", platform::File::kWrite, platform::File::kCreateNew));
  // 2000 bytes need four 512-byte clusters, more than the two C.TXT gave back, so wrongly freed
  // clusters of A.TXT would be likely to be overwritten.
  const std::string other(2000, 'd');
  ASSERT_TRUE(file.Write(other.data(), other.size()));
  file.Close();
  EXPECT_EQ(Read("\\Storage Card\\A.TXT"), std::string(700, 'a'));
}

// A chain that another chain's FAT link leads into is shared too.
TEST_F(DupCardTest, AChainAnotherLinksIntoIsNotFreed) {
  // Three clusters give the chain a middle to link into. The copy must come before the image is
  // read below, or its entry would be missing from the bytes.
  Put("LONG.BIN", std::string(3 * 512, 'l'));
  const std::string bytes = fatimage::ReadHostFile(m_card.Image());
  // Adding 1 to this gives the second cluster, because mtools lays the file out contiguously on a
  // fresh card.
  const uint16_t longFirst = Get16(bytes, RootEntry("LONG    BIN") + 26);
  const uint16_t aFirst = Get16(bytes, RootEntry("A       TXT") + 26);
  const size_t sector = Get16(bytes, 11);
  const size_t fat = Get16(bytes, 14) * sector;
  const size_t fatBytes = Get16(bytes, 22) * sector;
  // A.TXT's single cluster links on into LONG.BIN's second cluster.
  const std::string link = {static_cast<char>((longFirst + 1) & 0xFF), static_cast<char>((longFirst + 1) >> 8)};
  // Every FAT copy gets the same link so that the copies agree. If A.TXT starts at cluster 2 and
  // LONG.BIN at 8, bytes 09 00 go 4 bytes into each FAT.
  for (size_t copy = 0; copy < static_cast<uint8_t>(bytes[16]); ++copy) Patch(fat + copy * fatBytes + aFirst * 2, link);
  m_card.Attach();
  // No other directory entry starts at LONG.BIN's first cluster, so the sharing shows only in the
  // FAT links.
  EXPECT_FALSE(platform::FileSystem::DeleteFile("\\Storage Card\\LONG.BIN"));
  EXPECT_EQ(platform::LastErrorCode(), platform::kErrorDiskCorrupt);
  EXPECT_EQ(Read("\\Storage Card\\LONG.BIN"), std::string(3 * 512, 'l'));
}

class DupHostIdentityTest : public ::testing::Test {
 protected:
  TestDevice m_device;
  // Built from m_device, so it must stay declared after it.
  FinderTree m_tree{m_device};
  CFSDupFileEnumerator m_finder;
};

TEST_F(DupHostIdentityTest, HardLinksAndAVolumeInsideTheStoreAreOneFile) {
  m_tree.Put("t/a/one.bin", "one file, many names");
  std::filesystem::create_hard_link(m_tree.Host("t/a/one.bin"), m_tree.Host("t/b.bin"));
  m_finder.filters = ByContent();
  m_finder.EnumDuplicateFiles("\\t");
  EXPECT_EQ(Grouped(m_finder), 0u);
  // The hard-linked file is listed once, not twice without a flag.
  EXPECT_EQ(m_finder.Entries().size(), 1u);

  // A folder volume whose host folder is \t of the object store.
  platform::host::HostDevice::Close();
  // The description is saved while the device is closed, so that the next Open brings up the new
  // volume.
  platform::host::DeviceDescription description;
  description.folderVolumes.push_back({"Network", m_tree.Host("t/a"), platform::host::FolderVolumeDescription::kNetwork});
  std::string error;
  ASSERT_TRUE(description.Save((m_device.Folder() / platform::host::HostDevice::kDescriptionFile).string(), &error));
  m_device.Open();
  // From the root, the one file can be met as \t\a\one.bin, \t\b.bin and \Network\one.bin.
  m_finder.EnumDuplicateFiles("\\");
  EXPECT_EQ(Grouped(m_finder), 0u) << "\\t\\a\\one.bin is \\Network\\one.bin";
}

// Two equal files under one name each: the delete check sees a name that
// now reaches another file, and one file under two names.
TEST_F(DupHostIdentityTest, TheDeleteCheckComparesIdentitiesAndBytes) {
  using Check = CFSDupFileEnumerator::DeleteCheck;
  m_tree.Put("t/a.bin", "same bytes");
  m_tree.Put("t/b.bin", "same bytes");
  m_finder.filters = ByContent();
  m_finder.EnumDuplicateFiles("\\t");
  ASSERT_EQ(Grouped(m_finder), 2u);
  // Copies of the entries keep what the scan recorded while the files change below; there is no
  // second scan.
  const DupFileEntry kept = m_finder.Entries()[0];
  const DupFileEntry duplicate = m_finder.Entries()[1];
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, duplicate), Check::kSafe);
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, kept), Check::kSameFile);
  // Rewriting leaves b.bin the listed file, so here the content decides.
  m_tree.Put("t/b.bin", "other bytes");
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, duplicate), Check::kDiffers);
  // The old name must go first, since a hard link cannot be created over an existing one.
  // Afterwards the bytes match again, but the identity is no longer the recorded one.
  std::filesystem::remove(m_tree.Host("t/b.bin"));
  std::filesystem::create_hard_link(m_tree.Host("t/a.bin"), m_tree.Host("t/b.bin"));
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, duplicate), Check::kNotListed)
      << "b.bin is now another file: a.bin";
  std::filesystem::remove(m_tree.Host("t/b.bin"));
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, duplicate), Check::kGone);
}

}  // namespace
