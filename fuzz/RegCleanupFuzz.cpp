// The registry cleanup's scan over registry contents from outside: command
// lines, setup file names, installation records and application names,
// imported from a .reg file into an empty registry. The scan only reads.
// Each finding is then looked up by its name as the list prints it, as the
// command line names it, and so are the input's lines; the backup of the
// findings must read back as a .reg file that names each one.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Cfg.h"
#include "fuzz/FuzzDevice.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/registry/HostRegistry.h"
#include "platform/host/registry/RegFile.h"
#include "tools/regclean/CRegCleanup.h"
#include "tools/regclean/CRegCleanupReport.h"

namespace {

namespace fs = std::filesystem;
using platform::host::DeviceFolder;
using platform::host::HostDevice;

fs::path g_device;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Every finding is found by its own name; any text finds a finding that
// it names, or none.
void CheckNames(const std::vector<REGCLEANUPENTRY>& entries, std::string_view input) {
  for (const REGCLEANUPENTRY& entry : entries) {
    const REGCLEANUPENTRY* found = CRegCleanupReport::FindByName(entries, CRegCleanupReport::EntryName(entry));
    Require(found && found->IsSameItem(entry));
  }
  for (size_t start = 0; start < input.size();) {
    const size_t end = std::min(input.find('\n', start), input.size());
    CRegCleanupReport::FindByName(entries, input.substr(start, end - start));
    start = end + 1;
  }
}

// The backup of the registry findings parses, with a section for each.
void CheckBackup(const std::vector<REGCLEANUPENTRY>& entries) {
  std::vector<platform::RegExportItem> items;
  for (const REGCLEANUPENTRY& entry : entries)
    if (!entry.IsFile()) items.push_back({entry.hRoot, entry.strPath, entry.bIsValue != 0, entry.strValueName});
  std::string text;
  Require(platform::Registry::ExportText(items, &text) == platform::kErrorSuccess);
  std::vector<platform::host::RegOperation> ops;
  std::string error;
  Require(platform::host::ParseRegFile(text, "backup.reg", &ops, &error));
  size_t sections = 0;
  for (const platform::host::RegOperation& op : ops) sections += op.kind == platform::host::RegOperation::kCreateKey;
  Require(sections >= items.size());
}

// The device again, with an empty registry.
void ReopenWithEmptyRegistry() {
  // The registry goes next: a hive its close could not write goes with it.
  (void)HostDevice::Close();
  fs::remove_all(g_device / DeviceFolder::kRegistryFolder);
  fs::create_directories(g_device / DeviceFolder::kRegistryFolder);
  std::string error;
  if (!HostDevice::Open(g_device.string(), &error)) std::abort();
}

}  // namespace

// A few files and folders that the entries may name.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzdevice::Open();
  g_device = HostDevice::Current()->Folder();
  const fs::path store = g_device / DeviceFolder::kStoreFolder;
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
  CheckNames(entries, std::string_view(reinterpret_cast<const char*>(data), size));
  CheckBackup(entries);
  return 0;
}
