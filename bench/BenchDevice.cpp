#include "bench/BenchDevice.h"

#include <iostream>
#include <string>

#include "app/Cfg.h"
#include "boot/BootSequence.h"
#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"

bool OpenBenchDevice(const std::filesystem::path& folder, const std::filesystem::path& image) {
  // A device made afresh: the benchmarks use one folder for several runs.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  platform::host::DeviceDescription description;
  platform::host::CardDescription card;
  card.strImage = image.string();
  description.cards.push_back(card);
  std::string error;
  if (!platform::host::DeviceFolder::Create(folder.string(), &description, &error) ||
      !platform::host::HostDevice::Open(folder.string(), &error)) {
    std::cerr << "bench: " << error << "\n";
    return false;
  }
  CDsk::Initialize();
  CFSUtil::Refresh();
  StartFATEngine();
  return true;
}

bool CloseBenchDevice() {
  std::string error;
  if (platform::host::HostDevice::Close(&error)) return true;
  std::cerr << "bench: the device could not be closed in full: " << error << "\n";
  return false;
}
