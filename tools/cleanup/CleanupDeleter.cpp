/*
 * Deletes the checked items of a cleanup search and records in the outcome what was matched,
 * deleted and refused. CountMatches must run first: it resets the outcome and notes the size of
 * each item, and DeleteSelected does nothing while the counts are zero. Files go before folders,
 * so that folders are empty by the time they are removed. Results, check marks and counted sizes
 * belong together by index. One failed item is logged and listed, and the work goes on with the
 * next.
 */
#include "app/SizeText.h"
#include "tools/cleanup/CleanupDeleter.h"

#include <algorithm>

#include "app/AppLog.h"
#include "app/ProtectedPaths.h"
#include "app/StringTable.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"

namespace {

std::string SizeText(uint64_t bytes) { return FormatSize(bytes, false, true); }

// A folder inside another has at least one backslash more: "\Temp\Old" counts 2 and
// "\Temp\Old\Logs" counts 3.
size_t Depth(const std::string& path) { return std::count(path.begin(), path.end(), '\\'); }

// Why an item must not be deleted now, or "" when it may.
std::string Refusal(const CollectResult& item, const CProtectedPaths& protectedPaths) {
  // Asked again right before each deletion, because the disk may have changed since the search.
  // Protection comes first, so a protected path is refused whether or not it still exists. A path
  // that was collected as a file and is now a folder, or the reverse, is refused too.
  if (protectedPaths.Contains(item.strPath)) return LoadStringText(kStrProtectedItem);
  const uint32_t attributes = platform::FileSystem::GetAttributes(item.strPath);
  if (attributes == platform::kInvalidFileAttributes) return LoadStringText(kStrGoneItem);
  const bool bFolder = (attributes & platform::kAttrDirectory) != 0;
  if (bFolder != item.bFolder) return LoadStringText(item.bFolder ? kStrNoLongerFolder : kStrNoLongerFile);
  return "";
}

void DeleteFiles(const std::vector<CollectResult>& results, const std::vector<bool>& checked,
                 const CProtectedPaths& protectedPaths, CleanupOutcome* pOutcome, ICleanupProgress* pProgress) {
  uint32_t number = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const CollectResult& item = results[i];
    if (item.bFolder || !checked[i]) continue;
    // The size has to be read while the file still exists; it is used for the progress text and,
    // after the deletion, for the sums.
    const uint64_t size = CFSUtil::GetFileSize(item.strPath);
    if (pProgress)
      pProgress->OnDeleting(
          FormatText(LoadStringText(kStrCleanupDeletingFile), CFSUtil::GetFileNamePart(item.strPath)),
          FormatText(LoadStringText(kStrCleanupDeletingFileDetails), ++number, pOutcome->dwMatchingFiles,
                     SizeText(size), SizeText(pOutcome->qwBytesReclaimed)));
    LogNotice("  Deleting file '%s' (%I64d bytes)...", item.strPath, size);
    std::string error = Refusal(item, protectedPaths);
    if (error.empty() && !platform::FileSystem::DeleteFile(item.strPath))
      error = platform::ErrorCodeText(platform::LastErrorCode());
    if (!error.empty()) {
      LogWarning("  Could not delete file '%s' (%s)", item.strPath, error);
      pOutcome->failed.push_back({false, item.strPath, error});
      continue;
    }
    ++pOutcome->dwDeletedFiles;
    pOutcome->qwBytesReclaimed += size;
    // A file may have grown since it was counted. If it was counted at 100 bytes and has 150 now,
    // 150 are added to the reclaimed bytes and 50 to the total, so the reclaimed part does not
    // outgrow the total. A file that shrank leaves the total as it was. The bounds test covers an
    // outcome without counted sizes.
    if (i < pOutcome->countedSizes.size() && size > pOutcome->countedSizes[i])
      pOutcome->qwTotalBytes += size - pOutcome->countedSizes[i];
    pOutcome->deleted.push_back({false, item.strPath, size});
  }
}

// Children were collected after their parents, so the reverse order
// already puts most of them first; sorting by depth makes sure.
void DeleteFolders(const std::vector<CollectResult>& results, const std::vector<bool>& checked,
                   const CProtectedPaths& protectedPaths, CleanupOutcome* pOutcome, ICleanupProgress* pProgress) {
  std::vector<size_t> order;
  // The decrement sits in the condition because an unsigned index cannot go below 0: the body sees
  // size - 1 down to 0, and an empty list is never entered.
  for (size_t i = results.size(); i-- > 0;)
    if (results[i].bFolder && checked[i]) order.push_back(i);
  // Deepest folders come first, since a parent can only be removed after its subfolders. The sort
  // is stable, so folders of equal depth keep the reversed order of collection.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return Depth(results[a].strPath) > Depth(results[b].strPath); });
  uint32_t number = 0;
  for (size_t i : order) {
    const CollectResult& item = results[i];
    if (pProgress)
      pProgress->OnDeleting(
          FormatText(LoadStringText(kStrCleanupDeletingFolder), CFSUtil::GetFileNamePart(item.strPath)),
          FormatText(LoadStringText(kStrCleanupDeletingFolderDetails), ++number, pOutcome->dwMatchingFolders));
    LogNotice("  Deleting folder '%s'...", item.strPath);
    // A folder that cannot be removed, for instance because an unchecked file is still in it, ends
    // up in the failed list with the system's error text, and its parents are still tried
    // afterwards.
    std::string error = Refusal(item, protectedPaths);
    if (error.empty() && !platform::FileSystem::RemoveDirectory(item.strPath))
      error = platform::ErrorCodeText(platform::LastErrorCode());
    if (!error.empty()) {
      LogWarning("  Could not delete folder '%s' (%s)", item.strPath, error);
      pOutcome->failed.push_back({true, item.strPath, error});
      continue;
    }
    ++pOutcome->dwDeletedFolders;
    pOutcome->deleted.push_back({true, item.strPath, 0});
  }
}

}  // namespace

void CCleanupDeleter::CountMatches(const std::vector<CollectResult>& results, CleanupOutcome* pOutcome) {
  *pOutcome = CleanupOutcome();
  for (const CollectResult& item : results) {
    ++(item.bFolder ? pOutcome->dwMatchingFolders : pOutcome->dwMatchingFiles);
    // Folders get a 0 entry rather than none, so that countedSizes keeps the same indexes as the
    // results.
    pOutcome->countedSizes.push_back(item.bFolder ? 0 : item.qwSize);
    pOutcome->qwTotalBytes += item.qwSize;
  }
}

void CCleanupDeleter::DeleteSelected(const std::vector<CollectResult>& results, const std::vector<bool>& checked,
                                     CleanupOutcome* pOutcome, ICleanupProgress* pProgress) {
  const bool bAnyChecked = std::find(checked.begin(), checked.end(), true) != checked.end();
  // The size comparison matters for memory access: both passes read checked[i] for indexes of
  // results without a test of their own. On this early return the outcome stays as CountMatches
  // left it.
  if (pOutcome->dwMatchingFiles + pOutcome->dwMatchingFolders == 0 || !bAnyChecked ||
      checked.size() != results.size()) {
    LogNotice("  Nothing to delete...");
    return;
  }
  // Built once per run, so both passes judge paths by the same set of protected paths.
  const CProtectedPaths protectedPaths;
  DeleteFiles(results, checked, protectedPaths, pOutcome, pProgress);
  DeleteFolders(results, checked, protectedPaths, pOutcome, pProgress);
}
