/*
 * Measures how fragmented the chains of a FAT volume are and moves selected ones into contiguous
 * free runs. A public call sets m_mode and starts a directory walk, which hands its items to
 * EnumItemFATFS, and the mode decides what happens to them. A check or claim walk over the whole
 * volume has to come first: it fills the cluster ownership maps that the move walk uses to refuse
 * damaged or shared chains. The move walk stages its moves in a batch, and CommitBatch carries
 * them out, mends the dot entries of moved folders, frees the old chains and reports the results.
 */
#include "defrag/FATDefrag.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "app/Cfg.h"
#include "app/System.h"
#include "fat/FATHelper.h"
#include "fat/MoveBatch.h"
#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "storage/FSUtil.h"

namespace {

constexpr uint32_t kVolumeLabelAttr = 0x08;
constexpr uint32_t kDirectoryAttr = 0x10;
constexpr const char* kRootFolder = "\\";
constexpr const char* kAllItems = "*";
// A batch of moves is committed when it holds this many items or bytes.
// Each batch waits for the medium at its barriers, the first of them until
// all of its data is written, and the next batch's files go into the small
// holes the last one freed, so a batch is large. Its copy reports each
// move as it is written, so the progress shown does not wait for a batch.
constexpr size_t kBatchItems = 8192;
// 256 MiB. The shift is done in int before it is widened: 268,435,456 still fits, but 2048 in
// place of 256 would not.
constexpr uint64_t kBatchBytes = 256 << 20;


const char* PolicyText(uint32_t policy) {
  switch (policy) {
    case eFDP_Default: return "eFDP_Default";
    case eFDP_OptimizeForFileGrowth: return "eFDP_OptimizeForFileGrowth";
    default: return "Unknown";
  }
}

// The root already ends in a backslash, so "\" and "A" give "\A", and "\A" and "B" give "\A\B".
// RepairDotEntry uses these paths as map keys and compares them with the walk's folder names, so a
// folder must be spelled in one way only.
std::string JoinPath(const std::string& strFolder, const std::string& strName) {
  return strFolder + (!strFolder.empty() && strFolder.back() == '\\' ? "" : "\\") + strName;
}

bool IsFolder(const FATFINDDATA* pFind) { return pFind->dwFileAttributes & kDirectoryAttr; }

bool IsDotEntry(const FATFINDDATA* pFind) { return pFind->strName == "." || pFind->strName == ".."; }

float Percent(uint32_t dwPart, uint32_t dwWhole) {
  return dwWhole ? static_cast<float>(dwPart) * 100.0f / static_cast<float>(dwWhole) : 0.0f;
}

// Rounds down, so 1 of 300 gives 0. The product needs 64 bits: 50,000,000 clusters times 100 is
// already beyond 32 bits. An empty whole counts as 0 percent.
uint32_t IntPercent(uint32_t dwPart, uint32_t dwWhole) {
  return dwWhole ? static_cast<uint32_t>(uint64_t{dwPart} * 100 / dwWhole) : 0;
}

}  // namespace

const char* CFATDefrag::ChainStatusText(ChainStatus status) {
  switch (status) {
    case ChainStatus::kOk: return "intact";
    case ChainStatus::kOutsideDataArea: return "a link leaves the data area";
    case ChainStatus::kFreeEntry: return "a free cluster before the end of the chain";
    case ChainStatus::kBadEntry: return "a bad cluster before the end of the chain";
    case ChainStatus::kLoop: return "the chain loops";
    case ChainStatus::kCrossLinked: return "the chain shares clusters with another item";
    case ChainStatus::kReadError: return "the FAT could not be read";
  }
  return "unknown";
}

CFATDefrag::CFATDefrag() { InitFromSettings(); }

// Copies the settings once, at construction, so a later change to g_Cfg.defrag has no effect on
// this object until this is called again. The counters of a run are zeroed here because
// ResetStatistics carries them over.
void CFATDefrag::InitFromSettings() {
  const DefragSettings& s = g_Cfg.defrag;
  m_bDefragmentFiles = s.dwDefragmentFiles != 0;
  m_bDefragmentFolders = s.dwDefragmentFolders != 0;
  m_btFragmentationTrigger = s.nFragmentationTrigger;
  m_bForceFlush_WB_FAT_Cache = s.dwForceFlushWBFATCache != 0;
  m_defragPolicy = s.dwPolicy;
  // A negative growth would ask for a run shorter than the chain.
  m_nFileGrowth = static_cast<uint32_t>(std::max(s.nFileGrowth, 0));
  m_bPreciseFreeClusterChainSearches = s.dwPreciseFreeClusterChainSearches != 0;
  m_bReverseSearches = s.dwReverseSearches != 0;
  m_bForceDefragAlways = s.dwDebugForceDefragAlways != 0;
  m_bRebootNeeded = false;
  m_stats.dwClustersMoved = m_stats.dwFilesDefragmented = m_stats.dwFoldersDefragmented = 0;
  m_stats.dwDefragTimeMs = 0;
  DumpSettings();
}

void CFATDefrag::DumpSettings() {
  LogInfo("CFATDefrag::DumpSettings()...");
  LogNotice("  m_bDefragmentFiles = %s", BoolText(m_bDefragmentFiles));
  LogNotice("  m_bDefragmentFolders = %s", BoolText(m_bDefragmentFolders));
  LogNotice("  m_bForceFlush_WB_FAT_Cache = %s", BoolText(m_bForceFlush_WB_FAT_Cache));
  LogNotice("  m_btFragmentationTrigger = %d", m_btFragmentationTrigger);
  LogNotice("  m_defragPolicy = %s", PolicyText(m_defragPolicy));
  LogNotice("  m_nFileGrowth = %d", m_nFileGrowth);
  LogNotice("  m_bPreciseFreeClusterChainSearches = %s", BoolText(m_bPreciseFreeClusterChainSearches));
  LogNotice("  m_bReverseSearches = %d", m_bReverseSearches ? 1 : 0);
  LogNotice("  m_bForceDefragAlways = %s", BoolText(m_bForceDefragAlways));
  LogInfo("CFATDefrag::DumpSettings()");
}

void CFATDefrag::SetMode(uint32_t mode) {
  m_mode = mode;
  // The sink belongs to the caller of one check. Dropping it on going idle keeps a later walk from
  // calling an object that may be gone.
  if (mode == kModeIdle) m_pFragmentedItemSink = nullptr;
}

// Clears what a check measures but keeps the four results of the last run. DefragmentVolume checks
// the volume again after moving, and its closing figures must hold both the new measurements and
// what the run did.
void CFATDefrag::ResetStatistics() {
  const FRAGSTATS results = m_stats;
  m_stats = FRAGSTATS{};
  m_stats.dwClustersMoved = results.dwClustersMoved;
  m_stats.dwFilesDefragmented = results.dwFilesDefragmented;
  m_stats.dwFoldersDefragmented = results.dwFoldersDefragmented;
  m_stats.dwDefragTimeMs = results.dwDefragTimeMs;
}

// The callback of the directory walks; false asks the walk to end. A stop request is heeded in the
// check, claim and move walks but not in the fix-up modes, since a folder with half of its
// pointers rewritten would be left inconsistent.
bool CFATDefrag::EnumItemFATFS(FATFINDDATA* pFind, const std::string& strFolder) {
  switch (m_mode) {
    case kModeCheck:
    case kModeDefragment:
    case kModeClaim:
      // The fix-up walks of a moved folder always complete.
      if (m_bStopRequested) return false;
      break;
    case kModeIdle: return false;
    default: break;
  }
  // Comes before the dispatch so that a folder's cluster is on record by the time the entries
  // inside it are looked at. The flag is on only during the first whole-volume walk of a run.
  if (m_bRepairDots) RepairDotEntry(pFind, strFolder);
  switch (m_mode) {
    case kModeCheck: return CheckItem(pFind, strFolder);
    case kModeDefragment: return DefragmentItem(pFind, strFolder);
    case kModeFixDot: return UpdateDotEntries(pFind, strFolder);
    case kModeFixDotDot: return UpdateDotDotEntry(pFind, strFolder);
    // The claim walk wants the side effect of WalkChain, the filled ownership maps. The counts
    // feed the progress display and leave m_stats untouched.
    case kModeClaim: {
      uint32_t dwTotal = 0;
      uint32_t dwFragmented = 0;
      if (CountChain(pFind, strFolder, &dwTotal, &dwFragmented)) m_walked.Count(dwTotal);
      return true;
    }
    default: return true;
  }
}

// The maps have one bit per cluster number. Data clusters are numbered from 2, so a volume of 1000
// clusters uses the numbers 2 to 1001 and needs 1002 bits. The mode must already be kModeCheck or
// kModeClaim, or the walk of the root chain below would claim nothing.
bool CFATDefrag::BeginClaims() {
  const uint32_t dwBits = m_pVolume->dwCountOfClusters + 2;
  try {
    m_claimed.Reset(dwBits);
    m_shared.Reset(dwBits);
    m_pinned.Reset(dwBits);
  } catch (const std::bad_alloc&) {
    LogError("  Failed to allocate the cluster ownership maps, no chain will be moved");
    // An empty m_claimed is the sign that ownership is unknown: WalkChain then claims nothing, and
    // DefragmentVolume moves nothing.
    m_claimed.Release();
    return false;
  }
  // The FAT32 root folder is no item of the walk but owns its clusters.
  if (m_pVolume->btFATType == kFAT32) {
    uint32_t dwTotal = 0;
    uint32_t dwFragmented = 0;
    WalkChain(m_pVolume->dwRootClus, &dwTotal, &dwFragmented);
  }
  return true;
}

// Passes on the clusters that hold the end of a broken chain although the FAT lists them as free,
// so that they are not taken as room for a move. Both runs call this after
// PrepareForDefragmentation and before the first search for a free run.
void CFATDefrag::PinClaims() {
  for (uint32_t c = m_pinned.NextSet(0, m_pinned.Size()); c < m_pinned.Size(); c = m_pinned.NextSet(c + 1, m_pinned.Size())) {
    CFATHelper::PinCluster(c);
  }
}

// Adds to *pTotal and *pFragmented, which must start at 0 because the loop test relies on the
// total. A cluster counts as fragmented when it does not directly follow the one before it: the
// chain 5, 6, 9, 10 has 4 clusters and 1 fragmented, the step from 6 to 9. On damage the counts
// cover the part walked so far.
ChainStatus CFATDefrag::WalkChain(uint32_t dwFirst, uint32_t* pTotal, uint32_t* pFragmented) {
  const bool bClaim = (m_mode == kModeCheck || m_mode == kModeClaim) && !m_claimed.Empty();
  ChainStatus status = ChainStatus::kOk;
  for (uint32_t c = dwFirst;;) {
    if (!CFATHelper::IsDataCluster(m_pVolume, c)) return ChainStatus::kOutsideDataArea;
    // A chain without repeats cannot be longer than the volume. Once that many clusters are
    // counted and the last link still leads to a data cluster, some cluster must have come up
    // twice. An intact chain that fills the whole volume ends before it gets here.
    if (*pTotal == m_pVolume->dwCountOfClusters) return ChainStatus::kLoop;
    if (*pTotal % kClustersPerKeepAwake == 0) CSystem::KeepAwake();
    if (bClaim) {
      // The item that claimed this cluster first was reported as intact, because nobody else held
      // it then. The mark in m_shared corrects that later: the move walk tests it and refuses both
      // items. The walk goes on after a hit so that the rest of the shared clusters are marked
      // too, and a worse fault further on replaces this status.
      if (m_claimed.Test(c)) {
        m_shared.Set(c);
        status = ChainStatus::kCrossLinked;
      }
      m_claimed.Set(c);
    } else if (m_shared.Test(c)) {
      status = ChainStatus::kCrossLinked;
    }
    uint32_t dwNext = 0;
    if (!CFATHelper::GetFATClusterValue(m_pVolume, c, &dwNext)) return ChainStatus::kReadError;
    ++*pTotal;
    if (CFATHelper::IsEndOfChain(m_pVolume, dwNext)) return status;
    if (CFATHelper::IsFreeCluster(m_pVolume, dwNext)) {
      // The cluster holds the item's data although the FAT calls it free.
      if (bClaim) m_pinned.Set(c);
      return ChainStatus::kFreeEntry;
    }
    if (CFATHelper::IsBadCluster(m_pVolume, dwNext)) return ChainStatus::kBadEntry;
    if (dwNext != c + 1) ++*pFragmented;
    c = dwNext;
  }
}

// False means the entry is not an item of its own: a volume label, or a "." or ".." that names a
// folder counted elsewhere. An empty file gives true with 0 clusters. The state of the chain is
// left in m_lastChainStatus, which DefragmentItem reads right after the call.
bool CFATDefrag::CountChain(FATFINDDATA* pFind, const std::string& strFolder, uint32_t* pTotal,
                            uint32_t* pFragmented) {
  *pTotal = *pFragmented = 0;
  m_lastChainStatus = ChainStatus::kOk;
  if (pFind->dwFileAttributes & kVolumeLabelAttr) return false;
  const bool bFolder = IsFolder(pFind);
  if (bFolder && IsDotEntry(pFind)) return false;
  // Only files are tested for size. A FAT folder entry stores a size of 0 although the folder has
  // clusters, so its chain has to be walked.
  if (!bFolder && pFind->nFileSizeLow == 0 && pFind->nFileSizeHigh == 0) return true;
  m_lastChainStatus = WalkChain(pFind->dwFirstCluster, pTotal, pFragmented);
  // The path is put together only for the items that are logged.
  if (m_lastChainStatus != ChainStatus::kOk && m_mode != kModeDefragment) {
    LogWarning("  %s \"%s\" starting at cluster %d has a damaged chain: %s", bFolder ? "Folder" : "File",
               JoinPath(strFolder, pFind->strName), pFind->dwFirstCluster, ChainStatusText(m_lastChainStatus));
  }
  const uint32_t pct = IntPercent(*pFragmented, *pTotal);
  // The percentage is rounded down, so an item with 1 fragmented cluster of 300 is not logged, yet
  // CheckItem still counts it as fragmented.
  if (*pTotal != 0 && pct > 0) {
    LogNotice("  %s: \"%s\", start cluster = %d, total clusters = %d, fragmented clusters = %d, fragmentation = %d%%",
              bFolder ? "Folder" : "File", JoinPath(strFolder, pFind->strName), pFind->dwFirstCluster, *pTotal,
              *pFragmented, pct);
  }
  return true;
}

// Returns true for whatever it finds, so that one odd or damaged item does not end the check. A
// damaged chain enters the sums with the clusters that WalkChain reached.
bool CFATDefrag::CheckItem(FATFINDDATA* pFind, const std::string& strFolder) {
  CSystem::KeepAwake();
  uint32_t dwTotal = 0;
  uint32_t dwFragmented = 0;
  if (!CountChain(pFind, strFolder, &dwTotal, &dwFragmented)) return true;
  m_walked.Count(dwTotal);
  if (m_pFragmentedItemSink && dwTotal > 0 && dwFragmented > 0) {
    m_pFragmentedItemSink->OnFragmentedItem(strFolder, pFind, dwFragmented, dwTotal);
  }
  if (IsFolder(pFind)) {
    ++m_stats.dwFolders;
    m_stats.dwFolderClusters += dwTotal;
    m_stats.dwFolderFragClusters += dwFragmented;
    if (dwFragmented > 0) ++m_stats.dwFragmentedFolders;
  } else {
    ++m_stats.dwFiles;
    m_stats.dwFileClusters += dwTotal;
    m_stats.dwFileFragClusters += dwFragmented;
    if (dwFragmented > 0) ++m_stats.dwFragmentedFiles;
  }
  return true;
}

// The total is worked out from the cluster sums, not from the two percentages. With 10 of 100 file
// clusters and 5 of 10 folder clusters fragmented it is 15 of 110, or 13 percent, where the mean
// of 10 and 50 would give 30. A volume without items gives 0.
void CFATDefrag::ComputeFragmentation() {
  FRAGSTATS& s = m_stats;
  const uint32_t dwClusters = s.dwFileClusters + s.dwFolderClusters;
  const uint32_t dwFragmented = s.dwFileFragClusters + s.dwFolderFragClusters;
  s.nTotalFragPct = IntPercent(dwFragmented, dwClusters);
  s.fTotalFragPct = Percent(dwFragmented, dwClusters);
  LogNotice("  Total volume fragmentation: %.2f%% (%d clusters/%d fragmented, %d files and folders/%d fragmented)",
            s.fTotalFragPct, dwClusters, dwFragmented, s.dwFiles + s.dwFolders,
            s.dwFragmentedFiles + s.dwFragmentedFolders);
  s.nFileFragPct = IntPercent(s.dwFileFragClusters, s.dwFileClusters);
  s.fFileFragPct = Percent(s.dwFileFragClusters, s.dwFileClusters);
  LogNotice("  File fragmentation: %.2f%% (%d clusters/%d fragmented, %d files/%d fragmented)", s.fFileFragPct,
            s.dwFileClusters, s.dwFileFragClusters, s.dwFiles, s.dwFragmentedFiles);
  s.nFolderFragPct = IntPercent(s.dwFolderFragClusters, s.dwFolderClusters);
  s.fFolderFragPct = Percent(s.dwFolderFragClusters, s.dwFolderClusters);
  LogNotice("  Folder fragmentation: %.2f%% (%d clusters/%d fragmented, %d folders/%d fragmented)", s.fFolderFragPct,
            s.dwFolderClusters, s.dwFolderFragClusters, s.dwFolders, s.dwFragmentedFolders);
}

void CFATDefrag::RepairDotEntry(FATFINDDATA* pFind, const std::string& strFolder) {
  if (!IsFolder(pFind)) return;
  const bool bDot = pFind->strName == ".";
  const bool bDotDot = pFind->strName == "..";
  if (!bDot && !bDotDot) {
    // Remembers where the folder starts. When the walk reaches its contents, their "." is compared
    // with this cluster, and so is the ".." of its direct subfolders.
    m_folderClusters[JoinPath(strFolder, pFind->strName)] = pFind->dwFirstCluster;
    return;
  }
  if (strFolder == kRootFolder) return;
  // For "\A\B" the parent is "\A". For "\A" the last backslash is at position 0, and cutting there
  // would leave an empty string, so the root is named outright.
  const size_t slash = strFolder.find_last_of('\\');
  const std::string strParent = slash == 0 ? kRootFolder : strFolder.substr(0, slash);
  // A ".." that leads to the root names cluster 0; the FAT32 root's own
  // cluster is read the same way.
  const bool bToRoot = bDotDot && strParent == kRootFolder;
  const auto known = m_folderClusters.find(bDot ? strFolder : strParent);
  // A folder that was not recorded gives nothing to compare with, and its entry is left alone. The
  // next line may dereference the iterator only because of this test; for the root it uses 0
  // instead.
  if (!bToRoot && known == m_folderClusters.end()) return;
  const uint32_t dwExpected = bToRoot ? 0 : known->second;
  const uint32_t dwFound = pFind->dwFirstCluster;
  if (dwFound == dwExpected || (bToRoot && m_pVolume->btFATType == kFAT32 && dwFound == m_pVolume->dwRootClus)) return;
  LogWarning("  The '%s' entry of \"%s\" names cluster %d instead of %d (a run was cut short), repairing it",
             pFind->strName, strFolder, dwFound, dwExpected);
  if (!CFATHelper::UpdateDirEntry(m_pVolume, pFind, dwExpected)) {
    Notify(kEventEntryNotUpdated, pFind->strName.c_str(), strFolder.c_str(), 0, 0, 0, 0);
    LogWarning("  Could not update the directory entry");
    return;
  }
  // The copy in memory follows only after the write succeeded, so it keeps matching what is on the
  // volume.
  pFind->dwFirstCluster = dwExpected;
  m_bRebootNeeded = true;
}

// Leaves the ownership maps filled on return, which is what lets DefragmentVolume go straight on
// to moving. It also clears a pending stop request, so it must not be called between a stop and
// the walk that should obey it.
bool CFATDefrag::CheckFragmentation(FATVOLUME* pVol, IFragmentedItemSink* pSink) {
  LogInfo("CFATDefrag::CheckFragmentation()...");
  m_bStopRequested = false;
  ResetStatistics();
  m_pVolume = pVol;
  SetMode(kModeCheck);
  m_pFragmentedItemSink = pSink;
  // Without the ownership maps the check still measures; a run then finds
  // them empty and moves nothing (BeginClaims logs why).
  (void)BeginClaims();
  m_unreadFolders.clear();
  m_folderClusters.clear();
  m_walked.Start(m_pWalkProgress);
  CFATHelper::EnumFATFS(pVol, kRootFolder, kAllItems, this, true, &m_unreadFolders);
  m_walked.End();
  ComputeFragmentation();
  SetMode(kModeIdle);
  LogInfo("CFATDefrag::CheckFragmentation()");
  return true;
}

uint32_t CFATDefrag::RunTotal() const {
  if (m_bForceDefragAlways) return m_stats.dwFolders + m_stats.dwFiles + 1;
  if (m_bDefragmentFiles) return m_stats.dwFragmentedFiles;
  if (m_bDefragmentFolders) return m_stats.dwFragmentedFolders;
  return 1;
}

// With the growth policy or the forced run, unfragmented items can be selected as well, so all
// items count towards the total. Otherwise only the fragmented items of the enabled kinds do.
uint32_t CFATDefrag::ItemTotal() const {
  if (IsGrowthPolicy() || m_bForceDefragAlways) return m_stats.dwFolders + m_stats.dwFiles;
  return (m_bDefragmentFiles ? m_stats.dwFragmentedFiles : 0) + (m_bDefragmentFolders ? m_stats.dwFragmentedFolders : 0);
}

bool CFATDefrag::IsGrowthPolicy() const { return m_defragPolicy == eFDP_OptimizeForFileGrowth; }

bool CFATDefrag::IsSelected(bool bFolder, uint32_t dwTotal, uint32_t dwFragmented) const {
  if (dwTotal == 0) return false;
  if (dwFragmented == 0 && !m_bForceDefragAlways && !IsGrowthPolicy()) return false;
  // The trigger holds for forced and growth runs too, and an item must exceed it. With a trigger
  // of 10, an item with 2 of 19 clusters fragmented comes to 10 percent and is skipped. A trigger
  // of 0 turns the test off.
  if (m_btFragmentationTrigger != 0 && IntPercent(dwFragmented, dwTotal) <= m_btFragmentationTrigger) return false;
  return bFolder ? m_bDefragmentFolders : m_bDefragmentFiles;
}

void CFATDefrag::Notify(uint32_t dwEvent, const char* pszItem, const char* pszFolder, uint32_t dwPosition,
                        uint32_t dwTotal, uint32_t dwValue1, uint32_t dwValue2) {
  if (m_pProgressSink) m_pProgressSink->Notify(pszItem, pszFolder, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2);
}

// Also true when there is nothing to flush, that is when the FAT is not cached or the cache does
// not hold back writes. False therefore stands for a failed write.
bool CFATDefrag::FlushWriteBackCache() {
  return !(m_pVolume->bFATCached && m_pVolume->bFATCacheWriteBack) || CFATHelper::FlushFATCache(m_pVolume);
}

void CFATDefrag::WalkAndMove(const std::string& strFolder, const std::string& strItemMask) {
  CMoveBatch batch(m_pVolume);
  // The batch lives on this stack frame, so m_pBatch is valid only until the function returns.
  // What is still staged must be committed before the pointer is cleared.
  m_pBatch = &batch;
  SetMode(kModeDefragment);
  // Every subfolder is walked; the mask picks the items to move, for this
  // walk only.
  const std::string strOuterMask = std::exchange(m_strItemMask, strItemMask);
  CFATHelper::EnumFATFS(m_pVolume, strFolder, kAllItems, this, true, &m_unreadFolders);
  m_strItemMask = strOuterMask;
  // The items staged last, also after a stop request.
  CommitBatch();
  SetMode(kModeIdle);
  m_pBatch = nullptr;
}

// The counterpart of PrepareForDefragmentation. Both runs come through here even when nothing was
// moved.
void CFATDefrag::EndRun() {
  if (!m_bForceFlush_WB_FAT_Cache && !FlushWriteBackCache()) Notify(kEventFATNotWritten, "", "", 0, 0, 0, 0);
  CFATHelper::CleanupAfterDefragmentation(m_defragPolicy);
}

// Checks, moves and checks again, keeping the figures of the two checks in m_before and m_after.
// Read-only media are turned away only after the first check, so that the report still has figures
// to show. False means that nothing could be moved for that reason.
bool CFATDefrag::DefragmentVolume(FATVOLUME* pVol) {
  LogInfo("CFATDefrag::DefragmentVolume()...");
  DumpSettings();
  m_bStopRequested = false;
  const uint32_t dwStart = platform::Clock::TickCount();
  // The first walk also mends what a run cut short left behind.
  m_bRepairDots = !pVol->pDevice->ReadOnly();
  CheckFragmentation(pVol, nullptr);
  m_bRepairDots = false;
  m_before = m_stats;
  if (!TakesWrites(pVol)) {
    // The report shows the volume as it is, with nothing moved.
    m_stats.dwClustersMoved = m_stats.dwFilesDefragmented = m_stats.dwFoldersDefragmented = 0;
    m_after = m_stats;
    return false;
  }
  // Taken once, from the figures of the first check, so that the start and end events carry the
  // same total. The end event repeats it as the position, which brings the progress to its full
  // length.
  const uint32_t dwRunTotal = RunTotal();
  Notify(kEventDefragStart, "", "", 0, dwRunTotal, 0, 0);
  m_stats.dwClustersMoved = m_stats.dwFilesDefragmented = m_stats.dwFoldersDefragmented = 0;
  m_stats.dwDefragTimeMs = 0;
  m_dwProcessed = 0;
  m_pVolume = pVol;
  CFATHelper::PrepareForDefragmentation(m_defragPolicy, pVol);
  if (m_claimed.Empty()) {
    LogError("  The clusters of the volume's items are not known, nothing is moved");
  } else {
    PinClaims();
    // A stop during the first check leaves the maps incomplete, but the request is still set here,
    // and the move walk ends at its first item.
    WalkAndMove(kRootFolder, kAllItems);
  }
  EndRun();
  LogNotice("  Files defragmented: %d, folders defragmented: %d, total clusters moved: %d",
            m_stats.dwFilesDefragmented, m_stats.dwFoldersDefragmented, m_stats.dwClustersMoved);
  Notify(kEventDefragEnd, "", "", dwRunTotal, dwRunTotal, m_stats.dwFilesDefragmented,
         m_stats.dwFoldersDefragmented);
  // Includes the first check but not the closing one. The unsigned difference stays right when the
  // tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
  m_stats.dwDefragTimeMs = platform::Clock::TickCount() - dwStart;
  LogNotice("  Total defragmentation time: %dms", m_stats.dwDefragTimeMs);
  // Clears a stop request on its way in, so the closing figures cover the whole volume even after
  // a run that was stopped.
  CheckFragmentation(pVol, nullptr);
  m_after = m_stats;
  if (m_bRebootNeeded) LogNotice("  The device needs to be rebooted");
  LogInfo("CFATDefrag::DefragmentVolume()");
  return true;
}

// Moves the items that match the mask in the folder and its subfolders. Here the maps come from a
// claim walk, so no fragmentation figures are gathered. True means that the volume takes writes
// and the run went through, not that something was moved.
bool CFATDefrag::DefragmentFile(FATVOLUME* pVol, const std::string& strFolder, const std::string& strMask) {
  LogInfo("CFATDefrag::DefragmentFile('%s', '%s')...", strFolder, strMask);
  DumpSettings();
  if (!TakesWrites(pVol)) return false;
  m_bStopRequested = false;
  m_pVolume = pVol;
  // The whole volume is walked first: a chain shared with an item outside
  // the folder is as unsafe to move as any other.
  SetMode(kModeClaim);
  m_unreadFolders.clear();
  m_folderClusters.clear();
  m_bRepairDots = true;
  m_walked.Start(m_pWalkProgress);
  // Both parts must succeed. After a walk that broke off, some chains would be missing from the
  // maps, and sharing with them would go unnoticed.
  const bool bClaimed =
      BeginClaims() && CFATHelper::EnumFATFS(pVol, kRootFolder, kAllItems, this, true, &m_unreadFolders);
  m_walked.End();
  m_bRepairDots = false;
  CFATHelper::PrepareForDefragmentation(m_defragPolicy, pVol);
  if (bClaimed) {
    PinClaims();
    WalkAndMove(strFolder, strMask);
  }
  // WalkAndMove goes idle by itself; this is for the path that skips it and would otherwise stay
  // in kModeClaim.
  SetMode(kModeIdle);
  EndRun();
  if (m_bRebootNeeded) LogNotice("  The device needs to be rebooted");
  LogInfo("CFATDefrag::DefragmentFile()");
  return true;
}

bool CFATDefrag::TakesWrites(const FATVOLUME* pVol) {
  if (!pVol->pDevice->ReadOnly()) return true;
  LogError("  The volume lies on read-only media, nothing is moved");
  return false;
}

// Returns true in every case, so an item that is skipped, refused or fails to move does not keep
// the walk from the next one. The chain is tested for damage only after the item was selected,
// which limits the warning to items that would have been moved.
bool CFATDefrag::DefragmentItem(FATFINDDATA* pFind, const std::string& strFolder) {
  if (!CFSUtil::WildMatch(pFind->strName, m_strItemMask)) return true;
  uint32_t dwTotal = 0;
  uint32_t dwFragmented = 0;
  if (!CountChain(pFind, strFolder, &dwTotal, &dwFragmented)) return true;
  const bool bFolder = IsFolder(pFind);
  if (!IsSelected(bFolder, dwTotal, dwFragmented)) return true;
  CSystem::KeepAwake();
  const std::string strPath = JoinPath(strFolder, pFind->strName);
  const char* pszName = pFind->strName.c_str();
  const char* pszFolder = strFolder.c_str();
  if (m_lastChainStatus != ChainStatus::kOk) {
    LogWarning("  Not moving \"%s\" starting at cluster %d: %s", strPath, pFind->dwFirstCluster,
               ChainStatusText(m_lastChainStatus));
    Notify(kEventDamagedChain, pszName, pszFolder, 0, 0, pFind->dwFirstCluster,
           static_cast<uint32_t>(m_lastChainStatus));
    return true;
  }
  const uint32_t dwItemTotal = ItemTotal();
  const uint32_t dwSize = pFind->nFileSizeLow;
  if (bFolder) {
    LogNotice("  Fragmented folder \"%s\" starting at cluster %d, %d/%d fragmented clusters", strPath,
              pFind->dwFirstCluster, dwFragmented, dwTotal);
    Notify(kEventFolderStart, pszName, pszFolder, m_dwProcessed, dwItemTotal, pFind->dwFirstCluster, dwSize);
  } else {
    LogNotice("  Fragmented file \"%s\" starting at cluster %d, %d/%d fragmented clusters", strPath,
              pFind->dwFirstCluster, dwFragmented, dwTotal);
    Notify(kEventFileStart, pszName, pszFolder, m_dwProcessed, dwItemTotal, pFind->dwFirstCluster, dwSize);
    CSystem::KeepAwake();
  }
  MoveItem(pFind, strFolder, bFolder, dwTotal);
  // Counts the items handled, whether or not they could be moved. A file may still be waiting in
  // the batch when its end event is sent; the counters of defragmented items are raised later, in
  // ReportMove.
  ++m_dwProcessed;
  Notify(bFolder ? kEventFolderEnd : kEventFileEnd, pszName, pszFolder, m_dwProcessed, dwItemTotal,
         pFind->dwFirstCluster, dwSize);
  return true;
}

void CFATDefrag::MoveItem(FATFINDDATA* pFind, const std::string& strFolder, bool bFolder, uint32_t dwTotal) {
  // The batch keeps where its items' entries lie, and moving a folder
  // moves entries: the folder goes alone, after what is pending.
  if (bFolder) CommitBatch();
  const char* pszName = pFind->strName.c_str();
  uint32_t dwLen = dwTotal;
  if (IsGrowthPolicy()) {
    // The extra room is rounded down: 100 clusters with 25 percent growth ask for 125, but 3
    // clusters still ask for 3. The sum is done in 64 bits and capped at the size of the volume,
    // so a huge growth value cannot wrap to a short run.
    const uint64_t dwWanted = dwTotal + uint64_t{dwTotal} * m_nFileGrowth / 100;
    dwLen = static_cast<uint32_t>(std::min<uint64_t>(dwWanted, m_pVolume->dwCountOfClusters));
    LogNotice("  Adjusting needed chain length from %d to %d clusters (%d %% growth)", dwTotal, dwLen, m_nFileGrowth);
  }
  uint32_t dwStart = 0;
  uint32_t dwFound = 0;
  bool bFound = FindRun(dwLen, &dwStart, &dwFound);
  // The old chains of the moves staged so far are freed when their batch
  // is committed: an item that finds no room may find it then.
  if (!bFound && m_pBatch->Size() > 0) {
    CommitBatch();
    bFound = FindRun(dwLen, &dwStart, &dwFound);
  }
  if (!bFound && dwFound == 0) {
    Notify(kEventNoFreeChain, pszName, strFolder.c_str(), 0, 0, 0, dwLen);
    LogWarning("  Could not find a suitable free chain (found %d, need %d clusters)", 0, dwLen);
    return;
  }
  if (!bFound) {
    Notify(kEventNoFreeChain, pszName, strFolder.c_str(), 0, 0, dwFound, dwLen);
    if (bFolder) {
      LogWarning("  Could not find a suitable free chain (%d clusters long)", dwFound);
    } else {
      LogWarning("  Could not find a suitable free chain (found %d, need %d clusters)", dwFound, dwLen);
    }
    return;
  }
  // The new chain gets dwTotal clusters, the item's own length. The growth room is not linked into
  // it, only reserved below.
  if (!m_pBatch->Add(pFind, dwStart, dwTotal, bFolder)) {
    ReportNotMoved(pFind, strFolder, bFolder, dwTotal, dwStart);
    return;
  }
  // The room behind the run is promised at once, so later searches leave it.
  if (IsGrowthPolicy()) {
    for (uint32_t c = dwStart; c < dwStart + dwLen; ++c) CFATHelper::SetReservedCluster(c);
  }
  // ReportMove and FixUpMovedFolder look up the folder by the item's index in the batch. The two
  // lists must therefore grow together, after a successful Add, and be cleared together.
  m_pendingFolders.push_back(strFolder);
  const uint64_t qwBytes = m_pBatch->Clusters() * CFATHelper::ClusterBytes(m_pVolume);
  // With 32 KiB clusters the byte limit is reached at 8192 clusters. With 4 KiB clusters, 8192
  // one-cluster files come to just 32 MiB, and the item limit takes effect first.
  if (bFolder || m_pBatch->Size() >= kBatchItems || qwBytes >= kBatchBytes) CommitBatch();
}

// What was looked for is what the item needs: with the growth policy more
// than its own clusters.
bool CFATDefrag::FindRun(uint32_t dwLen, uint32_t* pStart, uint32_t* pFound) {
  *pFound = 0;
  // A run of another length counts as a failure, but its length stays in *pFound for the caller's
  // report: with 10 clusters needed and 6 found, the result is false and *pFound is 6.
  return CFATHelper::FindFreeChain(m_pVolume, dwLen, !m_bReverseSearches, m_bPreciseFreeClusterChainSearches, pStart,
                                   pFound, IsGrowthPolicy()) &&
         *pFound == dwLen;
}

// The order of the steps protects the data. The new chains are written before the entries point at
// them, and the old chains are freed last, because FixUpMovedFolder may still have to point a
// folder back at its old clusters. Reports follow the freeing, since a failure to free is part of
// the result.
void CFATDefrag::CommitBatch() {
  if (!m_pBatch || m_pBatch->Size() == 0) return;
  // A failure the medium reports during the batch is what its rows name.
  platform::SetLastErrorCode(platform::kErrorSuccess);
  CMoveBatch& batch = *m_pBatch;
  batch.CopyAndLink();
  batch.PointEntries();
  for (size_t i = 0; i < batch.Size(); ++i) {
    const FATFINDDATA& entry = batch.Entry(i);
    if (IsFolder(&entry) && batch.ResultOf(i).bMoved) FixUpMovedFolder(i);
  }
  batch.FreeOldChains();
  for (size_t i = 0; i < batch.Size(); ++i) ReportMove(i);
  batch.Clear();
  m_pendingFolders.clear();
}

// The batch's copy of the entry still holds the old first cluster, which is why it serves as the
// "from" value here and NewFirstCluster as the "to" value. A failed copy and a failed entry update
// are reported separately, and neither adds to the counters unless the item was moved.
void CFATDefrag::ReportMove(size_t i) {
  const CMoveBatch::Result& result = m_pBatch->ResultOf(i);
  const FATFINDDATA& entry = m_pBatch->Entry(i);
  const std::string& strFolder = m_pendingFolders[i];
  const uint32_t dwTotal = m_pBatch->ChainLength(i);
  if (result.bNotCopied) ReportNotMoved(&entry, strFolder, IsFolder(&entry), dwTotal, m_pBatch->NewFirstCluster(i));
  if (result.bEntryFailed) {
    Notify(kEventEntryNotUpdated, entry.strName.c_str(), strFolder.c_str(), 0, 0, 0, 0);
    LogWarning("  Could not update the directory entry");
  }
  if (!result.bMoved) return;
  // Only an item whose chain now lies in its new place counts as done.
  ++(IsFolder(&entry) ? m_stats.dwFoldersDefragmented : m_stats.dwFilesDefragmented);
  m_stats.dwClustersMoved += dwTotal;
  m_bRebootNeeded = true;
  if (result.bOldKept) {
    // Nothing names the old chain any more: at worst its clusters are lost.
    Notify(kEventOldChainNotFreed, entry.strName.c_str(), strFolder.c_str(), 0, dwTotal, entry.dwFirstCluster,
           m_pBatch->NewFirstCluster(i));
    LogWarning("  Could not free the old clusters (%d clusters from %d)", dwTotal, entry.dwFirstCluster);
  }
}

// Shared by three failures: a move the batch did not accept, a copy that failed, and a folder that
// was pointed back. Both format strings must take the same three arguments in the same order.
void CFATDefrag::ReportNotMoved(const FATFINDDATA* pFind, const std::string& strFolder, bool bFolder,
                                uint32_t dwTotal, uint32_t dwStart) {
  Notify(bFolder ? kEventFolderNotMoved : kEventFileNotMoved, pFind->strName.c_str(), strFolder.c_str(), 0, dwTotal,
         pFind->dwFirstCluster, dwStart);
  LogWarning(bFolder ? "  Could not move the folder clusters (%d clusters from %d to %d)"
                     : "  Could not move the file clusters (%d clusters from %d to %d)",
             dwTotal, pFind->dwFirstCluster, dwStart);
}

// Points the moved folder's "." and its subfolders' ".." at the new chain,
// each subfolder found by the cluster its entry names. When a write fails,
// the entries already rewritten and the folder's own entry are pointed back
// at the old chain, which is whole and still allocated, and the batch frees
// the new chain: the folder stays where it was.
void CFATDefrag::FixUpMovedFolder(size_t i) {
  const FATFINDDATA& entry = m_pBatch->Entry(i);
  const std::string& strFolder = m_pendingFolders[i];
  const uint32_t dwOld = entry.dwFirstCluster;
  const uint32_t dwNew = m_pBatch->NewFirstCluster(i);
  LogNotice("  Updating the '.' and '..' child folder pointers...");
  // This runs in the middle of a move walk, so the mode is set directly and put back afterwards.
  // Going through idle would make EnumItemFATFS end the outer walk at its next item.
  const uint32_t savedMode = m_mode;
  m_mode = kModeFixDot;
  m_dwMovedFolderCluster = dwNew;
  m_bFixUpFailed = false;
  m_rewrittenDotDots.clear();
  // Walks the new copy by its cluster and does not descend by itself; UpdateDotEntries opens the
  // subfolders. With "\A" moved from cluster 50 to 200, the "." in "\A" and the ".." in "\A\B"
  // both become 200.
  CFATHelper::EnumFATFSAt(m_pVolume, dwNew, JoinPath(strFolder, entry.strName), kAllItems, this, false);
  m_mode = savedMode;
  if (!m_bFixUpFailed) return;

  // The "." needs no restoring: it was changed in the new copy, and the old copy still names the
  // old cluster. The ".." entries lie in the subfolders' own clusters, which exist once, so they
  // have to be written back.
  bool bRestored = CFATHelper::UpdateDirEntry(m_pVolume, &entry, dwOld);
  for (const FATFINDDATA& dotDot : m_rewrittenDotDots) {
    // The write stands before the && so that it is tried for every entry. With the operands
    // swapped, the first failure would skip all the entries after it.
    bRestored = CFATHelper::UpdateDirEntry(m_pVolume, &dotDot, dwOld) && bRestored;
  }
  if (!bRestored) {
    // Every entry names one of two whole copies, and both stay allocated.
    LogError("  Could not point the folder back at its old clusters, both copies are kept");
    m_bRebootNeeded = true;
  }
  m_pBatch->PointedBack(i, bRestored);
  ReportNotMoved(&entry, strFolder, true, m_pBatch->ChainLength(i), dwNew);
}

bool CFATDefrag::PointAtMovedFolder(FATFINDDATA* pFind, const std::string& strFolder) {
  if (CFATHelper::UpdateDirEntry(m_pVolume, pFind, m_dwMovedFolderCluster)) return true;
  Notify(kEventEntryNotUpdated, pFind->strName.c_str(), strFolder.c_str(), 0, 0, 0, 0);
  LogWarning("  Could not update the directory entry");
  // The walks' own results are not looked at, so this flag is how a failure inside a nested walk
  // reaches UpdateDotEntries and FixUpMovedFolder.
  m_bFixUpFailed = true;
  return false;
}

bool CFATDefrag::UpdateDotEntries(FATFINDDATA* pFind, const std::string& strFolder) {
  // The moved folder's own ".." stays as it is, because its parent has not moved.
  if (!IsFolder(pFind) || pFind->strName == "..") return true;
  if (pFind->strName == ".") {
    Notify(kEventDotEntry, "", "", 0, 0, 0, 0);
    if (!PointAtMovedFolder(pFind, strFolder)) return false;
    LogNotice("  Updated dot entry of \"%s\" to point at cluster %d", strFolder + "\\" + pFind->strName,
              m_dwMovedFolderCluster);
    return true;
  }
  const uint32_t savedMode = m_mode;
  m_mode = kModeFixDotDot;
  CFATHelper::EnumFATFSAt(m_pVolume, pFind->dwFirstCluster, JoinPath(strFolder, pFind->strName), kAllItems, this,
                          false);
  // Back to the mode of the outer fix-up walk, so that the next subfolder is opened in turn. Left
  // in kModeFixDotDot, the rest of the moved folder's entries would be passed over.
  m_mode = savedMode;
  return !m_bFixUpFailed;
}

bool CFATDefrag::UpdateDotDotEntry(FATFINDDATA* pFind, const std::string& strFolder) {
  if (!IsFolder(pFind) || pFind->strName != "..") return true;
  Notify(kEventDotDotEntry, "", "", 0, 0, 0, 0);
  if (!PointAtMovedFolder(pFind, strFolder)) return false;
  // Recorded only after the write succeeded, so that pointing back touches just the entries that
  // were changed.
  m_rewrittenDotDots.push_back(*pFind);
  m_rewrittenDotDots.back().pBuffer = nullptr;  // the search's own, freed with it
  LogNotice("  Updated dot-dot entry of '%s' to point at cluster %d", strFolder + "\\..", m_dwMovedFolderCluster);
  return true;
}
