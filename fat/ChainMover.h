#pragma once

#include <cstdint>
#include <vector>

#include "fat/ClusterBitmap.h"
#include "fat/ClusterCache.h"
#include "fat/FATTable.h"

// How a defragmentation places the chains it moves.
enum FATDefragPolicy : uint32_t {
  eFDP_Default = 0,
  eFDP_OptimizeForFileGrowth = 1,
};

// Runs of free clusters and moves of whole chains into them.
//
// A move never leaves the card without a complete copy of the item: the
// data is copied into free clusters, the new chain is linked in every FAT
// copy and a write barrier makes all of it reach the medium while the old
// chain stays as it is; only once the caller has pointed the directory
// entry at the new chain (and put a barrier behind that) is the old chain
// freed. A reset or power cut at any point leaves at worst lost clusters.
// Many moves can go through these steps together (PrepareMove, CopyChains,
// LinkRuns): their data then travels in large transfers, and one barrier
// covers them all.
//
// The searches work on an index of the clusters that may not be handed
// out (FAT entry not 0, unreadable, pinned, or promised to a move under
// way): a defragmentation keeps one from PrepareForDefragmentation to
// CleanupAfterDefragmentation and every move updates it; a search outside
// a run builds one for itself. It finds the same runs as a scan of the FAT
// entry by entry would.
class CChainMover : public CFATTable, public CClusterCache {
 public:
  // A chain on its way to a free run: the source chain, checked link by
  // link, the run's first cluster, and how far the move got.
  struct ChainMove {
    enum class Stage { kPrepared, kCopied, kLinked, kFailed };
    std::vector<uint32_t> chain;
    uint32_t dwNew = 0;
    Stage stage = Stage::kFailed;
  };

  [[nodiscard]] static bool FindFreeChain(FATVOLUME* pVol, uint32_t dwLen, bool bSeekFromStartOfFAT,
                                          bool bExactMatchOnly, uint32_t* pStart, uint32_t* pFound, bool bCheckRsvMap);
  // Copies the chain at dwStartClusterOld (at most dwTotalClusters long)
  // into the free run at dwStartClusterNew and links the run as a chain,
  // behind a write barrier.
  [[nodiscard]] static bool MoveClusterChain(FATVOLUME* pVol, uint32_t dwStartClusterOld, uint32_t dwStartClusterNew,
                                             uint32_t dwTotalClusters);
  // Frees a chain of at most dwTotalClusters in every FAT copy: the old
  // chain once nothing names it any more, or the new one when the
  // directory entry could not be pointed at it.
  [[nodiscard]] static bool FreeClusterChain(FATVOLUME* pVol, uint32_t dwStartCluster, uint32_t dwTotalClusters);

  // The steps of a move, for many chains at once. PrepareMove checks the
  // chain at dwOld (at most dwTotal clusters) and the free run at dwNew and
  // promises the run to the move (kPrepared); false, and nothing promised,
  // when either is unfit.
  [[nodiscard]] static bool PrepareMove(FATVOLUME* pVol, uint32_t dwOld, uint32_t dwNew, uint32_t dwTotal,
                                        ChainMove* pMove);
  // Gives up a move before its run was linked: kFailed, the run free again.
  static void FailMove(FATVOLUME* pVol, ChainMove* pMove);
  // Copies the data of every prepared move into its run: kCopied, or
  // kFailed (its run free again) when a read or write failed.
  static void CopyChains(FATVOLUME* pVol, std::vector<ChainMove>* pMoves);
  // Links the run of every copied move in every FAT copy, behind a write
  // barrier: kLinked, or for all of them kFailed when that failed.
  static void LinkRuns(FATVOLUME* pVol, std::vector<ChainMove>* pMoves);
  // Frees the clusters in every FAT copy at once (not yet on the medium).
  [[nodiscard]] static bool ReleaseClusters(FATVOLUME* pVol, const std::vector<uint32_t>& clusters);
  // Everything written so far, the cached FAT included, is on the medium
  // before anything written later.
  [[nodiscard]] static bool WriteBarrier(FATVOLUME* pVol);

  static bool PrepareForDefragmentation(uint32_t policy, FATVOLUME* pVol);
  static bool CleanupAfterDefragmentation(uint32_t policy);
  static void SetReservedCluster(uint32_t dwCluster);
  static bool IsReservedCluster(uint32_t dwCluster);
  // A free cluster that still holds data of an item whose chain the FAT
  // does not vouch for: never handed out during the current run.
  static void PinCluster(uint32_t dwCluster);

 private:
  struct Run {
    uint32_t dwStart = 0;
    uint32_t dwLength = 0;
  };

  [[nodiscard]] static bool BuildIndex(FATVOLUME* pVol);
  static void ReleaseIndex();
  static Run SearchForward(const FATVOLUME* pVol, uint32_t dwLen, bool bExactMatchOnly, bool bCheckRsvMap);
  static Run ScanForward(const FATVOLUME* pVol, uint32_t dwFrom, uint32_t dwLen, bool bExactMatchOnly,
                         bool bCheckRsvMap);
  // Where the first fit for a short length may start: no run before it
  // was long enough at the last search, and none has grown since.
  static uint32_t* FirstFitHint(const FATVOLUME* pVol, uint32_t dwLen, bool bExactMatchOnly, bool bCheckRsvMap);
  static void MarkFree(uint32_t dwCluster);
  static Run SearchBackward(const FATVOLUME* pVol, uint32_t dwLen, bool bCheckRsvMap);
  // Free clusters of [begin, end) that a search counts.
  static uint32_t CountableClusters(uint32_t begin, uint32_t end, bool bCheckRsvMap);
  static uint32_t FirstCountable(uint32_t begin, bool bCheckRsvMap);
  // The source chain, checked link by link before anything is written.
  [[nodiscard]] static bool CollectChain(FATVOLUME* pVol, uint32_t dwStart, uint32_t dwTotalClusters,
                                         std::vector<uint32_t>* pChain);
  static bool IsFreeRun(FATVOLUME* pVol, uint32_t dwStart, uint32_t dwCount);
  class CopyBuffer;
  // Reports the copy of the moves [from, to) and settles their stage;
  // where the next report starts.
  static size_t ReportCopies(FATVOLUME* pVol, std::vector<ChainMove>* pMoves, size_t from, size_t to);
  // Makes the cached FAT reach the card whatever the cache mode.
  [[nodiscard]] static bool CommitFAT(FATVOLUME* pVol);

  static CClusterBitmap s_taken;     // clusters a search may not hand out
  static CClusterBitmap s_reserved;  // free clusters promised to a moved file
  static const FATVOLUME* s_pIndexVolume;
  static constexpr uint32_t kHintedLengths = 64;
  static uint32_t s_firstFit[kHintedLengths + 1];
};
