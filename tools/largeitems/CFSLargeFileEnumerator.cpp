/*
 * Walks a folder tree once and keeps a bounded list of the largest files that pass the filters.
 * EnumLargeFiles empties the list and starts the walk, which hands its entries to EnumItemFS; the
 * list is sorted after the walk, then reported to the sink and the log. The abort flag and the
 * count limit are members shared between the two.
 */
#include "tools/largeitems/CFSLargeFileEnumerator.h"

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/System.h"
#include "platform/FileAttributes.h"
#include "storage/FSUtil.h"
#include "tools/largeitems/LargestItems.h"

namespace {

constexpr const char* kAllFiles = "*.*";

uint64_t SizeOf(const LargeFileEntry& entry) { return entry.qwSize; }

}  // namespace

void CFSLargeFileEnumerator::ApplySettings(const LargeFileSettings& s) {
  nMaxFileCount = KeptCount(s.nMaxFileCount);
  filters.bSkipStorageCards = s.dwSkipStorage;
  filters.bSkipRAM = s.dwSkipRAM;
  filters.bSkipROMFiles = s.dwSkipROM;
  filters.bSkipSystemFiles = s.dwSkipSystem;
  filters.bSkipHiddenFiles = s.dwSkipHidden;
  filters.bSkipReadOnlyFiles = s.dwSkipReadOnly;
}

bool CFSLargeFileEnumerator::EnumItemFS(const platform::FindData& data, const std::string& folder) {
  if (m_bAbort) return false;
  if (data.dwFileAttributes & platform::kAttrDirectory) return true;
  const std::string path = CFSUtil::JoinPath(folder, data.strFileName);
  // WantsDetails asks for no details of files the attribute filters exclude, so the same test here
  // keeps their size from being used.
  const bool bIncluded =
      !filters.ExcludesAttributes(data.dwFileAttributes) && !filters.ExcludesPlace(path) && !IsExcludedSystemFile(path);
  CSystem::KeepAwake();
  // Excluded files are reported too, so progress goes on while they are skipped.
  if (m_pSink) m_pSink->Notify(data.strFileName.c_str(), folder.c_str(), 0, 0, kEventLargeFileMet, 0, 0);
  if (bIncluded)
    KeepIfLarge(&m_entries, nMaxFileCount, {path, data.qwFileSize, CFSUtil::GetSizeOnDisk(path, data.qwFileSize)},
                SizeOf);
  return true;
}

bool CFSLargeFileEnumerator::WantsDetails(const platform::FindData& brief, const std::string&) {
  return !(brief.dwFileAttributes & platform::kAttrDirectory) && !filters.ExcludesAttributes(brief.dwFileAttributes);
}

bool CFSLargeFileEnumerator::EnumLargeFiles(std::string_view strPath, uint32_t dwCount) {
  LogInfo("CFSLargeFileEnumerator::EnumLargeFiles(strPath = '%s', dwCount = %d)...", strPath, dwCount);
  LogNotice("  bSkipRAM = %s", BoolText(filters.bSkipRAM));
  LogNotice("  bSkipStorageCards = %s", BoolText(filters.bSkipStorageCards));
  LogNotice("  bSkipROMFiles = %s", BoolText(filters.bSkipROMFiles));
  LogNotice("  bSkipSystemFiles = %s", BoolText(filters.bSkipSystemFiles));
  LogNotice("  bSkipHiddenFiles = %s", BoolText(filters.bSkipHiddenFiles));
  LogNotice("  bSkipReadOnlyFiles = %s", BoolText(filters.bSkipReadOnlyFiles));
  // EnumItemFS reads the limit from the member, so a count passed in is written there and undone
  // after the scan: with a limit of 10 and dwCount 25, this scan uses 25 and the member is 10
  // again afterwards.
  const uint32_t nSaved = nMaxFileCount;
  if (dwCount == 0) {
    LogNotice("  nMaxFileCount = %d", nMaxFileCount);
  } else {
    nMaxFileCount = dwCount;
  }
  // An abort requested before this call is dropped here; one during the walk still leads to a
  // sorted list of the files kept so far.
  m_bAbort = false;
  m_entries.clear();
  if (m_pSink) m_pSink->Notify(nullptr, nullptr, 0, 0, kEventLargeFileScanStart, 0, 0);
  CFSUtil::EnumerateFS(strPath, kAllFiles, this, true);
  SortLargestFirst(&m_entries, SizeOf);
  LogNotice("  Largest %d files are:", static_cast<uint32_t>(m_entries.size()));
  for (const LargeFileEntry& entry : m_entries) {
    if (m_pSink)
      m_pSink->Notify(entry.strPath.c_str(), nullptr, 0, 0, kEventLargeFileKept, static_cast<uint32_t>(entry.qwSize), 0);
    LogNotice("    Size = %d bytes, file = '%s'", entry.qwSize, entry.strPath);
  }
  nMaxFileCount = nSaved;
  if (m_pSink) m_pSink->Notify(nullptr, nullptr, 0, 0, kEventLargeFileScanEnd, 0, 0);
  LogInfo("CFSLargeFileEnumerator::EnumLargeFiles()");
  return true;
}
