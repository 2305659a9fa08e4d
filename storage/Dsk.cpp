#include "storage/Dsk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/FormatText.h"
#include "app/SizeText.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Text.h"

namespace {

// No real geometry can produce this value: even the largest 32-bit sector size times the largest
// 32-bit sector count stays below it.
constexpr uint64_t kUnknownSize = UINT64_MAX;

constexpr const char* kStorageIdFailedKey = "GetStorageIDIOCTLFailed";
// Identifier texts are copied into a buffer of this size, terminator included.
constexpr size_t kIdTextBuffer = 64;

// The one open device, 0 when none is. BindDriver and ProbeDriver overwrite it without closing
// what it held, so a second open before UnbindDriver would lose the first handle.
platform::DeviceHandle g_hBound = 0;
// Written only when BindDriver fails and not cleared by a later success, so it means something
// only right after BindDriver has returned 0.
uint32_t g_dwLastBindError = 0;
// Records are held by pointer, so the addresses given out by GetCardDI stay good while the table
// grows. Clearing the table destroys the records and ends those addresses.
std::vector<std::unique_ptr<DSKINFO>> g_disks;

// The crash guard of the storage identifier request. A mark that cannot be
// stored leaves the next start without the guard, which the log says.
void MarkStorageIdRequest(uint32_t value) {
  if (!WriteGlobalDWORD(kStorageIdFailedKey, value))
    LogWarning("  Could not store GetStorageIDIOCTLFailed = %d", value);
}

// Builds a display line from its string-table text and logs it.
template <typename... Args>
std::string MakeLine(uint32_t textId, const Args&... args) {
  std::string line = FormatText(LoadStringText(textId), args...);
  LogNotice("  %s", line);
  return line;
}

std::string YesNo(bool bYes) { return LoadStringText(bYes ? kStrYes : kStrNo); }

// Reads the last-error code itself, so call it straight after the failing request, before a log
// line or another system call can replace the code.
void ReportLastError() { CSystem::ReportSystemError(platform::LastErrorCode()); }

// The driver's byte strings are swapped pairwise: "ABCD" is stored as
// "BADC". A string of odd length loses its last byte behind the terminator.
void SwapBytePairs(char* text) {
  // The length is measured again on every pass because a swap can shorten the text. With "ABC" the
  // first pass gives "BAC"; the second swaps 'C' with the terminator, the length drops to 2 and
  // the loop ends. The second index never goes beyond the old terminator, so the buffer needs no
  // spare byte.
  for (size_t i = 0; i < std::strlen(text); i += 2) {
    if (text[i] != '\0') std::swap(text[i], text[i + 1]);
  }
}

// Copies the NUL-terminated string at offset of the reply (at most 63
// bytes, never past the reply's end), cut at maxBytes, swapped and
// converted from the device's code page. "N/A" when the offset lies
// outside the reply.
std::string ReadIdText(const uint8_t* reply, uint32_t offset, size_t maxBytes) {
  if (offset >= CDsk::kStorageIdReplySize) return LoadStringText(kStrNotAvailable);
  char text[kIdTextBuffer] = {};
  const size_t available = CDsk::kStorageIdReplySize - offset;
  // Two limits apply to the scan, the end of the reply and the room in text. At offset 1030 only
  // 10 bytes of the 1040 remain, so at most 10 are looked at; at offset 100 the limit is 63, which
  // leaves the last zero byte of text as terminator.
  size_t length = strnlen(reinterpret_cast<const char*>(reply + offset), std::min(available, kIdTextBuffer - 1));
  length = std::min(length, maxBytes);
  std::memcpy(text, reply + offset, length);
  SwapBytePairs(text);
  return platform::AnsiToUtf8(text, platform::Device::AnsiCodePage());
}

void SetIdentifiersNotAvailable(DSKINFO* pDI) {
  pDI->strManufacturerID = LoadStringText(kStrNotAvailable);
  pDI->strSerialNumber = LoadStringText(kStrNotAvailable);
}

// Buffer bytes of a sector request; false when they do not fit the
// request's 32-bit length.
[[nodiscard]] bool TransferBytes(uint32_t count, uint32_t sectorSize, uint32_t* bytes) {
  const uint64_t qwBytes = uint64_t{count} * sectorSize;
  if (qwBytes > UINT32_MAX) return false;
  *bytes = static_cast<uint32_t>(qwBytes);
  return true;
}

[[nodiscard]] bool SendSectorRequest(platform::DeviceHandle handle, uint32_t code, uint32_t first, uint32_t count,
                                     uint32_t bytes, void* buffer, uint32_t* status) {
  platform::SgRequest request{};
  request.dwStartSector = first;
  request.dwNumSectors = count;
  request.dwNumBuffers = 1;
  request.buffers[0].pBuffer = static_cast<uint8_t*>(buffer);
  request.buffers[0].dwLength = bytes;
  const bool ok = platform::DeviceIo::Control(handle, code, &request, sizeof request, nullptr, 0, nullptr);
  *status = request.dwStatus;
  return ok;
}

// nullptr is the sign FormatVolume uses to reject an unknown format type; *bits is left unchanged
// in that case.
const char* FormatTypeName(uint32_t dwFormat, int* bits) {
  switch (dwFormat) {
    case CDsk::kFormatFAT12: *bits = 12; return "FAT12";
    case CDsk::kFormatFAT16: *bits = 16; return "FAT16";
    case CDsk::kFormatFAT32: *bits = 32; return "FAT32";
    default: return nullptr;
  }
}

// Builds log text only. An option that carries a number is listed when its flag is set and the
// number is not zero: FAT16 with the quick and cluster-size flags and 8 sectors gives "Parameters:
// FAT16, FMTVOL_QUICK, FMTVOL_CLUSTER_SIZE (8 sectors/cluster)", and with 0 sectors the last part
// is dropped.
std::string FormatParameterLine(int bits, uint32_t dwParam, uint32_t dwsecClus, uint32_t dwSectSize,
                                uint32_t dwRootEntries, uint32_t dwVolumeSize) {
  std::string line = FormatText("  Parameters: FAT%d", bits);
  if (dwParam & platform::kFormatQuick) line += ", FMTVOL_QUICK";
  if (dwParam & platform::kFormatBackupFat) line += ", FMTVOL_BACKUP_FAT";
  if (dwParam & platform::kFormatDisk) line += ", FMTVOL_DISK";
  if ((dwParam & platform::kFormatClusterSize) && dwsecClus)
    line += FormatText(", FMTVOL_CLUSTER_SIZE (%d sectors/cluster)", dwsecClus);
  if ((dwParam & platform::kFormatVolumeSize) && dwVolumeSize)
    line += FormatText(", FMTVOL_VOLUME_SIZE (%d sectors, %d bytes)", dwVolumeSize, dwVolumeSize * dwSectSize);
  if ((dwParam & platform::kFormatRootEntries) && dwRootEntries)
    line += FormatText(", FMTVOL_ROOT_ENTRIES (%d entries)", dwRootEntries);
  return line;
}

// Driver refusals after which a format is worth trying again with less
// specific parameters.
bool IsRetryableFormatError(uint32_t code) {
  return code == platform::kErrorInvalidParameter || code == platform::kErrorInvalidFunction ||
         code == platform::kErrorGenFailure;
}

// Sends a request without buffers; on failure the error is reported and
// kept in *error.
[[nodiscard]] bool SendBare(uint32_t code, void* in, uint32_t inSize, uint32_t* error) {
  if (platform::DeviceIo::Control(g_hBound, code, in, inSize, nullptr, 0, nullptr)) return true;
  *error = platform::LastErrorCode();
  CSystem::ReportSystemError(*error);
  return false;
}

}  // namespace

// Finding no card is not a failure; the result is true whatever the enumeration counts.
bool CDsk::Initialize() {
  LogInfo("CDsk::Initialize()...");
  EnumerateFlashDisks();
  LogInfo("CDsk::Initialize()");
  return true;
}

// Pointers obtained from GetCardDI before this call must not be used after it, even when the same
// cards are found again.
bool CDsk::Refresh() {
  LogInfo("CDsk::Refresh()...");
  ReleaseMemory();
  EnumerateFlashDisks();
  LogInfo("CDsk::Refresh()");
  return true;
}

int CDsk::EnumerateFlashDisks() {
  LogInfo("CDsk::EnumerateFlashDisks()...");
  // Starting from an empty table keeps a repeated call from listing the same cards twice. The
  // table order is then prefix order, and index order within a prefix.
  g_disks.clear();
  for (const char* prefix : platform::kRawDevicePrefixes) EnumerateFlashDiskPrefix(prefix);
  const int count = GetCardCount();
  LogNotice("%d storage %s found", count, count == 1 ? "card" : "cards");
  LogInfo("CDsk::EnumerateFlashDisks()");
  return count;
}

int CDsk::EnumerateFlashDiskPrefix(std::string_view prefix) {
  LogInfo("CDsk::EnumerateFlashDiskPrefix(%s)...", prefix);
  int added = 0;
  for (int index = 0; index < platform::kRawDeviceIndexes && GetCardCount() < kMaxDevices; ++index) {
    const std::string name = FormatText("%s%d:", prefix, index);
    if (!ProbeDriver(name)) continue;
    UnbindDriver(0);
    auto pDI = std::make_unique<DSKINFO>();
    pDI->strDevice = name;
    LogNotice("Attempting IOCTL_DISK_GET_STORAGEID on device %s...", name);
    uint8_t reply[kStorageIdReplySize] = {};
    // Its result does not matter: a device without an identifier is
    // listed with "N/A" for it.
    (void)GetStorageID(name, reply, pDI.get());
    LogNotice("Attempting DISK_IOCTL_GETINFO on device %s...", name);
    platform::DiskInfo geometry{};
    if (!GetDiskInfo(name, &geometry, pDI.get())) continue;
    LogNotice("Raw flash card found: \"%s\", %s", name, pDI->strSize);
    g_disks.push_back(std::move(pDI));
    ++added;
  }
  LogInfo("CDsk::EnumerateFlashDiskPrefix()");
  return added;
}

int CDsk::GetCardCount() { return static_cast<int>(g_disks.size()); }

DSKINFO* CDsk::GetCardDI(int index) {
  // An empty table answers quietly, so asking for card 0 when no card was found logs no warning.
  if (g_disks.empty() || index < 0) return nullptr;
  if (index >= GetCardCount()) {
    LogWarning("GetCardDI::GetCardDI() Invalid card index, aborting!");
    return nullptr;
  }
  return g_disks[index].get();
}

platform::DeviceHandle CDsk::BindDriver(std::string_view name) {
  LogInfo("CDsk::BindDriver(%s)...", name);
  g_hBound = platform::DeviceIo::Open(name);
  if (g_hBound) {
    LogNotice("Bind to \"%s\" successful, handle = 0x%x", name, g_hBound);
  } else {
    // The code is saved before anything is logged, since it is needed for the report, for
    // GetLastBindError and for the choice of log level below.
    g_dwLastBindError = platform::LastErrorCode();
    CSystem::ReportSystemError(g_dwLastBindError);
    // A device that does not exist is an ordinary outcome and only a warning; any other reason is
    // logged as an error.
    if (g_dwLastBindError == platform::kErrorDevNotExist) {
      LogWarning("Bind to %s failed", name);
    } else {
      LogError("Bind to %s failed", name);
    }
  }
  LogInfo("CDsk::BindDriver()");
  return g_hBound;
}

// The opened handle becomes the bound one here too, so a successful probe also needs UnbindDriver.
platform::DeviceHandle CDsk::ProbeDriver(std::string_view name) {
  g_hBound = platform::DeviceIo::Open(name);
  return g_hBound;
}

bool CDsk::UnbindDriver(platform::DeviceHandle handle) {
  const platform::DeviceHandle hLogged = handle ? handle : g_hBound;
  LogInfo("CDsk::UnbindDriver(0x%x)...", hLogged);
  const bool ok = platform::DeviceIo::Close(g_hBound);
  if (ok) {
    LogNotice("Handle 0x%x closed", hLogged);
  } else {
    ReportLastError();
    LogError("Unbind of handle 0x%x failed", hLogged);
  }
  // Cleared even after a failed close, so that no later call uses or closes the old handle value
  // again.
  g_hBound = 0;
  LogInfo("CDsk::UnbindDriver()");
  return ok;
}

platform::DeviceHandle CDsk::GetDriverHandle() { return g_hBound; }

uint32_t CDsk::GetLastBindError() { return g_dwLastBindError; }

bool CDsk::GetStorageID(std::string_view name, uint8_t* reply, DSKINFO* pDI) {
  LogInfo("CDsk::GetStorageID(%s)...", name);
  const bool ok = [&] {
    if (g_Cfg.rawDevice.dwDisableGetStorageIDIOCTL) {
      LogWarning("  DisableGetStorageIDIOCTL is ON, assuming N/A...");
      SetIdentifiersNotAvailable(pDI);
      DecodeStorageID(pDI);
      return true;
    }
    if (!BindDriver(name)) {
      SetIdentifiersNotAvailable(pDI);
      DecodeStorageID(pDI);
      return false;
    }
    LogNotice("Attempting IOCTL_DISK_GET_STORAGEID...");
    // Crash guard: a driver that takes the device down during this request
    // leaves the value at 1, and the next start-up never asks again.
    MarkStorageIdRequest(1);
    std::memset(reply, 0, kStorageIdReplySize);
    bool bAnswered = platform::DeviceIo::Control(g_hBound, platform::kIoctlDiskGetStorageId, nullptr, 0, reply,
                                                 kStorageIdReplySize, nullptr);
    const uint32_t error = bAnswered ? platform::kErrorSuccess : platform::LastErrorCode();
    MarkStorageIdRequest(0);
    bAnswered = bAnswered || error == platform::kErrorSuccess;
    if (!bAnswered) {
      SetIdentifiersNotAvailable(pDI);
      DecodeStorageID(pDI);
      CSystem::ReportSystemError(error);
      LogWarning("IOCTL_DISK_GET_STORAGEID failed, hDev: 0x%x", g_hBound);
      UnbindDriver(0);
      return false;
    }
    platform::StorageIdHeader header;
    std::memcpy(&header, reply, sizeof header);
    LogNotice("  dwSize = %d bytes", header.dwSize);
    LogNotice("  dwFlags = 0x%x", header.dwFlags);
    LogNotice("  dwManufactureIDOffset = 0x%x", header.dwManufactureIdOffset);
    LogNotice("  dwSerialNumOffset = 0x%x", header.dwSerialNumOffset);
    if (header.dwSize > kStorageIdReplySize) {
      LogWarning(
          "Warning, bad diver implementation of IOCTL_DISK_GET_STORAGEID, disabling "
          "IOCTL_DISK_GET_STORAGEID...");
      MarkStorageIdRequest(1);
      g_Cfg.rawDevice.dwGetStorageIDIOCTLFailed = 1;  // so that saving the settings keeps it
      g_Cfg.rawDevice.dwDisableGetStorageIDIOCTL = 1;
      SetIdentifiersNotAvailable(pDI);
      DecodeStorageID(pDI);
      UnbindDriver(0);
      return true;
    }
    ReadStorageIdTexts(reply, pDI);
    DecodeStorageID(pDI);
    UnbindDriver(0);
    return true;
  }();
  LogInfo("CDsk::GetStorageID()");
  return ok;
}

void CDsk::ReadStorageIdTexts(const uint8_t* reply, DSKINFO* pDI) {
  platform::StorageIdHeader header;
  // Copied out rather than cast, because a plain byte buffer need not be aligned for the header
  // type.
  std::memcpy(&header, reply, sizeof header);
  const bool bManufacturerValid = !(header.dwFlags & platform::kStorageIdManufacturerInvalid);
  const bool bSerialValid = !(header.dwFlags & platform::kStorageIdSerialInvalid);
  pDI->strManufacturerID = LoadStringText(kStrNotAvailable);
  // An offset of 0 would point at the header itself, so it counts as "no identifier", just like
  // the invalid flag.
  if (bManufacturerValid && header.dwManufactureIdOffset) {
    // The serial number follows the manufacturer identifier directly, so
    // the identifier ends where the serial number begins.
    size_t maxBytes = kIdTextBuffer;
    // With the identifier at offset 16 and the serial number at 24, only 8 bytes belong to the
    // identifier; without this cut, a missing terminator would run the serial number into it. When
    // the serial number is invalid or lies earlier, the buffer limit alone applies.
    if (bSerialValid && header.dwSerialNumOffset > header.dwManufactureIdOffset)
      maxBytes = header.dwSerialNumOffset - header.dwManufactureIdOffset;
    pDI->strManufacturerID = ReadIdText(reply, header.dwManufactureIdOffset, maxBytes);
  }
  pDI->strSerialNumber = LoadStringText(kStrNotAvailable);
  if (bSerialValid && header.dwSerialNumOffset)
    pDI->strSerialNumber = ReadIdText(reply, header.dwSerialNumOffset, kIdTextBuffer);
}

// Expects the serial number and manufacturer identifier to be set already, as it logs them before
// filling in the remaining identification texts and their display lines.
void CDsk::DecodeStorageID(DSKINFO* pDI) {
  LogInfo("CDsk::DecodeStorageID()...");
  LogNotice("  Serial Number: %s", pDI->strSerialNumber);
  LogNotice("  Manufacturer ID: %s", pDI->strManufacturerID);
  pDI->strManufacturer = LoadStringText(kStrNotAvailable);
  pDI->strManufacturerLine = MakeLine(kStrManufacturerLine, pDI->strManufacturer);
  pDI->strDetails = LoadStringText(kStrNotAvailable);
  pDI->strDetailsLine = MakeLine(kStrDetailsLine, pDI->strDetails);
  // 0 lies below the first code that GetCardTypeText knows, so the card type text becomes "N/A".
  pDI->dwCardType = 0;
  pDI->strCardType = GetCardTypeText(pDI->dwCardType);
  pDI->strCardTypeLine = MakeLine(kStrCardTypeLine, pDI->strCardType);
  LogInfo("CDsk::DecodeStorageID()");
}

// Tries two request codes in turn, because a driver may know only one of them, and fills the
// geometry fields and their display lines from whichever is answered. Only when both are refused
// is the size marked unknown; a failed bind leaves the record untouched.
bool CDsk::GetDiskInfo(std::string_view name, platform::DiskInfo* geometry, DSKINFO* pDI) {
  LogInfo("CDsk::GetDiskInfo(%s)...", name);
  const bool ok = [&] {
    if (!BindDriver(name)) return false;
    LogNotice("Initiating IOCTL_DISK_GETINFO...");
    // The structure is passed as the input buffer although the driver fills it in; the output
    // arguments stay empty.
    if (!platform::DeviceIo::Control(g_hBound, platform::kIoctlDiskGetInfo, geometry, sizeof *geometry, nullptr, 0,
                                     nullptr)) {
      ReportLastError();
      LogNotice("Initiating DISK_IOCTL_GETINFO...");
      if (!platform::DeviceIo::Control(g_hBound, platform::kDiskIoctlGetInfo, geometry, sizeof *geometry, nullptr,
                                       0, nullptr)) {
        pDI->qwSize = kUnknownSize;
        ReportLastError();
        LogWarning("DISK_IOCTL_GETINFO failed, hDev: 0x%x", g_hBound);
        UnbindDriver(0);
        return false;
      }
    }
    pDI->dwBytesPerSector = geometry->dwBytesPerSector;
    pDI->strBytesPerSectorLine = MakeLine(kStrBytesPerSectorLine, pDI->dwBytesPerSector);
    pDI->dwCylinders = geometry->dwCylinders;
    pDI->strCylindersLine = MakeLine(kStrCylindersLine, pDI->dwCylinders);
    pDI->dwHeads = geometry->dwHeads;
    pDI->strHeadsLine = MakeLine(kStrHeadsLine, pDI->dwHeads);
    pDI->dwTotalSectors = geometry->dwTotalSectors;
    pDI->strTotalSectorsLine = MakeLine(kStrSectorsLine, pDI->dwTotalSectors);
    pDI->dwDiskFlags = geometry->dwFlags;
    pDI->strDiskFlagsLine = MakeLine(kStrFlagsLine, pDI->dwDiskFlags);
    const uint32_t flags = pDI->dwDiskFlags;
    pDI->strHasMBRLine = MakeLine(kStrHasMBRLine, YesNo(flags & platform::kDiskInfoFlagMbr));
    pDI->strCHSUncertainLine = MakeLine(kStrCHSUncertainLine, YesNo(flags & platform::kDiskInfoFlagChsUncertain));
    pDI->strLowLevelFormatLine = MakeLine(kStrLowLevelFormatLine, YesNo(flags & platform::kDiskInfoFlagUnformatted));
    pDI->strPageableLine = MakeLine(kStrPageableLine, YesNo(flags & platform::kDiskInfoFlagPageable));
    pDI->strReadOnlyLine = MakeLine(kStrReadOnlyLine, YesNo(flags & platform::kDiskInfoFlagReadOnly));
    // Widened before multiplying: 512 bytes times 16777216 sectors is 8589934592, which would wrap
    // to 0 in 32 bits.
    pDI->qwSize = uint64_t{pDI->dwBytesPerSector} * pDI->dwTotalSectors;
    pDI->strSize = FormatSize(pDI->qwSize, false, true);
    pDI->strSizeLine = MakeLine(kStrSizeLine, pDI->strSize);
    UnbindDriver(0);
    return true;
  }();
  LogInfo("CDsk::GetDiskInfo()");
  return ok;
}

// The buffer must hold count times sectorSize bytes. The handle is the caller's to open and close.
bool CDsk::ReadSectors(platform::DeviceHandle handle, uint32_t first, uint32_t count, uint32_t sectorSize,
                       void* buffer) {
  uint32_t bytes = 0;
  uint32_t status = 0;
  bool ok = false;
  if (TransferBytes(count, sectorSize, &bytes)) {
    ok = SendSectorRequest(handle, platform::kDiskIoctlRead, first, count, bytes, buffer, &status);
  } else {
    // No request was sent, so the last error is set by hand; otherwise the shared failure branch
    // below would report a leftover code from some earlier call.
    platform::SetLastErrorCode(platform::kErrorInvalidParameter);
  }
  if (!ok) {
    ReportLastError();
    LogError("  DISK_IOCTL_READ failed reading from sectors %d through %d. SG_REQ.sr_status=%d...", first,
             first + count - 1, status);
  }
  return ok;
}

// Fills a temporary buffer and sends it as one request. A given source must hold count times
// sectorSize bytes and takes the place of the pattern. Sizes are handled in 32-bit words, so a
// sector size should be a multiple of 4; one 512-byte sector is 128 words.
uint32_t CDsk::WritePattern(platform::DeviceHandle handle, uint32_t first, uint32_t count, uint32_t sectorSize,
                            uint32_t pattern, const void* source) {
  LogInfo("CDsk::WritePattern(%d, %d)...", first, count);
  uint32_t bytes = 0;
  uint32_t* words = nullptr;
  if (TransferBytes(count, sectorSize, &bytes)) words = static_cast<uint32_t*>(platform::Memory::Allocate(bytes));
  // Catches both an oversized transfer, for which nothing was allocated, and a failed allocation.
  if (!words) {
    LogError("  LocalAlloc failed to allocate %d bytes...", uint64_t{count} * sectorSize);
    LogInfo("CDsk::WritePattern()");
    return 0;
  }
  const size_t wordCount = bytes / sizeof(uint32_t);
  if (source) {
    std::memcpy(words, source, wordCount * sizeof(uint32_t));
  } else {
    for (size_t i = 0; i < wordCount; ++i) words[i] = pattern;
  }
  uint32_t status = 0;
  // The clock starts after the buffer is filled, so that only the device request is timed.
  const uint32_t start = platform::Clock::TickCount();
  const bool ok = SendSectorRequest(handle, platform::kDiskIoctlWrite, first, count, bytes, words, &status);
  // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32 ms. A
  // write that ends within the same tick counts as 1, since 0 is kept for failure.
  uint32_t result = std::max<uint32_t>(platform::Clock::TickCount() - start, 1);
  if (!ok) {
    ReportLastError();
    LogError("  DISK_IOCTL_WRITE failed writting to sectors %d through %d. SG_REQ.sr_status=%d...", first,
             first + count - 1, status);
    result = 0;
  }
  // A failed release turns even a completed write into a 0 result.
  if (!platform::Memory::Free(words)) {
    LogError("  Unable to release the write buffer, failing...");
    result = 0;
  }
  LogInfo("CDsk::WritePattern()");
  return result;
}

// Not part of the time WritePattern returns; a caller that wants the data on the medium has to ask
// for it separately.
bool CDsk::FlushCache(platform::DeviceHandle handle) {
  if (platform::DeviceIo::Control(handle, platform::kIoctlDiskFlushCache, nullptr, 0, nullptr, 0, nullptr)) return true;
  ReportLastError();
  LogError("  IOCTL_DISK_FLUSH_CACHE failed, the writes may not have reached the card...");
  return false;
}

bool CDsk::FormatVolume(std::string_view strRes, uint32_t dwFormat, uint32_t dwParam, uint32_t dwsecClus,
                        uint32_t dwSectSize, uint32_t dwRootEntries, uint32_t dwVolumeSize) {
  LogInfo(
      "CDsk::FormatVolume(strRes='%s', dwFormat=0x%x, dwParam=0x%x, dwsecClus=%d, dwSectSize=%d, "
      "dwRootEntries=%d, dwVolumeSize=%d)...",
      strRes, dwFormat, dwParam, dwsecClus, dwSectSize, dwRootEntries, dwVolumeSize);
  const bool ok = [&] {
    int bits = 0;
    // Checked before binding, so an unknown type never touches the device.
    if (!FormatTypeName(dwFormat, &bits)) {
      LogWarning("  Invalid dwFormat parameter (0x%x), aborting...", dwFormat);
      return false;
    }
    if (!BindDriver(strRes)) {
      LogError("  Unable to bind to '%s', aborting...", strRes);
      return false;
    }
    platform::FormatVolumeRequest request =
        MakeFormatRequest(dwFormat, dwParam, dwsecClus, dwSectSize, dwRootEntries, dwVolumeSize);
    LogNotice("  %s", FormatParameterLine(bits, dwParam, dwsecClus, dwSectSize, dwRootEntries, dwVolumeSize));

    uint32_t error = 0;
    bool formatted = SendBare(platform::kIoctlDiskFormatVolume, &request, sizeof request, &error);
    if (formatted) {
      LogNotice("  Volume '%s' formatted successfully", strRes);
    } else if (IsRetryableFormatError(error)) {
      LogNotice("  Trying to format with extended generic parameters...");
      formatted = SendBare(platform::kIoctlDiskFormatVolume, &request, sizeof request, &error);
      if (formatted) {
        LogNotice("  Volume '%s' formatted successfully using extended generic parameters", strRes);
      } else if (IsRetryableFormatError(error)) {
        LogNotice("  Last attempt, trying to format with standard generic parameters...");
        // This attempt sends no request structure at all, so the driver picks its own settings.
        // Success here does not mean that the wanted FAT type, cluster size or other options were
        // used.
        formatted = SendBare(platform::kIoctlDiskFormatVolume, nullptr, 0, &error);
        if (formatted) {
          LogNotice("  Volume '%s' formatted successfully using standard generic parameters", strRes);
        } else {
          LogError("  Failed to format volume '%s'", strRes);
        }
      }
    }
    // Reached after every attempt sequence, whether it succeeded or not, so the volume handle is
    // not left bound.
    UnbindDriver(0);
    return formatted;
  }();
  LogInfo("CDsk::FormatVolume()");
  return ok;
}

platform::FormatVolumeRequest CDsk::MakeFormatRequest(uint32_t dwFormat, uint32_t dwParam, uint32_t dwsecClus,
                                                     uint32_t dwSectSize, uint32_t dwRootEntries,
                                                     uint32_t dwVolumeSize) {
  platform::FormatVolumeRequest request{};
  request.dwFlags = dwFormat | dwParam;
  // The cluster size travels in bytes, unlike the volume size, which stays in sectors: 8 sectors
  // of 512 bytes become 4096.
  request.dwClusterBytes = dwParam ? dwsecClus * dwSectSize : 0;
  // Without its flag the volume size is sent as 0, whatever the caller passed; the root entry
  // count below follows the same rule.
  request.dwVolumeSectors = (dwParam & platform::kFormatVolumeSize) ? dwVolumeSize : 0;
  request.dwRootEntries = (dwParam & platform::kFormatRootEntries) ? dwRootEntries : 0;
  return request;
}

// Sends one low-level format request and, after any failure, the other code for the same job.
// Unlike FormatVolume it does not look at the error code before trying again.
bool CDsk::FormatMedia(std::string_view strRes) {
  LogInfo("CDsk::FormatMedia(strRes='%s')...", strRes);
  const bool ok = [&] {
    if (!BindDriver(strRes)) {
      LogError("  Unable to bind to '%s', aborting...", strRes);
      return false;
    }
    uint32_t error = 0;
    bool formatted = SendBare(platform::kDiskIoctlFormatMedia, nullptr, 0, &error);
    if (!formatted) {
      LogNotice("  Trying alternative low-level API...");
      formatted =
          platform::DeviceIo::Control(g_hBound, platform::kIoctlDiskFormatMedia, nullptr, 0, nullptr, 0, nullptr);
    }
    if (formatted) {
      LogNotice("  Volume '%s' low-level formatted successfully", strRes);
    } else {
      LogError("  Failed to low-level format volume '%s'", strRes);
    }
    UnbindDriver(0);
    return formatted;
  }();
  LogInfo("CDsk::FormatMedia()");
  return ok;
}

// Frees the records only; a handle that is still bound stays open.
void CDsk::ReleaseMemory() {
  LogInfo("CDsk::ReleaseMemory()...");
  g_disks.clear();
  LogInfo("CDsk::ReleaseMemory()");
}

std::string CDsk::GetCardTypeText(uint32_t code) {
  const uint32_t first = 1;
  const uint32_t last = first + (kStrCardTypePcmcia - kStrCardTypeCompactFlash);
  if (code < first || code > last) return LoadStringText(kStrNotAvailable);
  return LoadStringText(kStrCardTypeCompactFlash + (code - first));
}
