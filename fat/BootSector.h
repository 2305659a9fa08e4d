#pragma once

#include <cstdint>

#include "fat/FATEngine.h"
#include "fat/FATVolume.h"
#include "platform/DeviceIo.h"

struct DSKINFO;

// Finding the boot sector of a volume on its raw device (cards often carry
// a partition table in front of it) and deriving the volume's geometry
// from its BIOS parameter block.
class CBootSector : public CFATEngine {
 public:
  static bool OpenBPB(FATVOLUME* pVol, platform::DeviceHandle hDev, const DSKINFO* pDskInfo);
  // The absolute sector of the boot sector, or kFATNone; also kept in dwBootSector.
  static uint32_t GetBootSectorNumber(FATVOLUME* pVol, platform::DeviceHandle hDev, const DSKINFO* pDskInfo);
  // Fills the geometry from a sector of at least 512 bytes.
  static bool ParseBPB(FATVOLUME* pVol, const uint8_t* pSector);
  static void DumpSector(const uint8_t* pBuffer, uint32_t dwSize);

 private:
  static bool TryBPB(FATVOLUME* pVol, platform::DeviceHandle hDev, const DSKINFO* pDskInfo, uint32_t dwSector,
                     uint8_t* pBuffer);
  static bool FitsDevice(const FATVOLUME* pVol, const DSKINFO* pDskInfo);
  static bool IsUsableSectorSize(uint32_t dwSectorSize);
  static bool IsBootSectorCandidate(const uint8_t* pSector, uint32_t dwSector, uint32_t dwSize);
  static bool IsFSInfoSector(const uint8_t* pSector, uint32_t dwSector);
  static void ParseFAT32Part(FATVOLUME* pVol, const uint8_t* pSector);
  static void ParseFAT16Part(FATVOLUME* pVol, const uint8_t* pSector);
  // Drive number, reserved byte, signature, serial, label and type at base.
  static void ParseExtendedBoot(FATVOLUME* pVol, const uint8_t* pSector, uint32_t dwBase, const char* pszReservedWarning,
                                bool bFAT32);
};
