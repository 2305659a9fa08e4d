/*
 * Turns the selected indices into deletions and sorts the outcomes into two lists. Delete has
 * DeletionOrder filter and sort the indices, then hands each entry to DeleteItem, which picks the
 * routine for its kind and adds the result to m_deleted or m_failed. FlushChangedRoots has to come
 * last: it learns the changed roots from m_deleted and can still move items from there to
 * m_failed, so neither list is final before Delete returns. Both lists keep growing when Delete is
 * called again.
 */
#include "tools/regclean/CRegCleanupDeleter.h"

#include <algorithm>
#include <set>

#include "app/AppLog.h"
#include "app/RegHelpers.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "storage/FSUtil.h"
#include "tools/regclean/CFileCheck.h"

using platform::kErrorSuccess;

namespace {

// Counts separators: "Software" has depth 0, "Software\Acme\App" has depth 2.
size_t Depth(const std::string& path) { return std::count(path.begin(), path.end(), '\\'); }

int OrderGroup(const REGCLEANUPENTRY& entry) {
  if (entry.IsValue()) return 0;
  return entry.IsKey() ? 1 : 2;
}

}  // namespace

std::vector<size_t> CRegCleanupDeleter::DeletionOrder(const std::vector<REGCLEANUPENTRY>& entries,
                                                      const std::vector<size_t>& selected) {
  std::vector<size_t> order;
  // An index past the end is dropped silently and appears in neither result list; an index given
  // twice stays twice.
  for (size_t i : selected)
    if (i < entries.size()) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const REGCLEANUPENTRY& x = entries[a];
    const REGCLEANUPENTRY& y = entries[b];
    if (OrderGroup(x) != OrderGroup(y)) return OrderGroup(x) < OrderGroup(y);
    // Both entries are in the same group here, so testing x alone is enough. Keys "A", "A\B\C" and
    // "A\B" have depths 0, 2 and 1 and come out as "A\B\C", "A\B", "A". Values, files and keys of
    // equal depth compare as equal, so the stable sort keeps them in the order of the selection.
    return x.IsKey() && Depth(x.strPath) > Depth(y.strPath);
  });
  return order;
}

void CRegCleanupDeleter::Delete(const std::vector<REGCLEANUPENTRY>& entries, const std::vector<size_t>& selected,
                                const ItemCallback& onItem) {
  for (size_t i : DeletionOrder(entries, selected)) {
    if (onItem) onItem(entries[i]);
    DeleteItem(entries[i]);
  }
  FlushChangedRoots();
}

void CRegCleanupDeleter::DeleteItem(const REGCLEANUPENTRY& entry) {
  uint64_t qwSize = 0;
  uint32_t error = kErrorSuccess;
  if (entry.IsFile()) {
    error = DeleteFile(entry, &qwSize);
  } else {
    error = entry.bIsValue ? DeleteValue(entry) : DeleteKey(entry);
  }
  if (error == kErrorSuccess) {
    m_deleted.push_back({entry, qwSize});
  } else {
    m_failed.push_back({entry, platform::ErrorCodeText(error)});
  }
}

uint32_t CRegCleanupDeleter::DeleteKey(const REGCLEANUPENTRY& entry) {
  const std::string key = RegKeyToText(entry.hRoot, entry.strPath);
  LogNotice("  Deleting registry key: [%s]", key);
  const uint32_t error = RegDeleteKey(entry.hRoot, entry.strPath);
  if (error != kErrorSuccess)
    LogWarning("  Could not delete registry key: [%s] (%s)", key, platform::ErrorCodeText(error));
  return error;
}

uint32_t CRegCleanupDeleter::DeleteValue(const REGCLEANUPENTRY& entry) {
  const std::string key = RegKeyToText(entry.hRoot, entry.strPath);
  LogNotice("  Deleting registry value: [%s]:%s", key, entry.strValueName);
  platform::RegKey hKey;
  uint32_t error = platform::Registry::OpenKey(entry.hRoot, entry.strPath, &hKey);
  if (error == kErrorSuccess) {
    error = RegDeleteValue(hKey, entry.strValueName);
    platform::Registry::CloseKey(hKey);
  }
  if (error != kErrorSuccess)
    LogWarning("  Could not delete registry value: [%s]:%s (%s)", key, entry.strValueName,
               platform::ErrorCodeText(error));
  return error;
}

// The file is checked again first: it must still be an ordinary file
// outside ROM, as when it was found.
uint32_t CRegCleanupDeleter::DeleteFile(const REGCLEANUPENTRY& entry, uint64_t* pqwSize) {
  LogNotice("  Deleting file: \"%s\"...", entry.strPath);
  *pqwSize = CFSUtil::GetFileSize(entry.strPath);
  uint32_t error = kErrorSuccess;
  if (!CFileCheck::IsOrdinaryFile(entry.strPath)) {
    // Tells a file that has vanished from one that is still there but no longer ordinary; the
    // second is reported as access denied.
    const bool bGone = platform::FileSystem::GetAttributes(entry.strPath) == platform::kInvalidFileAttributes;
    error = bGone ? platform::kErrorFileNotFound : platform::kErrorAccessDenied;
  } else if (!platform::FileSystem::DeleteFile(entry.strPath)) {
    error = platform::LastErrorCode();
  }
  if (error != kErrorSuccess)
    LogWarning("  Could not delete file '%s' (%s)", entry.strPath, platform::ErrorCodeText(error));
  return error;
}

void CRegCleanupDeleter::FlushChangedRoots() {
  // Collected before the loop, because the loop takes items out of m_deleted.
  std::set<platform::RegKey> roots;
  for (const DeletedItem& deleted : m_deleted)
    if (!deleted.entry.IsFile()) roots.insert(deleted.entry.hRoot);
  for (platform::RegKey root : roots) {
    const uint32_t error = platform::Registry::FlushKey(root);
    if (error == kErrorSuccess) continue;
    const std::string text = platform::ErrorCodeText(error);
    LogWarning("  Could not write the changes of %s to the device (%s)", RegRootText(root), text);
    // Moves the registry items of the failed root to the end and keeps the order within both
    // parts. They must be copied to m_failed before the erase, which destroys them.
    auto unwritten = std::stable_partition(m_deleted.begin(), m_deleted.end(), [root](const DeletedItem& item) {
      return item.entry.IsFile() || item.entry.hRoot != root;
    });
    for (auto it = unwritten; it != m_deleted.end(); ++it) m_failed.push_back({it->entry, text});
    m_deleted.erase(unwritten, m_deleted.end());
  }
}
