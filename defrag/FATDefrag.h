#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/IProgressSink.h"
#include "fat/ClusterBitmap.h"
#include "fat/FATFindData.h"
#include "fat/FATVolume.h"
#include "fat/FATWalkProgress.h"

class CMoveBatch;

// The fragmentation figures of a volume and the results of the last
// defragmentation. The pages copy whole blocks.
struct FRAGSTATS {
  uint32_t nTotalFragPct = 0;
  float fTotalFragPct = 0;
  uint32_t nFileFragPct = 0;
  float fFileFragPct = 0;
  uint32_t nFolderFragPct = 0;
  float fFolderFragPct = 0;
  uint32_t dwFiles = 0;
  uint32_t dwFragmentedFiles = 0;
  uint32_t dwFileClusters = 0;
  uint32_t dwFileFragClusters = 0;
  uint32_t dwFolders = 0;
  uint32_t dwFragmentedFolders = 0;
  uint32_t dwFolderClusters = 0;
  uint32_t dwFolderFragClusters = 0;
  uint32_t dwClustersMoved = 0;
  uint32_t dwFilesDefragmented = 0;
  uint32_t dwFoldersDefragmented = 0;
  uint32_t dwDefragTimeMs = 0;
};

// Told of every fragmented item a check finds.
class IFragmentedItemSink {
 public:
  virtual ~IFragmentedItemSink() = default;
  virtual void OnFragmentedItem(const std::string& strFolder, FATFINDDATA* pFind, uint32_t dwFragmented,
                                uint32_t dwTotal) = 0;
};

// What a walk of an item's chain found.
enum class ChainStatus : uint32_t {
  kOk = 0,
  kOutsideDataArea = 1,  // a link to a cluster that is not a data cluster
  kFreeEntry = 2,        // a free entry before the end
  kBadEntry = 3,         // a bad-cluster mark before the end
  kLoop = 4,             // longer than the volume has clusters
  kCrossLinked = 5,      // shares a cluster with another item
  kReadError = 6,
};

// The defragmenter: measures the fragmentation of a FAT volume opened raw
// and makes the chains of its files and folders contiguous.
//
// A chain is moved only when the FAT vouches for it: every link a data
// cluster, no free or bad entry before the end, no loop and no cluster
// shared with another item. The check records which clusters each item
// claims for that; a damaged chain is reported (event 45) and left alone,
// and a free cluster it still holds is never handed to another item.
class CFATDefrag : public IEnumFATFS {
 public:
  enum Mode : uint32_t {
    kModeIdle = 0,
    kModeCheck = 1,
    kModeDefragment = 2,
    kModeFixDot = 3,
    kModeFixDotDot = 4,
    kModeClaim = 5,  // records the clusters of every item, nothing else
  };

  CFATDefrag();
  ~CFATDefrag() override = default;

  static const char* ChainStatusText(ChainStatus status);

  void InitFromSettings();
  void DumpSettings();

  bool CheckFragmentation(FATVOLUME* pVol, IFragmentedItemSink* pSink);
  // Both refuse a volume on read-only media (false) before any search or
  // move; DefragmentVolume still measures it, so its report shows the
  // volume as it is.
  [[nodiscard]] bool DefragmentVolume(FATVOLUME* pVol);
  // The items strMask matches in strFolder and in all of its subfolders,
  // whatever their names.
  [[nodiscard]] bool DefragmentFile(FATVOLUME* pVol, const std::string& strFolder, const std::string& strMask);

  [[nodiscard]] bool EnumItemFATFS(FATFINDDATA* pFind, const std::string& strFolder) override;
  [[nodiscard]] bool CountChain(FATFINDDATA* pFind, const std::string& strFolder, uint32_t* pTotal,
                                uint32_t* pFragmented);
  void ComputeFragmentation();
  void ResetStatistics();

  void SetMode(uint32_t mode);
  uint32_t GetMode() const { return m_mode; }
  void RequestStop(bool bStop) { m_bStopRequested = bStop; }
  void AttachFragmentedItemSink(IFragmentedItemSink* pSink) { m_pFragmentedItemSink = pSink; }
  void AttachProgressSink(IProgressSink* pSink) { m_pProgressSink = pSink; }
  // Told how far each walk over the whole volume has come (the checks, and
  // the claims before DefragmentFile moves anything); may be null.
  void AttachWalkProgress(IFATWalkProgress* pProgress) { m_pWalkProgress = pProgress; }
  bool IsRebootNeeded() const { return m_bRebootNeeded; }
  void SetRebootNeeded(bool bNeeded) { m_bRebootNeeded = bNeeded; }
  void SetMovedFolderCluster(uint32_t dwCluster) { m_dwMovedFolderCluster = dwCluster; }

  const FRAGSTATS& Statistics() const { return m_stats; }
  // The folders the last check (and the moves after it) could not read:
  // the figures leave out what they hold, and nothing in them was moved.
  const std::vector<std::string>& UnreadFolders() const { return m_unreadFolders; }
  const FRAGSTATS& Before() const { return m_before; }
  const FRAGSTATS& After() const { return m_after; }

  bool m_bDefragmentFolders = true;
  bool m_bDefragmentFiles = true;
  uint8_t m_btFragmentationTrigger = 0;
  bool m_bForceFlush_WB_FAT_Cache = true;
  uint32_t m_defragPolicy = 0;
  uint32_t m_nFileGrowth = 25;
  bool m_bPreciseFreeClusterChainSearches = false;
  bool m_bReverseSearches = false;
  bool m_bForceDefragAlways = false;

 private:
  // false, with an error line, when the volume's medium refuses writes.
  static bool TakesWrites(const FATVOLUME* pVol);
  // The walk that starts a run (m_bRepairDots) points the "." and ".."
  // entries that a run cut short left at a folder's old chain back at
  // their folders, before anything is moved. For each entry: a folder's
  // place is remembered; a "." or ".." that names another cluster than the
  // walk found for its folder is rewritten.
  void RepairDotEntry(FATFINDDATA* pFind, const std::string& strFolder);
  [[nodiscard]] bool CheckItem(FATFINDDATA* pFind, const std::string& strFolder);
  [[nodiscard]] bool DefragmentItem(FATFINDDATA* pFind, const std::string& strFolder);
  [[nodiscard]] bool UpdateDotEntries(FATFINDDATA* pFind, const std::string& strFolder);
  [[nodiscard]] bool UpdateDotDotEntry(FATFINDDATA* pFind, const std::string& strFolder);
  // Points a "." or ".." entry at the moved folder; a failure is reported
  // and ends the fix-ups.
  [[nodiscard]] bool PointAtMovedFolder(FATFINDDATA* pFind, const std::string& strFolder);

  // Follows the chain from dwFirst, counting its clusters and breaks; in
  // the check and claim walks it also records the clusters it claims.
  ChainStatus WalkChain(uint32_t dwFirst, uint32_t* pTotal, uint32_t* pFragmented);
  // Starts the claim maps of a walk over the whole volume.
  [[nodiscard]] bool BeginClaims();
  void PinClaims();
  bool IsSelected(bool bFolder, uint32_t dwTotal, uint32_t dwFragmented) const;
  uint32_t RunTotal() const;
  uint32_t ItemTotal() const;
  // The walk of a defragmentation (mode 2), its moves made in batches.
  void WalkAndMove(const std::string& strFolder, const std::string& strItemMask);
  // Finds the item a run and takes it into the batch.
  void MoveItem(FATFINDDATA* pFind, const std::string& strFolder, bool bFolder, uint32_t dwTotal);
  // A free run of dwLen clusters, as the settings search; false unless one
  // of that whole length was found (*pFound says how long the run is).
  [[nodiscard]] bool FindRun(uint32_t dwLen, uint32_t* pStart, uint32_t* pFound);
  // Moves the items of the batch and reports what became of each.
  void CommitBatch();
  void ReportMove(size_t nItem);
  // The "." and ".." fix-ups of a folder of the batch whose entry names its
  // new chain; when they fail the folder is pointed back.
  void FixUpMovedFolder(size_t nItem);
  void ReportNotMoved(const FATFINDDATA* pFind, const std::string& strFolder, bool bFolder, uint32_t dwTotal,
                      uint32_t dwStart);
  // Ends a run's walk: frees the growth map and the free-cluster index.
  void EndRun();
  // false when a write-back FAT could not be written to the device.
  [[nodiscard]] bool FlushWriteBackCache();
  void Notify(uint32_t dwEvent, const char* pszItem, const char* pszFolder, uint32_t dwPosition, uint32_t dwTotal,
              uint32_t dwValue1, uint32_t dwValue2);
  bool IsGrowthPolicy() const;

  uint32_t m_mode = kModeIdle;
  bool m_bRebootNeeded = false;
  bool m_bStopRequested = false;
  uint32_t m_dwMovedFolderCluster = 0;
  std::string m_strItemMask = "*";  // the items a run moves
  // The fix-ups of the folder being moved: whether a write failed, and the
  // ".." entries already pointed at its new chain.
  bool m_bFixUpFailed = false;
  std::vector<FATFINDDATA> m_rewrittenDotDots;
  FATVOLUME* m_pVolume = nullptr;
  // The moves under way and the folder of each item, while a defragmentation walks.
  CMoveBatch* m_pBatch = nullptr;
  std::vector<std::string> m_pendingFolders;
  std::vector<std::string> m_unreadFolders;
  // While a walk repairs dot entries: the first cluster of each folder it
  // reached, by path (of two folders of one path, the last reached is the
  // one being walked: the walk goes depth first).
  bool m_bRepairDots = false;
  std::unordered_map<std::string, uint32_t> m_folderClusters;
  IFragmentedItemSink* m_pFragmentedItemSink = nullptr;
  IProgressSink* m_pProgressSink = nullptr;
  IFATWalkProgress* m_pWalkProgress = nullptr;
  CFATWalkCounter m_walked;
  uint32_t m_dwProcessed = 0;
  FRAGSTATS m_stats;
  FRAGSTATS m_before;
  FRAGSTATS m_after;

  // Clusters claimed by the items of the last check or claim walk, those
  // claimed twice, and free ones that a damaged chain still holds.
  CClusterBitmap m_claimed;
  CClusterBitmap m_shared;
  CClusterBitmap m_pinned;
  ChainStatus m_lastChainStatus = ChainStatus::kOk;
};
