#include "app/System.h"

#include <string>
#include <vector>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/FormatText.h"
#include "app/SizeText.h"
#include "app/SystemShared.h"
#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace {

constexpr const char* kRomFileSizeSetting = "ROMFileSize";
// Doubles as the default passed to the read, so a stored value equal to it counts as unset, while
// a stored 0 is a valid size.
constexpr uint32_t kSettingUnset = 0xFFFFFFFF;

// A file counts as ROM when it has at least one of these bits.
constexpr uint32_t kRomFileAttributes = platform::kAttrInRom | platform::kAttrRomStaticRef | platform::kAttrRomModule;

// Processor architectures of the system information record.
enum ProcessorArchitecture : uint16_t {
  kArchIntel = 0,
  kArchMips = 1,
  kArchShx = 4,
  kArchArm = 5,
  kArchUnknown = 0xFFFF,
};

struct ArchitectureName {
  uint16_t wArchitecture;
  const char* pchName;
};

constexpr ArchitectureName kArchitectureNames[] = {
    {kArchIntel, "PROCESSOR_ARCHITECTURE_INTEL"}, {kArchMips, "PROCESSOR_ARCHITECTURE_MIPS"},
    {kArchShx, "PROCESSOR_ARCHITECTURE_SHX"},     {kArchArm, "PROCESSOR_ARCHITECTURE_ARM"},
    {kArchUnknown, "PROCESSOR_ARCHITECTURE_UNKNOWN"},
};

// A level has a meaning only together with its architecture: level 4 is an 80486 on Intel, an
// R4000 on MIPS, SH4 on SHx and ARMV4 on ARM. Lookups must therefore match both fields.
struct ProcessorLevelName {
  uint16_t wArchitecture;
  uint16_t wLevel;
  const char* pchName;
};

constexpr ProcessorLevelName kProcessorLevelNames[] = {
    {kArchIntel, 4, "Intel 80486"}, {kArchIntel, 5, "Pentium"},   {kArchMips, 3, "MIPS R3000"},
    {kArchMips, 4, "MIPS R4000"},   {kArchMips, 5, "MIPS R5000"}, {kArchShx, 3, "SH3/SH3-DSP"},
    {kArchShx, 4, "SH4"},           {kArchArm, 4, "ARMV4"},       {kArchArm, 5, "ARMV5"},
};

constexpr const char* kUnknownProcessorLevel = "Unknown";

// The value 0xFFFF has a row of its own and gives "PROCESSOR_ARCHITECTURE_UNKNOWN"; a number
// without a row, such as 2, gives "N/A".
const char* ArchitectureText(uint16_t wArchitecture) {
  for (const ArchitectureName& name : kArchitectureNames) {
    if (name.wArchitecture == wArchitecture) return name.pchName;
  }
  return kSystemNotAvailable;
}

const char* ProcessorLevelText(uint16_t wArchitecture, uint16_t wLevel) {
  for (const ProcessorLevelName& name : kProcessorLevelNames) {
    if (name.wArchitecture == wArchitecture && name.wLevel == wLevel) return name.pchName;
  }
  return kUnknownProcessorLevel;
}

// Joins a device folder and a name; the root already ends in its backslash.
std::string ChildPath(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '\\') return folder + std::string(name);
  return FormatText("%s\\%s", folder, name);
}

// Tells a listing that found nothing from one that failed. Both make First return false, and the
// last error alone separates them.
bool IsEndOfListing(uint32_t error) {
  return error == platform::kErrorFileNotFound || error == platform::kErrorNoMoreFiles;
}

// Adds the size of every ROM file on the device, not descending into
// mounted cards. False when even the root cannot be
// listed, so that no made-up total is remembered.
[[nodiscard]] bool SumRomFiles(uint64_t* total) {
  std::vector<std::string> folders = {"\\"};
  while (!folders.empty()) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    platform::FindFile find;
    platform::FindData data;
    if (!find.First(ChildPath(folder, "*.*"), &data)) {
      if (folder == "\\" && !IsEndOfListing(platform::LastErrorCode())) return false;
      continue;
    }
    do {
      if (data.strFileName == "." || data.strFileName == "..") continue;
      if (data.dwFileAttributes & platform::kAttrDirectory) {
        if (!(data.dwFileAttributes & platform::kAttrTemporary)) folders.push_back(ChildPath(folder, data.strFileName));
      } else if (data.dwFileAttributes & kRomFileAttributes) {
        *total += data.qwFileSize;
      }
    } while (find.Next(&data));
  }
  return true;
}

}  // namespace

void CSystem::GetSystemInfo() {
  LogInfo("CSystem::GetSystemInfo()...");
  uint32_t dwMajor, dwMinor, dwBuild;
  std::string strServicePack;
  GetOSVersion(&dwMajor, &dwMinor, &dwBuild, &strServicePack);
  LogNotice("  OS Version: v%d.%02d.%04d (%s)", dwMajor, dwMinor, dwBuild, strServicePack);
  LogNotice("  Device name: \"%s\"", GetOwnerName());
  std::string strDeviceId, strPlatformId;
  uint32_t dwShortId = 0;
  // The outputs are emptied on failure, so that the line below cannot log identifiers a failed
  // call left half filled.
  if (!GetDeviceID(&strDeviceId, &strPlatformId, &dwShortId)) {
    strDeviceId.clear();
    strPlatformId.clear();
    dwShortId = 0;
  }
  LogNotice("  DeviceID = \"%s\", Short = 0x%08x, PlatformID = \"%s\"...", strDeviceId, dwShortId, strPlatformId);
  LogNotice("  OEM info: \"%s\"", GetOEMInfo());
  LogNotice("  Platform type: \"%s\"", GetPlatformType());

  const platform::SystemInfo si = platform::Device::GetSystemInfo();
  LogNotice("  dwOemId=0x%x", si.dwOemId);
  LogNotice("  wProcessorArchitecture=0x%x (%s), si.wProcessorLevel=0x%x (%s), wProcessorRevision=0x%x",
            si.wProcessorArchitecture, ArchitectureText(si.wProcessorArchitecture), si.wProcessorLevel,
            ProcessorLevelText(si.wProcessorArchitecture, si.wProcessorLevel), si.wProcessorRevision);
  LogNotice("  dwPageSize=0x%x", si.dwPageSize);
  LogNotice("  lpMinimumApplicationAddress=0x%x", si.dwMinimumApplicationAddress);
  LogNotice("  lpMaximumApplicationAddress=0x%x", si.dwMaximumApplicationAddress);
  LogNotice("  dwActiveProcessorMask=0x%x", si.dwActiveProcessorMask);
  LogNotice("  dwNumberOfProcessors=0x%x", si.dwNumberOfProcessors);
  LogNotice("  dwAllocationGranularity=0x%x", si.dwAllocationGranularity);
  LogInfo("CSystem::GetSystemInfo()");
}

void CSystem::MemoryInfo() {
  LogInfo("CSystem::MemoryInfo()...");
  const uint32_t dwTotal = GetTotalPhysicalMemory();
  const uint32_t dwAvailable = GetAvailablePhysicalMemory();
  LogNotice("  %d bytes (%s) total memory, %d bytes (%s) free memory", dwTotal, FormatSize(dwTotal, false, true),
            dwAvailable, FormatSize(dwAvailable, false, true));
  // The free store space costs a walk of the whole store: only a log that
  // shows it has it counted.
  if (g_AppLogSettings.dwLogNotice) {
    const uint32_t dwStore = GetStoreSize();
    const uint32_t dwFreeStore = GetFreeStoreSize();
    LogNotice("  %d bytes (%s) total storage RAM, %d bytes (%s) free storage RAM", dwStore,
              FormatSize(dwStore, false, true), dwFreeStore, FormatSize(dwFreeStore, false, true));
  }
  LogInfo("CSystem::MemoryInfo()");
}

uint32_t CSystem::GetTotalPhysicalMemory() { return platform::Device::GetMemoryStatus().dwTotalPhys; }

uint32_t CSystem::GetAvailablePhysicalMemory() { return platform::Device::GetMemoryStatus().dwAvailPhys; }

uint32_t CSystem::GetStoreSize() {
  uint32_t dwSize = 0;
  return platform::Device::GetStoreInformation(&dwSize, nullptr) ? dwSize : 0;
}

uint32_t CSystem::GetFreeStoreSize() {
  uint32_t dwSize = 0, dwFree = 0;
  return platform::Device::GetStoreInformation(&dwSize, &dwFree) ? dwFree : 0;
}

// The stored setting holds the low 32 bits of an unsigned total, so it is
// widened without sign.
uint64_t CSystem::GetROMFileSize() {
  const uint64_t qwCached = g_qwRomFileSize;
  if (qwCached != kUnknownSize) return qwCached;
  uint32_t dwStored = kSettingUnset;
  ReadGlobalDWORD(&dwStored, kRomFileSizeSetting, kSettingUnset);
  if (dwStored != kSettingUnset) {
    g_qwRomFileSize = dwStored;
    return dwStored;
  }
  uint64_t qwTotal = 0;
  if (!SumRomFiles(&qwTotal)) return kUnknownSize;
  g_qwRomFileSize = qwTotal;
  // A sum that cannot be kept is summed again at the next start.
  (void)WriteGlobalDWORD(kRomFileSizeSetting, static_cast<uint32_t>(qwTotal));
  return qwTotal;
}

uint64_t CSystem::GetTotalDeviceStorage() {
  uint64_t qwTotal = 0;
  platform::FindFile find;
  platform::FindData data;
  if (find.First("\\*", &data)) {
    do {
      // Comparing with the whole constant asks for each of its bits; testing for nonzero would
      // also let through entries that have just some of them.
      if ((data.dwFileAttributes & platform::kAttrMountPoint) != platform::kAttrMountPoint) continue;
      uint64_t qwFreeToCaller, qwVolumeBytes, qwVolumeFree;
      // The volume's total size is added, not its free space. A volume that cannot be queried adds
      // nothing.
      if (platform::FileSystem::GetDiskFreeSpace(FormatText("\\%s", data.strFileName), &qwFreeToCaller,
                                                 &qwVolumeBytes, &qwVolumeFree))
        qwTotal += qwVolumeBytes;
    } while (find.Next(&data));
  }
  qwTotal += GetStoreSize();
  const uint64_t qwRom = GetROMFileSize();
  // kUnknownSize is the largest 64-bit value, so adding it would wrap the sum: 100 would become
  // 99.
  if (qwRom != kUnknownSize) qwTotal += qwRom;
  return qwTotal;
}
