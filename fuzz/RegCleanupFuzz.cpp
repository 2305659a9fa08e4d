// The registry cleanup's scan over registry contents from outside: command
// lines, setup file names, installation records and application names,
// imported from a .reg file into an empty device. The scan only reads.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Cfg.h"
#include "platform/host/HostDevice.h"
#include "platform/host/HostRegistry.h"
#include "tools/regclean/CRegCleanup.h"

namespace {

namespace fs = std::filesystem;
using platform::host::HostDevice;

fs::path g_device;

void RemoveDevice() {
  HostDevice::Close();
  fs::remove_all(g_device);
}

// A device with an empty registry and a few files the entries may name.
void MakeDevice() {
  fs::remove_all(g_device / HostDevice::kRegistryFolder);
  fs::create_directories(g_device / HostDevice::kRegistryFolder);
  std::string error;
  if (!HostDevice::Open(g_device.string(), &error)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "klemmick-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  g_device = pattern;
  std::ofstream(g_device / HostDevice::kDescriptionFile);
  for (const char* folder : {"Windows", "Program Files/Notes", "Program Files/Empty"})
    fs::create_directories(g_device / HostDevice::kStoreFolder / folder);
  std::ofstream(g_device / HostDevice::kStoreFolder / "Windows" / "pword.exe") << "x";
  std::ofstream(g_device / HostDevice::kStoreFolder / "Program Files" / "Notes" / "notes.exe") << "x";
  std::atexit(RemoveDevice);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MakeDevice();
  std::string error;
  if (HostDevice::Current()->Registry().ImportText(std::string_view(reinterpret_cast<const char*>(data), size),
                                                   "fuzz.reg", &error)) {
    RegistryCleanupSettings settings;
    settings.dwEmptyOpenKeys = 1;
    settings.dwEmptyKeys = 1;
    std::vector<REGCLEANUPENTRY> entries;
    CRegCleanup scanner;
    scanner.SetSettings(settings);
    scanner.SetEntries(&entries);
    scanner.Enumerate();
  }
  HostDevice::Close();
  return 0;
}
