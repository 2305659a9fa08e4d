#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

// The small device services the rest of the program needs: the system and
// memory reports of the log, device identity and storage figures, starting
// programs and the file explorer, the soft reset, special folders, keeping
// the device awake during long work, dates as text and system error texts.
// Cached figures are filled by their first caller. The members live in
// files by job: SystemReport.cpp (the log reports and the memory and
// storage figures), DeviceIdentity.cpp (identifiers, owner, OS version),
// DatePictures.cpp (dates as text) and System.cpp (the rest).
class CSystem {
 public:
  // Sizes that could not be found out.
  static constexpr uint64_t kUnknownSize = UINT64_MAX;

  // Special folders by the numbers callers pass.
  enum Folder : int {
    kFolderWindows = 1,
    kFolderPersonal = 2,
    kFolderProgramFiles = 3,
    kFolderStartMenu = 4,
    kFolderPrograms = 5,
  };

  // Write the system report and the memory report to the log.
  static void GetSystemInfo();
  static void MemoryInfo();

  // The device's preset and platform identifiers as hex text, and the
  // short identifier folded from the platform identifier.
  [[nodiscard]] static bool GetDeviceID(std::string* deviceId, std::string* platformId, uint32_t* shortId);

  static void GetOSVersion(uint32_t* major, uint32_t* minor, uint32_t* build, std::string* servicePack);
  // The owner's name for the device, "My Device" when none is set.
  static std::string GetOwnerName();
  // "N/A" when the system cannot tell.
  static std::string GetOEMInfo();
  static std::string GetPlatformType();

  // Bytes; 0 when the system cannot tell.
  static uint32_t GetTotalPhysicalMemory();
  static uint32_t GetAvailablePhysicalMemory();
  static uint32_t GetStoreSize();
  // The store's size less what its files take: a walk of the whole store.
  static uint32_t GetFreeStoreSize();

  // Size of the files held in ROM; found by a walk of the whole device the
  // first time ever, then remembered in the ROMFileSize setting.
  // kUnknownSize when not even the root folder can be listed.
  static uint64_t GetROMFileSize();
  // Mounted volumes, the object store and the ROM together.
  static uint64_t GetTotalDeviceStorage();

  // Opens fullPath (a program, document or folder); a failed start is not
  // reported.
  static void ExecFile(std::string_view fullPath, std::optional<std::string_view> params, bool bExplore);
  static void ExploreFolder(std::string_view folder);
  // Restarts the device at once; callers ask the user first.
  static void __SoftReset();

  // The folder's path, or "" for a number outside Folder.
  static std::string GetSpecialFolder(int folder);

  // Resets the system's idle timer at most every 10 seconds, so it is
  // cheap to call for every item of a long scan.
  static void KeepAwake();

  // The time in the user's long (or short) date picture followed, unless
  // bDateOnly, by ", " and the time picture; "N/A" for a time of year 0.
  static void GetDateText(const platform::SystemTime& time, bool bDateOnly, std::string* out, bool bShortDate);
  // Expands a date or time picture (d, M, y, h, H, m, s, t, q, w runs and
  // quoted text) for the time.
  static std::string ExpandDatePicture(std::string_view picture, const platform::SystemTime& time);

  // Makes code the last error and logs the system's text for it.
  static void ReportSystemError(uint32_t code);

  // "0x01 0xab 0xff".
  static std::string BytesToHexText(const uint8_t* data, size_t count);

  // Forgets every cached figure, so the next caller asks the device again
  // (another device was opened, or the device was restarted).
  static void ResetCaches();
};
