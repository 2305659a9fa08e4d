#include "fuzz/FuzzDevice.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace fuzzdevice {

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

// The folder goes next: what its close could not write goes with it.
void Remove() {
  (void)platform::host::HostDevice::Close();
  fs::remove_all(g_folder);
}

}  // namespace

void Open() {
  std::string pattern = (fs::temp_directory_path() / "klemmick-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  g_folder = pattern;
  std::string error;
  if (!platform::host::DeviceFolder::Create(g_folder.string(), nullptr, &error) ||
      !platform::host::HostDevice::Open(g_folder.string(), &error))
    std::abort();
  std::atexit(Remove);
}

void WriteStore(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  // Each input is a device of its own: nothing read from the last one stays.
  platform::host::HostDevice::Current()->DropCaches();
}

}  // namespace fuzzdevice
