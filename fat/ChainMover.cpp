#include "fat/ChainMover.h"

#include <algorithm>
#include <new>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "app/System.h"
#include "platform/Memory.h"
#include "storage/Dsk.h"

CClusterBitmap CChainMover::s_taken;
CClusterBitmap CChainMover::s_reserved;
const FATVOLUME* CChainMover::s_pIndexVolume = nullptr;
uint32_t CChainMover::s_firstFit[CChainMover::kHintedLengths + 1];

namespace {

// A search reports its position at most once per this many clusters.
constexpr uint32_t kSearchEventStride = 1024;
// Clusters copied in one transfer when the source chain is contiguous.
constexpr uint32_t kCopyRunClusters = 256;
// Written as the end-of-chain value of the FAT's type.
constexpr uint32_t kEndOfChain = 0xFFFFFFFF;

const char* Plural(uint32_t n, const char* pszOne, const char* pszMany) { return n == 1 ? pszOne : pszMany; }

}  // namespace

bool CChainMover::BuildIndex(FATVOLUME* pVol) {
  const uint32_t dwLast = pVol->dwCountOfClusters + 1;
  try {
    s_taken.Reset(dwLast + 1);
  } catch (const std::bad_alloc&) {
    LogError("  Failed to allocate the free cluster index, aborting...");
    return false;
  }
  s_taken.Set(0);
  s_taken.Set(1);
  for (uint32_t c = 2; c <= dwLast; ++c) {
    CSystem::KeepAwake();
    uint32_t dwValue = 0;
    if (!GetFATClusterValue(pVol, c, &dwValue)) {
      // Nothing at or past an unreadable entry is offered.
      LogWarning(" Error enumerating cluster %d, aborting...", c);
      for (; c <= dwLast; ++c) s_taken.Set(c);
      break;
    }
    if (!IsFreeCluster(pVol, dwValue)) s_taken.Set(c);
  }
  s_pIndexVolume = pVol;
  std::fill(std::begin(s_firstFit), std::end(s_firstFit), 2);
  return true;
}

void CChainMover::ReleaseIndex() {
  s_taken.Release();
  s_pIndexVolume = nullptr;
}

uint32_t CChainMover::CountableClusters(uint32_t begin, uint32_t end, bool bCheckRsvMap) {
  return end - begin - (bCheckRsvMap ? s_reserved.Count(begin, end) : 0);
}

uint32_t CChainMover::FirstCountable(uint32_t begin, bool bCheckRsvMap) {
  while (bCheckRsvMap && s_reserved.Test(begin)) ++begin;
  return begin;
}

// First fit over the runs of free clusters, each ended by a taken cluster
// or by the end of the volume. Reserved clusters are passed over and do
// not end a run. Without an exact match the longest run that a taken
// cluster ends is the fallback; with one, only a run of exactly dwLen that
// a taken cluster ends is a result.
CChainMover::Run CChainMover::SearchForward(const FATVOLUME* pVol, uint32_t dwLen, bool bExactMatchOnly,
                                            bool bCheckRsvMap) {
  const uint32_t dwTotal = pVol->dwCountOfClusters;
  NotifyProgress(kEventSearchStart, 0, dwTotal, 2);
  uint32_t* pHint = FirstFitHint(pVol, dwLen, bExactMatchOnly, bCheckRsvMap);
  Run run = ScanForward(pVol, pHint ? *pHint : 2, dwLen, bExactMatchOnly, bCheckRsvMap);
  // The fallback may lie before the hint.
  if (pHint && run.dwLength < dwLen && *pHint > 2) run = ScanForward(pVol, 2, dwLen, bExactMatchOnly, bCheckRsvMap);
  if (pHint && run.dwLength == dwLen) *pHint = run.dwStart;
  NotifyProgress(kEventSearchEnd, dwTotal, dwTotal, 0);
  return run;
}

CChainMover::Run CChainMover::ScanForward(const FATVOLUME* pVol, uint32_t dwFrom, uint32_t dwLen, bool bExactMatchOnly,
                                          bool bCheckRsvMap) {
  const uint32_t dwTotal = pVol->dwCountOfClusters;
  const uint32_t dwLast = dwTotal + 1;
  Run result;
  Run best;
  uint32_t dwNextEvent = dwFrom;
  for (uint32_t c = s_taken.NextClear(dwFrom, dwLast + 1); c <= dwLast;) {
    if (c >= dwNextEvent) {
      NotifyProgress(kEventSearchStep, c, dwTotal, 0);
      dwNextEvent = c + kSearchEventStride;
    }
    const uint32_t dwEnd = s_taken.NextSet(c, dwLast + 1);
    const uint32_t dwCount = CountableClusters(c, dwEnd, bCheckRsvMap);
    const bool bBounded = dwEnd <= dwLast;
    if (dwCount > 0) {
      const Run run{FirstCountable(c, bCheckRsvMap), dwCount};
      if (bExactMatchOnly ? bBounded && dwCount == dwLen : dwCount >= dwLen) {
        result = {run.dwStart, dwLen};
        break;
      }
      if (!bExactMatchOnly && bBounded && dwCount > best.dwLength) best = run;
    }
    c = s_taken.NextClear(dwEnd, dwLast + 1);
  }
  return result.dwLength ? result : best;
}

uint32_t* CChainMover::FirstFitHint(const FATVOLUME* pVol, uint32_t dwLen, bool bExactMatchOnly, bool bCheckRsvMap) {
  if (bExactMatchOnly || bCheckRsvMap || dwLen > kHintedLengths || s_pIndexVolume != pVol) return nullptr;
  return &s_firstFit[dwLen];
}

// A freed cluster may lengthen the run it joins, which then starts at the
// taken cluster before it.
void CChainMover::MarkFree(uint32_t dwCluster) {
  s_taken.Clear(dwCluster);
  const uint32_t dwTakenBefore = s_taken.PrevSet(dwCluster, 0);
  const uint32_t dwRunStart = dwTakenBefore == CClusterBitmap::kNone ? 2 : std::max(dwTakenBefore + 1, 2u);
  for (uint32_t& hint : s_firstFit) hint = std::min(hint, dwRunStart);
}

// The fitting run that starts nearest the end of the volume: the highest
// start from which dwLen countable clusters follow before a taken one.
CChainMover::Run CChainMover::SearchBackward(const FATVOLUME* pVol, uint32_t dwLen, bool bCheckRsvMap) {
  const uint32_t dwLast = pVol->dwCountOfClusters + 1;
  const uint32_t dwFirstCandidate = dwLen <= dwLast - 1 ? dwLast + 1 - dwLen : 0;
  NotifyProgress(kEventSearchStart, 0, dwFirstCandidate, dwFirstCandidate);
  Run result;
  uint32_t dwNextEvent = 0;
  uint32_t dwFree = dwFirstCandidate >= 2 ? s_taken.PrevClear(dwLast, 2) : CClusterBitmap::kNone;
  while (dwFree != CClusterBitmap::kNone) {
    const uint32_t dwEnd = dwFree + 1;
    const uint32_t dwTakenBefore = s_taken.PrevSet(dwFree, 2);
    const uint32_t dwBegin = dwTakenBefore == CClusterBitmap::kNone ? 2 : dwTakenBefore + 1;
    const uint32_t dwCandidate = std::min(dwBegin, dwFirstCandidate);
    if (dwFirstCandidate - dwCandidate >= dwNextEvent) {
      NotifyProgress(kEventSearchStep, dwFirstCandidate - dwCandidate, dwFirstCandidate, dwCandidate);
      dwNextEvent = dwFirstCandidate - dwCandidate + kSearchEventStride;
    }
    if (CountableClusters(dwBegin, dwEnd, bCheckRsvMap) >= dwLen) {
      uint32_t dwStart = dwEnd;
      for (uint32_t dwCounted = 0; dwCounted < dwLen;) {
        --dwStart;
        if (!(bCheckRsvMap && s_reserved.Test(dwStart))) ++dwCounted;
      }
      result = {dwStart, dwLen};
      break;
    }
    dwFree = dwTakenBefore == CClusterBitmap::kNone ? CClusterBitmap::kNone : s_taken.PrevClear(dwTakenBefore, 2);
  }
  NotifyProgress(kEventSearchEnd, dwFirstCandidate, dwFirstCandidate, dwFirstCandidate);
  return result;
}

bool CChainMover::FindFreeChain(FATVOLUME* pVol, uint32_t dwLen, bool bSeekFromStartOfFAT, bool bExactMatchOnly,
                                uint32_t* pStart, uint32_t* pFound, bool bCheckRsvMap) {
  LogInfo("CFATHelper::FindFreeChain(dwLen = %d, bSeekFromStartOfFAT = %s, bExactMatchOnly = %s, bCheckRsvMap = %s)...",
          dwLen, BoolText(bSeekFromStartOfFAT), BoolText(bExactMatchOnly), BoolText(bCheckRsvMap));
  const bool bOwnIndex = s_pIndexVolume != pVol;
  Run run;
  if (dwLen != 0 && (!bOwnIndex || BuildIndex(pVol))) {
    run = bSeekFromStartOfFAT ? SearchForward(pVol, dwLen, bExactMatchOnly, bCheckRsvMap)
                              : SearchBackward(pVol, dwLen, bCheckRsvMap);
  }
  if (bOwnIndex) ReleaseIndex();
  if (run.dwLength) {
    *pStart = run.dwStart;
    *pFound = run.dwLength;
    LogNotice("  Found a free chain (%d clusters long, starting at cluster %d)", run.dwLength, run.dwStart);
  } else {
    LogNotice("  Could not find a free chain...");
  }
  LogInfo("CFATHelper::FindFreeChain()");
  return run.dwLength != 0;
}

bool CChainMover::CollectChain(FATVOLUME* pVol, uint32_t dwStart, uint32_t dwTotalClusters,
                               std::vector<uint32_t>* pChain) {
  for (uint32_t c = dwStart;;) {
    if (!IsDataCluster(pVol, c)) {
      LogError("  Cluster %d of the chain at cluster %d is outside the data area, aborting!", c, dwStart);
      return false;
    }
    if (pChain->size() == dwTotalClusters) {
      LogError("  The chain at cluster %d is longer than %d clusters, aborting!", dwStart, dwTotalClusters);
      return false;
    }
    pChain->push_back(c);
    CSystem::KeepAwake();
    uint32_t dwNext = 0;
    if (!GetFATClusterValue(pVol, c, &dwNext)) {
      LogError("  Error reading FAT (can't get the value of cluster %d) aborting!", c);
      return false;
    }
    if (IsEndOfChain(pVol, dwNext)) return true;
    c = dwNext;
  }
}

bool CChainMover::IsFreeRun(FATVOLUME* pVol, uint32_t dwStart, uint32_t dwCount) {
  for (uint32_t i = 0; i < dwCount; ++i) {
    const uint32_t c = dwStart + i;
    uint32_t dwValue = 0;
    if (!IsDataCluster(pVol, c) || !GetFATClusterValue(pVol, c, &dwValue) || !IsFreeCluster(pVol, dwValue) ||
        (s_pIndexVolume == pVol && s_taken.Test(c))) {
      LogError("  Destination cluster %d is not free, aborting!", c);
      return false;
    }
  }
  return true;
}

// Copies in transfers of up to kCopyRunClusters wherever the source chain
// is contiguous; the destination run always is.
bool CChainMover::CopyChain(FATVOLUME* pVol, const std::vector<uint32_t>& chain, uint32_t dwStartClusterNew,
                            uint32_t dwTotalClusters, uint32_t* pCopied) {
  const uint32_t dwClusterBytes = ClusterBytes(pVol);
  uint32_t dwRunMax = std::min<uint32_t>(kCopyRunClusters, static_cast<uint32_t>(chain.size()));
  auto* pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(size_t{dwRunMax} * dwClusterBytes));
  if (!pBuffer && dwRunMax > 1) {
    dwRunMax = 1;
    pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwClusterBytes));
  }
  if (!pBuffer) {
    LogError("  Failed to allocate %d bytes to hold a single cluster, aborting...", dwClusterBytes);
    return false;
  }
  bool bResult = true;
  for (size_t i = 0; i < chain.size() && bResult;) {
    uint32_t n = 1;
    while (n < dwRunMax && i + n < chain.size() && chain[i + n] == chain[i] + n) ++n;
    const uint32_t dwDest = dwStartClusterNew + static_cast<uint32_t>(i);
    CSystem::KeepAwake();
    if (!ReadClusterRun(pVol, chain[i], n, pBuffer)) {
      LogError("  Error reading cluster %d, aborting!", chain[i]);
      bResult = false;
    } else if (!WriteClusterRun(pVol, dwDest, n, pBuffer)) {
      LogError("  Error writting cluster %d, aborting!", dwDest);
      bResult = false;
    } else {
      for (uint32_t k = 0; k < n; ++k, ++*pCopied) {
        NotifyProgress(kEventCopyStep, *pCopied, dwTotalClusters, chain[i + k], dwDest + k);
      }
      i += n;
    }
  }
  FreeBlock(pBuffer, "  Error releasing the memory for the read buffer...");
  return bResult;
}

bool CChainMover::LinkRun(FATVOLUME* pVol, const std::vector<uint32_t>& chain, uint32_t dwStartClusterNew,
                          uint32_t dwTotalClusters, uint32_t* pUpdated) {
  NotifyProgress(kEventRelinkStart, 0, 2 * dwTotalClusters, 0);
  const auto dwCount = static_cast<uint32_t>(chain.size());
  std::vector<EntryUpdate> links;
  for (uint32_t i = 0; i < dwCount; ++i) {
    const uint32_t dwDest = dwStartClusterNew + i;
    links.push_back({dwDest, i + 1 < dwCount ? dwDest + 1 : kEndOfChain});
    if (s_pIndexVolume == pVol) s_taken.Set(dwDest);
  }
  CSystem::KeepAwake();
  if (!SetFATClusterValuesInAllFATs(pVol, links) || !WriteBarrier(pVol)) {
    LogError("  Error writing the FAT entries of clusters %d to %d, aborting!", dwStartClusterNew,
             dwStartClusterNew + dwCount - 1);
    UnlinkRun(pVol, dwStartClusterNew, dwCount);
    return false;
  }
  for (uint32_t i = 0; i < dwCount; ++i) {
    // Each pair counts the entry linked now and the one freed with the old chain.
    *pUpdated += 2;
    NotifyProgress(kEventRelinkStep, *pUpdated, 2 * dwTotalClusters, chain[i], dwStartClusterNew + i);
  }
  return true;
}

// Takes back a run that nothing names; a write that fails here only
// leaves lost clusters behind.
void CChainMover::UnlinkRun(FATVOLUME* pVol, uint32_t dwStart, uint32_t dwCount) {
  std::vector<uint32_t> run;
  for (uint32_t c = dwStart; c < dwStart + dwCount; ++c) run.push_back(c);
  ReleaseClusters(pVol, run);
}

bool CChainMover::ReleaseClusters(FATVOLUME* pVol, const std::vector<uint32_t>& clusters) {
  std::vector<EntryUpdate> frees;
  for (uint32_t c : clusters) frees.push_back({c, 0});
  CSystem::KeepAwake();
  const bool bWritten = SetFATClusterValuesInAllFATs(pVol, frees) && CommitFAT(pVol);
  if (bWritten && s_pIndexVolume == pVol) {
    for (uint32_t c : clusters) MarkFree(c);
  }
  return bWritten;
}

bool CChainMover::CommitFAT(FATVOLUME* pVol) {
  return !(pVol->bFATCached && pVol->bFATCacheWriteBack) || FlushFATCache(pVol);
}

bool CChainMover::WriteBarrier(FATVOLUME* pVol) { return CommitFAT(pVol) && CDsk::FlushCache(pVol->hDev); }

bool CChainMover::MoveClusterChain(FATVOLUME* pVol, uint32_t dwStartClusterOld, uint32_t dwStartClusterNew,
                                   uint32_t dwTotalClusters) {
  LogInfo("CFATHelper::MoveClusterChain(dwStartClusterOld = %d, dwTotalClusters = %d, dwStartClusterNew = %d)...",
          dwStartClusterOld, dwTotalClusters, dwStartClusterNew);
  NotifyProgress(kEventCopyStart, 0, dwTotalClusters, 0);
  std::vector<uint32_t> chain;
  uint32_t dwCopied = 0;
  const bool bCopied = CollectChain(pVol, dwStartClusterOld, dwTotalClusters, &chain) &&
                       IsFreeRun(pVol, dwStartClusterNew, static_cast<uint32_t>(chain.size())) &&
                       CopyChain(pVol, chain, dwStartClusterNew, dwTotalClusters, &dwCopied);
  NotifyProgress(kEventCopyEnd, dwTotalClusters, dwTotalClusters, 0);
  uint32_t dwUpdated = 0;
  const bool bResult = bCopied && LinkRun(pVol, chain, dwStartClusterNew, dwTotalClusters, &dwUpdated);
  NotifyProgress(kEventMoveEnd, 2 * dwTotalClusters, 2 * dwTotalClusters, 0);
  LogNotice("  %d %s moved, %d FAT %s updated", dwCopied, Plural(dwCopied, "cluster", "clusters"), dwUpdated,
            "entries");
  LogInfo("CFATHelper::MoveClusterChain()");
  return bResult;
}

bool CChainMover::FreeClusterChain(FATVOLUME* pVol, uint32_t dwStartCluster, uint32_t dwTotalClusters) {
  LogInfo("CFATHelper::FreeClusterChain(dwStartCluster = %d, dwTotalClusters = %d)...", dwStartCluster,
          dwTotalClusters);
  std::vector<uint32_t> chain;
  const bool bResult = CollectChain(pVol, dwStartCluster, dwTotalClusters, &chain) && ReleaseClusters(pVol, chain);
  const auto dwFreed = static_cast<uint32_t>(bResult ? chain.size() : 0);
  if (!bResult) LogError("  Error freeing the chain at cluster %d", dwStartCluster);
  LogNotice("  %d %s freed", dwFreed, Plural(dwFreed, "cluster", "clusters"));
  LogInfo("CFATHelper::FreeClusterChain()");
  return bResult;
}

bool CChainMover::PrepareForDefragmentation(uint32_t policy, FATVOLUME* pVol) {
  LogInfo("CFATHelper::PrepareForDefragmentation()...");
  s_reserved.Release();
  if (policy == eFDP_OptimizeForFileGrowth) {
    const uint32_t dwSize = 2 * (pVol->dwCountOfClusters / 8 + 1);
    LogNotice("  eFDP_OptimizeForFileGrowth policy, trying to allocate %d bytes to hold the reserved FAT map...",
              dwSize);
    try {
      s_reserved.Reset(pVol->dwCountOfClusters + 2);
    } catch (const std::bad_alloc&) {
      LogWarning("  Failed to allocate %d bytes to cache the FAT reserved status buffer, aborting "
                 "eFDP_OptimizeForFileGrowth mode...",
                 dwSize);
    }
  }
  BuildIndex(pVol);
  LogInfo("CFATHelper::PrepareForDefragmentation()");
  return true;
}

bool CChainMover::CleanupAfterDefragmentation(uint32_t policy) {
  LogInfo("CFATHelper::CleanupAfterDefragmentation()...");
  if (policy == eFDP_OptimizeForFileGrowth && !s_reserved.Empty()) {
    LogNotice("  eFDP_OptimizeForFileGrowth policy, releasing reserved FAT map buffer...");
    s_reserved.Release();
  }
  ReleaseIndex();
  LogInfo("CFATHelper::CleanupAfterDefragmentation()");
  return true;
}

void CChainMover::SetReservedCluster(uint32_t dwCluster) { s_reserved.Set(dwCluster); }

bool CChainMover::IsReservedCluster(uint32_t dwCluster) { return s_reserved.Test(dwCluster); }

void CChainMover::PinCluster(uint32_t dwCluster) {
  if (s_pIndexVolume) s_taken.Set(dwCluster);
}
