#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/ProgressLine.h"
#include "fat/FATWalkProgress.h"

namespace cli {

// A FAT engine's walk over a card's items on the progress line: what it
// does, the items walked, and the clusters of their chains of those the
// volume has in use (the volume table's figure: a chain the walk cannot
// reach, lost or damaged, keeps it under 100%).
class FatWalkLine : public IFATWalkProgress {
 public:
  // volume: the card's folder name, such as "Storage Card".
  FatWalkLine(ProgressLine* pLine, const std::string& volume, std::string what);

  void SetWhat(std::string what) { m_strWhat = std::move(what); }
  // A check's fragmented items so far, shown after the counts.
  void SetFragmented(uint32_t dwFragmented) { m_fragmented = dwFragmented; }

  void OnItemsWalked(uint32_t dwItems, uint32_t dwClusters) override;

 private:
  ProgressLine* m_pLine;
  uint32_t m_dwUsedClusters = 0;
  std::string m_strWhat;
  std::optional<uint32_t> m_fragmented;
};

}  // namespace cli
