/*
 * Turns the figures of a defragmentation run into rows for a report, and its error events into
 * text. A row carries a label, a kind, a text or a number, a suffix and a style; numbers stay raw,
 * so whoever shows the rows formats them by kind. The row builders depend only on their arguments
 * and the string table. ErrorText also reads the platform's last error, so it has to be called
 * right after the step that failed.
 */
#include "defrag/DefragReport.h"

#include "app/FormatText.h"
#include "app/StringTable.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace {

// A suffix brings its own leading blank, as " clusters/min" does further down.
constexpr const char* kBytes = " bytes";

// Errors of the medium itself rather than of the volume on it: the card
// was pulled, turned read-only, shrank or fails every transfer.
bool IsMediumFailure(uint32_t dwError) {
  switch (dwError) {
    case platform::kErrorAccessDenied:
    case platform::kErrorNotReady:
    case platform::kErrorWriteFault:
    case platform::kErrorReadFault:
    case platform::kErrorGenFailure:
    case platform::kErrorDevNotExist:
      return true;
    default:
      return false;
  }
}

// The text of an item that failed, naming the medium when it failed too.
std::string WithMedium(const std::string& strText) {
  const uint32_t dwError = platform::LastErrorCode();
  if (!IsMediumFailure(dwError)) return strText;
  return FormatText(LoadStringText(kStrMediumFailed), strText, platform::ErrorCodeText(dwError));
}
// A defragmentation time of this value counts as not known and, like zero, gives no speed row.
constexpr uint32_t kUnknownTime = 0xFFFFFFFF;

using Row = CDefragReport::Row;

Row Number(const char* pszLabel, double dValue, int nStyle, const char* pszSuffix = "") {
  return {pszLabel, CDefragReport::kNumber, "", dValue, pszSuffix, nStyle};
}
Row Percent(const char* pszLabel, double dValue, int nStyle) {
  return {pszLabel, CDefragReport::kPercent, "", dValue, "", nStyle};
}
Row Text(const char* pszLabel, const std::string& strText, int nStyle) {
  return {pszLabel, CDefragReport::kText, strText, 0, "", nStyle};
}
// Has the cache style built in, so it suits the rows of CacheRows and no other section.
Row YesNo(const char* pszLabel, bool b) { return Text(pszLabel, b ? "Yes" : "No", CDefragReport::kStyleCache); }

// Whole percent, rounded down: 2 hits and 1 miss give 200 / 3 = 66. Sum and product are 64 bits
// wide, as hits * 100 would overflow 32 bits from 42,949,673 hits on. A cache that was never asked
// gives 0 and no division by zero.
double HitRatio(uint32_t dwHits, uint32_t dwMisses) {
  const uint64_t total = uint64_t{dwHits} + dwMisses;
  return total ? static_cast<double>(dwHits * uint64_t{100} / total) : 0;
}

}  // namespace

// A check without a defragmentation has one set of figures, so the rows take the "before" style
// throughout.
std::vector<Row> CDefragReport::FragmentationRows(const FRAGSTATS& s) {
  return {
      Percent("Total fragmentation", s.fTotalFragPct, kStyleBefore),
      Percent("File fragmentation", s.fFileFragPct, kStyleBefore),
      Percent("Folder fragmentation", s.fFolderFragPct, kStyleBefore),
      Number("Total number of files", s.dwFiles, kStyleBefore),
      Number("Fragmented files", s.dwFragmentedFiles, kStyleBefore),
      Number("Total file clusters", s.dwFileClusters, kStyleBefore),
      Number("Fragmented file clusters", s.dwFileFragClusters, kStyleBefore),
      Number("Total number of folders", s.dwFolders, kStyleBefore),
      Number("Fragmented folders", s.dwFragmentedFolders, kStyleBefore),
      Number("Total folder clusters", s.dwFolderClusters, kStyleBefore),
      Number("Fragmented folder clusters", s.dwFolderFragClusters, kStyleBefore),
  };
}

// b holds the figures before the run and a those after it; both have the same type, so swapped
// arguments would compile. Totals come from b, while what the run did (items defragmented,
// clusters moved, time) is read from a.
std::vector<Row> CDefragReport::DefragmentRows(const FRAGSTATS& b, const FRAGSTATS& a) {
  std::vector<Row> rows = {
      Percent("Total fragmentation before", b.fTotalFragPct, kStyleBefore),
      Percent("Total fragmentation after", a.fTotalFragPct, kStyleAfter),
      Percent("File fragmentation before", b.fFileFragPct, kStyleBefore),
      Percent("File fragmentation after", a.fFileFragPct, kStyleAfter),
      Percent("Folder fragmentation before", b.fFolderFragPct, kStyleBefore),
      Percent("Folder fragmentation after", a.fFolderFragPct, kStyleAfter),
      Number("Total number of files", b.dwFiles, kStyleBefore),
      Number("Files defragmented", a.dwFilesDefragmented, kStyleAfter),
      Number("Fragmented files before", b.dwFragmentedFiles, kStyleBefore),
      Number("Fragmented files after", a.dwFragmentedFiles, kStyleAfter),
      Number("Total file clusters", b.dwFileClusters, kStyleBefore),
      Number("Fragmented file clusters before", b.dwFileFragClusters, kStyleBefore),
      Number("Fragmented file clusters after", a.dwFileFragClusters, kStyleAfter),
      Number("Total number of folders", b.dwFolders, kStyleBefore),
      Number("Folders defragmented", a.dwFoldersDefragmented, kStyleAfter),
      Number("Fragmented folders before", b.dwFragmentedFolders, kStyleBefore),
      Number("Fragmented folders after", a.dwFragmentedFolders, kStyleAfter),
      Number("Total folder clusters", b.dwFolderClusters, kStyleBefore),
      Number("Fragmented folder clusters before", b.dwFolderFragClusters, kStyleBefore),
      Number("Fragmented folder clusters after", a.dwFolderFragClusters, kStyleAfter),
      Number("Clusters moved", a.dwClustersMoved, kStyleAfter),
      {"Defragmentation time", kDuration, "", static_cast<double>(a.dwDefragTimeMs), "", kStyleAfter},
  };
  // The time is the divisor, so zero must not get through, and an unknown time would give a
  // meaningless speed. 500 clusters in 30,000 ms give 500 * 60 / 30 = 1000 clusters/min.
  if (a.dwDefragTimeMs != 0 && a.dwDefragTimeMs != kUnknownTime) {
    rows.push_back({"Average speed", kReal, "", a.dwClustersMoved * 60 / (a.dwDefragTimeMs * 0.001), " clusters/min",
                    kStyleAfter});
  }
  return rows;
}

std::vector<Row> CDefragReport::CacheRows(const FATVOLUME& v) {
  return {
      YesNo("FAT is cached", v.bFATWasCached),
      Number("FAT cache size", v.dwFATCacheSize, kStyleCache, kBytes),
      YesNo("Dynamic FAT cache", v.bFATCacheDynamic),
      YesNo("Read-on-demand cache", v.bFATCacheReadOnDemand),
      YesNo("Write back FAT cache", v.bFATCacheWriteBack),
      Number("FAT cache hits", v.dwFATCacheHits, kStyleCache),
      Number("FAT cache misses", v.dwFATCacheMisses, kStyleCache),
      {"FAT cache hit ratio", kPercent, "", HitRatio(v.dwFATCacheHits, v.dwFATCacheMisses), "", kStyleCache},
      Number("Cluster cache size", static_cast<double>(uint64_t{v.dwBytsPerSec} * v.dwSecPerClus * v.dwClustCacheSlots),
             kStyleCache, kBytes),
      Number("Cluster cache hits", v.dwClustCacheHits, kStyleCache),
      Number("Cluster cache misses", v.dwClustCacheMisses, kStyleCache),
      {"Cluster cache hit ratio", kPercent, "", HitRatio(v.dwClustCacheHits, v.dwClustCacheMisses), "", kStyleCache},
  };
}

// One row per error in the order given, under the same label; no errors give no rows.
std::vector<Row> CDefragReport::ErrorRows(const std::vector<std::string>& errors) {
  std::vector<Row> rows;
  const std::string strLabel = LoadStringText(kStrDefragError);
  for (const std::string& error : errors) rows.push_back({strLabel, kText, error, 0, "", kStyleError});
  return rows;
}

// What the two values mean depends on the event, and for a damaged chain the second is a
// ChainStatus. A null item or folder becomes an empty text. An unknown event gives an empty
// string, which the caller has to expect.
std::string CDefragReport::ErrorText(uint32_t dwEvent, const char* pszItem, const char* pszFolder, uint32_t dwTotal,
                                     uint32_t dwValue1, uint32_t dwValue2) {
  const std::string strItem = pszItem ? pszItem : "";
  // The texts put the backslash between folder and name themselves.
  std::string strFolder = pszFolder ? pszFolder : "";
  // One trailing backslash is dropped: "\Storage Card\" becomes "\Storage Card", and the root "\"
  // becomes empty. Otherwise the path in the text would show two in a row.
  if (!strFolder.empty() && strFolder.back() == '\\') strFolder.pop_back();
  switch (dwEvent) {
    case kEventEntryNotUpdated: return WithMedium(FormatText(LoadStringText(kStrEntryNotUpdated), strFolder, strItem));
    case kEventFileNotMoved:
      return WithMedium(
          FormatText(LoadStringText(kStrFileNotMoved), strFolder, strItem, dwTotal, dwValue1, dwValue2));
    case kEventFolderNotMoved:
      return WithMedium(
          FormatText(LoadStringText(kStrFolderNotMoved), strFolder, strItem, dwTotal, dwValue1, dwValue2));
    // This event and the damaged chain describe the state of the volume, not a failed transfer, so
    // the last error is not consulted: it could stem from something earlier and blame the medium
    // wrongly.
    case kEventNoFreeChain: return FormatText(LoadStringText(kStrNoFreeChain), strFolder, strItem, dwValue1, dwValue2);
    case kEventDamagedChain:
      return FormatText(LoadStringText(kStrDamagedChain), strFolder, strItem,
                        CFATDefrag::ChainStatusText(static_cast<ChainStatus>(dwValue2)));
    case kEventOldChainNotFreed:
      return WithMedium(FormatText(LoadStringText(kStrOldChainNotFreed), strFolder, strItem, dwTotal, dwValue1));
    case kEventFATNotWritten: return WithMedium(LoadStringText(kStrFATNotWritten));
    default: return {};
  }
}
