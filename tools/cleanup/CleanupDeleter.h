#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cleanup/CollectResultList.h"

// What a cleanup matched and what its delete phase did.
struct CleanupOutcome {
  struct Deleted {
    bool bFolder;
    std::string strPath;
    uint64_t qwSize;  // 0 for a folder
  };
  struct Failed {
    bool bFolder;
    std::string strPath;
    std::string strError;
  };

  uint32_t dwMatchingFiles = 0;
  uint32_t dwMatchingFolders = 0;
  uint64_t qwTotalBytes = 0;
  uint32_t dwDeletedFiles = 0;
  uint32_t dwDeletedFolders = 0;
  uint64_t qwBytesReclaimed = 0;
  // The size of each result when it was counted (0 for a folder).
  std::vector<uint64_t> countedSizes;
  std::vector<Deleted> deleted;
  std::vector<Failed> failed;
};

// Told before each item is deleted, with the two lines a wait window shows.
class ICleanupProgress {
 public:
  virtual ~ICleanupProgress() = default;
  virtual void OnDeleting(const std::string& title, const std::string& details) = 0;
};

// The delete phase of a cleanup. Only the items the user kept checked are
// deleted, each checked again just before: it must still exist, still be
// a file or a folder as when it was collected, and not belong to the
// program. Files go first, in list order; then folders, deepest first, and
// only when empty. Nothing is forced: a read-only file or a folder that
// still holds something fails and is reported, the others go on. The space
// reclaimed counts each file as it was when deleted; a file that grew since
// it was counted adds its growth to the total file size too, so the report
// never claims more space back than the files it counts.
class CCleanupDeleter {
 public:
  // Starts the outcome afresh with the counts and total file size of the
  // results, their sizes as the walk found them.
  static void CountMatches(const std::vector<CollectResult>& results, CleanupOutcome* pOutcome);
  // checked[i] tells whether results[i] is to go. pProgress may be null.
  static void DeleteSelected(const std::vector<CollectResult>& results, const std::vector<bool>& checked,
                             CleanupOutcome* pOutcome, ICleanupProgress* pProgress);
};
