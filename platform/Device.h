#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// System information and device services of the handheld.
namespace platform {

struct OsVersion {
  uint32_t dwMajor = 0;
  uint32_t dwMinor = 0;
  uint32_t dwBuild = 0;
  std::string strServicePack;
};

// The system information record; the numbers are the device's own.
struct SystemInfo {
  uint32_t dwOemId = 0;
  uint16_t wProcessorArchitecture = 0;
  uint16_t wProcessorLevel = 0;
  uint16_t wProcessorRevision = 0;
  uint32_t dwPageSize = 0;
  uint32_t dwMinimumApplicationAddress = 0;
  uint32_t dwMaximumApplicationAddress = 0;
  uint32_t dwActiveProcessorMask = 0;
  uint32_t dwNumberOfProcessors = 0;
  uint32_t dwAllocationGranularity = 0;
};

struct MemoryStatus {
  uint32_t dwTotalPhys = 0;
  uint32_t dwAvailPhys = 0;
};

// Parameter requests of the system.
enum SystemParameter : uint32_t {
  kSpiGetPlatformType = 257,
  kSpiGetOemInfo = 258,
};

// Kernel requests.
enum KernelRequest : uint32_t {
  kIoctlHalReboot = 0x0101003C,
  kIoctlHalGetDeviceId = 0x01010054,
};

// The device identifier record answered by kIoctlHalGetDeviceId: this
// header, then the identifier bytes at the given offsets from its start.
struct DeviceIdHeader {
  uint32_t dwSize;
  uint32_t dwPresetIdOffset;
  uint32_t dwPresetIdBytes;
  uint32_t dwPlatformIdOffset;
  uint32_t dwPlatformIdBytes;
};

// Special folder numbers of the shell.
enum SpecialFolder : uint32_t {
  kCsidlPrograms = 2,
  kCsidlPersonal = 5,
  kCsidlFavorites = 6,
  kCsidlStartup = 7,
  kCsidlRecent = 8,
  kCsidlStartMenu = 11,
  kCsidlDesktopDirectory = 16,
  kCsidlFonts = 20,
  kCsidlProgramFiles = 38,
};

// What a change of the display's orientation came to.
enum class DisplayChange {
  kDone,
  kNotKept,  // the display turned, but will not start turned next time (last error set)
  kFailed,   // the display did not turn (last error set)
};

class Device {
 public:
  static OsVersion GetVersion();
  static SystemInfo GetSystemInfo();
  static MemoryStatus GetMemoryStatus();
  // Object-store size and free space in bytes. The free space is counted
  // over the whole store, and only when freeSize is given.
  [[nodiscard]] static bool GetStoreInformation(uint32_t* storeSize, uint32_t* freeSize);
  // Texts of the system parameter requests; false (last error set) on failure.
  [[nodiscard]] static bool GetParameterText(SystemParameter request, std::string* text);
  // Kernel requests. On failure false and the last error; for the device
  // identifier a buffer too small gives kErrorInsufficientBuffer with the
  // needed size written into the record's dwSize.
  [[nodiscard]] static bool KernelIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                                            uint32_t* returned);
  // Tells the system the user is active, so it does not suspend.
  static void IdleTimerReset();
  // Path of a special folder; false when the device has none for the number.
  [[nodiscard]] static bool GetSpecialFolderPath(uint32_t csidl, std::string* path);
  // Full device path of a loaded module ("coredll.dll") or, for an empty
  // name, of the running program.
  static std::string ModulePath(std::string_view module);
  // Screen size in pixels, as the device is turned now.
  static void GetScreenSize(uint32_t* width, uint32_t* height);
  // The ANSI code page of the device (1252 unless the description says otherwise).
  static uint32_t AnsiCodePage();
  // The OEM code page of the device, in which short names on its cards are
  // written (850 unless the description says otherwise).
  static uint32_t OemCodePage();
  // The display's orientation in degrees: 0, 90, 180 or 270. false (last
  // error set) when the display cannot be asked.
  [[nodiscard]] static bool GetDisplayOrientation(uint32_t* degrees);
  // Turns the display to 0, 90, 180 or 270 degrees; it stays turned across
  // restarts.
  static DisplayChange SetDisplayOrientation(uint32_t degrees);
};

}  // namespace platform
