// The registry cleanup's scan over registry contents from outside: command
// lines, setup file names, installation records and application names,
// imported from a .reg file into an empty registry. The scan only reads.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Cfg.h"
#include "fuzz/FuzzDevice.h"
#include "platform/host/HostDevice.h"
#include "platform/host/HostRegistry.h"
#include "tools/regclean/CRegCleanup.h"

namespace {

namespace fs = std::filesystem;
using platform::host::HostDevice;

fs::path g_device;

// The device again, with an empty registry.
void ReopenWithEmptyRegistry() {
  HostDevice::Close();
  fs::remove_all(g_device / HostDevice::kRegistryFolder);
  fs::create_directories(g_device / HostDevice::kRegistryFolder);
  std::string error;
  if (!HostDevice::Open(g_device.string(), &error)) std::abort();
}

}  // namespace

// A few files and folders that the entries may name.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzdevice::Open();
  g_device = HostDevice::Current()->Folder();
  const fs::path store = g_device / HostDevice::kStoreFolder;
  for (const char* folder : {"Windows", "Program Files/Notes", "Program Files/Empty"})
    fs::create_directories(store / folder);
  std::ofstream(store / "Windows" / "pword.exe") << "x";
  std::ofstream(store / "Program Files" / "Notes" / "notes.exe") << "x";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReopenWithEmptyRegistry();
  std::string error;
  if (!HostDevice::Current()->Registry().ImportText(std::string_view(reinterpret_cast<const char*>(data), size),
                                                    "fuzz.reg", &error))
    return 0;
  RegistryCleanupSettings settings = CCfg::Defaults().registryCleanup;
  settings.dwEmptyOpenKeys = 1;
  settings.dwEmptyKeys = 1;
  std::vector<REGCLEANUPENTRY> entries;
  CRegCleanup scanner;
  scanner.SetSettings(settings);
  scanner.SetEntries(&entries);
  scanner.Enumerate();
  return 0;
}
