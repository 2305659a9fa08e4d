// A rule set on the folder of a storage card made by mkfs.fat and filled by
// mtools: the scan leaves the image as it was, the delete removes exactly
// the checked items, and fsck.fat and mdir agree with the result.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"
#include "tools/cleanup/CleanupDeleter.h"
#include "tools/cleanup/CollectResultList.h"
#include "tools/cleanup/FSCollect.h"

namespace {

// Folders end in "/" so that a file and a folder of one name differ, and the sorting makes the
// result independent of the order of the directory entries.
std::vector<std::string> ListedPaths(const std::string& image) {
  std::vector<std::string> paths;
  for (const fatimage::ListedEntry& entry : fatimage::ListTree(image))
    paths.push_back((entry.folder.empty() ? "" : entry.folder + "/") + entry.name + (entry.directory ? "/" : ""));
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(CleanupCardTest, ACardFolderIsCleanedAsCheckedAndStaysConsistent) {
  FatTestCard card;
  // FAT12 with 4 sectors to a cluster: 4 * 512 bytes make the 2 KB clusters that the size on disk
  // is checked against.
  ASSERT_NO_FATAL_FAILURE(card.MakeImage(2048, "-F 12 -s 4"));
  const auto put = [&](const std::string& path, const std::string& content) {
    ASSERT_EQ(fatimage::PutFile(card.Image(), path, content).exitCode, 0) << path;
  };
  for (const char* folder : {"Temp", "Temp/Cache files", "Temp/Empty", "DCIM"})
    ASSERT_EQ(fatimage::MakeFolder(card.Image(), folder).exitCode, 0) << folder;
  put("Temp/a long temporary name.tmp", std::string(5000, 'a'));
  put("Temp/Cache files/index.dat", std::string(700, 'i'));
  put("Temp/keep.tmp", "keep");
  put("DCIM/IMG_0001.JPG", std::string(3000, 'p'));
  put("old.tmp", "old");
  ASSERT_NO_FATAL_FAILURE(card.Attach());
  StartTestLog({"AppLog_LogErr", "AppLog_LogWarn"});

  CFSCollect collect;
  collect.SetStartFolder("\\%CARD1%");
  // The flags take the files below, the sub-folders but not \Temp itself, which is why Temp is
  // still there at the end.
  EXPECT_TRUE(collect.AddIncludeFolder("temp", "\\%CARD1%\\Temp", true, true, false, true, false, 0));
  EXPECT_TRUE(collect.AddIncludeFileRule("tmp", "*.tmp", true, 0));
  CCollectResultList results;
  const std::string before = fatimage::ReadHostFile(card.Image());
  collect.CollectFiles(false, &results);
  // Three files and two folders under Temp, and old.tmp through the file rule; the picture in DCIM
  // matches neither rule. The sizes 5000, 700, 4 and 3 take 3 + 1 + 1 + 1 clusters, 12288 bytes,
  // and the folders add nothing.
  ASSERT_EQ(results.Size(), 6u);
  EXPECT_EQ(collect.GetTotalSizeOnDisk(), 2048u * (3 + 1 + 1 + 1)) << "whole clusters of 2 KB";
  std::vector<bool> checked;
  for (const CollectResult& item : results.Items()) checked.push_back(item.strPath != "\\Storage Card\\Temp\\keep.tmp");

  // The same rules and start folder run again; only the flag differs, so it alone accounts for the
  // empty result.
  collect.SetFlags(CFSCollect::kSkipStorageCards);
  CCollectResultList skipped;
  collect.CollectFiles(false, &skipped);
  EXPECT_EQ(skipped.Size(), 0u);
  // Detaching comes before the comparison, so anything written on detach would count as a change
  // too.
  card.Detach();
  EXPECT_EQ(fatimage::ReadHostFile(card.Image()), before) << "a scan changes no byte of the card";

  ASSERT_NO_FATAL_FAILURE(card.Attach());
  CleanupOutcome outcome;
  CCleanupDeleter::CountMatches(results.Items(), &outcome);
  // Takes the counts made by CountMatches in the same outcome and adds to them. Five of the six
  // items are checked: three files and two folders.
  CCleanupDeleter::DeleteSelected(results.Items(), checked, &outcome, nullptr);
  EXPECT_EQ(outcome.dwDeletedFiles, 3u);
  EXPECT_EQ(outcome.dwDeletedFolders, 2u);
  ASSERT_EQ(outcome.failed.size(), 0u);
  card.Detach();

  const fatimage::CommandResult check = fatimage::Check(card.Image());
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(ListedPaths(card.Image()),
            (std::vector<std::string>{"DCIM/", "DCIM/IMG_0001.JPG", "Temp/", "Temp/keep.tmp"}));
}

}  // namespace
