#pragma once

#include <cstdint>
#include <string>

#include "fat/FATVolume.h"
#include "platform/FileSystem.h"

// A search in one directory of a FAT volume read raw, and the entry it
// returned last. A unit is what is read at a time: one sector of the
// FAT12/16 root region, one cluster anywhere else.
struct FATFINDDATA {
  FATVOLUME* pVolume = nullptr;
  uint32_t dwDirStart = 0;
  uint32_t dwCurUnit = 0;
  uint32_t dwCurEntry = 0;  // next entry to examine in the unit
  uint8_t* pBuffer = nullptr;
  std::string strShortName;  // the 11 raw name bytes
  std::string strName;       // long name, or the 8.3 name
  uint32_t dwFileAttributes = 0;
  uint32_t dwFirstCluster = 0;
  bool bFixedRoot = false;
  std::string strMask;
  uint32_t dwEntryIndex = 0;  // where the entry returned last lies
  uint32_t dwEntryUnit = 0;
  platform::FileTime ftCreationTime = 0;
  platform::FileTime ftLastAccessTime = 0;
  platform::FileTime ftLastWriteTime = 0;
  uint32_t nFileSizeHigh = 0;
  uint32_t nFileSizeLow = 0;
  bool bLongEntry = false;
  uint8_t btChkSum = 0;
  uint8_t btOrder = 0;
  // Units loaded in this search: a walk that goes on longer than the
  // volume has clusters is going round a cycle.
  uint32_t dwUnitsRead = 0;
  // The search ended because a unit of its directory could not be read or
  // its chain is damaged, not at the directory's end.
  bool bReadError = false;
};

// Receives each entry of a walk (EnumFATFS); folder is the path of the
// directory holding it. false ends the walk of that directory.
class IEnumFATFS {
 public:
  virtual ~IEnumFATFS() = default;
  [[nodiscard]] virtual bool EnumItemFATFS(FATFINDDATA* pFind, const std::string& strFolder) = 0;
};
