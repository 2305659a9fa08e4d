#include "tools/duplicates/CFSDupFileEnumerator.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/ProtectedPaths.h"
#include "app/System.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "storage/Crc32.h"
#include "storage/FSUtil.h"

namespace {

constexpr const char* kAllFiles = "*.*";
constexpr size_t kCompareBlock = 65536;
// Files compared against one master at a time, each open while it still
// agrees; the master is read once per batch.
constexpr size_t kCompareBatch = 32;

// The first bytes of every candidate are read before any CRC: files whose
// beginnings differ need nothing more, and a file this small is read whole.
constexpr size_t kHeadBytes = 4096;

const char* Plural(uint32_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// The first bytes of a collected file (all of them when it is no longer
// than kHeadBytes); false for a file whose CRC could not be computed either
// (in ROM, cannot be opened or read, or not of its size any more). The
// attributes are those the walk found, which spares a lookup of the path.
[[nodiscard]] bool ReadHead(const DupFileEntry& entry, std::string* pHead) {
  if (entry.dwAttributes & platform::kAttrInRom) return false;
  const std::string path = entry.FullPath();
  const uint64_t qwSize = entry.qwSize;
  platform::File file;
  if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting)) return false;
  const size_t nWanted = static_cast<size_t>(std::min<uint64_t>(qwSize, kHeadBytes));
  pHead->assign(nWanted + 1, '\0');
  size_t nHave = 0;
  for (size_t done = 1; done > 0 && nHave < pHead->size(); nHave += done)
    if (!file.Read(pHead->data() + nHave, pHead->size() - nHave, &done)) return false;
  const bool bWhole = qwSize <= kHeadBytes;
  if (nHave < nWanted || (bWhole && nHave != nWanted)) return false;
  pHead->resize(nWanted);
  return true;
}

// Which files hold the same bytes as master, read side by side so that
// every file is read once; a file that cannot be read holds nothing. False
// when the master could not be read whole; else *pCRC (when given) is the
// CRC-32 of its bytes.
bool SameAsMaster(std::string_view master, const std::vector<std::string>& paths, std::vector<bool>* pSame,
                  uint32_t* pCRC) {
  std::vector<bool>& same = *pSame;
  same.assign(paths.size(), false);
  for (size_t first = 0; first < paths.size(); first += kCompareBatch) {
    const size_t last = std::min(paths.size(), first + kCompareBatch);
    platform::File masterFile;
    if (!masterFile.Open(master, platform::File::kRead, platform::File::kOpenExisting)) return false;
    std::vector<std::unique_ptr<platform::File>> files;
    for (size_t i = first; i < last; ++i) {
      auto file = std::make_unique<platform::File>();
      same[i] = file->Open(paths[i], platform::File::kRead, platform::File::kOpenExisting);
      files.push_back(std::move(file));
    }
    std::vector<char> block(kCompareBlock);
    std::vector<char> other(kCompareBlock);
    CCrc32 crc;
    size_t done = 0;
    do {
      if (!masterFile.Read(block.data(), block.size(), &done)) {
        std::fill(same.begin() + first, same.begin() + last, false);
        return false;
      }
      if (pCRC) crc.Update(block.data(), done);
      for (size_t i = first; i < last; ++i) {
        if (!same[i]) continue;
        size_t otherDone = 0;
        // A short read of the same length as the master's is fine: both
        // files end there, which the next round confirms.
        same[i] = files[i - first]->Read(other.data(), done ? done : 1, &otherDone) && otherDone == done &&
                  std::memcmp(block.data(), other.data(), done) == 0;
      }
      CSystem::KeepAwake();
    } while (done > 0);
    if (pCRC) *pCRC = crc.Value();
  }
  return true;
}

// Whether what a name reaches now is the file the scan listed under it.
bool IsListedFile(const DupFileEntry& entry, const platform::FindData& now) {
  if (now.dwFileAttributes & platform::kAttrDirectory) return false;
  return !entry.identity.IsKnown() || now.identity == entry.identity;
}

}  // namespace

std::string DupFileEntry::FullPath() const { return CFSUtil::JoinPath(strFolder, strName); }

DupFinderFilters DupFinderFilters::FromSettings(const DuplicateFinderSettings& s) {
  DupFinderFilters f;
  // A negative minimum from the registry means no minimum.
  f.dwMinFileSizeToCheck = s.nMinSize < 0 ? 0 : static_cast<uint32_t>(s.nMinSize);
  f.bStrictNameComparison = s.dwMatchNames;
  f.bCRCCheck = s.dwCRC;
  f.bSkipRAM = s.dwSkipRAM;
  f.bSkipStorageCards = s.dwSkipStorage;
  f.bSkipReadOnlyFiles = s.dwSkipReadOnly;
  f.bSkipSystemFiles = s.dwSkipSystem;
  f.bSkipHiddenFiles = s.dwSkipHidden;
  f.bSkipROMFiles = s.dwSkipROM;
  return f;
}

bool CFSDupFileEnumerator::SameContent(std::string_view pathA, std::string_view pathB) {
  std::vector<bool> same;
  return SameAsMaster(pathA, {std::string(pathB)}, &same, nullptr) && same[0];
}

CFSDupFileEnumerator::DeleteCheck CFSDupFileEnumerator::CheckBeforeDelete(const DupFileEntry& kept,
                                                                          const DupFileEntry& duplicate) {
  if (CProtectedPaths().Contains(duplicate.FullPath())) return DeleteCheck::kProtected;
  platform::FindData duplicateNow;
  if (!platform::FileSystem::GetFileInfo(duplicate.FullPath(), &duplicateNow) ||
      (duplicateNow.dwFileAttributes & platform::kAttrDirectory))
    return DeleteCheck::kGone;
  if (!IsListedFile(duplicate, duplicateNow)) return DeleteCheck::kNotListed;
  platform::FindData keptNow;
  if (!platform::FileSystem::GetFileInfo(kept.FullPath(), &keptNow) || !IsListedFile(kept, keptNow))
    return DeleteCheck::kKeptChanged;
  if (platform::EqualsNoCase(kept.FullPath(), duplicate.FullPath()) ||
      (keptNow.identity.IsKnown() && keptNow.identity == duplicateNow.identity))
    return DeleteCheck::kSameFile;
  return SameContent(kept.FullPath(), duplicate.FullPath()) ? DeleteCheck::kSafe : DeleteCheck::kDiffers;
}

void CFSDupFileEnumerator::Notify(const std::string* pName, const std::string* pFolder, uint32_t dwPosition,
                                  uint32_t dwTotal, uint32_t dwEvent) {
  if (!m_pSink) return;
  m_pSink->Notify(pName ? pName->c_str() : nullptr, pFolder ? pFolder->c_str() : nullptr, dwPosition, dwTotal,
                  dwEvent, 0, 0);
}

bool CFSDupFileEnumerator::EnumItemFS(const platform::FindData& data, const std::string& folder) {
  if (m_bAbort) return false;
  CSystem::KeepAwake();
  if (data.dwFileAttributes & platform::kAttrDirectory) return true;
  const bool bOnCard = CFSUtil::IsOnMountedVolume(CFSUtil::JoinPath(folder, data.strFileName));
  if ((bOnCard && filters.bSkipStorageCards) || (!bOnCard && filters.bSkipRAM)) return true;
  ++m_dwFilesSeen;
  if (ExcludesAttributes(data.dwFileAttributes) || data.qwFileSize < filters.dwMinFileSizeToCheck) return true;
  m_entries.push_back({data.strFileName, folder, data.qwFileSize, data.dwFileAttributes, 0, data.identity});
  Notify(&m_entries.back().strName, &m_entries.back().strFolder, 0, 0, kEventCandidateFound);
  return true;
}

bool CFSDupFileEnumerator::WantsDetails(const platform::FindData& brief, const std::string&) {
  return !(brief.dwFileAttributes & platform::kAttrDirectory) && !ExcludesAttributes(brief.dwFileAttributes);
}

bool CFSDupFileEnumerator::ExcludesAttributes(uint32_t a) const {
  return (filters.bSkipROMFiles && (a & platform::kAttrRomModule)) ||
         (filters.bSkipSystemFiles && (a & platform::kAttrSystem)) ||
         (filters.bSkipReadOnlyFiles && (a & platform::kAttrReadOnly)) ||
         (filters.bSkipHiddenFiles && (a & platform::kAttrHidden));
}

void CFSDupFileEnumerator::LogFilters() const {
  LogNotice("  dwMinFileSizeToCheck  = %d", filters.dwMinFileSizeToCheck);
  LogNotice("  bStrictNameComparison = %s", BoolText(filters.bStrictNameComparison));
  LogNotice("  Skip files in RAM = %s", BoolText(filters.bSkipRAM));
  LogNotice("  Skip files on storage cards = %s", BoolText(filters.bSkipStorageCards));
  LogNotice("  Skip Read-Only files = %s", BoolText(filters.bSkipReadOnlyFiles));
  LogNotice("  Skip System files = %s", BoolText(filters.bSkipSystemFiles));
  LogNotice("  Skip Hidden files = %s", BoolText(filters.bSkipHiddenFiles));
  LogNotice("  Skip ROM files = %s", BoolText(filters.bSkipROMFiles));
}

bool CFSDupFileEnumerator::EnumDuplicateFiles(std::string_view strPath) {
  LogInfo("CFSDupFileEnumerator::EnumDuplicateFiles(strPath = '%s')...", strPath);
  LogFilters();
  m_dwFilesSeen = 0;
  m_dwDuplicates = 0;
  m_qwDuplicateBytes = 0;
  m_bAbort = false;
  m_entries.clear();
  LogNotice("  Enumerating files...");
  Notify(nullptr, nullptr, 0, 0, kEventDupCollectStart);
  CFSUtil::EnumerateFS(strPath, kAllFiles, this, true);
  Notify(nullptr, nullptr, 0, 0, kEventDupCollectEnd);
  LeaveOutSecondNames();
  const uint32_t n = static_cast<uint32_t>(m_entries.size());
  LogNotice("  %d %s found...", n, Plural(n, "file", "files"));

  if (n >= 2 && !m_bAbort) {
    const std::vector<Bucket> buckets = CandidateBuckets();
    const uint32_t dwPasses = static_cast<uint32_t>(buckets.size());
    Notify(nullptr, nullptr, 0, dwPasses, kEventDupCompareStart);
    for (uint32_t pass = 0; pass < dwPasses && !m_bAbort; ++pass) GroupBucket(buckets[pass], pass + 1, dwPasses);
  }
  if (m_dwDuplicates == 0) {
    LogNotice("  No duplicate files found...");
  } else {
    LogGroups();
  }
  Notify(nullptr, nullptr, n, n, kEventDupScanEnd);
  LogInfo("CFSDupFileEnumerator::EnumDuplicateFiles()");
  return true;
}

// Names of one folder that differ only in case are one name to the device.
// Where such a name cannot reach each of its entries by its own spelling (a
// damaged card holds two A.TXT), it reaches one of them at random, so all
// stay out; of the names of one file only the first is kept.
void CFSDupFileEnumerator::LeaveOutSecondNames() {
  std::map<std::string, std::vector<size_t>> entriesOf;
  for (size_t i = 0; i < m_entries.size(); ++i) entriesOf[platform::FoldCase(m_entries[i].FullPath())].push_back(i);
  std::vector<bool> ambiguous(m_entries.size(), false);
  for (const auto& [name, twins] : entriesOf) {
    if (twins.size() < 2) continue;
    const bool bEachReached = std::all_of(twins.begin(), twins.end(), [&](size_t i) {
      platform::FindData now;
      return platform::FileSystem::GetFileInfo(m_entries[i].FullPath(), &now) && IsListedFile(m_entries[i], now);
    });
    if (bEachReached) continue;
    LogWarning("  Path '%s' names %d files of one folder, leaving them out (check the volume)...",
               m_entries[twins.front()].FullPath(), twins.size());
    for (size_t i : twins) ambiguous[i] = true;
  }
  std::map<std::pair<uint64_t, uint64_t>, size_t> firstOf;
  std::vector<DupFileEntry> kept;
  kept.reserve(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); ++i) {
    DupFileEntry& entry = m_entries[i];
    if (ambiguous[i]) continue;
    if (entry.identity.IsKnown()) {
      const auto [it, bFirst] = firstOf.try_emplace({entry.identity.qwVolume, entry.identity.qwFile}, kept.size());
      if (!bFirst) {
        LogWarning("  File '%s' is file '%s' under another name, leaving it out...", entry.FullPath(),
                   kept[it->second].FullPath());
        continue;
      }
    }
    kept.push_back(std::move(entry));
  }
  m_entries = std::move(kept);
}

// Files of one nonzero size, and one name when names must match, are the
// only ones that can be equal; each bucket keeps walk order, and buckets
// come in the order of their first files.
std::vector<CFSDupFileEnumerator::Bucket> CFSDupFileEnumerator::CandidateBuckets() const {
  std::map<std::tuple<uint64_t, std::string>, size_t> bucketOf;
  std::vector<Bucket> buckets;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const DupFileEntry& entry = m_entries[i];
    if (entry.qwSize == 0) continue;
    const std::string name = filters.bStrictNameComparison ? platform::FoldCase(entry.strName) : std::string();
    const auto [it, bNew] = bucketOf.try_emplace({entry.qwSize, name}, buckets.size());
    if (bNew) buckets.emplace_back();
    buckets[it->second].push_back(i);
  }
  std::vector<Bucket> candidates;
  for (Bucket& bucket : buckets)
    if (bucket.size() >= 2) candidates.push_back(std::move(bucket));
  return candidates;
}

void CFSDupFileEnumerator::GroupBucket(const Bucket& bucket, uint32_t dwPass, uint32_t dwPasses) {
  const DupFileEntry& first = m_entries[bucket.front()];
  const uint32_t dwLength = static_cast<uint32_t>(bucket.size() - 1);
  Notify(&first.strName, &first.strFolder, dwPass, dwLength, kEventDupPassStart);
  if (filters.bCRCCheck) {
    GroupByContent(bucket);
  } else {
    for (size_t k = 1; k < bucket.size() && !m_bAbort; ++k) {
      const DupFileEntry& entry = m_entries[bucket[k]];
      Notify(&entry.strName, &entry.strFolder, static_cast<uint32_t>(k), dwLength, kEventDupCompareStep);
      JoinGroup(bucket.front(), bucket[k]);
    }
  }
  Notify(nullptr, nullptr, 0, 0, kEventDupPassEnd);
}

// Candidates are told apart by their first bytes, and those that share
// them are compared byte for byte with the earliest of them still without
// a group, which becomes the master of those that agree. Files no
// longer than the first bytes are read only once: equal first bytes are
// equal files.
void CFSDupFileEnumerator::GroupByContent(const Bucket& bucket) {
  const uint32_t dwLength = static_cast<uint32_t>(bucket.size() - 1);
  std::map<std::string, Bucket> byHead;
  std::vector<const std::string*> headOrder;
  for (size_t k = 0; k < bucket.size() && !m_bAbort; ++k) {
    const DupFileEntry& entry = m_entries[bucket[k]];
    if (k > 0) Notify(&entry.strName, &entry.strFolder, static_cast<uint32_t>(k), dwLength, kEventDupCompareStep);
    std::string head;
    if (!ReadHead(entry, &head)) {
      LogWarning("  File '%s' is in ROM or cannot be read, it joins no group...", entry.FullPath());
      continue;
    }
    const auto [it, bNew] = byHead.try_emplace(std::move(head));
    if (bNew) headOrder.push_back(&it->first);
    it->second.push_back(bucket[k]);
  }
  for (const std::string* pHead : headOrder) {
    const Bucket& same = byHead[*pHead];
    if (same.size() < 2 || m_bAbort) continue;
    if (m_entries[same.front()].qwSize <= kHeadBytes) {
      CCrc32 crc;
      crc.Update(pHead->data(), pHead->size());
      for (size_t k = 0; k < same.size(); ++k) {
        m_entries[same[k]].dwCRC = crc.Value();
        if (k > 0) JoinGroup(same.front(), same[k]);
      }
    } else {
      GroupByBytes(same);
    }
  }
}

// Each round, the earliest file left is read side by side with the others
// and becomes the master of those that hold its bytes; the CRC-32 of its
// bytes, taken on the way when notices are logged, is the group's.
void CFSDupFileEnumerator::GroupByBytes(const Bucket& bucket) {
  Bucket left = bucket;
  while (left.size() >= 2 && !m_bAbort) {
    const size_t nMaster = left.front();
    std::vector<std::string> others;
    for (size_t k = 1; k < left.size(); ++k) others.push_back(m_entries[left[k]].FullPath());
    // The CRC is shown in the notice log alone, so it is taken only for it.
    uint32_t dwCRC = 0;
    std::vector<bool> same;
    uint32_t* pCRC = g_AppLogSettings.dwLogNotice ? &dwCRC : nullptr;
    if (!SameAsMaster(m_entries[nMaster].FullPath(), others, &same, pCRC))
      LogWarning("  File '%s' is in ROM or cannot be read, it joins no group...", m_entries[nMaster].FullPath());
    Bucket differing;
    for (size_t k = 1; k < left.size(); ++k) {
      if (same[k - 1]) {
        m_entries[nMaster].dwCRC = m_entries[left[k]].dwCRC = dwCRC;
        JoinGroup(nMaster, left[k]);
      } else {
        differing.push_back(left[k]);
      }
    }
    left = std::move(differing);
  }
}

void CFSDupFileEnumerator::JoinGroup(size_t nMaster, size_t nMember) {
  DupFileEntry& master = m_entries[nMaster];
  DupFileEntry& member = m_entries[nMember];
  master.bDuplicate = member.bDuplicate = true;
  master.nMaster = member.nMaster = static_cast<int32_t>(nMaster);
  ++m_dwDuplicates;
  m_qwDuplicateBytes += master.qwSize;
}

void CFSDupFileEnumerator::LogGroups() const {
  LogNotice("  Duplicates found:");
  // Each master's duplicates in walk order, the masters in walk order too.
  std::map<size_t, std::vector<size_t>> duplicatesOf;
  for (size_t j = 0; j < m_entries.size(); ++j)
    if (m_entries[j].bDuplicate && !m_entries[j].IsMaster(j)) duplicatesOf[m_entries[j].nMaster].push_back(j);
  uint32_t dwCount = 0;
  for (const auto& [nMaster, duplicates] : duplicatesOf) {
    for (size_t j : duplicates) {
      const DupFileEntry& entry = m_entries[j];
      LogNotice("    File '%s' is a duplicate of file '%s' (size = %d bytes, CRC = 0x%x)...", entry.FullPath(),
                m_entries[nMaster].FullPath(), entry.qwSize, entry.dwCRC);
      ++dwCount;
    }
  }
  LogNotice("  %d %s found", dwCount, Plural(dwCount, "duplicate", "duplicates"));
}
