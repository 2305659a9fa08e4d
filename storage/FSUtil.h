#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DevicePath.h"
#include "storage/IEnumFS.h"
#include "storage/VolumeTable.h"

class IWaitWindow;

// The file-system services the modules share: folder walks, file CRC-32,
// deletion, sizes and percentages. It carries the volume table and the
// device-path helpers it builds on, so that the modules find all of them
// here. Names and paths compare without regard to case.
class CFSUtil : public CVolumeTable, public platform::DevicePath {
 public:
  static bool EnumerateFS(std::string_view folder, std::string_view mask, IEnumFS* pEnumFS, bool bRecurse);
  [[nodiscard]] static bool CalcFileCRC(std::string_view path, uint32_t* crc);
  // The wait window is shown only when a window was set (SetWaitWindow).
  [[nodiscard]] static bool DeleteFile(std::string_view path, std::string_view displayName, bool bShowProgress);
  [[nodiscard]] static bool FileExists(std::string_view path);
  static std::string GetFolderName(uint32_t folder);
  static void SetWaitWindow(IWaitWindow* window);

  static uint64_t GetFileSize(std::string_view path);
  static uint64_t GetSizeOnDisk(std::string_view path);
  // A size of a file at path, rounded up as GetSizeOnDisk does, without
  // asking the file system for it again.
  static uint64_t GetSizeOnDisk(std::string_view path, uint64_t size);
  static uint64_t GetVolumeTotalBytes(std::string_view path);
  // Percentages of the volume (or the whole device storage) that holds
  // path; -1 when the total is unknown or zero.
  static float GetFilePercentOfVolume(std::string_view path, bool bOnDisk, bool bStoreOnly);
  static float GetBytesPercentOfVolume(std::string_view path, uint64_t bytes, bool bStoreOnly);
  static float GetFilePercentOfDevice(std::string_view path, bool bOnDisk);
  static float GetBytesPercentOfDevice(uint64_t bytes);
};
