#include "fat/ChainMover.h"

#include <algorithm>
#include <new>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "platform/Memory.h"

// One bit per cluster number, set for clusters that a search must not offer. It describes the
// volume in s_pIndexVolume and no other.
CClusterBitmap CChainMover::s_taken;
// Clusters set aside by SetReservedCluster. They are still free, and a search avoids them only
// when called with bCheckRsvMap.
CClusterBitmap CChainMover::s_reserved;
// Null while no index is held. The code compares it with its own volume before it relies on
// s_taken.
const FATVOLUME* CChainMover::s_pIndexVolume = nullptr;
// For a length n, a cluster before which no run of n free clusters starts. It is a lower bound:
// taking clusters leaves it true, while freeing them may have to lower it.
uint32_t CChainMover::s_firstFit[CChainMover::kHintedLengths + 1];

namespace {

// A search reports its position at most once per this many clusters.
constexpr uint32_t kSearchEventStride = 1024;
// The most that is read or written in one transfer when chains are copied:
// long enough for the medium to write at full speed, and small enough for
// the buffer to stay in the processor's cache while it is filled and
// written (with 8 MB, reading the chains took three times as long).
constexpr uint64_t kCopyBufferBytes = 1 << 20;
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
    if (c % kClustersPerKeepAwake == 0) pVol->pDevice->KeepAwake();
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

// Length of the half-open range from begin to end, less its reserved clusters: 10 to 20 with 3
// reserved gives 7.
uint32_t CChainMover::CountableClusters(uint32_t begin, uint32_t end, bool bCheckRsvMap) {
  return end - begin - (bCheckRsvMap ? s_reserved.Count(begin, end) : 0);
}

// The range must hold an unreserved cluster, or the loop would run past it. ScanForward makes sure
// by testing dwCount first.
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
  // Updated only after a full match. The start of a shorter fallback says nothing about where runs
  // of dwLen begin.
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
  // Goes from run to run instead of cluster by cluster: NextClear finds the start of a free run
  // and NextSet the taken cluster that ends it.
  for (uint32_t c = s_taken.NextClear(dwFrom, dwLast + 1); c <= dwLast;) {
    if (c >= dwNextEvent) {
      NotifyProgress(kEventSearchStep, c, dwTotal, 0);
      dwNextEvent = c + kSearchEventStride;
    }
    const uint32_t dwEnd = s_taken.NextSet(c, dwLast + 1);
    const uint32_t dwCount = CountableClusters(c, dwEnd, bCheckRsvMap);
    // False for a run that reaches the end of the volume. Such a run can satisfy a plain search
    // but neither an exact match nor the fallback.
    const bool bBounded = dwEnd <= dwLast;
    if (dwCount > 0) {
      const Run run{FirstCountable(c, bCheckRsvMap), dwCount};
      // With dwLen 5 and free runs of 3 and 8, the plain search takes the run of 8 and returns 5
      // clusters of it. An exact search passes over both.
      if (bExactMatchOnly ? bBounded && dwCount == dwLen : dwCount >= dwLen) {
        result = {run.dwStart, dwLen};
        break;
      }
      // The strict comparison keeps the earliest of several runs of equal length.
      if (!bExactMatchOnly && bBounded && dwCount > best.dwLength) best = run;
    }
    c = s_taken.NextClear(dwEnd, dwLast + 1);
  }
  return result.dwLength ? result : best;
}

// A hint holds for a plain first fit alone. Exact and reserved searches skip runs that a plain
// search would accept, so a start they store could hide those runs.
uint32_t* CChainMover::FirstFitHint(const FATVOLUME* pVol, uint32_t dwLen, bool bExactMatchOnly, bool bCheckRsvMap) {
  if (bExactMatchOnly || bCheckRsvMap || dwLen > kHintedLengths || s_pIndexVolume != pVol) return nullptr;
  return &s_firstFit[dwLen];
}

// A freed cluster may lengthen the run it joins, which then starts at the
// taken cluster before it.
void CChainMover::MarkFree(uint32_t dwCluster) {
  s_taken.Clear(dwCluster);
  // If 10 is taken, 11 to 14 are free and 15 is being freed, the run now starts at 11. Hints above
  // 11 come down to 11, since the longer run may fit lengths that the shorter one did not.
  const uint32_t dwTakenBefore = s_taken.PrevSet(dwCluster, 0);
  const uint32_t dwRunStart = dwTakenBefore == CClusterBitmap::kNone ? 2 : std::max(dwTakenBefore + 1, 2u);
  for (uint32_t& hint : s_firstFit) hint = std::min(hint, dwRunStart);
}

// The fitting run that starts nearest the end of the volume: the highest
// start from which dwLen countable clusters follow before a taken one.
CChainMover::Run CChainMover::SearchBackward(const FATVOLUME* pVol, uint32_t dwLen, bool bCheckRsvMap) {
  const uint32_t dwLast = pVol->dwCountOfClusters + 1;
  // The highest start that leaves room for dwLen clusters: with last cluster 101 and dwLen 5 it is
  // 97. A length greater than the volume gives 0, which skips the loop.
  const uint32_t dwFirstCandidate = dwLen <= dwLast - 1 ? dwLast + 1 - dwLen : 0;
  NotifyProgress(kEventSearchStart, 0, dwFirstCandidate, dwFirstCandidate);
  Run result;
  uint32_t dwNextEvent = 0;
  uint32_t dwFree = dwFirstCandidate >= 2 ? s_taken.PrevClear(dwLast, 2) : CClusterBitmap::kNone;
  // Visits the free runs from the end of the volume towards cluster 2. Each turn handles the
  // clusters from dwBegin up to, but not including, dwEnd.
  while (dwFree != CClusterBitmap::kNone) {
    const uint32_t dwEnd = dwFree + 1;
    const uint32_t dwTakenBefore = s_taken.PrevSet(dwFree, 2);
    const uint32_t dwBegin = dwTakenBefore == CClusterBitmap::kNone ? 2 : dwTakenBefore + 1;
    // Capped at dwFirstCandidate, because a short run at the end of the volume may begin above it
    // and the unsigned subtraction below would wrap.
    const uint32_t dwCandidate = std::min(dwBegin, dwFirstCandidate);
    if (dwFirstCandidate - dwCandidate >= dwNextEvent) {
      NotifyProgress(kEventSearchStep, dwFirstCandidate - dwCandidate, dwFirstCandidate, dwCandidate);
      dwNextEvent = dwFirstCandidate - dwCandidate + kSearchEventStride;
    }
    if (CountableClusters(dwBegin, dwEnd, bCheckRsvMap) >= dwLen) {
      uint32_t dwStart = dwEnd;
      // Steps back from the end of the run and counts only unreserved clusters. In a run of 20 to
      // 29 with 28 reserved, a length of 3 counts 29, 27 and 26, so the start is 26. The test
      // above guarantees enough clusters to end the loop.
      for (uint32_t dwCounted = 0; dwCounted < dwLen;) {
        --dwStart;
        if (!(bCheckRsvMap && s_reserved.Test(dwStart))) ++dwCounted;
      }
      result = {dwStart, dwLen};
      break;
    }
    // If no taken cluster lies below, this run began at cluster 2 and nothing is left to search.
    dwFree = dwTakenBefore == CClusterBitmap::kNone ? CClusterBitmap::kNone : s_taken.PrevClear(dwTakenBefore, 2);
  }
  NotifyProgress(kEventSearchEnd, dwFirstCandidate, dwFirstCandidate, dwFirstCandidate);
  return result;
}

// The outputs are written only on success. In a forward search without exact matching, *pFound can
// be less than dwLen, so the caller has to look at it and not just at the return value.
bool CChainMover::FindFreeChain(FATVOLUME* pVol, uint32_t dwLen, bool bSeekFromStartOfFAT, bool bExactMatchOnly,
                                uint32_t* pStart, uint32_t* pFound, bool bCheckRsvMap) {
  LogInfo("CFATHelper::FindFreeChain(dwLen = %d, bSeekFromStartOfFAT = %s, bExactMatchOnly = %s, bCheckRsvMap = %s)...",
          dwLen, BoolText(bSeekFromStartOfFAT), BoolText(bExactMatchOnly), BoolText(bCheckRsvMap));
  // Without an index for this volume, one is built for this call and released afterwards, which
  // means reading the whole FAT. A series of searches should therefore run between
  // PrepareForDefragmentation and CleanupAfterDefragmentation.
  const bool bOwnIndex = s_pIndexVolume != pVol;
  Run run;
  if (dwLen != 0 && (!bOwnIndex || BuildIndex(pVol))) {
    // The backward search is not given bExactMatchOnly and has no fallback: it returns a run of
    // dwLen or nothing.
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

// Appends the chain's clusters in order; pChain should be empty on entry, because its size is what
// the limit is tested against. A chain shorter than dwTotalClusters is accepted.
bool CChainMover::CollectChain(FATVOLUME* pVol, uint32_t dwStart, uint32_t dwTotalClusters,
                               std::vector<uint32_t>* pChain) {
  for (uint32_t c = dwStart;;) {
    // Also catches a broken link: a free or otherwise invalid entry read as the next cluster ends
    // up here on the following turn.
    if (!IsDataCluster(pVol, c)) {
      LogError("  Cluster %d of the chain at cluster %d is outside the data area, aborting!", c, dwStart);
      return false;
    }
    // Besides refusing a chain that is too long, this stops one that loops back on itself. With a
    // limit of 3, a fourth cluster is refused before it is stored.
    if (pChain->size() == dwTotalClusters) {
      LogError("  The chain at cluster %d is longer than %d clusters, aborting!", dwStart, dwTotalClusters);
      return false;
    }
    pChain->push_back(c);
    pVol->pDevice->KeepAwake();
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
    // The range test comes first, so that no entry beyond the FAT is read when the run passes the
    // end of the volume. The index is asked as well, because clusters claimed by another prepared
    // move still look free in the FAT.
    if (!IsDataCluster(pVol, c) || !GetFATClusterValue(pVol, c, &dwValue) || !IsFreeCluster(pVol, dwValue) ||
        (s_pIndexVolume == pVol && s_taken.Test(c))) {
      LogError("  Destination cluster %d is not free, aborting!", c);
      return false;
    }
  }
  return true;
}

bool CChainMover::PrepareMove(FATVOLUME* pVol, uint32_t dwOld, uint32_t dwNew, uint32_t dwTotal, ChainMove* pMove) {
  pMove->chain.clear();
  pMove->dwNew = dwNew;
  // Failed until proven otherwise, so the early return below needs no handling of its own.
  pMove->stage = ChainMove::Stage::kFailed;
  if (!CollectChain(pVol, dwOld, dwTotal, &pMove->chain) ||
      !IsFreeRun(pVol, dwNew, static_cast<uint32_t>(pMove->chain.size()))) {
    return false;
  }
  // Claims the destination at once. The FAT shows these clusters as free until LinkRuns, and
  // without the claim a search could offer them to a second move.
  if (s_pIndexVolume == pVol) {
    for (uint32_t i = 0; i < pMove->chain.size(); ++i) s_taken.Set(dwNew + i);
  }
  pMove->stage = ChainMove::Stage::kPrepared;
  return true;
}

// Returns the destination clusters to the index. No FAT entry is written, because before LinkRuns
// the entries of the destination still read as free.
void CChainMover::FailMove(FATVOLUME* pVol, ChainMove* pMove) {
  if (s_pIndexVolume == pVol) {
    for (uint32_t i = 0; i < pMove->chain.size(); ++i) MarkFree(pMove->dwNew + i);
  }
  pMove->stage = ChainMove::Stage::kFailed;
}

// Gathers the clusters bound for consecutive destination clusters and
// writes them in one transfer; remembers which moves each transfer
// carries, so that a failed write fails all of them.
class CChainMover::CopyBuffer {
 public:
  CopyBuffer(FATVOLUME* pVol, uint32_t dwClusters) : m_pVol(pVol), m_dwClusterBytes(ClusterBytes(pVol)) {
    // Less room only means smaller transfers.
    for (m_dwCapacity = dwClusters; m_dwCapacity > 0; m_dwCapacity /= 2) {
      m_pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(size_t{m_dwCapacity} * m_dwClusterBytes));
      if (m_pBuffer) return;
    }
    LogError("  Failed to allocate %d bytes to hold a single cluster, aborting...", m_dwClusterBytes);
  }
  // Clusters still gathered are dropped here, not written, so the owner has to call Write first.
  ~CopyBuffer() { FreeBlock(m_pBuffer, "  Error releasing the memory for the read buffer..."); }
  // The buffer is released by its owner's destructor, and a copy would release it a second time.
  CopyBuffer(const CopyBuffer&) = delete;
  CopyBuffer& operator=(const CopyBuffer&) = delete;

  bool Usable() const { return m_pBuffer != nullptr; }
  uint32_t Capacity() const { return m_dwCapacity; }
  // The first move whose data is still waiting in the buffer, or SIZE_MAX.
  size_t OldestCarried() const { return m_carried.empty() ? SIZE_MAX : m_carried.front(); }

  // Reads dwCount source clusters bound for dwDest behind what is gathered,
  // writing that first when dwDest does not follow it or there is no room.
  void Add(std::vector<ChainMove>* pMoves, size_t nMove, uint32_t dwSource, uint32_t dwDest,
           uint32_t dwCount) {
    // With 20 clusters gathered for 100 onwards, a piece for 120 joins them, while one for 130 has
    // to wait for a write. dwCount must not exceed Capacity, which CopyChains ensures.
    if (m_dwFilled && (dwDest != m_dwDest + m_dwFilled || m_dwFilled + dwCount > m_dwCapacity)) Write(pMoves);
    // Tested after the write, because that write may have carried earlier clusters of this same
    // move and failed it.
    if ((*pMoves)[nMove].stage != ChainMove::Stage::kPrepared) return;
    m_pVol->pDevice->KeepAwake();
    // Reads straight into place behind the gathered clusters. After a failure m_dwFilled has not
    // advanced, so the next piece overwrites whatever was read.
    if (!ReadClusterRun(m_pVol, dwSource, dwCount, m_pBuffer + size_t{m_dwFilled} * m_dwClusterBytes)) {
      LogError("  Error reading cluster %d, aborting!", dwSource);
      (*pMoves)[nMove].stage = ChainMove::Stage::kFailed;
      return;
    }
    if (!m_dwFilled) m_dwDest = dwDest;
    m_dwFilled += dwCount;
    // The pieces of one move arrive one after another, so comparing with the last entry is enough
    // to avoid duplicates.
    if (m_carried.empty() || m_carried.back() != nMove) m_carried.push_back(nMove);
  }

  void Write(std::vector<ChainMove>* pMoves) {
    if (!m_dwFilled) return;
    if (!WriteClusterRun(m_pVol, m_dwDest, m_dwFilled, m_pBuffer)) {
      LogError("  Error writting cluster %d, aborting!", m_dwDest);
      for (size_t nMove : m_carried) (*pMoves)[nMove].stage = ChainMove::Stage::kFailed;
    }
    // Emptied after a failure too: the moves concerned are marked as failed, and the buffer is
    // free for the others.
    m_dwFilled = 0;
    m_carried.clear();
  }

 private:
  FATVOLUME* m_pVol;
  uint32_t m_dwClusterBytes;
  uint32_t m_dwCapacity = 0;
  uint8_t* m_pBuffer = nullptr;
  uint32_t m_dwDest = 0;
  uint32_t m_dwFilled = 0;
  std::vector<size_t> m_carried;
};

// Each move's chain is read piece by piece where its clusters follow one
// another; the destinations of all moves are gathered into transfers of up
// to kCopyBufferBytes, so moves into neighbouring runs share their writes.
// A move is reported as soon as the last of its data is written, so a
// large batch shows its progress while it is copied.
void CChainMover::CopyChains(FATVOLUME* pVol, std::vector<ChainMove>* pMoves) {
  uint64_t qwClusters = 0;
  for (const ChainMove& move : *pMoves) qwClusters += move.chain.size();
  const auto dwWanted = static_cast<uint32_t>(std::clamp<uint64_t>(qwClusters, 1, kCopyBufferBytes / ClusterBytes(pVol)));
  CopyBuffer buffer(pVol, dwWanted);
  size_t nReported = 0;
  for (size_t m = 0; m < pMoves->size(); ++m) {
    ChainMove& move = (*pMoves)[m];
    if (move.stage == ChainMove::Stage::kPrepared) {
      const std::vector<uint32_t>& chain = move.chain;
      for (size_t i = 0; i < chain.size() && buffer.Usable() && move.stage == ChainMove::Stage::kPrepared;) {
        uint32_t n = 1;
        while (n < buffer.Capacity() && i + n < chain.size() && chain[i + n] == chain[i] + n) ++n;
        buffer.Add(pMoves, m, chain[i], move.dwNew + static_cast<uint32_t>(i), n);
        i += n;
      }
      if (!buffer.Usable()) move.stage = ChainMove::Stage::kFailed;
    }
    nReported = ReportCopies(pVol, pMoves, nReported, std::min(m + 1, buffer.OldestCarried()));
  }
  buffer.Write(pMoves);
  ReportCopies(pVol, pMoves, nReported, pMoves->size());
}

// The moves [from, to) have all their data written, or failed.
size_t CChainMover::ReportCopies(FATVOLUME* pVol, std::vector<ChainMove>* pMoves, size_t from, size_t to) {
  for (size_t m = from; m < to; ++m) {
    ChainMove& move = (*pMoves)[m];
    const auto dwTotal = static_cast<uint32_t>(move.chain.size());
    NotifyProgress(kEventCopyStart, 0, dwTotal, 0);
    if (move.stage == ChainMove::Stage::kPrepared) {
      for (uint32_t i = 0; i < dwTotal; ++i) NotifyProgress(kEventCopyStep, i, dwTotal, move.chain[i], move.dwNew + i);
      move.stage = ChainMove::Stage::kCopied;
    } else if (move.stage == ChainMove::Stage::kFailed) {
      FailMove(pVol, &move);
    }
    NotifyProgress(kEventCopyEnd, dwTotal, dwTotal, 0);
  }
  return to;
}

void CChainMover::LinkRuns(FATVOLUME* pVol, std::vector<ChainMove>* pMoves) {
  std::vector<EntryUpdate> links;
  std::vector<uint32_t> runs;
  for (const ChainMove& move : *pMoves) {
    if (move.stage != ChainMove::Stage::kCopied) continue;
    const auto dwCount = static_cast<uint32_t>(move.chain.size());
    NotifyProgress(kEventRelinkStart, 0, 2 * dwCount, 0);
    for (uint32_t i = 0; i < dwCount; ++i) {
      const uint32_t dwDest = move.dwNew + i;
      links.push_back({dwDest, i + 1 < dwCount ? dwDest + 1 : kEndOfChain});
      runs.push_back(dwDest);
    }
  }
  pVol->pDevice->KeepAwake();
  const bool bLinked = links.empty() || (SetFATClusterValuesInAllFATs(pVol, links) && WriteBarrier(pVol));
  if (!bLinked) {
    LogError("  Error writing the FAT entries of %d clusters, aborting!", links.size());
    // Nothing names the runs; a write that fails here only leaves lost clusters.
    (void)ReleaseClusters(pVol, runs);
  }
  for (ChainMove& move : *pMoves) {
    const auto dwCount = static_cast<uint32_t>(move.chain.size());
    if (move.stage == ChainMove::Stage::kCopied) {
      move.stage = bLinked ? ChainMove::Stage::kLinked : ChainMove::Stage::kFailed;
      // Each pair counts the entry linked now and the one freed with the old chain.
      for (uint32_t i = 0; bLinked && i < dwCount; ++i) {
        NotifyProgress(kEventRelinkStep, 2 * (i + 1), 2 * dwCount, move.chain[i], move.dwNew + i);
      }
    }
    NotifyProgress(kEventMoveEnd, 2 * dwCount, 2 * dwCount, 0);
  }
}

bool CChainMover::ReleaseClusters(FATVOLUME* pVol, const std::vector<uint32_t>& clusters) {
  std::vector<EntryUpdate> frees;
  frees.reserve(clusters.size());
  for (uint32_t c : clusters) frees.push_back({c, 0});
  pVol->pDevice->KeepAwake();
  const bool bWritten = SetFATClusterValuesInAllFATs(pVol, frees) && CommitFAT(pVol);
  // The index follows only after the FAT was written. Otherwise a search could offer clusters
  // whose entries still mark them as in use.
  if (bWritten && s_pIndexVolume == pVol) {
    for (uint32_t c : clusters) MarkFree(c);
  }
  return bWritten;
}

// Only a write-back cache can hold entries that are not yet written; in the other cases there is
// nothing to flush and the result is true.
bool CChainMover::CommitFAT(FATVOLUME* pVol) {
  return !(pVol->bFATCached && pVol->bFATCacheWriteBack) || FlushFATCache(pVol);
}

// The order matters: the FAT cache is written out first, so that the device flush covers those
// writes too.
bool CChainMover::WriteBarrier(FATVOLUME* pVol) { return CommitFAT(pVol) && pVol->pDevice->Flush(); }

// On success the data exists twice, in the old chain and in the new one. Whatever refers to the
// old start cluster still has to be changed, and the old chain then freed, by the caller.
bool CChainMover::MoveClusterChain(FATVOLUME* pVol, uint32_t dwStartClusterOld, uint32_t dwStartClusterNew,
                                   uint32_t dwTotalClusters) {
  LogInfo("CFATHelper::MoveClusterChain(dwStartClusterOld = %d, dwTotalClusters = %d, dwStartClusterNew = %d)...",
          dwStartClusterOld, dwTotalClusters, dwStartClusterNew);
  std::vector<ChainMove> moves(1);
  ChainMove& move = moves[0];
  uint32_t dwCopied = 0;
  if (PrepareMove(pVol, dwStartClusterOld, dwStartClusterNew, dwTotalClusters, &move)) {
    CopyChains(pVol, &moves);
    // Noted before LinkRuns, which moves the stage on from kCopied.
    if (move.stage == ChainMove::Stage::kCopied) dwCopied = static_cast<uint32_t>(move.chain.size());
    LinkRuns(pVol, &moves);
  } else {
    // A move that cannot be prepared still sends its start and end events, so that progress
    // listeners see it finish.
    NotifyProgress(kEventCopyStart, 0, dwTotalClusters, 0);
    NotifyProgress(kEventCopyEnd, dwTotalClusters, dwTotalClusters, 0);
    NotifyProgress(kEventMoveEnd, 2 * dwTotalClusters, 2 * dwTotalClusters, 0);
  }
  const bool bResult = move.stage == ChainMove::Stage::kLinked;
  // Two entries per cluster, the one linked in the new chain and the one to be freed with the old:
  // 5 clusters count as 10.
  const uint32_t dwUpdated = bResult ? 2 * dwCopied : 0;
  LogNotice("  %d %s moved, %d FAT %s updated", dwCopied, Plural(dwCopied, "cluster", "clusters"), dwUpdated,
            "entries");
  LogInfo("CFATHelper::MoveClusterChain()");
  return bResult;
}

bool CChainMover::FreeClusterChain(FATVOLUME* pVol, uint32_t dwStartCluster, uint32_t dwTotalClusters) {
  LogInfo("CFATHelper::FreeClusterChain(dwStartCluster = %d, dwTotalClusters = %d)...", dwStartCluster,
          dwTotalClusters);
  std::vector<uint32_t> chain;
  // The chain is collected completely before any entry is cleared, because clearing an entry loses
  // the link to the next cluster. A damaged chain is refused with nothing freed.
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
  // Without the run's index every search builds one of its own (and finds
  // no run while memory stays short); an index of an earlier volume must
  // not answer for this one.
  if (!BuildIndex(pVol)) ReleaseIndex();
  LogInfo("CFATHelper::PrepareForDefragmentation()");
  return true;
}

bool CChainMover::CleanupAfterDefragmentation(uint32_t policy) {
  LogInfo("CFATHelper::CleanupAfterDefragmentation()...");
  if (policy == eFDP_OptimizeForFileGrowth && !s_reserved.Empty()) {
    LogNotice("  eFDP_OptimizeForFileGrowth policy, releasing reserved FAT map buffer...");
    s_reserved.Release();
  }
  // Also clears s_pIndexVolume, so that no pointer to the volume is kept once the work is over.
  ReleaseIndex();
  LogInfo("CFATHelper::CleanupAfterDefragmentation()");
  return true;
}

void CChainMover::SetReservedCluster(uint32_t dwCluster) { s_reserved.Set(dwCluster); }

bool CChainMover::IsReservedCluster(uint32_t dwCluster) { return s_reserved.Test(dwCluster); }

// Withholds a cluster from the searches without touching the FAT, until it is freed through
// MarkFree or the index is rebuilt. The first-fit hints can stay, since taking a cluster never
// moves a fitting run forward in the volume to an earlier start.
void CChainMover::PinCluster(uint32_t dwCluster) {
  if (s_pIndexVolume) s_taken.Set(dwCluster);
}
