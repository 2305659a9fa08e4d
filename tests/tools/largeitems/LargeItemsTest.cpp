// The large-file and large-folder finders: the kept lists and their order,
// the filters, and find and mdir as the oracles of sizes and counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"
#include "tests/FatImageTools.h"
#include "tests/storage/CardTestDevice.h"
#include "tests/tools/FinderTree.h"
#include "tools/largeitems/CFSLargeFileEnumerator.h"
#include "tools/largeitems/CFSLargeFolderEnumerator.h"

namespace {

// Far above the number of files and folders the tests create, so the limit on kept items cuts
// nothing and the full lists can be compared.
constexpr uint32_t kEverything = 100000;

LargeItemFilters NoFilters() { return LargeItemFilters(); }

// Keeps the order of the entries, so comparing the result checks the sorting as well as the sizes.
std::vector<uint64_t> Sizes(const std::vector<LargeFileEntry>& entries) {
  std::vector<uint64_t> sizes;
  for (const LargeFileEntry& entry : entries) sizes.push_back(entry.qwSize);
  return sizes;
}

// Lines of `find` output, each "size path".
std::vector<std::pair<uint64_t, std::string>> FindFiles(const std::string& host) {
  // The line break is escaped twice, so that find receives the two characters \n and expands them
  // itself. Quote guards the host path on its way through the shell.
  const fatimage::CommandResult found = fatimage::Run("find " + fatimage::Quote(host) + " -type f -printf '%s %p\\n'");
  EXPECT_EQ(found.exitCode, 0) << found.output;
  std::vector<std::pair<uint64_t, std::string>> files;
  std::istringstream lines(found.output);
  for (std::string line; std::getline(lines, line);) {
    // The split is at the first blank. The size holds none, so a path with blanks stays whole: "8
    // /x/s2 tie" gives 8 and "/x/s2 tie".
    const size_t space = line.find(' ');
    files.emplace_back(std::stoull(line.substr(0, space)), line.substr(space + 1));
  }
  return files;
}

class LargeItemsTest : public ::testing::Test {
 protected:
  // A tree of random sizes, some folders deep, one hidden.
  void PutRandomTree() {
    // The fixed seed gives the same tree each run. Files lie 0 to 3 folders deep under t, and with
    // just three folder names the paths repeat, so folders come to share files and to nest.
    std::mt19937 generator(5);
    for (int i = 0; i < 80; ++i) {
      std::string folder = "t";
      for (int depth = generator() % 4; depth > 0; --depth) folder += "/f" + std::to_string(generator() % 3);
      m_tree.Put(folder + "/file" + std::to_string(i), std::string(generator() % 5000, 'x'));
    }
    // A folder without files must still be listed and measured, with a size and counts of 0.
    m_tree.Folder("t/empty");
  }

  TestDevice m_device;
  FinderTree m_tree{m_device};
};

TEST_F(LargeItemsTest, KeepsTheLargestFilesLargestFirst) {
  // The names run from s101 to s112, three digits each, so that their order by name is also their
  // order by size.
  for (int size = 1; size <= 12; ++size) m_tree.Put("t/s" + std::to_string(100 + size), std::string(size, 'x'));
  CFSLargeFileEnumerator finder;
  // A count of 0 falls back on nMaxFileCount, which is 10 by default. Of the sizes 1 to 12, the
  // sizes 2 and 1 are therefore pushed out.
  finder.EnumLargeFiles("\\t", 0);
  EXPECT_EQ(Sizes(finder.Entries()), (std::vector<uint64_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
  finder.EnumLargeFiles("\\t", 5);
  EXPECT_EQ(Sizes(finder.Entries()), (std::vector<uint64_t>{12, 11, 10, 9, 8}));
  // The count of 5 passed above held for that scan alone and did not overwrite the finder's own
  // limit.
  EXPECT_EQ(finder.nMaxFileCount, 10u);

  // Two files of one size for the last place: the one met first stays.
  m_tree.Put("t/s2 tie", std::string(8, 'y'));
  finder.EnumLargeFiles("\\t", 5);
  EXPECT_EQ(finder.Entries().back().strPath, "\\t\\s108");
}

TEST_F(LargeItemsTest, FilesEqualFindSortedBySize) {
  PutRandomTree();
  CFSLargeFileEnumerator finder;
  finder.filters = NoFilters();
  finder.EnumLargeFiles("\\t", kEverything);
  auto expected = FindFiles(m_tree.Host("t"));
  // Files of equal size may come out of this sort in any order, and the finder's order among them
  // may differ. So the sizes are compared as a sequence, and the paths separately, grouped by
  // size.
  std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<uint64_t> expectedSizes;
  std::multimap<uint64_t, std::string> expectedPaths;
  for (const auto& [size, host] : expected) {
    expectedSizes.push_back(size);
    expectedPaths.emplace(size, m_tree.DevicePath(host));
  }
  EXPECT_EQ(Sizes(finder.Entries()), expectedSizes);
  std::multimap<uint64_t, std::string> paths;
  for (const LargeFileEntry& entry : finder.Entries()) paths.emplace(entry.qwSize, entry.strPath);
  // Equal counts together with the search below make the check work both ways: a path missing from
  // the scan would show in the count, and a wrong one would not be found under its size.
  EXPECT_EQ(paths.size(), expectedPaths.size());
  for (const auto& [size, path] : paths) {
    const auto [from, to] = expectedPaths.equal_range(size);
    EXPECT_TRUE(std::any_of(from, to, [&](const auto& e) { return e.second == path; })) << path;
  }
}

// Each folder counts its whole sub-tree: the figures of `find` below it.
TEST_F(LargeItemsTest, FolderSumsAndCountsEqualFind) {
  PutRandomTree();
  CFSLargeFolderEnumerator finder;
  finder.filters = NoFilters();
  finder.nMaxFolderCount = kEverything;
  finder.EnumLargeFolders("\\t");
  // The minimum depth of 1 leaves out t itself, since the folder where a scan starts is not among
  // its entries.
  const fatimage::CommandResult folders = fatimage::Run("find " + fatimage::Quote(m_tree.Host("t")) + " -mindepth 1 -type d");
  size_t nFolders = 0;
  std::istringstream lines(folders.output);
  for (std::string host; std::getline(lines, host); ++nFolders) {
    const std::string path = m_tree.DevicePath(host);
    const auto entry = std::find_if(finder.Entries().begin(), finder.Entries().end(),
                                    [&](const LargeFolderEntry& e) { return e.strPath == path; });
    // This has to stop the test, because entry is dereferenced below.
    ASSERT_NE(entry, finder.Entries().end()) << path;
    uint64_t qwSize = 0;
    const auto files = FindFiles(host);
    for (const auto& file : files) qwSize += file.first;
    // The folder itself is not counted, in line with dwFolders, which holds the folders below an
    // entry at any depth.
    const std::string subFolders =
        fatimage::Run("find " + fatimage::Quote(host) + " -mindepth 1 -type d | wc -l").output;
    EXPECT_EQ(entry->qwSize, qwSize) << path;
    // In the object store the size on disk is the plain sum of the file sizes. Rounding to
    // clusters is checked on a card further down.
    EXPECT_EQ(entry->qwSizeOnDisk, qwSize) << path;
    EXPECT_EQ(entry->dwFiles, files.size()) << path;
    EXPECT_EQ(entry->dwFolders, std::stoul(subFolders)) << path;
  }
  // No folder is left out and none is counted twice: the number measured, the number kept and the
  // lines of find all agree.
  EXPECT_EQ(finder.FoldersMeasured(), nFolders);
  EXPECT_EQ(finder.Entries().size(), nFolders);
  for (size_t i = 1; i < finder.Entries().size(); ++i)
    EXPECT_GE(finder.Entries()[i - 1].qwSize, finder.Entries()[i].qwSize);
}

TEST_F(LargeItemsTest, HiddenFoldersAndTheMessageQueueFile) {
  m_tree.Put("Windows/MsgQueueDataFileMicrosoftSMS.dat", std::string(5000, 'q'));
  m_tree.Put("Windows/small.txt", "abc");
  m_tree.Put("t/hidden/inner/big.bin", std::string(3000, 'b'));
  ASSERT_TRUE(platform::FileSystem::SetAttributes("\\t\\hidden", platform::kAttrHidden));

  CFSLargeFolderEnumerator folders;
  // These are the settings' defaults, not the open filters of the tests above, so hidden folders
  // and the queue file get their special handling.
  folders.ApplySettings(CCfg::Defaults().largeFolders);
  folders.EnumLargeFolders("\\");
  std::map<std::string, LargeFolderEntry> byPath;
  for (const LargeFolderEntry& entry : folders.Entries()) byPath[entry.strPath] = entry;
  // A hidden folder gets no entry of its own, but the walk still goes into it: its inner folder is
  // listed, and the 3000 bytes of big.bin count towards \t.
  EXPECT_EQ(byPath.count("\\t\\hidden"), 0u);
  ASSERT_EQ(byPath.count("\\t\\hidden\\inner"), 1u);
  EXPECT_EQ(byPath["\\t"].qwSize, 3000u);
  // The 3 bytes are those of small.txt. The 5000 bytes of the queue file would otherwise make
  // \Windows the largest folder.
  EXPECT_EQ(byPath["\\Windows"].qwSize, 3u);
  EXPECT_EQ(byPath["\\Windows"].dwFiles, 2u) << "the queue file is counted, not measured";

  CFSLargeFileEnumerator files;
  files.ApplySettings(CCfg::Defaults().largeFiles);
  files.EnumLargeFiles("\\", 0);
  for (const LargeFileEntry& entry : files.Entries()) EXPECT_EQ(entry.strPath.find("MsgQueue"), std::string::npos);

  // A count of 0 or less in the settings keeps one item; a new scan starts afresh.
  LargeFolderSettings one = CCfg::Defaults().largeFolders;
  one.nMaxFolderCount = 0;
  folders.ApplySettings(one);
  folders.EnumLargeFolders("\\");
  // Both \t and \t\hidden\inner measure 3000 bytes, and the outer folder is the one that keeps the
  // single place.
  ASSERT_EQ(folders.Entries().size(), 1u);
  EXPECT_EQ(folders.Entries()[0].strPath, "\\t");
}

// On a card the figures are those mdir lists, sizes on disk rounded up to
// the card's clusters; the card's own folder is a mount point.
TEST(LargeFoldersCardTest, CardFoldersEqualMdir) {
  CardTestDevice device;
  // A FAT12 image of 4 MiB with 4 sectors to the cluster. With sectors of 512 bytes that makes the
  // 2048 bytes of kCluster below; the two must be changed together.
  const std::string image = device.MakeCard("card.img", 4u << 20, "-F 12 -s 4");
  std::mt19937 generator(3);
  for (const char* folder : {"A", "A/B", "A/B/C", "D"}) EXPECT_EQ(fatimage::MakeFolder(image, folder).exitCode, 0);
  for (int i = 0; i < 20; ++i) {
    // The remainder deals out four files to each of the five places, the card's root included.
    // Files in the root belong to none of the folders compared below.
    const std::string folder = std::vector<std::string>{"", "A/", "A/B/", "A/B/C/", "D/"}[i % 5];
    EXPECT_EQ(fatimage::PutFile(image, folder + "f" + std::to_string(i), std::string(generator() % 9000, 'z')).exitCode,
              0);
  }
  // The host tools have filled the image by now. It is attached before the device opens, and the
  // disk and file system layers start after that.
  device.AddCard(image, "Storage Card", "DSK1:");
  device.Open();
  ASSERT_TRUE(CDsk::Initialize());
  ASSERT_TRUE(CFSUtil::Initialize());

  CFSLargeFolderEnumerator finder;
  finder.filters = NoFilters();
  finder.nMaxFolderCount = kEverything;
  finder.EnumLargeFolders("\\");
  std::map<std::string, LargeFolderEntry> byPath;
  for (const LargeFolderEntry& entry : finder.Entries()) byPath[entry.strPath] = entry;
  EXPECT_EQ(byPath.count("\\Storage Card"), 0u);

  constexpr uint64_t kCluster = 2048;
  const std::vector<fatimage::ListedEntry> listed = fatimage::ListTree(image);
  for (const char* folder : {"A", "A/B", "A/B/C", "D"}) {
    LargeFolderEntry expected;
    const std::string prefix = std::string(folder);
    for (const fatimage::ListedEntry& entry : listed) {
      // Takes the entries directly in the folder and those further down. The slash in the prefix
      // keeps a folder "AB" from counting as part of "A". For "A" the folders B and C both count,
      // so dwFolders is 2.
      if (entry.folder != prefix && entry.folder.rfind(prefix + "/", 0) != 0) continue;
      if (entry.directory) {
        ++expected.dwFolders;
        continue;
      }
      ++expected.dwFiles;
      expected.qwSize += entry.size;
      // Each file is rounded up by itself, not the sum: 2049 bytes take (2049 + 2047) / 2048 = 2
      // clusters, or 4096 bytes, while an empty file takes 0.
      expected.qwSizeOnDisk += (entry.size + kCluster - 1) / kCluster * kCluster;
    }
    std::string path = "\\Storage Card\\" + prefix;
    std::replace(path.begin(), path.end(), '/', '\\');
    // Must come before the lookup below, since operator[] would quietly add an entry of zeros for
    // a missing path.
    ASSERT_EQ(byPath.count(path), 1u) << path;
    const LargeFolderEntry& found = byPath[path];
    EXPECT_EQ(found.dwFiles, expected.dwFiles) << path;
    EXPECT_EQ(found.dwFolders, expected.dwFolders) << path;
    EXPECT_EQ(found.qwSize, expected.qwSize) << path;
    EXPECT_EQ(found.qwSizeOnDisk, expected.qwSizeOnDisk) << path;
  }
  CFSUtil::Finalize();
}

}  // namespace
