#include "app/System.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/FormatText.h"
#include "app/RegHelpers.h"
#include "app/StringTable.h"
#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Locale.h"
#include "platform/Shell.h"
#include "storage/Dsk.h"

using platform::DeviceIdHeader;
using platform::SystemTime;

namespace {

constexpr const char* kNotAvailable = "N/A";
constexpr const char* kOwnerKey = "Ident";
constexpr const char* kOwnerValue = "Name";
constexpr const char* kSystemLibrary = "coredll.dll";
constexpr const char* kFileExplorer = "fexplore";
constexpr const char* kRomFileSizeSetting = "ROMFileSize";
constexpr uint32_t kSettingUnset = 0xFFFFFFFF;

// The first identifier request is sized so that it normally comes back
// asking for more; an answer asking for more than this is not believed.
constexpr uint32_t kDeviceIdFirstRequestBytes = 100;
constexpr uint32_t kDeviceIdMaxBytes = 64 * 1024;

constexpr uint32_t kKeepAwakePeriodMs = 10000;

constexpr uint32_t kRomFileAttributes = platform::kAttrInRom | platform::kAttrRomStaticRef | platform::kAttrRomModule;
constexpr uint32_t kMountPointAttributes = platform::kAttrDirectory | platform::kAttrTemporary;

constexpr const char* kUnsupportedPicture = "???";
constexpr std::string_view kPictureLetters = "dMyhHmstqw";
constexpr char kPictureQuote = '\'';
constexpr int kHoursPerHalfDay = 12;
constexpr int kMonthsPerQuarter = 3;
constexpr int kDaysPerWeek = 7;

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

struct DatePictures {
  std::string strLongDate;
  std::string strShortDate;
  std::string strTime;
};

// Figures read once from the device; the locks only guard the first fill,
// since the date text is also asked for by worker threads.
struct SystemCaches {
  std::mutex mutex;
  std::optional<platform::OsVersion> osVersion;
  std::optional<DatePictures> datePictures;
};

SystemCaches g_caches;
std::atomic<uint64_t> g_qwRomFileSize = CSystem::kUnknownSize;
std::atomic<uint32_t> g_dwLastIdleReset = 0;

const char* ArchitectureText(uint16_t wArchitecture) {
  for (const ArchitectureName& name : kArchitectureNames) {
    if (name.wArchitecture == wArchitecture) return name.pchName;
  }
  return kNotAvailable;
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

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ShellFolder(uint32_t csidl) {
  std::string path;
  return platform::Device::GetSpecialFolderPath(csidl, &path) ? path : std::string();
}

std::string HexBytes(const uint8_t* data, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += FormatText("%02X", data[i]);
  return text;
}

// Folds the platform identifier into 32 bits: add each byte, shift left by
// four, wrapping as the device's 32-bit arithmetic does.
uint32_t ShortIdentifier(const uint8_t* data, size_t count) {
  uint32_t shortId = 0;
  for (size_t i = 0; i < count; ++i) shortId = (shortId + data[i]) << 4;
  return shortId;
}

uint32_t RecordSize(const std::vector<uint8_t>& record) {
  uint32_t size;
  std::memcpy(&size, record.data(), sizeof size);
  return size;
}

// A record of size bytes, its size field set, for the identifier request.
std::vector<uint8_t> DeviceIdRecord(uint32_t size) {
  std::vector<uint8_t> record(size);
  std::memcpy(record.data(), &size, sizeof size);
  return record;
}

bool RequestDeviceId(std::vector<uint8_t>* record) {
  return platform::Device::KernelIoControl(platform::kIoctlHalGetDeviceId, nullptr, 0, record->data(),
                                           static_cast<uint32_t>(record->size()), nullptr);
}

// The answer is the device's to fill: both identifiers must lie inside it.
bool ReadDeviceIdRecord(const std::vector<uint8_t>& record, std::string* deviceId, std::string* platformId,
                        uint32_t* shortId) {
  DeviceIdHeader header;
  if (record.size() < sizeof header) return false;
  std::memcpy(&header, record.data(), sizeof header);
  const auto inside = [&](uint32_t offset, uint32_t bytes) {
    return uint64_t{offset} + bytes <= record.size();
  };
  if (!inside(header.dwPresetIdOffset, header.dwPresetIdBytes) ||
      !inside(header.dwPlatformIdOffset, header.dwPlatformIdBytes))
    return false;
  const uint8_t* presetBytes = record.data() + header.dwPresetIdOffset;
  const uint8_t* platformBytes = record.data() + header.dwPlatformIdOffset;
  *deviceId = HexBytes(presetBytes, header.dwPresetIdBytes);
  *platformId = HexBytes(platformBytes, header.dwPlatformIdBytes);
  *shortId = ShortIdentifier(platformBytes, header.dwPlatformIdBytes);
  return true;
}

bool DeviceIdFailed(int request, uint32_t error) {
  LogWarning("CSystem::GetDeviceID() IOCTL_HAL_GET_DEVICEID FAILED [%d]...", request);
  CSystem::ReportSystemError(error);
  return false;
}

bool IsEndOfListing(uint32_t error) {
  return error == platform::kErrorFileNotFound || error == platform::kErrorNoMoreFiles;
}

// Adds the size of every ROM file on the device, not descending into
// mounted cards. False when even the root cannot be
// listed, so that no made-up total is remembered.
bool SumRomFiles(uint64_t* total) {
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

DatePictures LocalePictures() {
  std::lock_guard lock(g_caches.mutex);
  if (!g_caches.datePictures) {
    g_caches.datePictures = DatePictures{platform::Locale::GetInfo(platform::kLocaleLongDate),
                                         platform::Locale::GetInfo(platform::kLocaleShortDate),
                                         platform::Locale::GetInfo(platform::kLocaleTimeFormat)};
  }
  return *g_caches.datePictures;
}

// A number field of one or two letters ("%d" or "%02d").
std::string NumberField(size_t run, int value) {
  if (run == 1) return FormatText("%d", value);
  if (run == 2) return FormatText("%02d", value);
  return kUnsupportedPicture;
}

// Midnight and noon read 12 on a 12-hour clock.
int Hour12(int hour) {
  const int hour12 = hour % kHoursPerHalfDay;
  return hour12 == 0 ? kHoursPerHalfDay : hour12;
}

int DayOfYear(const SystemTime& time) {
  using namespace std::chrono;
  static constexpr std::array<int, 12> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int month = std::clamp<int>(time.wMonth, 1, 12);
  const bool bLeapDayPassed = month > 2 && year{time.wYear}.is_leap();
  return kDaysBeforeMonth[month - 1] + (bLeapDayPassed ? 1 : 0) + time.wDay - 1;
}

// Weeks start on Sunday; the week holding 1 January is week 1.
int WeekOfYear(const SystemTime& time) {
  using namespace std::chrono;
  const weekday firstDay{sys_days{year{time.wYear} / January / 1}};
  return (DayOfYear(time) + static_cast<int>(firstDay.c_encoding())) / kDaysPerWeek + 1;
}

std::string FirstCharacter(const std::string& text) {
  if (text.empty()) return text;
  size_t length = 1;
  while (length < text.size() && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) ++length;
  return text.substr(0, length);
}

std::string DesignatorField(size_t run, int hour) {
  const std::string designator =
      platform::Locale::GetInfo(hour < kHoursPerHalfDay ? platform::kLocaleAm : platform::kLocalePm);
  if (run == 1) return FirstCharacter(designator);
  if (run == 2) return designator;
  return kUnsupportedPicture;
}

std::string YearField(size_t run, int year) {
  if (run == 1) return FormatText("%d", year);
  if (run == 2) return FormatText("%02d", year % 100);
  if (run == 4) return FormatText("%04d", year);
  return kUnsupportedPicture;
}

// run letters of the same kind, replaced by their part of the time.
std::string PictureField(char letter, size_t run, const SystemTime& time) {
  switch (letter) {
    case 'd':
      if (run == 3 || run == 4) return platform::Locale::DayName(time.wDayOfWeek, run == 3);
      return NumberField(run, time.wDay);
    case 'M':
      if (run == 3 || run == 4) return platform::Locale::MonthName(time.wMonth, run == 3);
      return NumberField(run, time.wMonth);
    case 'y':
      return YearField(run, time.wYear);
    case 'h':
      return NumberField(run, Hour12(time.wHour));
    case 'H':
      return NumberField(run, time.wHour);
    case 'm':
      return NumberField(run, time.wMinute);
    case 's':
      return NumberField(run, time.wSecond);
    case 't':
      return DesignatorField(run, time.wHour);
    case 'q':
      return run == 1 ? FormatText("%d", (time.wMonth - 1) / kMonthsPerQuarter + 1) : kUnsupportedPicture;
    case 'w':
      return NumberField(run, WeekOfYear(time));
  }
  return kUnsupportedPicture;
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
  LogNotice("  %d bytes (%s) total memory, %d bytes (%s) free memory", dwTotal, CDsk::FormatSize(dwTotal, false, true),
            dwAvailable, CDsk::FormatSize(dwAvailable, false, true));
  const uint32_t dwStore = GetStoreSize();
  const uint32_t dwFreeStore = GetFreeStoreSize();
  LogNotice("  %d bytes (%s) total storage RAM, %d bytes (%s) free storage RAM", dwStore,
            CDsk::FormatSize(dwStore, false, true), dwFreeStore, CDsk::FormatSize(dwFreeStore, false, true));
  LogInfo("CSystem::MemoryInfo()");
}

// The 100-byte request is expected to come back asking for more; a
// device whose identifiers fit in it answers at once, and that answer is
// used as it is.
bool CSystem::GetDeviceID(std::string* deviceId, std::string* platformId, uint32_t* shortId) {
  constexpr int kFirstRequest = 1;
  constexpr int kSecondRequest = 2;
  std::vector<uint8_t> record = DeviceIdRecord(kDeviceIdFirstRequestBytes);
  int request = kFirstRequest;
  if (!RequestDeviceId(&record)) {
    const uint32_t error = platform::LastErrorCode();
    const uint32_t needed = RecordSize(record);
    if (error != platform::kErrorInsufficientBuffer || needed <= record.size() || needed > kDeviceIdMaxBytes)
      return DeviceIdFailed(kFirstRequest, error);
    record = DeviceIdRecord(needed);
    request = kSecondRequest;
    if (!RequestDeviceId(&record)) return DeviceIdFailed(kSecondRequest, platform::LastErrorCode());
  }
  if (!ReadDeviceIdRecord(record, deviceId, platformId, shortId))
    return DeviceIdFailed(request, platform::kErrorInvalidData);
  return true;
}

void CSystem::GetOSVersion(uint32_t* major, uint32_t* minor, uint32_t* build, std::string* servicePack) {
  std::lock_guard lock(g_caches.mutex);
  if (!g_caches.osVersion) g_caches.osVersion = platform::Device::GetVersion();
  *major = g_caches.osVersion->dwMajor;
  *minor = g_caches.osVersion->dwMinor;
  *build = g_caches.osVersion->dwBuild;
  *servicePack = g_caches.osVersion->strServicePack;
}

std::string CSystem::GetOwnerName() {
  std::string name;
  RegReadString(&name, kOwnerKey, kOwnerValue, platform::kHKeyLocalMachine);
  return name.empty() ? LoadStringText(kStrMyDevice) : name;
}

std::string CSystem::GetOEMInfo() {
  std::string text;
  return platform::Device::GetParameterText(platform::kSpiGetOemInfo, &text) ? text : kNotAvailable;
}

std::string CSystem::GetPlatformType() {
  std::string text;
  return platform::Device::GetParameterText(platform::kSpiGetPlatformType, &text) ? text : kNotAvailable;
}

uint32_t CSystem::GetTotalPhysicalMemory() { return platform::Device::GetMemoryStatus().dwTotalPhys; }

uint32_t CSystem::GetAvailablePhysicalMemory() { return platform::Device::GetMemoryStatus().dwAvailPhys; }

uint32_t CSystem::GetStoreSize() {
  uint32_t dwSize = 0, dwFree = 0;
  return platform::Device::GetStoreInformation(&dwSize, &dwFree) ? dwSize : 0;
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
  WriteGlobalDWORD(kRomFileSizeSetting, static_cast<uint32_t>(qwTotal));
  return qwTotal;
}

uint64_t CSystem::GetTotalDeviceStorage() {
  uint64_t qwTotal = 0;
  platform::FindFile find;
  platform::FindData data;
  if (find.First("\\*", &data)) {
    do {
      if ((data.dwFileAttributes & kMountPointAttributes) != kMountPointAttributes) continue;
      uint64_t qwFreeToCaller, qwVolumeBytes, qwVolumeFree;
      if (platform::FileSystem::GetDiskFreeSpace(FormatText("\\%s", data.strFileName), &qwFreeToCaller,
                                                 &qwVolumeBytes, &qwVolumeFree))
        qwTotal += qwVolumeBytes;
    } while (find.Next(&data));
  }
  qwTotal += GetStoreSize();
  const uint64_t qwRom = GetROMFileSize();
  if (qwRom != kUnknownSize) qwTotal += qwRom;
  return qwTotal;
}

void CSystem::ExecFile(std::string_view fullPath, std::optional<std::string_view> params, bool bExplore) {
  LogInfo("CSystem::ExecFile(pchFullPath = %s, pchParams = %s, bExplore = %s)...", fullPath,
          params.value_or("NULL"), bExplore ? "TRUE" : "FALSE");
  platform::Shell::Execute(bExplore ? "explore" : "open", fullPath, params.value_or(""));
  LogInfo("CSystem::ExecFile()");
}

void CSystem::ExploreFolder(std::string_view folder) {
  LogInfo("CSystem::ExploreFolder(%s)...", folder);
  ExecFile(kFileExplorer, folder, true);
  LogInfo("CSystem::ExploreFolder()");
}

void CSystem::__SoftReset() {
  LogNotice("CSystem::__SoftReset()");
  platform::Device::KernelIoControl(platform::kIoctlHalReboot, nullptr, 0, nullptr, 0, nullptr);
}

std::string CSystem::GetSpecialFolder(int folder) {
  switch (folder) {
    case kFolderWindows:
      return FolderOfPath(platform::Device::ModulePath(kSystemLibrary));
    case kFolderPersonal:
      return ShellFolder(platform::kCsidlPersonal);
    case kFolderProgramFiles:
      return ShellFolder(platform::kCsidlProgramFiles);
    case kFolderStartMenu:
      return ShellFolder(platform::kCsidlStartMenu);
    case kFolderPrograms:
      return ShellFolder(platform::kCsidlPrograms);
  }
  return {};
}

// Unsigned subtraction keeps the period right across the tick count's wrap.
void CSystem::KeepAwake() {
  const uint32_t dwNow = platform::Clock::TickCount();
  if (dwNow - g_dwLastIdleReset < kKeepAwakePeriodMs) return;
  g_dwLastIdleReset = dwNow;
  platform::Device::IdleTimerReset();
}

void CSystem::GetDateText(const SystemTime& time, bool bDateOnly, std::string* out, bool bShortDate) {
  const DatePictures pictures = LocalePictures();
  if (time.wYear == 0) {
    *out = LoadStringText(kStrNotAvailable);
    return;
  }
  std::string picture = bShortDate ? pictures.strShortDate : pictures.strLongDate;
  if (!bDateOnly) picture += ", " + pictures.strTime;
  *out = ExpandDatePicture(picture, time);
}

std::string CSystem::ExpandDatePicture(std::string_view picture, const SystemTime& time) {
  std::string out;
  size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == kPictureQuote) {
      const size_t close = std::min(picture.find(kPictureQuote, i + 1), picture.size());
      out.append(picture.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (kPictureLetters.find(c) == std::string_view::npos) {
      out += c;
      ++i;
    } else {
      size_t run = 1;
      while (i + run < picture.size() && picture[i + run] == c) ++run;
      out += PictureField(c, run, time);
      i += run;
    }
  }
  return out;
}

// The code is made the last error after the line is written, since
// writing the log goes through the file services that set it too.
void CSystem::ReportSystemError(uint32_t code) {
  std::string text = platform::ErrorCodeText(code);
  text.resize(std::min(text.find_first_of("\r\f"), text.size()));
  LogError("Error code: 0x%x, description: %s", code, text);
  platform::SetLastErrorCode(code);
}

std::string CSystem::BytesToHexText(const uint8_t* data, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += FormatText("0x%02x", data[i]);
  }
  return text;
}

void CSystem::ResetCaches() {
  {
    std::lock_guard lock(g_caches.mutex);
    g_caches.osVersion.reset();
    g_caches.datePictures.reset();
  }
  g_qwRomFileSize = kUnknownSize;
  g_dwLastIdleReset = 0;
}
