#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/IProgressSink.h"
#include "storage/IEnumFS.h"
#include "tools/largeitems/LargeItemFilters.h"

struct LargeFolderSettings;

// A measured folder: everything below it, at every depth.
struct LargeFolderEntry {
  std::string strPath;  // no final backslash
  uint32_t dwFiles = 0;    // every file, also those left out of the sizes
  uint32_t dwFolders = 0;  // every folder
  uint64_t qwSize = 0;     // files that pass the attribute tests
  uint64_t qwSizeOnDisk = 0;
};

// Measures every folder below a folder and keeps the largest. Each folder
// counts its whole sub-tree; a folder left out by the filters is not
// listed, but the folders below it are. The tree is walked once and the
// figures are summed from the leaves up; the folders then compete for the
// list in the order the walk met them.
class CFSLargeFolderEnumerator : public IEnumFS {
 public:
  uint32_t nMaxFolderCount = 10;
  bool bSkipMountPoints = true;
  LargeItemFilters filters;

  void ApplySettings(const LargeFolderSettings& settings);
  void SetSink(IProgressSink* pSink) { m_pSink = pSink; }
  void SetAbort(bool bAbort) { m_bAbort = bAbort; }

  // Scans from strPath; always true. The previous results are dropped.
  bool EnumLargeFolders(std::string_view strPath);

  [[nodiscard]] bool EnumItemFS(const platform::FindData& data, const std::string& folder) override;
  // The sizes of the files the attribute filters let through.
  bool WantsDetails(const platform::FindData& brief, const std::string& folder) override;

  const std::vector<LargeFolderEntry>& Entries() const { return m_entries; }
  uint32_t FoldersMeasured() const { return m_dwMeasured; }

 private:
  // A folder met by the walk, in the order it was met.
  struct Folder {
    LargeFolderEntry totals;
    size_t nParent;
    bool bListed;  // passed the filters
  };

  bool IsListed(const platform::FindData& data, const std::string& path) const;
  // Closes the open folders down to (not including) the one listed now.
  void CloseFoldersBelow(const std::string& folder);
  void CloseFolder();
  void AddFile(const platform::FindData& data, const std::string& path);

  std::vector<Folder> m_folders;
  std::vector<size_t> m_open;  // the folders being listed, outermost first
  std::vector<LargeFolderEntry> m_entries;
  std::string m_path;  // of the entry met now
  uint32_t m_dwMeasured = 0;
  bool m_bAbort = false;
  IProgressSink* m_pSink = nullptr;  // not owned
};
