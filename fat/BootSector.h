#pragma once

#include <cstdint>

#include "fat/FATEngine.h"
#include "fat/FATVolume.h"
#include "platform/FatBootCheck.h"
#include "platform/SectorDevice.h"

// Finding the boot sector of a volume on its raw device (cards often carry
// a partition table in front of it) and deriving the volume's geometry
// from its BIOS parameter block.
//
// A partition table in sector 0 decides where the volume lies: its FAT
// partition and nothing else. A card partitioned anew keeps the boot
// sector of its old layout in front of the new partition, and a search
// from sector 0 would take that stale volume for the card's own. The
// search runs only on cards without a table.
class CBootSector : public CFATEngine {
 public:
  // Reads through the volume's sector device, which must be bound.
  [[nodiscard]] static bool OpenBPB(FATVOLUME* pVol);
  // Searches the first sectors of a card without a partition table: the
  // absolute sector of the boot sector, or kFATNone; also kept in dwBootSector.
  static uint32_t GetBootSectorNumber(FATVOLUME* pVol);
  // Fills the geometry from a sector of at least 512 bytes.
  [[nodiscard]] static bool ParseBPB(FATVOLUME* pVol, const uint8_t* pSector);
  static void DumpSector(const uint8_t* pBuffer, uint32_t dwSize);

 private:
  // The sectors the volume must lie in: the FAT partition of the table, or
  // the whole device.
  struct Extent {
    uint32_t dwFirst = 0;
    uint32_t dwCount = 0;
    bool bPartition = false;
  };

  // false when the table names no FAT partition that fits on the device.
  [[nodiscard]] static bool FindExtent(platform::ISectorDevice* pDevice, uint8_t* pBuffer, Extent* pExtent);
  // The boot sector that the table or the search names, else a copy of it
  // among the first sectors of the extent.
  [[nodiscard]] static bool LocateBPB(FATVOLUME* pVol, const Extent& extent, uint8_t* pBuffer);
  [[nodiscard]] static bool TryBPB(FATVOLUME* pVol, const Extent& extent, uint32_t dwSector, uint8_t* pBuffer);
  // A sector read already: its BPB parses and the volume fits the extent.
  [[nodiscard]] static bool AcceptBPB(FATVOLUME* pVol, const Extent& extent, const uint8_t* pSector);
  // Reads dwCount sectors from dwFirst a run at a time and hands each one
  // that reads to visit, in order, until visit returns true (the result);
  // a sector that cannot be read is logged and skipped.
  template <typename Visit>
  static bool ScanSectors(platform::ISectorDevice* pDevice, uint32_t dwFirst, uint32_t dwCount, Visit visit);
  static bool FitsExtent(const FATVOLUME* pVol, const Extent& extent);
  static bool IsUsableSectorSize(uint32_t dwSectorSize);
  static bool IsBootSectorCandidate(const uint8_t* pSector, uint32_t dwSector, uint32_t dwSize);
  static bool IsFSInfoSector(const uint8_t* pSector, uint32_t dwSector);
  // The fields every FAT type has, logged with the problems found in them.
  static void LogGeometry(FATVOLUME* pVol, const uint8_t* pSector, const platform::fatlayout::BootLayout& layout,
                          uint32_t dwProblems);
  static void ParseFAT32Part(FATVOLUME* pVol, const uint8_t* pSector, uint32_t dwProblems);
  static void ParseFAT16Part(FATVOLUME* pVol, const uint8_t* pSector);
  // Drive number, reserved byte, signature, serial, label and type at base.
  static void ParseExtendedBoot(FATVOLUME* pVol, const uint8_t* pSector, uint32_t dwBase, const char* pszReservedWarning,
                                bool bFAT32);
};
