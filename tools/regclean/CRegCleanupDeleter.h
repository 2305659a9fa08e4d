#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "app/IProgressSink.h"
#include "tools/regclean/IRegScanProgress.h"
#include "tools/regclean/RegCleanupEntry.h"

// Deletes the findings of a registry cleanup that the user confirmed, and
// keeps what happened to each for the report. A finding is named by what
// it is (kind, root, key path, value name or file path), never by its
// place in a list: a fresh scan looks for every one of them first, and one
// that scan no longer finds is refused (another program may have changed
// the registry since the user looked). Values go before keys and keys
// deepest first, so every item is deleted before any key above it and none
// is found gone because its key went first. Each changed root is written
// to the device once, after the pass: when that fails, the items of that
// root are reported as failures, since the device still holds them. Files
// are deleted as they are, never stripped of their attributes.
//
// Before anything is deleted, every key that will be (with everything
// below it) and every value are written to a .reg backup: by default a new
// file named by the date and time in the folder "Backup" of the program's
// folder. Importing it puts them back as they were. A backup that cannot be
// written stops the delete before anything is removed.
class CRegCleanupDeleter {
 public:
  struct DeletedItem {
    REGCLEANUPENTRY entry;
    uint64_t qwSize = 0;  // files only
  };
  struct FailedItem {
    REGCLEANUPENTRY entry;
    std::string strError;  // the system's text
  };
  // Called before each item is deleted.
  using ItemCallback = std::function<void(const REGCLEANUPENTRY&)>;

  // The device path of the backup instead of a new file in the backup
  // folder; a file of that name is replaced.
  void SetBackupFile(std::string path) { m_strBackupTarget = std::move(path); }
  // What the fresh scan tells of its checks, as a scan would (either may
  // be null).
  void SetScanProgress(IProgressSink* pSink, IRegScanProgress* pProgress) {
    m_pScanSink = pSink;
    m_pScanProgress = pProgress;
  }

  // Deletes the confirmed findings that a fresh scan with these settings
  // (those of the scan that offered them) still finds; onItem may be empty.
  // false when the backup could not be written: then nothing was deleted.
  [[nodiscard]] bool Delete(const std::vector<REGCLEANUPENTRY>& confirmed, const RegistryCleanupSettings& settings,
                            const ItemCallback& onItem);

  const std::vector<DeletedItem>& Deleted() const { return m_deleted; }
  const std::vector<FailedItem>& Failed() const { return m_failed; }
  // The device path of the last delete's backup, empty when no key or
  // value was to be deleted; the reason it could not be written, empty
  // when it was.
  const std::string& BackupFile() const { return m_strBackupFile; }
  const std::string& BackupError() const { return m_strBackupError; }

  // The folder "Backup" of the program's folder.
  static std::string BackupFolder();

 private:
  // The order items are deleted in: values, keys deepest first, files.
  static std::vector<REGCLEANUPENTRY> DeletionOrder(std::vector<REGCLEANUPENTRY> entries);
  void DeleteItem(const REGCLEANUPENTRY& entry);
  // A finding the fresh scan no longer finds: gone, or no longer a finding.
  void Refuse(const REGCLEANUPENTRY& entry);
  [[nodiscard]] uint32_t DeleteKey(const REGCLEANUPENTRY& entry);
  [[nodiscard]] uint32_t DeleteValue(const REGCLEANUPENTRY& entry);
  [[nodiscard]] uint32_t DeleteFile(const REGCLEANUPENTRY& entry, uint64_t* pqwSize);
  void FlushChangedRoots();
  // Writes the keys and values among the entries to the backup; false,
  // with the reason kept, when it cannot be written.
  [[nodiscard]] bool WriteBackup(const std::vector<REGCLEANUPENTRY>& entries);
  // A name in the backup folder that no file has: the date and time.
  static std::string NewBackupPath();

  std::vector<DeletedItem> m_deleted;
  std::vector<FailedItem> m_failed;
  std::string m_strBackupTarget;  // SetBackupFile's path
  IProgressSink* m_pScanSink = nullptr;
  IRegScanProgress* m_pScanProgress = nullptr;
  std::string m_strBackupFile;
  std::string m_strBackupError;
};
