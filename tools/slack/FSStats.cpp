/*
 * Walks a folder and adds up counts, attributes and sizes, then derives slack from the sums.
 * CollectStats picks the record, the sink and the cluster size, and starts either the FAT engine
 * or the system enumeration. Both call back into this object, and their callbacks meet in
 * CountItem, which updates the record behind pStats and tells the sink. Slack is worked out after
 * the walk, so during it the slack fields are stale unless a sink calls ComputeSlack.
 */
#include "app/SizeText.h"
#include "tools/slack/FSStats.h"

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "fat/FATHelper.h"
#include "platform/Clock.h"
#include "platform/FileAttributes.h"
#include "storage/FSUtil.h"

namespace {

// Directory entries of a FAT root may carry the volume's label.
constexpr uint32_t kAttrVolumeLabel = 0x08;


bool IsFATVolumeType(uint32_t type) {
  return type == CFSUtil::kVolumeFAT12 || type == CFSUtil::kVolumeFAT16 || type == CFSUtil::kVolumeFAT32;
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

// Slack in percent of the size on disk, in single precision as the slack
// pages show it; 0 when nothing is on disk.
float SlackPercent(uint64_t qwSizeOnDisk, uint64_t qwSize) {
  // Also avoids dividing by zero for an empty folder or one with only empty files.
  if (qwSizeOnDisk == 0) return 0;
  const float fOnDisk = static_cast<float>(qwSizeOnDisk);
  // For 1000 bytes stored in 1024 this gives 24 * 100 / 1024, about 2.34 percent.
  return (fOnDisk - static_cast<float>(qwSize)) * 100.0f / fOnDisk;
}

const char* PluralSuffix(uint32_t count) { return count == 1 ? "" : "s"; }

std::string SizeText(uint64_t bytes) { return FormatSize(bytes, false, true); }

}  // namespace

bool CFSStats::CollectStats(std::string_view pchFolder, std::string_view pchMask, bool bRecursive, FSSTATS* pRecord,
                            bool bResetStats, IFSStatsSink* pStatsSink) {
  const std::string folder(pchFolder);
  LogInfo("CFSStats::CollectStats(pchFolder = '%s', pchMask = '%s', bRecursive = %s, bResetStats = %s)...", folder,
          std::string(pchMask), BoolText(bRecursive), BoolText(bResetStats));
  const uint32_t dwStart = platform::Clock::TickCount();
  FSSTATS* pRecordToFill = pRecord ? pRecord : &ownStats;
  // Without a reset, the new walk adds to the sums already in the record, and the slack then
  // covers all of them.
  if (bResetStats) Reset(pRecordToFill);
  SetStatsSink(pStatsSink);
  // The pointer stays set after the return, so a caller's record must live as long as GetStats or
  // ComputeSlack may be used.
  pStats = pRecordToFill;
  // Cleared even when the counts are kept, so the list covers only this walk.
  m_unreadFolders.clear();
  pStats->qwMountSize = CFSUtil::GetVolumeTotalBytes(folder);

  const std::string root = CFSUtil::GetRootFolder(folder);
  const bool bFAT = IsFATVolumeType(CFSUtil::GetVolumeType(root));
  pStats->dwClusterSize = 0;
  // Drops the leading backslash: the root "\Storage Card" is looked up as "Storage Card".
  const std::string name = bFAT ? root.substr(1) : std::string();
  const FATINFO* pFI = bFAT ? CFSUtil::FindVolumeByFolder(name) : nullptr;
  if (bFAT) {
    // When no volume record is found the cluster size stays 0, and CollectFAT later gives up on
    // the null pointer.
    if (pFI) pStats->dwClusterSize = pFI->dwClusterSize;
    LogNotice("  Resource '%s' uses clusters %d bytes long...", name, pStats->dwClusterSize);
  } else {
    LogNotice("  Folder '%s' is in RAM, assuming cluster size N/A (0)...", folder);
  }
  // Must come before the walk, because CountFile rounds each file with this value as it arrives.
  SetClusterSize(pStats->dwClusterSize);

  if (bFAT) {
    LogNotice("  FAT file system, enumerating using IEnumFATFS...");
    CollectFAT(folder, pchMask, bRecursive, name, pFI);
  } else {
    LogNotice("  RAM/unknown file system, enumerating using IEnumFS...");
    CFSUtil::EnumerateFS(folder, pchMask, this, bRecursive);
  }

  // Comes before the dump and OnStatsDone, so that both see the final slack.
  ComputeSlack();
  Dump(pStats);
  if (pSink) pSink->OnStatsDone();
  // Unsigned subtraction stays right if the tick counter wraps once during the walk.
  const uint32_t dwElapsed = platform::Clock::TickCount() - dwStart;
  const uint32_t dwItems = pStats->dwFileCount + pStats->dwFolderCount;
  const float fAverage = dwItems ? static_cast<float>(dwElapsed) / static_cast<float>(dwItems) : 0.0f;
  LogNotice("  Done in %d milliseconds, average speed = %.2f milliseconds per file/folder", dwElapsed, fAverage);
  LogInfo("CFSStats::CollectStats()");
  return true;
}

void CFSStats::CollectFAT(std::string_view pchFolder, std::string_view pchMask, bool bRecursive,
                          const std::string& name, const FATINFO* pFI) {
  FATVOLUME vol;
  // On failure nothing is counted, but CollectStats still computes, logs and reports the record as
  // it stands.
  if (!pFI || !CFATHelper::FATInit(&vol, pFI->strFolder)) {
    LogError("  Error initializing card %s, aborting...", name);
    return;
  }
  CFATHelper::EnumFATFS(&vol, CFSUtil::GetPathBelowRoot(pchFolder), pchMask, this, bRecursive, &m_unreadFolders);
  // The card was only read: a close that fails loses nothing, and the
  // engine logs it.
  (void)CFATHelper::FATClose(&vol);
}

void CFSStats::Reset(FSSTATS* pRecord) {
  LogInfo("CFSStats::Reset()...");
  // Starting from a fresh record gives each field its default, so a field added to FSSTATS is
  // cleared too unless it is copied back here.
  FSSTATS cleared;
  cleared.qwMountSize = pRecord->qwMountSize;
  cleared.dwClusterSize = pRecord->dwClusterSize;
  *pRecord = cleared;
  LogInfo("CFSStats::Reset()");
}

void CFSStats::ComputeSlack() {
  // Cannot go below zero for sums built by CountFile, as rounding up never makes a file smaller.
  // With cluster size 0 both sums grow alike and the slack is 0.
  pStats->qwSlackBytes = pStats->qwFileSizeOnDisk - pStats->qwFileSize;
  pStats->fSlackPct = SlackPercent(pStats->qwFileSizeOnDisk, pStats->qwFileSize);
  for (SLACKINFO& slack : pStats->aSlack) {
    // The real file size is the same for each cluster size; only the size on disk differs.
    slack.qwSlackBytes = slack.qwSizeOnDisk - pStats->qwFileSize;
    slack.fSlackPct = SlackPercent(slack.qwSizeOnDisk, pStats->qwFileSize);
  }
}

void CFSStats::Dump(const FSSTATS* pRecord) {
  LogInfo("CFSStats::Dump()...");
  const FSSTATS& s = *pRecord;
  LogNotice("  Mount total size: %I64d bytes (%s)", s.qwMountSize, SizeText(s.qwMountSize));
  LogNotice("  %d file%s found", s.dwFileCount, PluralSuffix(s.dwFileCount));
  LogNotice("  %d folder%s found", s.dwFolderCount, PluralSuffix(s.dwFolderCount));
  LogNotice("  Total file size accordingly to the OS: %I64d bytes", s.qwFileSize);
  LogNotice("  Total file size on disk: %I64d bytes", s.qwFileSizeOnDisk);
  LogNotice("  Total folder size accordingly to the OS: %I64d bytes", s.qwFolderSize);
  LogNotice("  Total folder size on disk: %I64d bytes", s.qwFolderSizeOnDisk);
  LogNotice("  Number of Archive files: %d", s.dwArchiveFiles);
  LogNotice("  Number of Archive folders: %d", s.dwArchiveFolders);
  LogNotice("  Number of Read-Only files: %d", s.dwReadOnlyFiles);
  LogNotice("  Number of Read-Only folders: %d", s.dwReadOnlyFolders);
  LogNotice("  Number of System files: %d", s.dwSystemFiles);
  LogNotice("  Number of System folders: %d", s.dwSystemFolders);
  LogNotice("  Number of Hidden files: %d", s.dwHiddenFiles);
  LogNotice("  Number of Hidden folders: %d", s.dwHiddenFolders);
  LogNotice("  Slack size for current cluster size (%d bytes): %.2f%% (%s, %I64d bytes wasted)", s.dwClusterSize,
            s.fSlackPct, SizeText(s.qwSlackBytes), s.qwSlackBytes);
  for (int k = 0; k < FSSTATS::kSlackSizes; ++k) {
    const SLACKINFO& slack = s.aSlack[k];
    LogNotice("  Theoretical slack size for %d byte cluster: %.2f%% (%s, %I64d bytes wasted)",
              FSSTATS::SlackClusterSize(k), slack.fSlackPct, SizeText(slack.qwSlackBytes), slack.qwSlackBytes);
  }
  LogInfo("CFSStats::Dump()");
}

bool CFSStats::EnumItemFS(const platform::FindData& data, const std::string& folder) {
  CountItem(data.dwFileAttributes, data.strFileName, data.qwFileSize);
  return true;
}

bool CFSStats::EnumItemFATFS(FATFINDDATA* pFind, const std::string& strFolder) {
  // A label entry names the volume and is neither file nor folder, so it is left out of the counts
  // and the sink is not told.
  if (pFind->dwFileAttributes & kAttrVolumeLabel) return true;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 0 give 4294967296.
  const uint64_t size = (uint64_t{pFind->nFileSizeHigh} << 32) | pFind->nFileSizeLow;
  CountItem(pFind->dwFileAttributes, pFind->strName, size);
  return true;
}

// Cluster size 0 means unknown and returns the size as it is. Otherwise 1000 bytes at 512 give q =
// 1 and r = 488, hence 1024; an empty file takes 0. Using quotient and remainder avoids the
// overflow that adding clusterSize - 1 first could cause.
uint64_t CFSStats::RoundUpToCluster(uint64_t size, uint32_t clusterSize) {
  if (clusterSize == 0) return size;
  const uint64_t q = size / clusterSize;
  const uint64_t r = size % clusterSize;
  return q * clusterSize + (r ? clusterSize : 0);
}

void CFSStats::SetClusterSize(uint32_t bytes) { dwClusterSize = bytes; }

void CFSStats::SetStatsSink(IFSStatsSink* pStatsSink) { pSink = pStatsSink; }

void CFSStats::CountItem(uint32_t dwAttributes, const std::string& name, uint64_t size) {
  if (dwAttributes & platform::kAttrDirectory) {
    // These entries stand for the folder itself and its parent; counting them would inflate the
    // folder count.
    if (IsDotEntry(name)) return;
    CountFolder(dwAttributes);
  } else {
    CountFile(dwAttributes, size);
  }
  // Runs after the record is updated, so the sink sees the item already included.
  if (pSink) pSink->OnStatsChanged(pStats);
}

void CFSStats::CountFolder(uint32_t dwAttributes) {
  ++pStats->dwFolderCount;
  if (dwAttributes & platform::kAttrHidden) ++pStats->dwHiddenFolders;
  if (dwAttributes & platform::kAttrSystem) ++pStats->dwSystemFolders;
  if (dwAttributes & platform::kAttrArchive) ++pStats->dwArchiveFolders;
  if (dwAttributes & platform::kAttrReadOnly) ++pStats->dwReadOnlyFolders;
}

void CFSStats::CountFile(uint32_t dwAttributes, uint64_t size) {
  ++pStats->dwFileCount;
  if (dwAttributes & platform::kAttrHidden) ++pStats->dwHiddenFiles;
  if (dwAttributes & platform::kAttrSystem) ++pStats->dwSystemFiles;
  if (dwAttributes & platform::kAttrArchive) ++pStats->dwArchiveFiles;
  if (dwAttributes & platform::kAttrReadOnly) ++pStats->dwReadOnlyFiles;
  pStats->qwFileSize += size;
  pStats->qwFileSizeOnDisk += RoundUpToCluster(size, dwClusterSize);
  // One walk feeds all the theoretical sizes: a 100-byte file adds 512 at k = 0 and 65536 at k =
  // 7.
  for (int k = 0; k < FSSTATS::kSlackSizes; ++k)
    pStats->aSlack[k].qwSizeOnDisk += RoundUpToCluster(size, FSSTATS::SlackClusterSize(k));
}
