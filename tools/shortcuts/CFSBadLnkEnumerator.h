#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/IProgressSink.h"
#include "storage/IEnumFS.h"

struct ShortcutFinderSettings;

// What is wrong with a shortcut file.
enum LinkIssue : uint32_t {
  kIssueTooSmall = 0,
  kIssueTooLarge = 1,
  kIssueSyntax = 2,  // not given by any check
  kIssueBadTarget = 3,
  kIssueAccessDenied = 4,
};

// One invalid shortcut file.
struct LinkFileEntry {
  std::string strName;
  std::string strFolder;
  uint64_t qwSize = 0;
  std::string strTarget;  // as written (a relative one stays relative); empty unless kIssueBadTarget
  uint32_t dwIssue = kIssueBadTarget;
  bool bFixable = false;
  std::string strFixData;    // the whole new content of the file
  std::string strAltTarget;  // the target the fix leads to (resolved against the Windows folder)

  std::string FullPath() const;
};

// Finds shortcut files (names ending in ".lnk") that are too small, too
// large, cannot be read, or whose target does not exist. A target that was
// cut at a space where the longer path does exist can be fixed by quoting
// it; the fix is proposed, not made.
class CFSBadLnkEnumerator : public IEnumFS {
 public:
  bool bSkipRAM = false;
  bool bSkipStorageCards = false;

  void ApplySettings(const ShortcutFinderSettings& settings);
  void SetSink(IProgressSink* pSink) { m_pSink = pSink; }
  void SetAbort(bool bAbort) { m_bAbort = bAbort; }

  // Scans from strPath; always true.
  bool EnumBadLnkFiles(std::string_view strPath);
  [[nodiscard]] bool EnumItemFS(const platform::FindData& data, const std::string& folder) override;
  // The sizes of the files named as shortcuts.
  bool WantsDetails(const platform::FindData& brief, const std::string& folder) override;
  // Reads and judges one shortcut file; records it when it is invalid.
  void CheckLinkFile(const std::string& name, const std::string& folder, uint64_t qwSize);

  const std::vector<LinkFileEntry>& Entries() const { return m_entries; }
  uint32_t InvalidCount() const { return m_dwInvalid; }
  uint32_t ScannedCount() const { return m_dwScanned; }

  // The target of a shortcut file (empty when it names none); true when the
  // file is too small or too large to be a shortcut.
  static bool GetLinkTarget(std::string_view name, std::string_view folder, std::string* pTarget);

  // Rewrites a shortcut file with new content, replacing it in one step so
  // that a failure leaves the old file as it was; its attributes are kept.
  // Refuses a content that would not read back as a shortcut and a file
  // that no longer exists.
  [[nodiscard]] static bool FixInvalidLnk(std::string_view path, std::string_view content);

 private:
  void Record(LinkFileEntry entry);

  std::vector<LinkFileEntry> m_entries;
  uint32_t m_dwInvalid = 0;
  uint32_t m_dwScanned = 0;
  bool m_bAbort = false;
  IProgressSink* m_pSink = nullptr;  // not owned
};
