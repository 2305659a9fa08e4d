#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fat/ClusterCache.h"
#include "fat/FATFindData.h"
#include "fat/FATTable.h"

// Searches directories read raw: a search path such as \Photos\2024\*
// names the folders below the root and ends in a mask; a search can also
// start in a folder given by its first cluster. Long-name entries are
// joined to the short entry behind them. EnumFATFS walks a folder (and its
// subfolders) over that search and hands each entry to a callback.
//
// Names find the folder a walk starts in, as the user gave it. Below that
// a walk enters each subfolder by the first cluster its entry names on the
// card when the walk gets there: two folders whose short names decode to
// the same text stay two folders, and a folder that the callback moved is
// read at its new place.
class CDirWalker : public CFATTable, public CClusterCache {
 public:
  [[nodiscard]] static bool FindFirstFATEntry(FATFINDDATA* pFind, FATVOLUME* pVol, std::string_view strSpec);
  // The first entry that the mask matches in the folder whose first cluster
  // is dwFolderCluster (a data cluster; the root is searched by path).
  [[nodiscard]] static bool FindFirstFATEntryAt(FATFINDDATA* pFind, FATVOLUME* pVol, uint32_t dwFolderCluster,
                                                std::string_view strMask);
  [[nodiscard]] static bool FindNextFATEntry(FATFINDDATA* pFind);
  static bool FindCloseFAT(FATFINDDATA* pFind);
  // false only without a callback object. A folder of the walk that could
  // not be read, whole or in part, is logged and, with pUnreadFolders,
  // added there by its path: the walk was partial. A missing or empty
  // folder is no such folder.
  static bool EnumFATFS(FATVOLUME* pVol, std::string_view strFolder, std::string_view strMask, IEnumFATFS* pEnum,
                        bool bRecursive, std::vector<std::string>* pUnreadFolders = nullptr);
  // The same walk from the folder at dwFolderCluster; strFolder is the path
  // the callback is told.
  static bool EnumFATFSAt(FATVOLUME* pVol, uint32_t dwFolderCluster, std::string_view strFolder,
                          std::string_view strMask, IEnumFATFS* pEnum, bool bRecursive,
                          std::vector<std::string>* pUnreadFolders = nullptr);
  [[nodiscard]] static bool UpdateDirEntry(FATVOLUME* pVol, const FATFINDDATA* pFind, uint32_t dwNewFirstCluster);
  // UpdateDirEntry for many entries: each unit that holds some is read
  // once, and its changed sectors are written together where they follow
  // one another. bWritten tells which writes succeeded.
  struct EntryPointer {
    const FATFINDDATA* pFind;
    uint32_t dwNewFirstCluster;
    bool bWritten;
  };
  static void UpdateDirEntries(FATVOLUME* pVol, std::vector<EntryPointer>* pEntries);
  // The first cluster that the entry last returned names on the card now.
  [[nodiscard]] static bool ReadDirEntryCluster(FATVOLUME* pVol, const FATFINDDATA* pFind, uint32_t* pCluster);
  // Points the "." entry that opens a folder's first cluster at that cluster.
  [[nodiscard]] static bool PointDotEntry(FATVOLUME* pVol, uint32_t dwFolderCluster);

  static void ParseShortEntry(FATFINDDATA* pFind, const uint8_t* pEntry);
  static void ParseLongEntry(FATFINDDATA* pFind, const uint8_t* pEntry);
  static uint8_t ChkSum(const uint8_t* pName);
  static void DumpShortDirEntry(const uint8_t* pEntry, const FATFINDDATA* pFind, bool bDump);
  static void DumpLongDirEntry(const uint8_t* pEntry, const FATFINDDATA* pFind, bool bDump);

 private:
  enum class Step { kFound, kEnd, kError };
  // Moves to the next short entry of the directory and decodes it.
  static Step NextShortEntry(FATFINDDATA* pFind, bool* pPrevLong);
  [[nodiscard]] static bool LoadUnit(FATFINDDATA* pFind);
  [[nodiscard]] static bool ReadEntryUnit(FATVOLUME* pVol, const FATFINDDATA* pFind, uint8_t* pBuffer);
  // Writes sectors dwFirst .. dwFirst + dwCount - 1 of the entry's unit from pUnit.
  [[nodiscard]] static bool WriteEntrySectors(FATVOLUME* pVol, const FATFINDDATA* pFind, uint32_t dwFirst,
                                              uint32_t dwCount, const uint8_t* pUnit);
  // Moves dwCurUnit on to the directory's next unit; kEnd past its last.
  static Step AdvanceUnit(FATFINDDATA* pFind);
  static uint32_t EntriesPerUnit(const FATFINDDATA* pFind);
  // Prepares a search in the root and its buffer.
  [[nodiscard]] static bool BeginSearch(FATFINDDATA* pFind, FATVOLUME* pVol);
  // Makes the folder at dwCluster the one searched.
  [[nodiscard]] static bool OpenFolder(FATFINDDATA* pFind, uint32_t dwCluster);
  [[nodiscard]] static bool EnterFolders(FATFINDDATA* pFind, std::string_view strPath);
  // Ends a search: frees its buffer; bReadError: a read failed.
  static bool Fail(FATFINDDATA* pFind, bool bReadError = false);
  // The first clusters of the folders that one walk has met. entered: all
  // those walked, so that none is walked twice (a damaged card can name a
  // folder again below itself, or one folder from two entries; a chain of
  // the latter would double the walk at every level). ancestors: those
  // being walked, which tell the two apart.
  struct WalkedFolders {
    std::vector<uint32_t> ancestors;
    std::unordered_set<uint32_t> entered;
    std::vector<std::string>* pUnread = nullptr;
    // A folder the walk could not read, or not to its end.
    void Unread(const std::string& strPath);
    // A folder the walk starts in or below.
    void Start(uint32_t dwCluster) {
      ancestors.push_back(dwCluster);
      entered.insert(dwCluster);
    }
  };
  // The walk of EnumFATFS over a search that found its first entry.
  static void Walk(FATFINDDATA* pFind, const std::string& strFolder, std::string_view strMask, IEnumFATFS* pEnum,
                   bool bRecursive, WalkedFolders* pWalked);
  static WalkedFolders StartingFolders(const FATVOLUME* pVol, std::vector<std::string>* pUnreadFolders);
};
