#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/IProgressSink.h"
#include "platform/FileSystem.h"
#include "storage/IEnumFS.h"

struct DuplicateFinderSettings;

// One collected file.
struct DupFileEntry {
  std::string strName;
  std::string strFolder;  // as the walk gave it, with or without a final backslash
  uint64_t qwSize = 0;
  uint32_t dwAttributes = 0;  // as the walk found them
  uint32_t dwCRC = 0;         // 0: not computed
  platform::FileIdentity identity;  // as the walk found it
  bool bDuplicate = false;
  int32_t nMaster = 0;  // the group's master; a master names itself

  std::string FullPath() const;
  bool IsMaster(size_t nIndex) const { return bDuplicate && nMaster == static_cast<int32_t>(nIndex); }
};

// The filters of a duplicate scan, filled as a whole from the settings.
struct DupFinderFilters {
  uint32_t dwMinFileSizeToCheck = 2;
  bool bStrictNameComparison = false;
  bool bCRCCheck = false;
  bool bSkipRAM = false;
  bool bSkipStorageCards = false;
  bool bSkipReadOnlyFiles = false;
  bool bSkipSystemFiles = false;
  bool bSkipHiddenFiles = false;
  bool bSkipROMFiles = false;

  static DupFinderFilters FromSettings(const DuplicateFinderSettings& settings);
};

// Finds files of equal content below a folder. Files that pass the
// filters are collected in walk order, each file once: a later name of a
// file already collected (same identity) is left out, and so are the
// entries of a folder whose names differ only in case when their names do
// not each reach their own entry (a damaged card), with a warning, since
// none of them could be read or deleted by its name for sure; files of one nonzero size (and one
// name, ignoring case, when names must match) are candidates for a group.
// With the CRC check a candidate joins the group of the first earlier
// candidate whose content equals its own byte for byte (a file that cannot
// be read joins no group, and a group's CRC-32 is logged with it); without
// it every candidate of a size joins the first one. The first file of a
// group is its master, the others its duplicates.
//
// Each candidate's first bytes are read once; only files whose first bytes
// agree are read again, side by side with the earliest of them, to compare
// their bytes (the master's CRC-32 taken on the way when notices are
// logged). The groups, their masters and their order are those of
// comparing every pair in walk order.
class CFSDupFileEnumerator : public IEnumFS {
 public:
  DupFinderFilters filters;

  void SetSink(IProgressSink* pSink) { m_pSink = pSink; }
  void SetAbort(bool bAbort) { m_bAbort = bAbort; }

  // Scans from strPath (the page passes the root); always true.
  bool EnumDuplicateFiles(std::string_view strPath);

  [[nodiscard]] bool EnumItemFS(const platform::FindData& data, const std::string& folder) override;
  // The sizes and identities of files the attribute filters let through.
  bool WantsDetails(const platform::FindData& brief, const std::string& folder) override;

  const std::vector<DupFileEntry>& Entries() const { return m_entries; }
  uint32_t FilesSeen() const { return m_dwFilesSeen; }
  uint32_t Duplicates() const { return m_dwDuplicates; }
  uint64_t DuplicateBytes() const { return m_qwDuplicateBytes; }

  // Whether two files hold the same bytes; false when either cannot be read.
  static bool SameContent(std::string_view pathA, std::string_view pathB);

  // What deleting a duplicate while keeping another member of its group
  // would do, checked just before: kProtected for a file of the program's
  // own (CProtectedPaths); kGone when the duplicate is no longer a file;
  // kNotListed when the duplicate's name now reaches another file than the
  // one the scan listed; kKeptChanged when the kept copy is gone or its name
  // reaches another file; kSameFile when both names reach one file;
  // kDiffers when their bytes differ; kSafe when the kept copy holds the
  // same bytes. Only kProtected, kGone and kNotListed speak of the duplicate
  // itself: the others leave it to be checked against another kept copy.
  enum class DeleteCheck { kSafe, kProtected, kGone, kNotListed, kKeptChanged, kSameFile, kDiffers };
  static DeleteCheck CheckBeforeDelete(const DupFileEntry& kept, const DupFileEntry& duplicate);

 private:
  // Candidates of one size (and name), in walk order.
  using Bucket = std::vector<size_t>;

  void LogFilters() const;
  bool ExcludesAttributes(uint32_t attributes) const;
  void LeaveOutSecondNames();
  std::vector<Bucket> CandidateBuckets() const;
  void GroupBucket(const Bucket& bucket, uint32_t dwPass, uint32_t dwPasses);
  void GroupByContent(const Bucket& bucket);
  void GroupByBytes(const Bucket& bucket);
  void JoinGroup(size_t nMaster, size_t nMember);
  void LogGroups() const;
  void Notify(const std::string* pName, const std::string* pFolder, uint32_t dwPosition, uint32_t dwTotal,
              uint32_t dwEvent);

  bool m_bAbort = false;
  std::vector<DupFileEntry> m_entries;
  uint32_t m_dwFilesSeen = 0;
  uint32_t m_dwDuplicates = 0;
  uint64_t m_qwDuplicateBytes = 0;
  IProgressSink* m_pSink = nullptr;  // not owned
};
