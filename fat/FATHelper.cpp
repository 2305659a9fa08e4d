#include "fat/FATHelper.h"

#include <string>

#include "app/AppLog.h"
#include "platform/FatLayout.h"

using namespace platform::fatlayout;

bool CFATHelper::FATInit(FATVOLUME* pVol, std::string_view strResource) {
  const std::string strName(strResource);
  LogInfo("CFATHelper::FATInit(strResource = '%s')...", strName);
  DumpSettings();
  if (!pVol) {
    LogWarning("  Warning, FATVOLUME is NULL, cannot initialize volume, exitting...");
    return false;
  }
  pVol->bFATCacheWriteBack = pVol->bFATCacheReadOnDemand = false;
  pVol->bFATCached = pVol->bFATWasCached = pVol->bFATCacheDynamic = false;
  pVol->dwFATCacheSize = pVol->dwFATCacheHits = pVol->dwFATCacheMisses = 0;
  pVol->dwClustCacheSlots = pVol->dwClustCacheHits = pVol->dwClustCacheMisses = 0;

  if (!s_bindDevice) {
    LogError("  No binder of sector devices is set, aborting...");
    return false;
  }
  // The binder logs why a resource has no device.
  pVol->pDevice = s_bindDevice(strName);
  if (!pVol->pDevice) return false;
  pVol->pFATCacheBuffer = nullptr;
  pVol->pFATStatus = nullptr;
  if (!OpenBPB(pVol)) {
    // Nothing was written: the boot sector's warnings are the ones to tell.
    (void)pVol->pDevice->Close();
    pVol->pDevice.reset();
    return false;
  }
  ReadHealthBits(pVol);
  InitCaches(pVol);
  pVol->bInitialized = true;
  LogInfo("CFATHelper::FATInit()");
  return true;
}

void CFATHelper::ReadHealthBits(FATVOLUME* pVol) {
  pVol->bCleanShutdown = pVol->bNoIOErrors = true;
  // FAT12 has no such bits, so both flags keep the true set above; a failed read of the entry
  // leaves them so as well.
  if (pVol->btFATType == kFAT12) return;
  const bool bFAT32 = pVol->btFATType == kFAT32;
  uint32_t dwValue = 0;
  if (GetFATClusterValue(pVol, kHealthEntry, &dwValue, GetActiveFAT(pVol))) {
    // A set bit is the good state: clean shutdown here, no I/O errors below.
    pVol->bCleanShutdown = (dwValue & (bFAT32 ? kFat32CleanShutdown : kFat16CleanShutdown)) != 0;
    pVol->bNoIOErrors = (dwValue & (bFAT32 ? kFat32NoIoErrors : kFat16NoIoErrors)) != 0;
  }
  LogNotice("  Clean shutdown: %s", pVol->bCleanShutdown ? "YES" : "NO");
  LogNotice("  I/O errors: %s", pVol->bNoIOErrors ? "NO" : "YES");
}

bool CFATHelper::InitCaches(FATVOLUME* pVol) {
  LogInfo("CFATHelper::InitCaches()...");
  const FATSETTINGS& s = Settings();
  // A cache that cannot be had is no error: the engine then reads the FAT
  // and the clusters from the device, and the cache's own lines say why.
  if (s.m_bCacheFAT) {
    (void)InitFATCache(pVol, GetActiveFAT(pVol), s.m_bFATCacheIsDynamic, s.m_bFATCacheIsWriteBack,
                       s.m_bFATCacheIsReadOnDemand);
  } else {
    LogNotice("  FAT cache is not enabled, skipping...");
  }
  if (s.m_bCacheClusters) {
    (void)InitClustCache(pVol);
  } else {
    LogNotice("  Cluster cache is not enabled, skipping...");
  }
  LogInfo("CFATHelper::InitCaches()");
  return true;
}

bool CFATHelper::FATClose(FATVOLUME* pVol) {
  LogInfo("CFATHelper::FATClose()...");
  bool bResult = false;
  if (pVol) {
    // A write-back FAT that did not reach the device fails the close as an
    // unbind that failed does: what was moved may not be on the card.
    const bool bFlushed = !(pVol->bFATCached && pVol->bFATCacheWriteBack) || FlushFATCache(pVol);
    ReleaseFATCache(pVol);
    bResult = pVol->pDevice && pVol->pDevice->Close() && bFlushed;
    pVol->pDevice.reset();
    ReleaseClustCache(pVol);
    pVol->bInitialized = false;
  }
  LogInfo("CFATHelper::FATClose()");
  return bResult;
}
