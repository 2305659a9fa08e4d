#pragma once

#include <memory>
#include <string_view>

namespace platform {

// Keeps the other programs on the device out of one folder's files for the
// length of a change that reads them first: finding a free name and
// writing the file of it, or loading a file, changing it and saving it.
// Every program that makes such changes in the folder takes the lock
// there. A folder of the object store is locked on the host; a storage
// card is used by one program at a time, so its folders need no lock.
class FolderLock {
 public:
  // Waits while another program holds the folder, up to a limit. Held()
  // then tells whether the lock was had; if not, the last error says why
  // (kErrorSharingViolation while another program keeps it).
  explicit FolderLock(std::string_view folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
