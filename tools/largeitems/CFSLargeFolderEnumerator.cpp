/*
 * Adds up files, subfolders and bytes for whole folder subtrees in a single walk, then lists the
 * largest. EnumItemFS keeps a stack of open folders, as indexes into m_folders: a file adds to the
 * top one, a subfolder is pushed, and a folder that is complete is popped and added to its parent.
 * Ranking waits until the stack is empty, because totals grow until then.
 */
#include "tools/largeitems/CFSLargeFolderEnumerator.h"

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/System.h"
#include "platform/FileAttributes.h"
#include "storage/FSUtil.h"
#include "tools/largeitems/LargestItems.h"

namespace {

constexpr const char* kAllFiles = "*.*";
// Both bits must be set, so IsListed compares with the whole mask; a nonzero test would match
// every folder.
constexpr uint32_t kMountPointAttributes = platform::kAttrDirectory | platform::kAttrTemporary;
constexpr size_t kNoParent = SIZE_MAX;

uint64_t SizeOf(const LargeFolderEntry& entry) { return entry.qwSize; }

const char* Plural(uint32_t count, const char* one, const char* many) { return count == 1 ? one : many; }

}  // namespace

void CFSLargeFolderEnumerator::ApplySettings(const LargeFolderSettings& s) {
  nMaxFolderCount = KeptCount(s.nMaxFolderCount);
  filters.bSkipStorageCards = s.dwSkipStorage;
  filters.bSkipRAM = s.dwSkipRAM;
  bSkipMountPoints = s.dwSkipMountPoints;
  filters.bSkipROMFiles = s.dwSkipROM;
  filters.bSkipSystemFiles = s.dwSkipSystem;
  filters.bSkipHiddenFiles = s.dwSkipHidden;
  filters.bSkipReadOnlyFiles = s.dwSkipReadOnly;
}

bool CFSLargeFolderEnumerator::IsListed(const platform::FindData& data, const std::string& path) const {
  if (filters.ExcludesAttributes(data.dwFileAttributes)) return false;
  if (filters.ExcludesPlace(path + "\\")) return false;
  return !(bSkipMountPoints && (data.dwFileAttributes & kMountPointAttributes) == kMountPointAttributes);
}

// The walk lists a folder's entries right after the folder's own entry, so
// an entry of another folder means the folders opened since are complete.
void CFSLargeFolderEnumerator::CloseFoldersBelow(const std::string& folder) {
  while (m_open.size() > 1 && m_folders[m_open.back()].totals.strPath != folder) CloseFolder();
}

// Children close before their parent, so the totals passed up cover a whole subtree: if B holds
// 100 bytes and its parent A has 50 of its own, closing B brings A to 150, and closing A adds 150
// to the folder above.
void CFSLargeFolderEnumerator::CloseFolder() {
  const Folder& closed = m_folders[m_open.back()];
  m_open.pop_back();
  if (closed.nParent != kNoParent) {
    LargeFolderEntry& parent = m_folders[closed.nParent].totals;
    parent.dwFiles += closed.totals.dwFiles;
    parent.dwFolders += closed.totals.dwFolders;
    parent.qwSize += closed.totals.qwSize;
    parent.qwSizeOnDisk += closed.totals.qwSizeOnDisk;
  }
  // Tested after the sums are passed up, so a folder that is not listed still counts towards its
  // parents.
  if (!closed.bListed) return;
  ++m_dwMeasured;
  const LargeFolderEntry& t = closed.totals;
  if (m_pSink) {
    const std::string path = t.strPath + "\\";
    m_pSink->Notify(path.c_str(), nullptr, m_dwMeasured, 0, kEventFolderMeasureStart, 0, 0);
  }
  LogNotice("  Folder '%s\\' has %d child %s and contains %d %s occupying %d bytes", t.strPath, t.dwFolders,
            Plural(t.dwFolders, "folder", "folders"), t.dwFiles, Plural(t.dwFiles, "file", "files"), t.qwSize);
}

void CFSLargeFolderEnumerator::AddFile(const platform::FindData& data, const std::string& path) {
  LargeFolderEntry& totals = m_folders[m_open.back()].totals;
  // Counted before the filters: a skipped file raises the file count but adds no bytes.
  ++totals.dwFiles;
  if (filters.ExcludesAttributes(data.dwFileAttributes) || IsExcludedSystemFile(path)) return;
  totals.qwSize += data.qwFileSize;
  totals.qwSizeOnDisk += CFSUtil::GetSizeOnDisk(path, data.qwFileSize);
}

bool CFSLargeFolderEnumerator::EnumItemFS(const platform::FindData& data, const std::string& folder) {
  if (m_bAbort) return false;
  CSystem::KeepAwake();
  if (m_pSink) m_pSink->Notify(data.strFileName.c_str(), nullptr, 0, 0, kEventLargeFolderEntryMet, 0, 0);
  // Has to come before m_open.back() is used, since it brings the folder holding this entry back
  // to the top of the stack.
  CloseFoldersBelow(folder);
  CFSUtil::JoinPath(folder, data.strFileName, &m_path);
  if (!(data.dwFileAttributes & platform::kAttrDirectory)) {
    AddFile(data, m_path);
    return true;
  }
  if (data.strFileName == "." || data.strFileName == "..") return true;
  ++m_folders[m_open.back()].totals.dwFolders;
  // Opened even when not listed, because its contents count towards its parents. CloseFoldersBelow
  // later compares this path with the folder the walk passes, so the two spellings must agree.
  m_folders.push_back({{m_path}, m_open.back(), IsListed(data, m_path)});
  m_open.push_back(m_folders.size() - 1);
  return true;
}

bool CFSLargeFolderEnumerator::WantsDetails(const platform::FindData& brief, const std::string&) {
  return !(brief.dwFileAttributes & platform::kAttrDirectory) && !filters.ExcludesAttributes(brief.dwFileAttributes);
}

bool CFSLargeFolderEnumerator::EnumLargeFolders(std::string_view strPath) {
  LogInfo("CFSLargeFolderEnumerator::EnumLargeFolders(strPath = '%s')...", strPath);
  m_dwMeasured = 0;
  m_bAbort = false;
  m_entries.clear();
  // The start folder is index 0, with no parent and not listed: it gathers the grand totals but
  // takes no place in the results. CloseFoldersBelow leaves it open, so the stack is not empty
  // during the walk.
  m_folders.assign(1, {{std::string(strPath)}, kNoParent, false});
  m_open.assign(1, 0);
  if (m_pSink) m_pSink->Notify(nullptr, nullptr, 0, 0, kEventLargeFolderScanStart, 0, 0);
  CFSUtil::EnumerateFS(strPath, kAllFiles, this, true);
  while (!m_open.empty()) CloseFolder();
  // An aborted walk gets here too, and ranks the sums reached so far.
  for (const Folder& folder : m_folders)
    if (folder.bListed) KeepIfLarge(&m_entries, nMaxFolderCount, folder.totals, SizeOf);
  m_folders.clear();
  SortLargestFirst(&m_entries, SizeOf);
  LogNotice("  %d folders scanned.", m_dwMeasured);
  LogNotice("  Largest %d folders are:", static_cast<uint32_t>(m_entries.size()));
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const LargeFolderEntry& e = m_entries[i];
    if (m_pSink) m_pSink->Notify(e.strPath.c_str(), nullptr, 0, 0, kEventLargeFolderKept, static_cast<uint32_t>(i), 0);
    LogNotice("    Folder = '%s', Size = %I64d bytes, files = %d, sub-folders = %d.", e.strPath, e.qwSize, e.dwFiles,
              e.dwFolders);
  }
  if (m_pSink) m_pSink->Notify(nullptr, nullptr, 0, 0, kEventLargeFolderScanEnd, 0, 0);
  LogInfo("CFSLargeFolderEnumerator::EnumLargeFolders()");
  return true;
}
