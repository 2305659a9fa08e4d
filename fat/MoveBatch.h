#pragma once

#include <cstdint>
#include <vector>

#include "fat/FATHelper.h"

// The moves of many items' chains, made safe together. At every instant
// each item is named by a complete chain: the data of every new chain is
// copied and the chains are linked in every FAT copy before any directory
// entry names them (barrier), then the entries are rewritten, each
// directory sector once (barrier), and only then are the old chains freed
// (barrier). Three write barriers cover the whole batch, and the data goes
// to the card in large transfers.
//
// The batch keeps where each item's entry lies: nothing may move a
// directory between Add and the end of the batch, so the caller ends the
// batch before it moves a folder.
class CMoveBatch : public CFATHelper {
 public:
  // What became of an item.
  struct Result {
    bool bMoved = false;        // its entry names the new chain
    bool bNotCopied = false;    // the data or the links of the new chain could not be written
    bool bEntryFailed = false;  // the entry could not be rewritten
    bool bOldKept = false;      // a chain that nothing may name stays allocated (lost clusters at worst)
  };

  explicit CMoveBatch(FATVOLUME* pVol) : m_pVol(pVol) {}

  // Takes the item whose entry pFind returned last into the batch, its
  // chain (at most dwTotal clusters) bound for the free run at dwNew, which
  // is promised to it; false when the chain or the run is unfit.
  [[nodiscard]] bool Add(const FATFINDDATA* pFind, uint32_t dwNew, uint32_t dwTotal, bool bFolder);
  size_t Size() const { return m_items.size(); }
  uint64_t Clusters() const { return m_qwClusters; }
  // Empties the batch for the next items.
  void Clear();

  // The three steps: copies the data and links the new chains (a folder's
  // copy gets its "." entry first), behind a barrier;
  void CopyAndLink();
  // points the entries of the linked items at their new chains;
  void PointEntries();
  // puts a barrier behind the entries, frees the chains that nothing names
  // any more, and puts a barrier behind that.
  void FreeOldChains();

  // Between PointEntries and FreeOldChains: item i is named by its old
  // chain again (bRestored), or may be named by either (both are kept).
  void PointedBack(size_t i, bool bRestored);

  const FATFINDDATA& Entry(size_t i) const { return m_items[i].entry; }
  uint32_t NewFirstCluster(size_t i) const { return m_moves[i].dwNew; }
  uint32_t ChainLength(size_t i) const { return static_cast<uint32_t>(m_moves[i].chain.size()); }
  const Result& ResultOf(size_t i) const { return m_items[i].result; }

 private:
  // Which chain the item's entry names on the card once the entries were
  // written: the new one, the old one, or either (unknown).
  enum class Named { kNew, kOld, kUnknown };
  struct Item {
    FATFINDDATA entry;  // where the entry lies; no search buffer
    bool bFolder = false;
    Named named = Named::kOld;
    Result result;
  };

  // After a failed entry write: what the card holds decides.
  Named ReadNamed(const Item& item, uint32_t dwNew);

  FATVOLUME* m_pVol;
  std::vector<ChainMove> m_moves;
  std::vector<Item> m_items;
  uint64_t m_qwClusters = 0;
};
