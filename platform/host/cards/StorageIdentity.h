#pragma once

#include <sys/types.h>

#include <string>

namespace platform::host {

// What a card's image file or block device is on the host, whatever path
// names it: one medium attached twice would show every file under two
// folders, and a duplicate finder would offer to delete the only copy.
class StorageIdentity {
 public:
  // false with a message when the path cannot be examined.
  [[nodiscard]] static bool Of(const std::string& hostPath, StorageIdentity* identity, std::string* error);

  // The same file, the same device, or a partition and the disk it lies on.
  bool Overlaps(const StorageIdentity& other) const;

 private:
  bool m_block = false;
  dev_t m_device = 0;  // a file's file system, or a block device's number
  ino_t m_inode = 0;
  dev_t m_disk = 0;    // a partition's whole disk, else m_device
};

}  // namespace platform::host
