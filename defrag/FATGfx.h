#pragma once

#include <cstdint>
#include <string>

#include "app/IProgressSink.h"
#include "fat/FATFindData.h"
#include "fat/FATVolume.h"
#include "fat/FATWalkProgress.h"

// The cluster map of a FAT volume: one byte of flags per cell, each cell a
// group of clusters. A scan of the FAT marks bad and reserved clusters, a
// walk of every file and folder marks where items lie and where their
// chains break, and a highlight walk marks the clusters of one item. The
// map control paints the cells; the map tells it through its sink when.
class CFATGfx : public IEnumFATFS {
 public:
  enum CellFlags : uint8_t {
    kCellOccupied = 0x01,
    kCellChainBreak = 0x02,
    kCellReserved = 0x04,
    kCellBad = 0x08,
    kCellScanFront = 0x20,  // the same bit marks the source of a move
    kCellMoveSource = 0x20,
    kCellMoveDestination = 0x40,
    kCellHighlighted = 0x80,
  };
  enum Mode : uint8_t {
    kModeNormal = 0,
    kModeHighlight = 128,  // any mode from here on marks with kCellHighlighted
  };

  // The scan asks the sink to repaint once per this many clusters.
  static constexpr uint32_t kScanRefreshStep = 64;

  CFATGfx() = default;
  ~CFATGfx() override;
  CFATGfx(const CFATGfx&) = delete;
  CFATGfx& operator=(const CFATGfx&) = delete;

  [[nodiscard]] bool CreateFATMap(FATVOLUME* pVol, uint32_t dwMapSize);
  void InitMap();
  void RefreshMap();
  void HighlightItem(const std::string& strFolder, const std::string& strName);
  void SetCell(uint32_t dwCluster, uint8_t btBits);
  void ClearActivity();

  uint8_t GetCell(uint32_t dwIndex) const;
  uint32_t GetUsedCells() const { return m_dwUsedCells; }
  uint32_t GetMapSize() const { return m_dwMapSize; }
  uint32_t GetClustersPerCell() const { return m_dwClustersPerCell; }
  bool GetChanged() const { return m_bChanged; }
  void SetChanged(bool bChanged) { m_bChanged = bChanged; }
  void SetMode(uint8_t btMode) { m_btMode = btMode; }
  void AttachSink(IProgressSink* pSink) { m_pSink = pSink; }
  // Told how far RefreshMap's walk of every item has come; may be null.
  void AttachWalkProgress(IFATWalkProgress* pProgress) { m_pWalkProgress = pProgress; }

  [[nodiscard]] bool EnumItemFATFS(FATFINDDATA* pFind, const std::string& strFolder) override;

 private:
  // Keeps only the bits of keep in every cell.
  void MaskCells(uint8_t btKeep);
  // Marks the clusters of the chain from its first cluster on; the
  // clusters marked.
  uint32_t MarkChain(uint32_t dwFirstCluster, uint8_t btPlain, uint8_t btBreak);
  void ReleaseBuffer();
  void Notify(uint32_t dwEvent, uint32_t dwPosition, uint32_t dwTotal);

  bool m_bChanged = false;
  uint8_t m_btMode = kModeNormal;
  uint8_t* m_pMapBuffer = nullptr;
  uint32_t m_dwUsedCells = 0;
  uint32_t m_dwMapSize = 0;
  uint32_t m_dwClustersPerCell = 1;
  std::string m_strHighlightName;
  std::string m_strHighlightFolder;
  FATVOLUME* m_pVolume = nullptr;
  IProgressSink* m_pSink = nullptr;
  IFATWalkProgress* m_pWalkProgress = nullptr;
  CFATWalkCounter m_walked;
};
