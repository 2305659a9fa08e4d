/*
 * Keeps one process-wide copy of the settings, the device binder and the progress sink in static
 * members, which the other parts of the FAT engine reach as derived classes. Reset replaces the
 * settings and drops the sink, so a sink has to be set after Reset or Initialize; the binder stays
 * as it was. Nothing here takes a lock, so callers on several threads must order their calls
 * themselves.
 */
#include "fat/FATEngine.h"

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "platform/Memory.h"

FATSETTINGS CFATEngine::s_Settings;
platform::SectorDeviceBinder CFATEngine::s_bindDevice = nullptr;
IProgressSink* CFATEngine::s_pProgressSink = nullptr;

bool CFATEngine::Reset(const FATSETTINGS& settings) {
  LogInfo("CFATHelper::Reset()...");
  SetProgressSink(nullptr);
  s_Settings = settings;
  LogInfo("CFATHelper::Reset()");
  return true;
}

bool CFATEngine::Initialize(const FATSETTINGS& settings) {
  LogInfo("CFATHelper::Initialize()...");
  // Reset has no failing path, so its result is not looked at.
  Reset(settings);
  LogInfo("CFATHelper::Initialize()");
  return true;
}

// Releases nothing: settings, binder and sink stay in place, so a sink about to be destroyed must
// first be cleared with SetProgressSink(nullptr).
bool CFATEngine::Finalize() {
  LogInfo("CFATHelper::Finalize()...");
  LogInfo("CFATHelper::Finalize()");
  return true;
}

bool CFATEngine::DumpSettings() {
  const FATSETTINGS& s = s_Settings;
  LogInfo("CFATHelper::DumpSettings()...");
  LogNotice("  m_bCacheFAT = %s", BoolText(s.m_bCacheFAT));
  LogNotice("  m_bFATCacheIsDynamic = %s", BoolText(s.m_bFATCacheIsDynamic));
  LogNotice("  m_bFATCacheIsReadOnDemand = %s", BoolText(s.m_bFATCacheIsReadOnDemand));
  LogNotice("  m_bFATCacheIsWriteBack = %s", BoolText(s.m_bFATCacheIsWriteBack));
  LogNotice("  m_dwFATCacheInitialSize = %d", s.m_dwFATCacheInitialSize);
  LogNotice("  m_dwFATCacheMinSize = %d", s.m_dwFATCacheMinSize);
  LogNotice("  m_dwFATCacheHitRefCountIncrease = %d", s.m_dwFATCacheHitRefCountIncrease);
  LogNotice("  m_dwFATCacheRefCountNew = %d", s.m_dwFATCacheRefCountNew);
  LogNotice("  m_dwFATCacheRefAgeDecrease = %d", s.m_dwFATCacheRefAgeDecrease);
  LogNotice("  m_dwFATCacheRefMinAge = %d", s.m_dwFATCacheRefMinAge);
  LogNotice("  m_dwMaxSeqSectorsInCache = %d", s.m_dwMaxSeqSectorsInCache);
  LogNotice("  m_bCacheClusters = %s", BoolText(s.m_bCacheClusters));
  LogNotice("  m_dwClusterCacheInitialSize = %d", s.m_dwClusterCacheInitialSize);
  LogNotice("  m_dwClusterCacheMinSize = %d", s.m_dwClusterCacheMinSize);
  LogNotice("  m_dwClusterCacheHitRefCountIncrease = %d", s.m_dwClusterCacheHitRefCountIncrease);
  LogNotice("  m_dwClusterCacheRefCountNew = %d", s.m_dwClusterCacheRefCountNew);
  LogNotice("  m_dwClusterCacheRefAgeDecrease = %d", s.m_dwClusterCacheRefAgeDecrease);
  LogNotice("  m_dwClusterCacherefMinAge = %d", s.m_dwClusterCacherefMinAge);
  LogInfo("CFATHelper::DumpSettings()");
  return true;
}

void CFATEngine::SetDeviceBinder(platform::SectorDeviceBinder bind) { s_bindDevice = bind; }

void CFATEngine::SetProgressSink(IProgressSink* pSink) { s_pProgressSink = pSink; }

void CFATEngine::NotifyProgress(uint32_t dwEvent, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwValue1,
                                uint32_t dwValue2) {
  // Notify takes the event after position and total, not first as this method does. Without a sink
  // the report is dropped.
  if (s_pProgressSink) s_pProgressSink->Notify(nullptr, nullptr, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2);
}

bool CFATEngine::FreeBlock(void* pBlock, const char* pszErrorText) {
  // A null block counts as freed, so callers need no check of their own. The caller's pointer
  // keeps its value and must not be used after success.
  if (!pBlock || platform::Memory::Free(pBlock)) return true;
  LogError(pszErrorText);
  return false;
}
