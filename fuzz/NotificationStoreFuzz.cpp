// The notification queue's store file, read through the notification
// service: a damaged or hostile file must give errors, never a crash.
#include <cstdint>
#include <fstream>
#include <vector>

#include "fuzz/FuzzDevice.h"
#include "platform/Notifications.h"
#include "platform/host/devicefolder/HostDevice.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzdevice::Open();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = platform::host::HostDevice::Current()->Notifications().Path();
  fuzzdevice::WriteStore(path, data, size);
  uint32_t count = 0;
  if (!platform::Notifications::GetHandles(nullptr, 0, &count)) return 0;
  std::vector<uint32_t> handles(count);
  if (!platform::Notifications::GetHandles(handles.data(), count, &count)) return 0;
  for (uint32_t handle : handles) {
    platform::NotificationInfo info;
    uint32_t bytes = 0;
    // The answers do not matter here: the input only has to end without
    // a crash, a hang or a sanitizer report.
    (void)platform::Notifications::GetSize(handle, &bytes);
    (void)platform::Notifications::Get(handle, &info);
  }
  return 0;
}
