#include "cli/FatWalkLine.h"

#include <fmt/format.h>

#include "storage/FSUtil.h"

namespace cli {

FatWalkLine::FatWalkLine(ProgressLine* pLine, const std::string& volume, std::string what)
    : m_pLine(pLine), m_strWhat(std::move(what)) {
  const FATINFO* pFI = CFSUtil::FindVolumeByFolder(volume);
  if (pFI) m_dwUsedClusters = pFI->dwUsedClusters;
}

void FatWalkLine::OnItemsWalked(uint32_t dwItems, uint32_t dwClusters) {
  std::string text =
      fmt::format("{}: {} items, clusters {}", m_strWhat, dwItems, ProgressLine::Counted(dwClusters, m_dwUsedClusters));
  if (m_fragmented) text += fmt::format(", {} fragmented", *m_fragmented);
  // A walk's start is a new stage of the work, drawn at once.
  if (dwItems == 0) {
    m_pLine->Phase(text);
  } else {
    m_pLine->Show(text);
  }
}

}  // namespace cli
