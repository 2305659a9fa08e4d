#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Cfg.h"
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

  // Deletes the confirmed findings that a fresh scan with these settings
  // (those of the scan that offered them) still finds; onItem may be empty.
  void Delete(const std::vector<REGCLEANUPENTRY>& confirmed, const RegistryCleanupSettings& settings,
              const ItemCallback& onItem);

  const std::vector<DeletedItem>& Deleted() const { return m_deleted; }
  const std::vector<FailedItem>& Failed() const { return m_failed; }

 private:
  // The order items are deleted in: values, keys deepest first, files.
  static std::vector<REGCLEANUPENTRY> DeletionOrder(std::vector<REGCLEANUPENTRY> entries);
  void DeleteItem(const REGCLEANUPENTRY& entry);
  // A finding the fresh scan no longer finds: gone, or no longer a finding.
  void Refuse(const REGCLEANUPENTRY& entry);
  uint32_t DeleteKey(const REGCLEANUPENTRY& entry);
  uint32_t DeleteValue(const REGCLEANUPENTRY& entry);
  uint32_t DeleteFile(const REGCLEANUPENTRY& entry, uint64_t* pqwSize);
  void FlushChangedRoots();

  std::vector<DeletedItem> m_deleted;
  std::vector<FailedItem> m_failed;
};
