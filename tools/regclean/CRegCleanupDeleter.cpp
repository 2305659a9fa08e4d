#include "tools/regclean/CRegCleanupDeleter.h"

#include <algorithm>
#include <iterator>
#include <set>

#include <fmt/format.h>

#include "app/AppLog.h"
#include "app/Lifecycle.h"
#include "app/RegHelpers.h"
#include "app/StringTable.h"
#include "platform/Clock.h"
#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "tools/regclean/CFileCheck.h"
#include "tools/regclean/CRegCleanup.h"
#include "tools/regclean/CRegCleanupReport.h"
#include "tools/regclean/CRegKeySet.h"

using platform::kErrorSuccess;

namespace {

constexpr const char* kBackupFolderName = "Backup";
constexpr const char* kBackupExtension = ".reg";

// Counts separators: "Software" has depth 0, "Software\Acme\App" has depth 2.
size_t Depth(const std::string& path) { return std::count(path.begin(), path.end(), '\\'); }

[[nodiscard]] bool ItemExists(const REGCLEANUPENTRY& entry) {
  if (entry.IsFile()) return platform::FileSystem::GetAttributes(entry.strPath) != platform::kInvalidFileAttributes;
  platform::RegKey hKey = platform::kRegKeyNone;
  if (platform::Registry::OpenKey(entry.hRoot, entry.strPath, &hKey) != kErrorSuccess) return false;
  const bool bExists =
      !entry.bIsValue || platform::Registry::QueryValue(hKey, entry.strValueName, nullptr, nullptr) == kErrorSuccess;
  platform::Registry::CloseKey(hKey);
  return bExists;
}

int OrderGroup(const REGCLEANUPENTRY& entry) {
  if (entry.IsValue()) return 0;
  return entry.IsKey() ? 1 : 2;
}

}  // namespace

std::vector<REGCLEANUPENTRY> CRegCleanupDeleter::DeletionOrder(std::vector<REGCLEANUPENTRY> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const REGCLEANUPENTRY& x, const REGCLEANUPENTRY& y) {
    if (OrderGroup(x) != OrderGroup(y)) return OrderGroup(x) < OrderGroup(y);
    return x.IsKey() && Depth(x.strPath) > Depth(y.strPath);
  });
  return entries;
}

bool CRegCleanupDeleter::Delete(const std::vector<REGCLEANUPENTRY>& confirmed, const RegistryCleanupSettings& settings,
                                const ItemCallback& onItem) {
  std::vector<REGCLEANUPENTRY> found;
  CRegCleanup scanner;
  scanner.SetSettings(settings);
  scanner.SetEntries(&found);
  scanner.SetSink(m_pScanSink);
  scanner.SetProgress(m_pScanProgress);
  scanner.Enumerate();
  std::vector<REGCLEANUPENTRY> doomed;
  std::vector<REGCLEANUPENTRY> refused;
  for (const REGCLEANUPENTRY& entry : DeletionOrder(confirmed)) (scanner.Holds(entry) ? doomed : refused).push_back(entry);
  if (!WriteBackup(doomed)) return false;
  for (const REGCLEANUPENTRY& entry : refused) Refuse(entry);
  for (const REGCLEANUPENTRY& entry : doomed) {
    if (onItem) onItem(entry);
    DeleteItem(entry);
  }
  FlushChangedRoots();
  return true;
}

std::string CRegCleanupDeleter::BackupFolder() { return CFSUtil::JoinPath(ApplicationFolder(), kBackupFolderName); }

std::string CRegCleanupDeleter::NewBackupPath() {
  const platform::SystemTime t = platform::Clock::LocalTime();
  const std::string stem = CFSUtil::JoinPath(
      BackupFolder(), fmt::format("Registry-{:04}-{:02}-{:02}-{:02}{:02}{:02}", t.wYear, t.wMonth, t.wDay, t.wHour,
                                  t.wMinute, t.wSecond));
  std::string path = stem + kBackupExtension;
  for (int n = 2; platform::FileSystem::GetAttributes(path) != platform::kInvalidFileAttributes; ++n)
    path = fmt::format("{}-{}{}", stem, n, kBackupExtension);
  return path;
}

bool CRegCleanupDeleter::WriteBackup(const std::vector<REGCLEANUPENTRY>& entries) {
  std::vector<platform::RegExportItem> all;
  for (const REGCLEANUPENTRY& entry : entries)
    if (!entry.IsFile()) all.push_back({entry.hRoot, entry.strPath, entry.bIsValue != 0, entry.strValueName});
  CRegKeySet keys;
  for (const platform::RegExportItem& item : all)
    if (!item.bValue) keys.Add(item.root, item.subKey);
  // The backup of a key holds its values and the keys below it already.
  std::vector<platform::RegExportItem> items;
  std::copy_if(all.begin(), all.end(), std::back_inserter(items), [&](const platform::RegExportItem& item) {
    return !keys.Covers(item.root, item.subKey, !item.bValue);
  });
  m_strBackupFile.clear();
  m_strBackupError.clear();
  if (items.empty()) return true;
  m_strBackupFile = m_strBackupTarget;
  if (m_strBackupFile.empty()) {
    // A folder that is there already is fine; one that cannot be made
    // fails the write below.
    (void)platform::FileSystem::CreateDirectory(BackupFolder());
    m_strBackupFile = NewBackupPath();
  }
  std::string text;
  uint32_t error = platform::Registry::ExportText(items, &text);
  if (error == kErrorSuccess && !platform::FileSystem::WriteFileAtomically(m_strBackupFile, text.data(), text.size()))
    error = platform::LastErrorCode();
  if (error == kErrorSuccess) {
    LogNotice("  Registry backup written to %s (%d items)", m_strBackupFile, static_cast<int>(items.size()));
    return true;
  }
  m_strBackupError = platform::ErrorCodeText(error);
  LogError("  Could not write the registry backup %s (%s); nothing is deleted", m_strBackupFile, m_strBackupError);
  return false;
}

void CRegCleanupDeleter::Refuse(const REGCLEANUPENTRY& entry) {
  const std::string text =
      ItemExists(entry) ? LoadStringText(kStrNoLongerFound) : platform::ErrorCodeText(platform::kErrorFileNotFound);
  LogWarning("  Not deleting %s: a new scan no longer finds it (%s)", CRegCleanupReport::EntryName(entry), text);
  m_failed.push_back({entry, text});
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
