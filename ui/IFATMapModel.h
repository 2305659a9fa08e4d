#pragma once

#include <cstdint>

class IProgressSink;

// What the FAT map control reads of the cluster map it paints: one byte
// of flags per cell, the extent of the volume in cells, and a changed
// flag that the control clears after painting.
class IFATMapModel {
 public:
  enum CellFlags : uint8_t {
    kCellOccupied = 0x01,
    kCellChainBreak = 0x02,
    kCellReserved = 0x04,
    kCellBad = 0x08,
    kCellMoveSource = 0x20,
    kCellMoveDestination = 0x40,
    kCellHighlighted = 0x80,
  };

  virtual ~IFATMapModel() = default;
  virtual uint8_t GetCell(uint32_t dwIndex) const = 0;
  virtual uint32_t GetUsedCells() const = 0;
  virtual uint32_t GetMapSize() const = 0;
  virtual bool GetChanged() const = 0;
  virtual void SetChanged(bool bChanged) = 0;
  virtual void AttachSink(IProgressSink* pSink) = 0;
};
