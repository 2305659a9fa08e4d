#pragma once

#include <cstdint>

#include "app/IProgressSink.h"
#include "platform/SectorDevice.h"

// The engine-wide settings of the FAT engine, handed in by Reset from the
// program's settings; the fixed values tune the caches' replacement rule.
struct FATSETTINGS {
  bool m_bCacheFAT = true;
  bool m_bFATCacheIsDynamic = false;
  bool m_bFATCacheIsWriteBack = true;
  bool m_bFATCacheIsReadOnDemand = false;
  uint32_t m_dwFATCacheInitialSize = 4096;  // sectors
  uint32_t m_dwFATCacheMinSize = 4;
  uint32_t m_dwFATCacheHitRefCountIncrease = 3;
  uint32_t m_dwFATCacheRefCountNew = 20;
  uint32_t m_dwFATCacheRefAgeDecrease = 1;
  uint32_t m_dwFATCacheRefMinAge = 1;
  uint32_t m_dwMaxSeqSectorsInCache = 16;
  bool m_bCacheClusters = true;
  uint32_t m_dwClusterCacheInitialSize = 128;  // clusters
  uint32_t m_dwClusterCacheMinSize = 4;
  uint32_t m_dwClusterCacheHitRefCountIncrease = 3;
  uint32_t m_dwClusterCacheRefCountNew = 20;
  uint32_t m_dwClusterCacheRefAgeDecrease = 1;
  uint32_t m_dwClusterCacherefMinAge = 1;
};

// What every part of the FAT engine shares: the settings block, the binder
// of sector devices and the progress sink. Settings change only through
// Reset, while no volume is open.
class CFATEngine {
 public:
  static bool Reset(const FATSETTINGS& settings);
  static bool Initialize(const FATSETTINGS& settings);
  static bool Finalize();
  // Where FATInit gets the sector device of a resource name from.
  static void SetDeviceBinder(platform::SectorDeviceBinder bind);
  static bool DumpSettings();
  static void SetProgressSink(IProgressSink* pSink);
  static const FATSETTINGS& Settings() { return s_Settings; }

 protected:
  static void NotifyProgress(uint32_t dwEvent, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwValue1,
                             uint32_t dwValue2 = 0);
  // Frees a block from platform::Memory; logs errorText when that fails,
  // which is all a caller can do about it (the result is for callers that
  // tell more, as ReleaseFATCache does).
  static bool FreeBlock(void* pBlock, const char* pszErrorText);

  static FATSETTINGS s_Settings;
  static platform::SectorDeviceBinder s_bindDevice;
  static IProgressSink* s_pProgressSink;
};
