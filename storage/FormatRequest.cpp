/*
 * Translates format options into the volume driver's request, formats the volume with it and reads
 * the device tables again. Checking a layout and formatting both start from Build, so they
 * describe the same format.
 */
#include "storage/FormatRequest.h"

#include "app/FormatText.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"

namespace {

// The volume driver of a mounted folder.
constexpr const char* kVolumeDriverFormat = "\\%s\\VOL:";

uint32_t FormatTypeOf(uint32_t dwFATType) {
  switch (dwFATType) {
    case 12: return CDsk::kFormatFAT12;
    case 16: return CDsk::kFormatFAT16;
    // Any value other than 12 or 16 ends up as FAT32, without a complaint.
    default: return CDsk::kFormatFAT32;
  }
}

}  // namespace

FORMATREQUEST CFormatRequest::Build(const FORMATOPTIONS& options) {
  FORMATREQUEST request;
  request.dwFormat = FormatTypeOf(options.dwFATType);
  request.dwsecClus = options.dwSectorsPerCluster;
  request.dwParam = platform::kFormatClusterSize;
  if (options.bQuick) request.dwParam |= platform::kFormatQuick;
  if (options.bBackupFAT) request.dwParam |= platform::kFormatBackupFat;
  if (options.bWholeDisk) request.dwParam |= platform::kFormatDisk;
  // An option that is set counts even when its value is 0; the flag tells it from an unset one.
  if (options.rootEntries) {
    request.dwParam |= platform::kFormatRootEntries;
    request.dwRootEntries = *options.rootEntries;
  }
  if (options.volumeSize) {
    request.dwParam |= platform::kFormatVolumeSize;
    request.dwVolumeSize = *options.volumeSize;
  }
  return request;
}

platform::FormatVolumeRequest CFormatRequest::DriverRequest(const FORMATOPTIONS& options, uint32_t dwSectorSize) {
  const FORMATREQUEST r = Build(options);
  return CDsk::MakeFormatRequest(r.dwFormat, r.dwParam, r.dwsecClus, dwSectorSize, r.dwRootEntries, r.dwVolumeSize);
}

bool CFormatRequest::Run(std::string_view volumeName, const FORMATOPTIONS& options, uint32_t dwSectorSize) {
  const FORMATREQUEST r = Build(options);
  if (!CDsk::FormatVolume(FormatText(kVolumeDriverFormat, volumeName), r.dwFormat, r.dwParam, r.dwsecClus,
                          dwSectorSize, r.dwRootEntries, r.dwVolumeSize))
    return false;
  // Raw devices come first, as the volume refresh matches volumes against them. FATINFO pointers
  // obtained earlier are invalid from here on.
  CDsk::Refresh();
  CFSUtil::Refresh();
  return true;
}
