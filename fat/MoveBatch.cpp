/*
 * Moves many cluster chains in one pass, with m_moves and m_items kept in step by index so that a
 * move's stage and an item's result speak of the same entry. Callers fill the batch with Add, run
 * CopyAndLink, PointEntries and FreeOldChains in that order, and Clear it before refilling. Only
 * moves that reached kLinked go on to the later steps, so one failed item does not stop the
 * others.
 */
#include "fat/MoveBatch.h"

#include <utility>

#include "app/AppLog.h"

bool CMoveBatch::Add(const FATFINDDATA* pFind, uint32_t dwNew, uint32_t dwTotal, bool bFolder) {
  ChainMove move;
  // Nothing is recorded before this check, so a refused item leaves both vectors and the cluster
  // count unchanged.
  if (!PrepareMove(m_pVol, pFind->dwFirstCluster, dwNew, dwTotal, &move)) return false;
  m_qwClusters += move.chain.size();
  m_moves.push_back(std::move(move));
  Item item;
  item.entry = *pFind;
  item.entry.pBuffer = nullptr;  // the search's own, freed with it
  item.bFolder = bFolder;
  m_items.push_back(std::move(item));
  return true;
}

void CMoveBatch::Clear() {
  m_moves.clear();
  m_items.clear();
  m_qwClusters = 0;
}

void CMoveBatch::CopyAndLink() {
  LogInfo("CMoveBatch::CopyAndLink(%d items, %d clusters)...", m_items.size(), m_qwClusters);
  CopyChains(m_pVol, &m_moves);
  for (size_t i = 0; i < m_items.size(); ++i) {
    ChainMove& move = m_moves[i];
    // A folder's "." entry names its own first cluster, so the copy must name itself before the
    // links make it a usable chain.
    if (m_items[i].bFolder && move.stage == ChainMove::Stage::kCopied && !PointDotEntry(m_pVol, move.dwNew)) {
      FailMove(m_pVol, &move);
    }
  }
  LinkRuns(m_pVol, &m_moves);
  for (size_t i = 0; i < m_items.size(); ++i) m_items[i].result.bNotCopied = m_moves[i].stage != ChainMove::Stage::kLinked;
  LogInfo("CMoveBatch::CopyAndLink()");
}

void CMoveBatch::PointEntries() {
  std::vector<EntryPointer> pointers;
  std::vector<size_t> owners;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_moves[i].stage != ChainMove::Stage::kLinked) continue;
    // Only linked items are passed on, so pointers[k] answers for item owners[k]: with items 0 and
    // 2 linked, pointers[1] belongs to item 2.
    pointers.push_back({&m_items[i].entry, m_moves[i].dwNew, false});
    owners.push_back(i);
  }
  UpdateDirEntries(m_pVol, &pointers);
  for (size_t k = 0; k < owners.size(); ++k) {
    Item& item = m_items[owners[k]];
    // A failed write does not prove that the old name survived, so the entry is read back; bMoved
    // and bEntryFailed can therefore both be true.
    item.named = pointers[k].bWritten ? Named::kNew : ReadNamed(item, pointers[k].dwNewFirstCluster);
    item.result.bEntryFailed = !pointers[k].bWritten;
    item.result.bMoved = item.named == Named::kNew;
  }
}

CMoveBatch::Named CMoveBatch::ReadNamed(const Item& item, uint32_t dwNew) {
  uint32_t dwNamed = 0;
  if (!ReadDirEntryCluster(m_pVol, &item.entry, &dwNamed)) return Named::kUnknown;
  if (dwNamed == dwNew) return Named::kNew;
  return dwNamed == item.entry.dwFirstCluster ? Named::kOld : Named::kUnknown;
}

void CMoveBatch::PointedBack(size_t i, bool bRestored) {
  m_items[i].named = bRestored ? Named::kOld : Named::kUnknown;
  m_items[i].result.bMoved = false;
}

void CMoveBatch::FreeOldChains() {
  // Until the entries are on the medium, both chains of every item stay.
  const bool bEntriesDurable = WriteBarrier(m_pVol);
  if (!bEntriesDurable) LogError("  The rewritten entries may not have reached the card, no chain is freed");
  std::vector<uint32_t> clusters;
  std::vector<size_t> freeing;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const ChainMove& move = m_moves[i];
    Item& item = m_items[i];
    if (move.stage != ChainMove::Stage::kLinked) continue;
    if (!bEntriesDurable || item.named == Named::kUnknown) {
      item.result.bOldKept = true;
      continue;
    }
    // The chain nothing names any more: the old one, or the new one when
    // the entry still names the old.
    for (uint32_t k = 0; k < move.chain.size(); ++k) {
      // The new chain is one contiguous run: with dwNew 100 and three clusters it is 100, 101 and
      // 102. The old chain may be scattered and is taken from its list.
      clusters.push_back(item.named == Named::kNew ? move.chain[k] : move.dwNew + k);
    }
    freeing.push_back(i);
  }
  // With nothing to free, the second barrier is skipped. If the release or its barrier fails,
  // every item in freeing is marked as kept.
  if (clusters.empty() || (ReleaseClusters(m_pVol, clusters) && WriteBarrier(m_pVol))) return;
  LogError("  Error freeing %d clusters that nothing names any more", clusters.size());
  for (size_t i : freeing) m_items[i].result.bOldKept = true;
}
