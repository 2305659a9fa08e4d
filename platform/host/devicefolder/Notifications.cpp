// The notification service of the device, served by the notification
// store of the open host device.

#include "platform/Notifications.h"

#include <algorithm>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace platform {

namespace {

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// The store of the current device, or nullptr (kErrorNotReady) when no
// device is open or the request is to fail.
const host::NotificationStore* Store(std::string_view request) {
  uint32_t error = 0;
  if (TestHooks::ShouldFail(request, &error)) {
    Fail(error);
    return nullptr;
  }
  host::HostDevice* device = host::HostDevice::Current();
  if (!device) Fail(kErrorNotReady);
  return device ? &device->Notifications() : nullptr;
}

}  // namespace

bool Notifications::GetHandles(uint32_t* handles, uint32_t capacity, uint32_t* count) {
  const host::NotificationStore* store = Store("Notifications::GetHandles");
  std::vector<uint32_t> all;
  if (!store || !store->Handles(&all)) return false;
  *count = static_cast<uint32_t>(all.size());
  if (capacity == 0) return true;
  if (!handles) return Fail(kErrorInvalidParameter);
  if (capacity < all.size()) return Fail(kErrorInsufficientBuffer);
  std::copy(all.begin(), all.end(), handles);
  return true;
}

bool Notifications::GetSize(uint32_t handle, uint32_t* bytes) {
  const host::NotificationStore* store = Store("Notifications::GetSize");
  NotificationInfo info;
  if (!store || !store->Read(handle, &info)) return false;
  *bytes = host::NotificationStore::SizeOf(info);
  return true;
}

bool Notifications::Get(uint32_t handle, NotificationInfo* info) {
  const host::NotificationStore* store = Store("Notifications::Get");
  return store && store->Read(handle, info);
}

bool Notifications::Clear(uint32_t handle) {
  const host::NotificationStore* store = Store("Notifications::Clear");
  return store && store->Clear(handle);
}

}  // namespace platform
