// The duplicate finder on trees in the object store: its groups, masters
// and counters, the CRC and name rules, and fdupes as the oracle; and a
// file as one file whatever names reach it, in the store and on damaged
// cards, where the card driver frees no cluster another chain uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/FatImageTools.h"
#include "tests/TestDevice.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"
#include "tests/tools/FinderTree.h"
#include "tools/duplicates/CFSDupFileEnumerator.h"

namespace {

using Groups = std::set<std::set<std::string>>;

DupFinderFilters AllFiles() {
  DupFinderFilters filters;
  // A minimum of 1 leaves out empty files and admits the rest.
  filters.dwMinFileSizeToCheck = 1;
  filters.bCRCCheck = true;
  return filters;
}

// The groups of a scan as sets of device paths.
Groups GroupsOf(const CFSDupFileEnumerator& finder) {
  std::map<int32_t, std::set<std::string>> byMaster;
  const auto& entries = finder.Entries();
  for (const DupFileEntry& entry : entries)
    if (entry.bDuplicate) byMaster[entry.nMaster].insert(entry.FullPath());
  Groups groups;
  for (auto& [master, members] : byMaster) groups.insert(members);
  return groups;
}

// The masters of a scan: for each group, its member that the walk met first.
void ExpectMastersFirst(const CFSDupFileEnumerator& finder) {
  const auto& entries = finder.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].bDuplicate) continue;
    const size_t nMaster = static_cast<size_t>(entries[i].nMaster);
    // A master's index is at most that of its member, with equality for the master itself.
    // Together with the next check this rules out chains, where a master would point on to another
    // entry.
    EXPECT_LE(nMaster, i);
    EXPECT_TRUE(entries[nMaster].IsMaster(nMaster)) << entries[i].FullPath();
  }
}

class DupFinderTest : public ::testing::Test {
 protected:
  // Each call replaces the filters and scans afresh with the same finder, so a test can compare
  // several settings on one tree.
  Groups Scan(const DupFinderFilters& filters, const std::string& path = "\\t") {
    m_finder.filters = filters;
    m_finder.EnumDuplicateFiles(path);
    ExpectMastersFirst(m_finder);
    return GroupsOf(m_finder);
  }

  TestDevice m_device;
  // Built from m_device, so it has to be declared after it: members are initialised in the order
  // of their declaration.
  FinderTree m_tree{m_device};
  CFSDupFileEnumerator m_finder;
};

TEST_F(DupFinderTest, ThreeEqualFilesFormOneGroupUnderTheFirst) {
  const std::string content = FinderTree::Random(300, 1);
  m_tree.Put("t/a/one.bin", content);
  m_tree.Put("t/b/two.bin", content);
  m_tree.Put("t/c/three.bin", content);
  // The same size as the others but other content, so the size alone must not put it in the group.
  m_tree.Put("t/c/other.bin", FinderTree::Random(300, 2));
  EXPECT_EQ(Scan(AllFiles()), (Groups{{"\\t\\a\\one.bin", "\\t\\b\\two.bin", "\\t\\c\\three.bin"}}));
  EXPECT_EQ(m_finder.Entries().size(), 4u);
  EXPECT_EQ(m_finder.FilesSeen(), 4u);
  // The master is not counted: three equal files give 2 duplicates, and 2 * 300 = 600 bytes that
  // deleting them would free.
  EXPECT_EQ(m_finder.Duplicates(), 2u);
  EXPECT_EQ(m_finder.DuplicateBytes(), 600u);
  const DupFileEntry& master = m_finder.Entries()[m_finder.Entries()[1].nMaster];
  EXPECT_EQ(master.strName, "one.bin");
}

// A pair of different files of one size with one CRC-32: the CRC alone
// would call them equal.
TEST_F(DupFinderTest, EqualCrcIsNotEqualContent) {
  const auto [first, second] = FinderTree::EqualCrcPair("crafted ");
  // Guards the test itself: with two identical strings the check on the CRC would prove nothing.
  ASSERT_NE(first, second);
  m_tree.Put("t/first.txt", first);
  m_tree.Put("t/second.txt", second);
  m_tree.Put("t/copy of first.txt", first);
  EXPECT_EQ(Scan(AllFiles()), (Groups{{"\\t\\first.txt", "\\t\\copy of first.txt"}}));
  EXPECT_EQ(m_finder.Duplicates(), 1u);
}

TEST_F(DupFinderTest, NamesSizesAndTheCrcSwitch) {
  m_tree.Put("t/x/Photo.JPG", "the same picture");
  m_tree.Put("t/y/photo.jpg", "the same picture");
  m_tree.Put("t/y/other.jpg", "the same picture");
  // Two spaces make this 16 characters, as long as "the same picture", so only the content tells
  // it apart.
  m_tree.Put("t/y/size.jpg", "another  picture");
  m_tree.Put("t/z/empty1", "");
  m_tree.Put("t/z/empty2", "");
  m_tree.Put("t/z/s1", "ab");
  m_tree.Put("t/z/s2", "ab");

  DupFinderFilters strict = AllFiles();
  // Strict comparison asks for equal names as well as equal content, but ignores case: Photo.JPG
  // pairs with photo.jpg, while other.jpg stays out despite its equal bytes.
  strict.bStrictNameComparison = true;
  EXPECT_EQ(Scan(strict), (Groups{{"\\t\\x\\Photo.JPG", "\\t\\y\\photo.jpg"}}));

  DupFinderFilters noMinimum = AllFiles();
  // Three is just above the two bytes of s1 and s2, so their group goes.
  noMinimum.dwMinFileSizeToCheck = 3;
  EXPECT_EQ(Scan(noMinimum), (Groups{{"\\t\\x\\Photo.JPG", "\\t\\y\\photo.jpg", "\\t\\y\\other.jpg"}}));
  noMinimum.dwMinFileSizeToCheck = 0;
  // The two groups are the three pictures and the pair s1 and s2; empty1 and empty2 pass the
  // minimum but are not paired.
  EXPECT_EQ(Scan(noMinimum).size(), 2u) << "empty files never form a group";

  // Without the CRC, files of one size are taken to be equal.
  DupFinderFilters sizesOnly = noMinimum;
  sizesOnly.bCRCCheck = false;
  EXPECT_EQ(Scan(sizesOnly),
            (Groups{{"\\t\\x\\Photo.JPG", "\\t\\y\\photo.jpg", "\\t\\y\\other.jpg", "\\t\\y\\size.jpg"},
                    {"\\t\\z\\s1", "\\t\\z\\s2"}}));
  // Names now count as well, so size.jpg and the pair s1 and s2 drop out again, and equal size
  // with equal name is enough.
  sizesOnly.bStrictNameComparison = true;
  EXPECT_EQ(Scan(sizesOnly), (Groups{{"\\t\\x\\Photo.JPG", "\\t\\y\\photo.jpg"}}));
}

TEST_F(DupFinderTest, AttributeFiltersAndAFileThatCannotBeRead) {
  m_tree.Put("t/a.bin", "twelve bytes");
  m_tree.Put("t/b.bin", "twelve bytes");
  m_tree.Put("t/c.bin", "twelve bytes");
  ASSERT_TRUE(platform::FileSystem::SetAttributes("\\t\\c.bin", platform::kAttrHidden));
  DupFinderFilters filters = AllFiles();
  filters.bSkipHiddenFiles = true;
  EXPECT_EQ(Scan(filters), (Groups{{"\\t\\a.bin", "\\t\\b.bin"}}));
  // The hidden file is counted as seen although the filter keeps it out of the entries.
  EXPECT_EQ(m_finder.FilesSeen(), 3u);
  EXPECT_EQ(m_finder.Entries().size(), 2u);

  // The first file's CRC cannot be read: it joins nothing, the others pair.
  StartTestLog({"AppLog_LogWarn"});
  // The failure hits the first file opened, which is a.bin, the first in the walk. The second scan
  // has no hidden filter, so c.bin is there to pair with b.bin.
  platform::TestHooks::FailRequest("File::Open", platform::kErrorAccessDenied);
  EXPECT_EQ(Scan(AllFiles()).size(), 1u);
  EXPECT_EQ(GroupsOf(m_finder).begin()->size(), 2u);
  const auto lines = TestLogLines(m_device);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "warn:   File '\\t\\a.bin' is in ROM or cannot be read, it joins no group..."),
            lines.end());
}

TEST_F(DupFinderTest, CancelWhileCollectingFindsNothing) {
  m_tree.Put("t/a.bin", "equal");
  m_tree.Put("t/b.bin", "equal");
  StartTestLog({"AppLog_LogNotice"});
  class Canceller : public IProgressSink {
   public:
    explicit Canceller(CFSDupFileEnumerator* p) : m_p(p) {}
    void Notify(const char*, const char*, uint32_t, uint32_t, uint32_t dwEvent, uint32_t, uint32_t) override {
      // The abort is set from within the scan, at the first candidate, so the walk has to notice
      // it before it adds b.bin.
      if (dwEvent == kEventCandidateFound) m_p->SetAbort(true);
    }
    CFSDupFileEnumerator* m_p;
  } canceller(&m_finder);
  m_finder.SetSink(&canceller);
  EXPECT_TRUE(Scan(AllFiles()).empty());
  // One entry shows that the walk stopped early; with both files listed, the equal pair could have
  // formed a group.
  EXPECT_EQ(m_finder.Entries().size(), 1u);
  const auto lines = TestLogLines(m_device);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "note:   No duplicate files found..."), lines.end());
}

// fdupes groups the files of one host folder; the finder must find the
// same groups in the same folder seen as the device's object store.
TEST_F(DupFinderTest, GroupsEqualThoseOfFdupes) {
  // A fixed seed builds the same tree on each run, so a mismatch with fdupes can be repeated.
  std::mt19937 generator(11);
  for (int i = 0; i < 120; ++i) {
    const uint32_t kind = generator() % 4;
    // The sizes are 0, 1, 1001 or 2001, since the product binds before the sum.
    const size_t size = kind == 0 ? 0 : 1 + generator() % 3 * 1000;  // few sizes: many size collisions
    // Kind 3 draws a seed from 7 to 11, so two such files are equal when size and seed agree.
    // Other kinds use 1000 + i, which no other file shares.
    const uint32_t seed = kind == 3 ? 7 + generator() % 5 : 1000 + i;  // kind 3: one of five shared contents
    m_tree.Put("t/d" + std::to_string(i % 7) + "/sub" + std::to_string(i % 3) + "/F" + std::to_string(i) +
                   (i % 2 ? ".BIN" : ".bin"),
               FinderTree::Random(size, seed));
  }
  const auto [first, second] = FinderTree::EqualCrcPair("collide ");
  m_tree.Put("t/crc/one", first);
  m_tree.Put("t/crc/two", second);
  m_tree.Put("t/small/a", "x");
  m_tree.Put("t/small/b", "x");

  DupFinderFilters filters = AllFiles();
  // The finder's minimum and the -G 2 given to fdupes have to agree. Two leaves out the one-byte
  // files, among them t/small/a and t/small/b, which are equal and would otherwise form a group.
  filters.dwMinFileSizeToCheck = 2;
  const Groups found = Scan(filters);

  const fatimage::CommandResult fdupes = fatimage::Run("fdupes -r -q -n -G 2 " + fatimage::Quote(m_tree.Host("t")));
  ASSERT_EQ(fdupes.exitCode, 0) << fdupes.output;
  Groups expected;
  std::set<std::string> group;
  // fdupes prints one path per line and a blank line between groups. The added line break makes
  // sure that a blank line closes the last group too.
  std::istringstream lines(fdupes.output + "\n");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) {
      // fdupes reports host paths; they are turned into device paths so that both results can be
      // compared as sets.
      group.insert(m_tree.DevicePath(line));
    } else if (!group.empty()) {
      expected.insert(group);
      group.clear();
    }
  }
  // Without real groups the comparison below would also hold for two empty results.
  EXPECT_GT(expected.size(), 3u);
  EXPECT_EQ(found, expected);
}


// Counts masters too, so one pair gives 2, where Duplicates() would give 1.
size_t Grouped(const CFSDupFileEnumerator& finder) {
  size_t n = 0;
  for (const DupFileEntry& entry : finder.Entries()) n += entry.bDuplicate ? 1 : 0;
  return n;
}

uint16_t Get16(const std::string& bytes, size_t at) {
  // The casts to uint8_t matter where char is signed: a byte such as 0x80 would otherwise turn
  // negative and fill the upper bits.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// A FAT16 card from mkfs.fat, filled by mtools, whose root entries the
// test patches as a damaged card would have them.
class DupCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One sector per cluster: with 512-byte sectors, a file of 700 bytes takes two clusters, so it
    // has a FAT link to follow.
    m_card.MakeImage(4096, "-F 16 -s 1");
    // The three files agree in size but not in content, so any group found on this card comes from
    // the damage and not from the files.
    Put("A.TXT", std::string(700, 'a'));
    Put("B.TXT", std::string(700, 'b'));
    Put("C.TXT", std::string(700, 'c'));
  }

  void Put(const std::string& name, const std::string& content) {
    m_card.Mtools("mcopy", FatTestCard::Quote(m_card.HostFile(name, content)) + " ::/" + name);
  }

  // Where the root entry shortName11 lies in the image.
  size_t RootEntry(const std::string& shortName11) const {
    // The image is read anew on each call, so the search sees earlier patches.
    const std::string bytes = fatimage::ReadHostFile(m_card.Image());
    const size_t sector = Get16(bytes, 11);
    // The root folder follows the reserved sectors (word at 14) and the FATs, whose number is the
    // byte at 16 and whose length in sectors is the word at 22. The word at 11 gives the bytes per
    // sector.
    const size_t root = (Get16(bytes, 14) + static_cast<uint8_t>(bytes[16]) * size_t{Get16(bytes, 22)}) * sector;
    // The word at 17 is the number of root entries, 32 bytes each. A name is 8 + 3 characters
    // padded with blanks and without a dot, hence "B       TXT".
    for (size_t at = root; at < root + Get16(bytes, 17) * 32; at += 32)
      if (bytes.compare(at, 11, shortName11) == 0) return at;
    // ADD_FAILURE marks the test as failed without ending it, as the ASSERT forms cannot be used
    // in a function that returns a value.
    ADD_FAILURE() << "no entry " << shortName11;
    return 0;
  }

  void Patch(size_t at, const std::string& bytes) {
    // Opening for both input and output keeps the rest of the image; output alone would truncate
    // it. The tests patch before Attach, so the driver meets the damage from the start.
    std::fstream image(m_card.Image(), std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(static_cast<std::streamoff>(at));
    image.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // B.TXT takes A.TXT's first cluster: two entries, one chain.
  void CrossLinkBToA() {
    const std::string bytes = fatimage::ReadHostFile(m_card.Image());
    // Bytes 26 and 27 of an entry hold its first cluster. B.TXT keeps its own name and size, so
    // reading it now gives the 700 bytes of A.TXT.
    Patch(RootEntry("B       TXT") + 26, bytes.substr(RootEntry("A       TXT") + 26, 2));
  }

  std::string Read(const std::string& path) {
    platform::File file;
    std::string content(4096, '\0');
    size_t done = 0;
    if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting) ||
        !file.Read(content.data(), content.size(), &done))
      return "<unreadable>";
    // Cuts the buffer to what was read, so a comparison also checks the length. Files longer than
    // 4096 bytes would come back shortened.
    content.resize(done);
    return content;
  }

  FatTestCard m_card;
  CFSDupFileEnumerator m_finder;
};

TEST_F(DupCardTest, TwoEntriesOfOneNameAreLeftOutWithAWarning) {
  // The 11 bytes overwrite the name field alone, so B.TXT's size and chain now hang on a second
  // entry named A.TXT.
  Patch(RootEntry("B       TXT"), "A       TXT");
  m_card.Attach();
  StartTestLog({"AppLog_LogWarn"});
  m_finder.filters = AllFiles();
  m_finder.EnumDuplicateFiles("\\Storage Card");
  EXPECT_EQ(Grouped(m_finder), 0u) << "the one path read twice is no duplicate";
  // Both entries of the doubled name are left out, not just the second, because the path cannot
  // say which of the two files it means.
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
  // Equal identities come from the shared first cluster; the names and entries remain different.
  EXPECT_EQ(a.identity, b.identity);
  EXPECT_FALSE(a.identity == c.identity);

  m_finder.filters = AllFiles();
  m_finder.EnumDuplicateFiles("\\Storage Card");
  // A.TXT and B.TXT read as equal, yet grouping them would offer one for deletion while both need
  // the same clusters.
  EXPECT_EQ(Grouped(m_finder), 0u);

  for (const char* name : {"\\Storage Card\\B.TXT", "\\Storage Card\\A.TXT"}) {
    // Clearing the error code first means that the code checked below comes from this delete and
    // not from the one before.
    platform::SetLastErrorCode(platform::kErrorSuccess);
    EXPECT_FALSE(platform::FileSystem::DeleteFile(name)) << name;
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorDiskCorrupt) << name;
  }
  EXPECT_TRUE(platform::FileSystem::DeleteFile("\\Storage Card\\C.TXT")) << "an unshared chain still goes";
  // What the freed clusters would have taken: A keeps its bytes.
  platform::File file;
  // The new file needs four clusters. Had a refused delete freed the shared chain all the same,
  // its clusters could be handed out here and A.TXT would read as 'd'.
  ASSERT_TRUE(file.Open("\\Storage Card\\D.TXT", platform::File::kWrite, platform::File::kCreateNew));
  const std::string other(2000, 'd');
  ASSERT_TRUE(file.Write(other.data(), other.size()));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Read("\\Storage Card\\A.TXT"), std::string(700, 'a'));
}

// A chain that another chain's FAT link leads into is shared too.
TEST_F(DupCardTest, AChainAnotherLinksIntoIsNotFreed) {
  Put("LONG.BIN", std::string(3 * 512, 'l'));
  const std::string bytes = fatimage::ReadHostFile(m_card.Image());
  // On this fresh card the file's clusters lie in a row, so longFirst + 1 is its second cluster.
  // The link built from it is stored low byte first, as FAT16 entries are.
  const uint16_t longFirst = Get16(bytes, RootEntry("LONG    BIN") + 26);
  const uint16_t aFirst = Get16(bytes, RootEntry("A       TXT") + 26);
  const size_t sector = Get16(bytes, 11);
  const size_t fat = Get16(bytes, 14) * sector;
  const size_t fatBytes = Get16(bytes, 22) * sector;
  // A.TXT's single cluster links on into LONG.BIN's second cluster.
  const std::string link = {static_cast<char>((longFirst + 1) & 0xFF), static_cast<char>((longFirst + 1) >> 8)};
  // A FAT16 entry is two bytes, so the entry for cluster n lies n * 2 bytes into the table. Each
  // copy gets the same link, so the FATs agree and the shared chain is the one damage.
  for (size_t copy = 0; copy < static_cast<uint8_t>(bytes[16]); ++copy) Patch(fat + copy * fatBytes + aFirst * 2, link);
  m_card.Attach();
  // No other directory entry starts at LONG.BIN's first cluster. The driver can find the sharing
  // only by looking at the links of the FAT as well.
  EXPECT_FALSE(platform::FileSystem::DeleteFile("\\Storage Card\\LONG.BIN"));
  EXPECT_EQ(platform::LastErrorCode(), platform::kErrorDiskCorrupt);
  EXPECT_EQ(Read("\\Storage Card\\LONG.BIN"), std::string(3 * 512, 'l'));
}

class DupHostIdentityTest : public ::testing::Test {
 protected:
  TestDevice m_device;
  FinderTree m_tree{m_device};
  CFSDupFileEnumerator m_finder;
};

TEST_F(DupHostIdentityTest, HardLinksAndAVolumeInsideTheStoreAreOneFile) {
  m_tree.Put("t/a/one.bin", "one file, many names");
  std::filesystem::create_hard_link(m_tree.Host("t/a/one.bin"), m_tree.Host("t/b.bin"));
  m_finder.filters = AllFiles();
  m_finder.EnumDuplicateFiles("\\t");
  EXPECT_EQ(Grouped(m_finder), 0u);
  // The second name is dropped from the entries and not merely left ungrouped.
  EXPECT_EQ(m_finder.Entries().size(), 1u);

  // A folder volume whose host folder is \t of the object store.
  EXPECT_TRUE(platform::host::HostDevice::Close());
  platform::host::DeviceDescription description;
  // The volume's root is the host folder t/a, so one file can be reached as \t\a\one.bin, \t\b.bin
  // and \Network\one.bin.
  description.folderVolumes.push_back({"Network", m_tree.Host("t/a"), platform::host::FolderVolumeDescription::kNetwork});
  std::string error;
  // The description is saved while the device is closed, so that opening it again brings up the
  // new volume.
  ASSERT_TRUE(description.Save((m_device.Folder() / platform::host::DeviceFolder::kDescriptionFile).string(), &error));
  m_device.Open();
  m_finder.EnumDuplicateFiles("\\");
  EXPECT_EQ(Grouped(m_finder), 0u) << "\\t\\a\\one.bin is \\Network\\one.bin";
}

// Two equal files under one name each: the delete check sees a name that
// now reaches another file, and one file under two names.
TEST_F(DupHostIdentityTest, TheDeleteCheckComparesIdentitiesAndBytes) {
  using Check = CFSDupFileEnumerator::DeleteCheck;
  m_tree.Put("t/a.bin", "same bytes");
  m_tree.Put("t/b.bin", "same bytes");
  m_finder.filters = AllFiles();
  m_finder.EnumDuplicateFiles("\\t");
  ASSERT_EQ(Grouped(m_finder), 2u);
  // Copies that keep what the scan recorded. The checks below compare this older state with the
  // files as they are at each call.
  const DupFileEntry kept = m_finder.Entries()[0];
  const DupFileEntry duplicate = m_finder.Entries()[1];
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, duplicate), Check::kSafe);
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, kept), Check::kSameFile);
  m_tree.Put("t/b.bin", "other bytes");
  // The path still reaches the file that was listed, so the answer comes from comparing the bytes.
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, duplicate), Check::kDiffers);
  std::filesystem::remove(m_tree.Host("t/b.bin"));
  std::filesystem::create_hard_link(m_tree.Host("t/a.bin"), m_tree.Host("t/b.bin"));
  // The two paths now reach one file, yet the answer is not kSameFile: the duplicate's identity is
  // first compared with the one recorded by the scan.
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, duplicate), Check::kNotListed)
      << "b.bin is now another file: a.bin";
  // With the roles swapped, the stale entry is the one to keep, and the change is reported for
  // that side instead.
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(duplicate, kept), Check::kKeptChanged)
      << "the kept b.bin is now another file";
  std::filesystem::remove(m_tree.Host("t/b.bin"));
  // A path that reaches no file has its own answer, apart from one that reaches another file.
  EXPECT_EQ(CFSDupFileEnumerator::CheckBeforeDelete(kept, duplicate), Check::kGone);
}

}  // namespace
