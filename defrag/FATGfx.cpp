/*
 * Builds and repaints a map that holds one byte of flags for each group of clusters on a FAT
 * volume. CreateFATMap sizes it and must succeed first, since the marking methods do nothing
 * without a buffer. InitMap then clears it and reads every cluster's FAT entry for bad and
 * reserved marks, and RefreshMap keeps those marks while it walks the items again. RefreshMap and
 * HighlightItem share the callback EnumItemFATFS, and m_btMode tells it which of the two is
 * running. SetCell only adds bits, so flags pile up in a cell until MaskCells removes them.
 */
#include "defrag/FATGfx.h"

#include <cstring>

#include "app/AppLog.h"
#include "fat/FATHelper.h"
#include "platform/FileAttributes.h"
#include "platform/Memory.h"
#include "platform/Text.h"

namespace {

constexpr uint32_t kAttrVolumeLabel = 0x08;
constexpr uint32_t kAttrSpecial = platform::kAttrReadOnly | platform::kAttrSystem;
constexpr uint32_t kFirstDataCluster = 2;
constexpr uint8_t kScanFlags = CFATGfx::kCellReserved | CFATGfx::kCellBad;
constexpr uint8_t kActivityFlags = CFATGfx::kCellScanFront | CFATGfx::kCellMoveDestination;

}  // namespace

CFATGfx::~CFATGfx() { ReleaseBuffer(); }

// The pointer is dropped even when Free fails, so the destructor or a second CreateFATMap cannot
// free the same block again.
void CFATGfx::ReleaseBuffer() {
  if (m_pMapBuffer && !platform::Memory::Free(m_pMapBuffer)) {
    LogError("  Error releasing the memory for the map buffer...");
  }
  m_pMapBuffer = nullptr;
}

bool CFATGfx::CreateFATMap(FATVOLUME* pVol, uint32_t dwMapSize) {
  LogInfo("CFATGfx::CreateFATMap(dwMapSize = %d)...", dwMapSize);
  if (m_pMapBuffer) {
    LogWarning("  Warning, m_pMapBuffer is not NULL");
    ReleaseBuffer();
  }
  m_dwMapSize = dwMapSize;
  // Zeroed before the checks, so a failed call leaves no used cells to paint.
  m_dwUsedCells = 0;
  if (!pVol || dwMapSize == 0) {
    LogError("  A map needs a volume and at least one cell, aborting");
    return false;
  }
  LogNotice("  Trying to allocate %d bytes", dwMapSize);
  m_pMapBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwMapSize));
  if (!m_pMapBuffer) {
    LogError("  Unable to allocate %d bytes for the map buffer, aborting", dwMapSize);
    return false;
  }
  m_pVolume = pVol;
  // Cells are indexed by cluster number, so the map must reach the highest
  // data cluster, count + 1, not only the count.
  const uint32_t dwLastCluster = pVol->dwCountOfClusters + 1;
  // Rounding up this way keeps every cluster inside the buffer. With 1000 clusters and 100 cells
  // the last cluster is 1001, a cell covers 1001 / 100 + 1 = 11 clusters, and 1001 / 11 + 1 = 92
  // cells are used.
  m_dwClustersPerCell = dwLastCluster / dwMapSize + 1;
  m_dwUsedCells = dwLastCluster / m_dwClustersPerCell + 1;
  m_bChanged = true;
  LogInfo("CFATGfx::CreateFATMap()");
  return true;
}

uint8_t CFATGfx::GetCell(uint32_t dwIndex) const {
  return m_pMapBuffer && dwIndex < m_dwMapSize ? m_pMapBuffer[dwIndex] : 0;
}

void CFATGfx::SetCell(uint32_t dwCluster, uint8_t btBits) {
  if (!m_pMapBuffer) return;
  const uint32_t dwEntryIndex = dwCluster / m_dwClustersPerCell;
  if (dwEntryIndex >= m_dwMapSize) {
    LogError("  dwEntryIndex (%d) is trying to access memory beyound the allocated limits!", dwEntryIndex);
    return;
  }
  uint8_t& cell = m_pMapBuffer[dwEntryIndex];
  const uint8_t btOld = cell;
  // In highlight mode the caller's bits are ignored, so a highlight walk cannot alter what the
  // normal walk recorded.
  cell |= m_btMode >= kModeHighlight ? static_cast<uint8_t>(kCellHighlighted) : btBits;
  if (cell != btOld) m_bChanged = true;
}

void CFATGfx::MaskCells(uint8_t btKeep) {
  if (!m_pMapBuffer) return;
  for (uint32_t i = 0; i < m_dwMapSize; ++i) {
    const uint8_t btNew = m_pMapBuffer[i] & btKeep;
    if (btNew == m_pMapBuffer[i]) continue;
    m_pMapBuffer[i] = btNew;
    m_bChanged = true;
  }
}

// Since the scan front and the source of a move share a bit, this removes the source marks too.
void CFATGfx::ClearActivity() { MaskCells(static_cast<uint8_t>(~kActivityFlags)); }

void CFATGfx::Notify(uint32_t dwEvent, uint32_t dwPosition, uint32_t dwTotal) {
  if (m_pSink) m_pSink->Notify("", "", dwPosition, dwTotal, dwEvent, 0, 0);
}

void CFATGfx::InitMap() {
  LogInfo("CFATGfx::InitMap()...");
  if (!m_pMapBuffer) {
    LogInfo("CFATGfx::InitMap()");
    return;
  }
  std::memset(m_pMapBuffer, 0, m_dwMapSize);
  m_bChanged = true;
  const uint32_t dwCount = m_pVolume->dwCountOfClusters;
  Notify(kEventMapScanStart, 0, dwCount);
  // Visits clusters 2 to count + 1. Comparing the difference avoids computing count + 2, which
  // could wrap.
  for (uint32_t c = kFirstDataCluster; c - kFirstDataCluster < dwCount; ++c) {
    Notify(kEventMapScanStep, c, dwCount);
    uint32_t dwValue = 0;
    // An entry that cannot be read leaves its cluster unmarked and the scan goes on.
    if (CFATHelper::GetFATClusterValue(m_pVolume, c, &dwValue)) {
      if (CFATHelper::IsBadCluster(m_pVolume, dwValue)) SetCell(c, kCellBad);
      if (CFATHelper::IsReservedValue(m_pVolume, dwValue)) SetCell(c, kCellReserved);
      SetCell(c, kCellScanFront);
    }
    if (c % kScanRefreshStep == 0 && m_pSink) m_pSink->Refresh(false);
  }
  ClearActivity();
  if (m_pSink) m_pSink->Refresh(true);
  Notify(kEventMapScanEnd, dwCount, dwCount);
  LogInfo("CFATGfx::InitMap()");
}

void CFATGfx::RefreshMap() {
  LogInfo("CFATGfx::RefreshMap()...");
  if (m_pMapBuffer) {
    // Drops the occupied, break, highlight and activity bits but keeps bad and reserved, which
    // this walk does not read from the FAT again.
    MaskCells(kScanFlags);
    m_btMode = kModeNormal;
    // A FAT32 root folder lies in clusters like any folder, but no entry
    // names it.
    if (m_pVolume->btFATType == kFAT32) MarkChain(m_pVolume->dwRootClus, kCellOccupied, kCellChainBreak);
    m_walked.Start(m_pWalkProgress);
    CFATHelper::EnumFATFS(m_pVolume, "\\", "*", this, true);
    m_walked.End();
  }
  LogInfo("CFATGfx::RefreshMap()");
}

void CFATGfx::HighlightItem(const std::string& strFolder, const std::string& strName) {
  if (!m_pMapBuffer) return;
  MaskCells(static_cast<uint8_t>(~kCellHighlighted));
  m_strHighlightName = strName;
  m_strHighlightFolder = strFolder;
  // Set before the walk because EnumItemFATFS filters by name and SetCell picks its bit from the
  // mode. It is put back afterwards so that later marks are normal ones.
  m_btMode = kModeHighlight;
  CFATHelper::EnumFATFS(m_pVolume, m_strHighlightFolder, m_strHighlightName, this, false);
  m_btMode = kModeNormal;
}

bool CFATGfx::EnumItemFATFS(FATFINDDATA* pFind, const std::string&) {
  if (pFind->dwFileAttributes & kAttrVolumeLabel) return true;
  if (m_btMode >= kModeHighlight && !platform::EqualsNoCase(pFind->strName, m_strHighlightName)) return true;
  // Read-only and system items are drawn as reserved throughout, breaks included.
  const bool bSpecial = (pFind->dwFileAttributes & kAttrSpecial) != 0;
  const uint8_t btPlain = bSpecial ? kCellReserved : kCellOccupied;
  const bool bFolder = (pFind->dwFileAttributes & platform::kAttrDirectory) != 0;
  // ".." of a folder in the root holds cluster 0, which is no cluster of
  // the map.
  if ((bFolder || pFind->nFileSizeLow != 0) && CFATHelper::IsDataCluster(m_pVolume, pFind->dwFirstCluster)) {
    SetCell(pFind->dwFirstCluster, btPlain);
  }
  // The chains of these two entries belong to the folder itself and its parent; following them
  // would count the same clusters again.
  if (bFolder && (pFind->strName == "." || pFind->strName == "..")) return true;
  const uint32_t dwMarked = MarkChain(pFind->dwFirstCluster, btPlain, bSpecial ? kCellReserved : kCellChainBreak);
  if (m_btMode < kModeHighlight) m_walked.Count(dwMarked);
  return true;
}

// A break is marked on the cluster before the jump. For the chain 5, 6, 9, end, clusters 5 and 9
// get btPlain, 6 gets btBreak, and 3 is returned. A link to a free entry also counts as a break,
// and the walk stops there.
uint32_t CFATGfx::MarkChain(uint32_t dwFirstCluster, uint8_t btPlain, uint8_t btBreak) {
  // A damaged FAT may link a chain to a free or reserved entry, or round in
  // a cycle: neither is followed, and no chain is longer than the volume.
  uint32_t dwCluster = dwFirstCluster;
  uint32_t dwSteps = 0;
  for (; CFATHelper::IsDataCluster(m_pVolume, dwCluster) && dwSteps < m_pVolume->dwCountOfClusters; ++dwSteps) {
    uint32_t dwNext = 0;
    if (!CFATHelper::GetFATClusterValue(m_pVolume, dwCluster, &dwNext)) break;
    if (CFATHelper::IsEndOfChain(m_pVolume, dwNext)) {
      SetCell(dwCluster, btPlain);
      return dwSteps + 1;
    }
    SetCell(dwCluster, dwNext == dwCluster + 1 ? btPlain : btBreak);
    dwCluster = dwNext;
  }
  return dwSteps;
}
