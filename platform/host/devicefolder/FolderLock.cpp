#include "platform/FolderLock.h"

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/host/FileLock.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/objectstore/MountTable.h"

namespace platform {

struct FolderLock::Impl {
  host::FileLock lock;
  bool bHeld = false;
};

FolderLock::FolderLock(std::string_view folder) : m_impl(std::make_unique<Impl>()) {
  host::HostDevice* device = host::HostDevice::Current();
  if (!device) {
    SetLastErrorCode(kErrorNotReady);
    return;
  }
  std::string hostFolder;
  if (!device->Mounts().HostPath(folder, &hostFolder)) {
    // Another volume than the object store: it has this program alone.
    m_impl->bHeld = LastErrorCode() == kErrorNotSupported;
    return;
  }
  std::string error;
  bool bBusy = false;
  m_impl->bHeld = m_impl->lock.Acquire(hostFolder, &error, &bBusy);
  if (!m_impl->bHeld) SetLastErrorCode(bBusy ? kErrorSharingViolation : kErrorAccessDenied);
}

FolderLock::~FolderLock() = default;

bool FolderLock::Held() const { return m_impl->bHeld; }

}  // namespace platform
