#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/IProgressSink.h"
#include "storage/IEnumFS.h"
#include "tools/largeitems/LargeItemFilters.h"

struct LargeFileSettings;

struct LargeFileEntry {
  std::string strPath;
  uint64_t qwSize = 0;
  uint64_t qwSizeOnDisk = 0;
};

// Keeps the largest files below a folder: a list that never grows beyond
// the count asked for, largest first once the scan has ended.
class CFSLargeFileEnumerator : public IEnumFS {
 public:
  uint32_t nMaxFileCount = 10;
  LargeItemFilters filters;

  void ApplySettings(const LargeFileSettings& settings);
  void SetSink(IProgressSink* pSink) { m_pSink = pSink; }
  void SetAbort(bool bAbort) { m_bAbort = bAbort; }

  // Scans from strPath; a nonzero dwCount replaces nMaxFileCount for this
  // scan only. Always true.
  bool EnumLargeFiles(std::string_view strPath, uint32_t dwCount);

  [[nodiscard]] bool EnumItemFS(const platform::FindData& data, const std::string& folder) override;
  // The sizes of the files the attribute filters let through.
  bool WantsDetails(const platform::FindData& brief, const std::string& folder) override;

  const std::vector<LargeFileEntry>& Entries() const { return m_entries; }

 private:
  std::vector<LargeFileEntry> m_entries;
  bool m_bAbort = false;
  IProgressSink* m_pSink = nullptr;  // not owned
};
