#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/SectorDevice.h"

// One FAT volume opened raw on its storage card: the sector device it lies
// on, the geometry from the boot sector, the health bits of FAT entry 1 and
// the state of both caches. Every sector number kept here is absolute on
// the device.
struct FATVOLUME {
  // Bound from FATInit to FATClose; copies of the record share it.
  std::shared_ptr<platform::ISectorDevice> pDevice;
  uint32_t dwBytsPerSec = 0;
  uint32_t dwSecPerClus = 0;
  uint32_t dwRsvdSecCnt = 0;
  uint32_t dwNumFATs = 0;
  uint32_t dwRootEntCnt = 0;
  uint32_t dwTotSec = 0;
  uint32_t dwSecPerTrk = 0;
  uint32_t dwNumHeads = 0;
  uint32_t dwHiddSec = 0;
  uint8_t btMedia = 0;
  uint32_t dwFATSz = 0;
  int32_t nActiveFAT = 0;  // -1: FAT32 mirrored into every copy
  uint8_t btFSVerMajor = 0;
  uint8_t btFSVerMinor = 0;
  uint32_t dwRootClus = 0;
  uint32_t dwRootDirSectors = 0;
  uint32_t dwFSInfo = 0;
  std::string strVolLab;
  uint32_t dwVolID = 0;
  uint32_t dwDataSec = 0;
  uint32_t dwCountOfClusters = 0;
  uint8_t btFATType = 0;  // kFAT12, kFAT16, kFAT32
  uint32_t dwFirstDataSector = 0;
  uint32_t dwFirstFATSector = 0;
  uint32_t dwBootSector = 0;
  uint32_t dwFirstRootDirSector = 0;
  bool bCleanShutdown = false;
  bool bNoIOErrors = false;

  // FAT cache: the active copy, whole (static) or in sector slots (dynamic).
  bool bFATCached = false;
  bool bFATWasCached = false;
  bool bFATCacheDynamic = false;
  uint32_t dwCachedFAT = 0;
  bool bFATCacheWriteBack = false;
  bool bFATCacheReadOnDemand = false;
  uint8_t* pFATCacheBuffer = nullptr;
  uint32_t* pFATCacheSlots = nullptr;  // N sector tags, then N reference counts
  uint8_t* pFATStatus = nullptr;       // dirty bitmap, then loaded bitmap
  uint32_t dwFATCacheSize = 0;
  uint32_t dwFATCacheHits = 0;
  uint32_t dwFATCacheMisses = 0;

  // Cluster cache: M whole clusters, read-only copies of the device.
  uint8_t* pClustCacheBuffer = nullptr;
  uint32_t* pClustCacheSlots = nullptr;  // M cluster tags, then M reference counts
  uint32_t dwClustCacheSlots = 0;
  uint32_t dwClustCacheHits = 0;
  uint32_t dwClustCacheMisses = 0;

  bool bInitialized = false;
};

enum FATType : uint8_t {
  kFAT12 = 1,
  kFAT16 = 2,
  kFAT32 = 3,
};

// "Not there" for 32-bit sector and cluster fields and FAT indexes.
constexpr uint32_t kFATNone = 0xFFFFFFFF;

// Clusters a walk over the FAT goes through between two calls that keep
// the device awake: once per cluster, the clock those calls read would
// cost more than the walk.
constexpr uint32_t kClustersPerKeepAwake = 4096;
