// The duplicate finder on trees in the object store: its groups, masters
// and counters, the CRC and name rules, and fdupes as the oracle.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/TestHooks.h"
#include "tests/FatImageTools.h"
#include "tests/TestDevice.h"
#include "tests/app/TestLog.h"
#include "tests/tools/FinderTree.h"
#include "tools/duplicates/CFSDupFileEnumerator.h"

namespace {

using Groups = std::set<std::set<std::string>>;

// The baseline that the tests below copy and then alter one field at a time. The minimum of 1 byte
// keeps empty files out of the scan, and the CRC check is on, so equal size alone does not make a
// group.
DupFinderFilters AllFiles() {
  DupFinderFilters filters;
  filters.dwMinFileSizeToCheck = 1;
  filters.bCRCCheck = true;
  return filters;
}

// The groups of a scan as sets of device paths.
Groups GroupsOf(const CFSDupFileEnumerator& finder) {
  // The key is the index of a group's master in the entry list. A master carries its own index, so
  // it lands in the same set as its members, and the files that joined no group are skipped by
  // bDuplicate. Using sets makes a comparison independent of the order of the walk.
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
  // nMaster indexes the same list that is being read, and the list is in walk order. A master
  // therefore stands at or before each of its members, and for the master itself nMaster equals i.
  const auto& entries = finder.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].bDuplicate) continue;
    const size_t nMaster = static_cast<size_t>(entries[i].nMaster);
    EXPECT_LE(nMaster, i);
    EXPECT_TRUE(entries[nMaster].IsMaster(nMaster)) << entries[i].FullPath();
  }
}

// The tests run several scans on one finder, so a scan that kept entries of the one before would
// show up as extra groups. After Scan returns, the counters and entries of that scan can still be
// read from m_finder.
class DupFinderTest : public ::testing::Test {
 protected:
  Groups Scan(const DupFinderFilters& filters, const std::string& path = "\\t") {
    m_finder.filters = filters;
    m_finder.EnumDuplicateFiles(path);
    ExpectMastersFirst(m_finder);
    return GroupsOf(m_finder);
  }

  // The tree is built from the device, so the device must stay declared above it: members are
  // constructed in the order of their declaration and destroyed in reverse.
  TestDevice m_device;
  FinderTree m_tree{m_device};
  CFSDupFileEnumerator m_finder;
};

// The fourth file has the size of the others but another seed, so size alone would wrongly pull it
// in. It stays in the entry list without a group, hence 4 entries. The master is not counted as a
// duplicate: three equal files give 2 duplicates and 2 * 300 = 600 bytes.
TEST_F(DupFinderTest, ThreeEqualFilesFormOneGroupUnderTheFirst) {
  const std::string content = FinderTree::Random(300, 1);
  m_tree.Put("t/a/one.bin", content);
  m_tree.Put("t/b/two.bin", content);
  m_tree.Put("t/c/three.bin", content);
  m_tree.Put("t/c/other.bin", FinderTree::Random(300, 2));
  EXPECT_EQ(Scan(AllFiles()), (Groups{{"\\t\\a\\one.bin", "\\t\\b\\two.bin", "\\t\\c\\three.bin"}}));
  EXPECT_EQ(m_finder.Entries().size(), 4u);
  EXPECT_EQ(m_finder.FilesSeen(), 4u);
  EXPECT_EQ(m_finder.Duplicates(), 2u);
  EXPECT_EQ(m_finder.DuplicateBytes(), 600u);
  const DupFileEntry& master = m_finder.Entries()[m_finder.Entries()[1].nMaster];
  EXPECT_EQ(master.strName, "one.bin");
}

// A pair of different files of one size with one CRC-32: the CRC alone
// would call them equal.
TEST_F(DupFinderTest, EqualCrcIsNotEqualContent) {
  const auto [first, second] = FinderTree::EqualCrcPair("crafted ");
  // Were the two texts equal, the expected groups below would be wrong for a reason that has
  // nothing to do with the finder, so the test stops here.
  ASSERT_NE(first, second);
  m_tree.Put("t/first.txt", first);
  m_tree.Put("t/second.txt", second);
  // Now all three files agree in size and CRC. The real copy must still be found, while second.txt
  // stays out, which takes a comparison of the contents themselves.
  m_tree.Put("t/copy of first.txt", first);
  EXPECT_EQ(Scan(AllFiles()), (Groups{{"\\t\\first.txt", "\\t\\copy of first.txt"}}));
  EXPECT_EQ(m_finder.Duplicates(), 1u);
}

TEST_F(DupFinderTest, NamesSizesAndTheCrcSwitch) {
  m_tree.Put("t/x/Photo.JPG", "the same picture");
  m_tree.Put("t/y/photo.jpg", "the same picture");
  m_tree.Put("t/y/other.jpg", "the same picture");
  // The two blanks are deliberate: they bring this text to 16 bytes, the length of "the same
  // picture". The file differs in content alone, so it separates the scans with the CRC from those
  // without.
  m_tree.Put("t/y/size.jpg", "another  picture");
  m_tree.Put("t/z/empty1", "");
  m_tree.Put("t/z/empty2", "");
  m_tree.Put("t/z/s1", "ab");
  m_tree.Put("t/z/s2", "ab");

  DupFinderFilters strict = AllFiles();
  // Strict names demand equal names besides equal content, but the case of letters is ignored:
  // Photo.JPG pairs with photo.jpg. other.jpg drops out despite its equal content, and so do s1
  // and s2.
  strict.bStrictNameComparison = true;
  EXPECT_EQ(Scan(strict), (Groups{{"\\t\\x\\Photo.JPG", "\\t\\y\\photo.jpg"}}));

  DupFinderFilters noMinimum = AllFiles();
  // A minimum of 3 shuts out s1 and s2, which hold 2 bytes each, and leaves the three equal
  // pictures.
  noMinimum.dwMinFileSizeToCheck = 3;
  EXPECT_EQ(Scan(noMinimum), (Groups{{"\\t\\x\\Photo.JPG", "\\t\\y\\photo.jpg", "\\t\\y\\other.jpg"}}));
  // With 0 the empty files pass the size filter, yet the count stays at two groups: the pictures,
  // and s1 with s2.
  noMinimum.dwMinFileSizeToCheck = 0;
  EXPECT_EQ(Scan(noMinimum).size(), 2u) << "empty files never form a group";

  // Without the CRC, files of one size are taken to be equal.
  DupFinderFilters sizesOnly = noMinimum;
  sizesOnly.bCRCCheck = false;
  EXPECT_EQ(Scan(sizesOnly),
            (Groups{{"\\t\\x\\Photo.JPG", "\\t\\y\\photo.jpg", "\\t\\y\\other.jpg", "\\t\\y\\size.jpg"},
                    {"\\t\\z\\s1", "\\t\\z\\s2"}}));
  // The name rule works without the CRC too: of the four files of 16 bytes just the two photo
  // names remain together.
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
  // A hidden file is counted as seen before the filter drops it, so 3 files are seen but 2 become
  // entries.
  EXPECT_EQ(m_finder.FilesSeen(), 3u);
  EXPECT_EQ(m_finder.Entries().size(), 2u);

  // The first file's CRC cannot be read: it joins nothing, the others pair.
  StartTestLog({"AppLog_LogWarn"});
  // The hook makes one open fail, and the first open of the scan is for a.bin. AllFiles does not
  // skip hidden files, so c.bin takes part again and pairs with b.bin.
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
      // The abort is set from inside the scan, at the first candidate. The walk stops with one
      // entry in the list, so the two equal files never meet, and the scan ends with the same note
      // as one that found nothing.
      if (dwEvent == kEventCandidateFound) m_p->SetAbort(true);
    }
    CFSDupFileEnumerator* m_p;
  } canceller(&m_finder);
  m_finder.SetSink(&canceller);
  EXPECT_TRUE(Scan(AllFiles()).empty());
  EXPECT_EQ(m_finder.Entries().size(), 1u);
  const auto lines = TestLogLines(m_device);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "note:   No duplicate files found..."), lines.end());
}

// fdupes groups the files of one host folder; the finder must find the
// same groups in the same folder seen as the device's object store.
TEST_F(DupFinderTest, GroupsEqualThoseOfFdupes) {
  // The fixed seed builds the same tree on each run, so a failure can be repeated.
  std::mt19937 generator(11);
  for (int i = 0; i < 120; ++i) {
    const uint32_t kind = generator() % 4;
    // The remainder is taken before the product, so the sizes are 1, 1001 and 2001 bytes, or 0 for
    // kind 0. Files of kind 3 are equal when both their seed (7 to 11) and their size agree; the
    // other kinds get a seed of their own from i.
    const size_t size = kind == 0 ? 0 : 1 + generator() % 3 * 1000;  // few sizes: many size collisions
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
  // This limit must match the "-G 2" given to fdupes below. The equal pair in t/small has 1 byte,
  // so both sides must leave it out, as they must the many random files of 1 byte.
  filters.dwMinFileSizeToCheck = 2;
  const Groups found = Scan(filters);

  const fatimage::CommandResult fdupes = fatimage::Run("fdupes -r -q -n -G 2 " + fatimage::Quote(m_tree.Host("t")));
  ASSERT_EQ(fdupes.exitCode, 0) << fdupes.output;
  Groups expected;
  std::set<std::string> group;
  // fdupes parts its groups with blank lines. The extra line break makes sure that a blank line
  // also follows the last group, since a group is stored when one is met; surplus blank lines do
  // nothing because the set is empty then.
  std::istringstream lines(fdupes.output + "\n");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) {
      group.insert(m_tree.DevicePath(line));
    } else if (!group.empty()) {
      expected.insert(group);
      group.clear();
    }
  }
  // Guards the comparison: two empty results would be equal as well and would prove nothing.
  EXPECT_GT(expected.size(), 3u);
  EXPECT_EQ(found, expected);
}

}  // namespace
