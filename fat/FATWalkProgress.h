#pragma once

#include <cstdint>

// Told how far a walk over the files and folders of a volume has come: the
// items walked and the clusters of their chains followed so far.
class IFATWalkProgress {
 public:
  virtual ~IFATWalkProgress() = default;
  virtual void OnItemsWalked(uint32_t dwItems, uint32_t dwClusters) = 0;
};

// Counts the items and clusters of one walk for a listener: told when the
// walk starts, after every kItemsPerReport items or kClustersPerReport
// clusters, and when it ends. Without a listener it only adds.
class CFATWalkCounter {
 public:
  static constexpr uint32_t kItemsPerReport = 1024;
  static constexpr uint32_t kClustersPerReport = 65536;

  void Start(IFATWalkProgress* pListener) {
    *this = CFATWalkCounter();
    m_pListener = pListener;
    Tell();
  }
  void Count(uint32_t dwClusters) {
    ++m_dwItems;
    m_dwClusters += dwClusters;
    if (m_dwItems - m_dwItemsTold >= kItemsPerReport || m_dwClusters - m_dwClustersTold >= kClustersPerReport)
      Tell();
  }
  // The last report; the listener hears nothing more until the next Start.
  void End() {
    Tell();
    m_pListener = nullptr;
  }

 private:
  void Tell() {
    m_dwItemsTold = m_dwItems;
    m_dwClustersTold = m_dwClusters;
    if (m_pListener) m_pListener->OnItemsWalked(m_dwItems, m_dwClusters);
  }

  IFATWalkProgress* m_pListener = nullptr;
  uint32_t m_dwItems = 0;
  uint32_t m_dwClusters = 0;
  uint32_t m_dwItemsTold = 0;
  uint32_t m_dwClustersTold = 0;
};
