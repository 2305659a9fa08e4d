// The delete phase: only checked items go, each checked again just before,
// folders deepest first; nothing is forced and every failure is reported.

#include "tools/cleanup/CleanupDeleter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/TestHooks.h"
#include "tests/tools/cleanup/CleanupTestDevice.h"
#include "tools/cleanup/CleanupReport.h"
#include "tools/cleanup/FSCollect.h"

namespace {

// Holds one tree, one result list and one outcome for a test. Collect or a test fills the list,
// CountMatches starts the outcome, and DeleteSelected completes it, so the three steps must come
// in that order.
class CleanupDeleterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Put writes the single byte "x" when no content is given, so the seven files hold 4 + 1 + 1 +
    // 1 + 1 + 1 + 2 = 11 bytes. The names tell which file a test keeps, removes or replaces.
    m_device.Put("\\Temp\\a.tmp", "aaaa");
    m_device.Put("\\Temp\\kept.tmp");
    m_device.Put("\\Temp\\gone.tmp");
    m_device.Put("\\Temp\\kind.tmp");
    m_device.Put("\\Temp\\readonly.tmp", "r", platform::kAttrReadOnly);
    m_device.Put("\\Temp\\Full\\kept.txt");
    m_device.Put("\\Temp\\Sub\\c.tmp", "cc");
    m_device.Folder("\\Temp\\Sub\\Inner");
  }

  // The items the sets collect, in list order.
  void Collect(const std::vector<std::pair<std::string, std::string>>& sets) {
    for (const auto& [name, folder] : sets) {
      CFSCollect collect;
      collect.SetName(name);
      EXPECT_TRUE(collect.AddIncludeFolder(name, folder, true, true, false, true, false, 0));
      // The sets share one list, so the items of a later set follow those of an earlier one.
      collect.CollectFiles(false, &m_results);
    }
    // Counted once after all sets, when the list is complete, and before any delete.
    CCleanupDeleter::CountMatches(m_results.Items(), &m_outcome);
  }

  // Checks every item but those named.
  std::vector<bool> AllBut(const std::vector<std::string>& unchecked) const {
    // The flags are matched to the items by position, so the vector has one entry for each item in
    // list order.
    std::vector<bool> checked;
    for (const CollectResult& item : m_results.Items())
      checked.push_back(std::find(unchecked.begin(), unchecked.end(), item.strPath) == unchecked.end());
    return checked;
  }

  std::vector<std::string> Rows() const {
    // Each row starts with its kind: 0 for a summary line, 1 for a deleted file, 2 for a deleted
    // folder, 3 for a failure.
    std::vector<std::string> rows;
    for (const CleanupReportRow& row : CleanupReportRows(m_outcome))
      rows.push_back(std::to_string(row.kind) + " " + row.strLabel + " | " + row.strValue);
    return rows;
  }

  CleanupTestDevice m_device;
  CCollectResultList m_results;
  CleanupOutcome m_outcome;
};

TEST_F(CleanupDeleterTest, DeletesExactlyTheCheckedItemsAndReportsTheRest) {
  Collect({{"Temp", "\\Temp"}});
  EXPECT_EQ(m_outcome.dwMatchingFiles, 7u);
  EXPECT_EQ(m_outcome.dwMatchingFolders, 3u);
  EXPECT_EQ(m_outcome.qwTotalBytes, 4u + 1 + 1 + 1 + 1 + 1 + 2);
  // Between the scan and the delete one file goes and another becomes a folder.
  ASSERT_TRUE(platform::FileSystem::DeleteFile("\\Temp\\gone.tmp"));
  ASSERT_TRUE(platform::FileSystem::DeleteFile("\\Temp\\kind.tmp"));
  ASSERT_TRUE(platform::FileSystem::CreateDirectory("\\Temp\\kind.tmp"));

  // The folder Full is checked but the file in it is not, so removing Full has to fail with "not
  // empty" and leave both in place.
  CCleanupDeleter::DeleteSelected(m_results.Items(), AllBut({"\\Temp\\kept.tmp", "\\Temp\\Full\\kept.txt"}),
                                  &m_outcome, nullptr);

  for (const char* path : {"\\Temp\\a.tmp", "\\Temp\\Sub\\c.tmp", "\\Temp\\Sub\\Inner", "\\Temp\\Sub"})
    EXPECT_FALSE(m_device.Exists(path)) << path;
  for (const char* path : {"\\Temp\\kept.tmp", "\\Temp\\Full\\kept.txt", "\\Temp\\Full", "\\Temp\\kind.tmp"})
    EXPECT_TRUE(m_device.Exists(path)) << path;
  EXPECT_EQ(platform::FileSystem::GetAttributes("\\Temp\\readonly.tmp"), platform::kAttrReadOnly)
      << "a read-only file is not stripped of its attributes";
  // Four items go (a.tmp, c.tmp, Inner, Sub) and four fail (gone.tmp, kind.tmp, readonly.tmp,
  // Full). Sizes are cut to two decimals, not rounded: the 6 bytes reclaimed are 0.0058 KB and
  // show as 0.00, the 11 bytes in total are 0.0107 KB and show as 0.01.
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "0 Matching files: | 7",
                        "0 Matching folders: | 3",
                        "0 Total file size: | 0.01 KB",
                        "0 Deleted files: | 2",
                        "0 Deleted folders: | 2",
                        "0 Space reclaimed: | 0.00 KB",
                        "0 Failed to delete: | 4",
                        "0 Successfullly deleted: | 4",
                        "1   File: \"a.tmp\" (0.00 KB) | \\Temp\\a.tmp",
                        "1   File: \"c.tmp\" (0.00 KB) | \\Temp\\Sub\\c.tmp",
                        "2   Folder: \"Inner\" | \\Temp\\Sub\\Inner",
                        "2   Folder: \"Sub\" | \\Temp\\Sub",
                        "0 Failed to delete: | 4",
                        "3   File: \"\\Temp\\gone.tmp\" | The item no longer exists",
                        "3   File: \"\\Temp\\kind.tmp\" | The item is no longer a file",
                        "3   File: \"\\Temp\\readonly.tmp\" | Access is denied.",
                        "3   Folder: \"\\Temp\\Full\" | The directory is not empty.",
                    }));
}

// A file that grew between the count and the delete (a log being written)
// is counted as it was deleted, in the total as in the space reclaimed.
TEST_F(CleanupDeleterTest, TheReportCountsWhatWasDeleted) {
  Collect({{"Temp", "\\Temp\\Sub"}});
  ASSERT_EQ(m_outcome.qwTotalBytes, 2u);
  // The list still says 2 bytes for this file; the delete has to take the size anew.
  m_device.Put("\\Temp\\Sub\\c.tmp", std::string(5000, 'c'));
  CCleanupDeleter::DeleteSelected(m_results.Items(), AllBut({}), &m_outcome, nullptr);
  EXPECT_EQ(m_outcome.qwBytesReclaimed, 5000u);
  // The total moves from 2 to 5000 along with the space reclaimed, so the report never shows more
  // reclaimed than matched here.
  EXPECT_EQ(m_outcome.qwTotalBytes, 5000u);
  EXPECT_EQ(m_outcome.deleted.front().qwSize, 5000u);
}

// A folder collected before its parent (by another set) still goes first.
TEST_F(CleanupDeleterTest, FoldersGoDeepestFirstWhateverTheListOrder) {
  // The first set lists Inner, and the second adds its parent Sub behind it. A delete that merely
  // ran through the list backwards would reach Sub while Inner is still inside.
  Collect({{"Inner", "\\Temp\\Sub"}, {"Temp", "\\Temp"}});
  ASSERT_EQ(m_results.Items()[0].strPath, "\\Temp\\Sub\\c.tmp");
  ASSERT_EQ(m_results.Items()[1].strPath, "\\Temp\\Sub\\Inner");
  std::vector<bool> checked;
  // A match at position 0 means the path begins with \Temp\Sub, which selects c.tmp, Inner and
  // Sub.
  for (const CollectResult& item : m_results.Items())
    checked.push_back(item.strPath.rfind("\\Temp\\Sub", 0) == 0);
  CCleanupDeleter::DeleteSelected(m_results.Items(), checked, &m_outcome, nullptr);
  EXPECT_TRUE(m_outcome.failed.empty());
  EXPECT_EQ(m_outcome.dwDeletedFolders, 2u);
  EXPECT_FALSE(m_device.Exists("\\Temp\\Sub"));
}

TEST_F(CleanupDeleterTest, FailedDeletesAndTheProgramsFilesAreReportedNotForced) {
  m_device.Put("\\Program Files\\Klemmick\\Klemmick.exe");
  // Added by hand because the collector leaves the program's own files out; the deleter has to
  // refuse them by itself.
  m_results.Add(false, "\\Program Files\\Klemmick\\Klemmick.exe", 1, "Outside", "Include file");
  m_results.Add(false, "\\Temp\\a.tmp", 1, "Temp", "Include file");
  CCleanupDeleter::CountMatches(m_results.Items(), &m_outcome);
  // Makes the delete request fail as if another process had the file open.
  platform::TestHooks::FailRequest("FileSystem::DeleteFile", platform::kErrorSharingViolation);
  CCleanupDeleter::DeleteSelected(m_results.Items(), {true, true}, &m_outcome, nullptr);
  ASSERT_EQ(m_outcome.failed.size(), 2u);
  // The first item carries the deleter's own message and not the injected sharing error, which
  // shows up only for a.tmp.
  EXPECT_EQ(m_outcome.failed[0].strError, "The program needs this item");
  EXPECT_NE(m_outcome.failed[1].strError.find("being used by another process"), std::string::npos)
      << m_outcome.failed[1].strError;
  EXPECT_TRUE(m_device.Exists("\\Program Files\\Klemmick\\Klemmick.exe"));
  EXPECT_TRUE(m_device.Exists("\\Temp\\a.tmp"));
  EXPECT_TRUE(m_device.Logged("warn:   Could not delete file '\\Temp\\a.tmp' (" + m_outcome.failed[1].strError + ")"));
}

TEST_F(CleanupDeleterTest, NothingCheckedDeletesNothing) {
  Collect({{"Temp", "\\Temp"}});
  // The snapshot leaves out the log file, so the notice written below does not count as a change.
  const auto before = m_device.Snapshot();
  CCleanupDeleter::DeleteSelected(m_results.Items(), std::vector<bool>(m_results.Size(), false), &m_outcome, nullptr);
  EXPECT_EQ(m_device.Snapshot(), before);
  EXPECT_TRUE(m_device.Logged("note:   Nothing to delete..."));
}

}  // namespace
