#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "fat/FATFindData.h"
#include "storage/IEnumFS.h"
#include "tools/slack/IFSStatsSink.h"

struct FATINFO;

// The slack a walk would have at one cluster size.
struct SLACKINFO {
  float fSlackPct = 0;  // percent of qwSizeOnDisk
  uint64_t qwSlackBytes = 0;
  uint64_t qwSizeOnDisk = 0;  // the file sizes, each rounded up to the cluster size
};

// What one collection found in a folder. Attribute counts overlap: an item
// with several attributes is counted in each of them.
struct FSSTATS {
  static constexpr int kSlackSizes = 8;
  static constexpr uint32_t kSmallestCluster = 512;  // aSlack[k] is for 512 << k bytes

  uint64_t qwMountSize = 0;
  uint32_t dwFileCount = 0;
  uint32_t dwFolderCount = 0;
  uint64_t qwFileSize = 0;
  uint64_t qwFileSizeOnDisk = 0;
  // Folders add nothing to the sizes; these two stay 0.
  uint64_t qwFolderSize = 0;
  uint64_t qwFolderSizeOnDisk = 0;
  uint32_t dwArchiveFiles = 0;
  uint32_t dwArchiveFolders = 0;
  uint32_t dwReadOnlyFiles = 0;
  uint32_t dwReadOnlyFolders = 0;
  uint32_t dwSystemFiles = 0;
  uint32_t dwSystemFolders = 0;
  uint32_t dwHiddenFiles = 0;
  uint32_t dwHiddenFolders = 0;
  uint32_t dwClusterSize = 0;  // 0: the folder is not on a FAT card
  float fSlackPct = 0;
  uint64_t qwSlackBytes = 0;
  std::array<SLACKINFO, kSlackSizes> aSlack{};

  static constexpr uint32_t SlackClusterSize(int k) { return kSmallestCluster << k; }
};

// Counts the files and folders of a folder (optionally with its
// subfolders), their sizes as reported and on disk, and their attributes,
// and works out the slack at the volume's cluster size and at the eight
// cluster sizes from 512 to 65536 bytes. A folder on a FAT card is walked
// by the FAT engine on the raw device; any other folder through the
// system's enumeration, and it has no cluster size.
class CFSStats : public IEnumFS, public IEnumFATFS {
 public:
  CFSStats() = default;
  CFSStats(const CFSStats&) = delete;
  CFSStats& operator=(const CFSStats&) = delete;

  // pchFolder: a full path such as "\Storage Card". pRecord null fills the
  // object's own record; pStatsSink may be null. Always true.
  bool CollectStats(std::string_view pchFolder, std::string_view pchMask, bool bRecursive, FSSTATS* pRecord,
                    bool bResetStats, IFSStatsSink* pStatsSink);
  // Clears counts, sums and slack; the mount and cluster sizes stay.
  void Reset(FSSTATS* pRecord);
  // Works out the slack of the record being filled from its current sums;
  // a sink may call it during a walk.
  void ComputeSlack();
  void Dump(const FSSTATS* pRecord);
  // The record of the last (or current) collection.
  const FSSTATS* GetStats() const { return pStats; }
  // The folders of a card that the last collection could not read: its
  // figures leave out what they hold.
  const std::vector<std::string>& UnreadFolders() const { return m_unreadFolders; }

  [[nodiscard]] bool EnumItemFS(const platform::FindData& data, const std::string& folder) override;
  [[nodiscard]] bool EnumItemFATFS(FATFINDDATA* pFind, const std::string& strFolder) override;

  static uint64_t RoundUpToCluster(uint64_t size, uint32_t clusterSize);

 private:
  void SetClusterSize(uint32_t bytes);
  void SetStatsSink(IFSStatsSink* pStatsSink);
  // Walks a folder of a FAT card on its raw device; pFI is the card's
  // volume record, name its folder name.
  void CollectFAT(std::string_view pchFolder, std::string_view pchMask, bool bRecursive, const std::string& name,
                  const FATINFO* pFI);
  void CountItem(uint32_t dwAttributes, const std::string& name, uint64_t size);
  void CountFolder(uint32_t dwAttributes);
  void CountFile(uint32_t dwAttributes, uint64_t size);

  FSSTATS ownStats;
  // The record being filled; the own record until a caller gives one.
  FSSTATS* pStats = &ownStats;
  uint32_t dwClusterSize = 0;
  IFSStatsSink* pSink = nullptr;  // not owned
  std::vector<std::string> m_unreadFolders;
};
