#include "tools/cleanup/FSCollect.h"

#include "app/AppLog.h"
#include "app/Lifecycle.h"
#include "app/ProgressEvents.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "tools/cleanup/CollectResultList.h"
#include "tools/cleanup/ExpandTokens.h"
#include "tools/cleanup/RuleSetFile.h"

namespace {

constexpr uint32_t kAllAttributes = 0xFFFFFFFF;
constexpr uint32_t kNotCollected = 0;  // no reason
constexpr char kTokenDelimiter = '%';
constexpr const char* kAllEntries = "*.*";
constexpr const char* kRulesFolderName = "FSCRules";
constexpr size_t kReadChunk = 4096;
// Far beyond four full rule lists of long paths; a larger file is not a
// rule set and is not read into memory.
constexpr uint64_t kLargestRuleSetFile = 64ull << 20;

// The whole content of a file; false (and a warning) when it cannot be read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string* content) {
  platform::File file;
  if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting)) {
    LogWarning(" Could not open file %s", path);
    return false;
  }
  uint64_t size = 0;
  if (!file.GetSize(&size) || size > kLargestRuleSetFile) {
    LogWarning(" File %s is not a rule set file (%I64u bytes)", path, size);
    return false;
  }
  content->clear();
  char buffer[kReadChunk];
  size_t done = 0;
  do {
    if (!file.Read(buffer, sizeof(buffer), &done)) {
      LogWarning(" Could not read file %s (%s)", path, platform::ErrorCodeText(platform::LastErrorCode()));
      return false;
    }
    content->append(buffer, done);
  } while (done > 0 && content->size() <= size);
  return true;
}

// Counts the files below a folder, and the folders that could not be read,
// and stops listing a folder at its first file.
class CFileCounter : public IEnumFS {
 public:
  bool EnumItemFS(const platform::FindData& data, const std::string&) override {
    if (data.dwFileAttributes & platform::kAttrDirectory) return true;
    ++m_nFiles;
    return false;
  }
  bool WantsDetails(const platform::FindData&, const std::string&) override { return false; }
  void OnFolderNotRead(const std::string&) override { ++m_nFoldersNotRead; }
  int Files() const { return m_nFiles; }
  int FoldersNotRead() const { return m_nFoldersNotRead; }

 private:
  int m_nFiles = 0;
  int m_nFoldersNotRead = 0;
};

[[nodiscard]] bool SharesBit(uint32_t a, uint32_t b) { return (a & b) != 0; }

// The attribute filter of a rule set: no excluded bit, at least one included bit.
bool PassesAttributes(uint32_t attributes, uint32_t exclude, uint32_t include) {
  // With exclude 0x02 and include 0x20, attributes 0x21 pass, 0x22 fail on the excluded bit and
  // 0x01 fail for lack of an included one.
  return !SharesBit(attributes, exclude) && SharesBit(attributes, include);
}

bool IsBelow(const std::string& path, const std::string& base) {
  // PathMatch also accepts the base itself, so an equal path is ruled out separately.
  return CFSUtil::PathMatch(path, base, true) && !platform::EqualsNoCase(path, base);
}

}  // namespace

CFSCollect::CFSCollect() { ResetRuleSet(); }

void CFSCollect::ResetRuleSet() {
  m_ftAccessedAfter = 0;
  m_ftAccessedBefore = 0;
  m_strName = LoadStringText(kStrUnnamedRuleSet);
  // With no flag set, neither the time and size limits nor the location filter applies, whatever
  // values the fields hold.
  m_dwFlags = 0;
  // In member order these are the include masks for folders and files, then the exclude masks for
  // both, so an entry with at least one attribute bit passes.
  m_attributes = {kAllAttributes, kAllAttributes, 0, 0};
  m_qwMinSize = 0;
  m_qwMaxSize = kDefaultMaxSize;
  m_strStartFolder = kDefaultStartFolder;
  m_strGlobalMask = kDefaultMask;
  m_bIncludeSubfolders = true;
  m_bEnabled = true;
  m_bSizeOnly = false;
  m_qwTotalSize = 0;
  m_qwTotalSizeOnDisk = 0;
  m_pResults = nullptr;
  m_includeFolders.clear();
  m_excludeFolders.clear();
  m_includeFiles.clear();
  m_excludeFiles.clear();
}

bool CFSCollect::AddIncludeFolder(std::string_view name, std::string_view path, bool bIncludeFilesInSubfolders,
                                  bool bIncludeSubfolders, bool bIncludeRoot, bool bEnabled, bool bEmptyFoldersOnly,
                                  uint32_t dwReserved) {
  if (m_includeFolders.size() >= kMaxRules) {
    LogWarning("CFSCollect::AddIncludeFolder() Maximum number of include folders reached, aborting...");
    return false;
  }
  // The expansion is kept beside the original path, so the walk need not resolve tokens for every
  // entry. An unknown token leaves it empty, and the matching methods skip such a rule, though it
  // still counts towards the limit.
  m_includeFolders.push_back({bEnabled, std::string(name), std::string(path), ExpandPath(path),
                              bIncludeFilesInSubfolders, bIncludeSubfolders, bIncludeRoot, bEmptyFoldersOnly,
                              dwReserved});
  return true;
}

// Every exclude folder rule covers its root and the files below it.
bool CFSCollect::AddExcludeFolder(std::string_view name, std::string_view path, bool bIncludeSubfolders,
                                  bool bEnabled, uint32_t dwReserved) {
  if (m_excludeFolders.size() >= kMaxRules) {
    LogWarning("CFSCollect::AddExcludeFolder() Maximum number of exclude folders reached, aborting...");
    return false;
  }
  m_excludeFolders.push_back({bEnabled, std::string(name), std::string(path), ExpandPath(path), true,
                              bIncludeSubfolders, true, false, dwReserved});
  return true;
}

bool CFSCollect::AddIncludeFileRule(std::string_view name, std::string_view mask, bool bEnabled,
                                    uint32_t dwReserved) {
  if (m_includeFiles.size() >= kMaxRules) {
    LogWarning("CFSCollect::AddIncludeFileRule() Maximum number of include files reached, aborting...");
    return false;
  }
  m_includeFiles.push_back({bEnabled, std::string(name), std::string(mask), dwReserved});
  return true;
}

bool CFSCollect::AddExcludeFileRule(std::string_view name, std::string_view mask, bool bEnabled,
                                    uint32_t dwReserved) {
  if (m_excludeFiles.size() >= kMaxRules) {
    LogWarning("CFSCollect::AddExcludeFileRule() Maximum number of include files reached, aborting...");
    return false;
  }
  m_excludeFiles.push_back({bEnabled, std::string(name), std::string(mask), dwReserved});
  return true;
}

// Rule sets keep their paths as entered; what they stand for is used only
// in canonical form, so that every spelling of a folder is that folder.
std::string CFSCollect::ExpandPath(std::string_view path) {
  std::string expanded(path);
  ExpandTokens(&expanded, this, kTokenDelimiter);
  if (expanded.empty()) return expanded;
  std::string canonical;
  if (!CFSUtil::MakeCanonical(expanded, CFSUtil::Relative::kFromRoot, &canonical)) {
    LogWarning("  Path '%s' climbs above the root folder, it names nothing...", expanded);
    return "";
  }
  return canonical;
}

bool CFSCollect::ResolveToken(std::string_view token, std::string* value) {
  return m_tokens.ResolveToken(token, value);
}

platform::FileTime CFSCollect::GetAccessedAfter() const { return m_dwFlags & kAccessedAfter ? m_ftAccessedAfter : 0; }
platform::FileTime CFSCollect::GetAccessedBefore() const {
  return m_dwFlags & kAccessedBefore ? m_ftAccessedBefore : 0;
}
uint64_t CFSCollect::GetMinSize() const { return m_dwFlags & kMinSize ? m_qwMinSize : 0; }
uint64_t CFSCollect::GetMaxSize() const { return m_dwFlags & kMaxSize ? m_qwMaxSize : 0; }

void CFSCollect::CollectFiles(bool bSizeOnly, CCollectResultList* pResults) {
  LogInfo("CFSCollect::CollectFiles()...");
  m_bSizeOnly = bSizeOnly;
  // The list is borrowed and has to outlive the walk.
  m_pResults = pResults;
  m_qwTotalSize = 0;
  m_qwTotalSizeOnDisk = 0;
  m_protected = CProtectedPaths();
  // Unlike the rule paths, the start folder is expanded anew at each walk. The totals are already
  // zero if this fails.
  const std::string start = ExpandPath(m_strStartFolder);
  if (start.empty()) {
    LogNotice("  Start folder is NULL...");
    return;
  }
  CFSUtil::EnumerateFS(start, m_strGlobalMask, this, m_bIncludeSubfolders);
  LogInfo("CFSCollect::CollectFiles()");
}

bool CFSCollect::EnumItemFS(const platform::FindData& data, const std::string& folder) {
  if (Cancelled()) return false;
  CSystem::KeepAwake();
  if (m_pSink) m_pSink->Notify(data.strFileName.c_str(), folder.c_str(), 0, 0, kEventCandidateFound, 0, 0);
  const std::string path = CFSUtil::JoinPath(folder, data.strFileName);
  if (!PassesLocation(path) || m_protected.Contains(path)) return true;
  if (data.dwFileAttributes & platform::kAttrDirectory) {
    CollectFolder(data, path);
  } else {
    CollectFile(data, folder, path);
  }
  return true;
}

// A file's size and access time only matter when the file's place, name
// and attributes would collect it.
bool CFSCollect::WantsDetails(const platform::FindData& brief, const std::string& folder) {
  return !(brief.dwFileAttributes & platform::kAttrDirectory) && FileReason(brief, folder) != kNotCollected;
}

bool CFSCollect::PassesLocation(const std::string& path) const {
  const bool bOnVolume = CFSUtil::IsOnMountedVolume(path);
  // Each entry is tested against just one of the flags, depending on where it lies; with both set
  // (0x03) nothing passes.
  return bOnVolume ? !(m_dwFlags & kSkipStorageCards) : !(m_dwFlags & kSkipRAM);
}

// Only rules with bIncludeSubfolders keep folders out. CollectFile ignores that flag, so files
// below the rule's path stay out either way.
bool CFSCollect::IsExcludedFolder(const std::string& path) const {
  for (const FolderRule& rule : m_excludeFolders)
    if (rule.bEnabled && rule.bIncludeSubfolders && !rule.strExpandedPath.empty() &&
        CFSUtil::PathMatch(path, rule.strExpandedPath, true))
      return true;
  return false;
}

// The first matching rule in list order wins. IsFolderEmpty stands last in the condition because
// it walks the disk, and so runs only for a path the rule already matches.
const FolderRule* CFSCollect::RootRule(const std::string& path) const {
  for (const FolderRule& rule : m_includeFolders)
    if (rule.bEnabled && rule.bIncludeRoot && !rule.strExpandedPath.empty() &&
        platform::EqualsNoCase(path, rule.strExpandedPath) && (!rule.bEmptyFoldersOnly || IsFolderEmpty(path)))
      return &rule;
  return nullptr;
}

const FolderRule* CFSCollect::SubfolderRule(const std::string& path) const {
  for (const FolderRule& rule : m_includeFolders)
    if (rule.bEnabled && rule.bIncludeSubfolders && !rule.strExpandedPath.empty() &&
        IsBelow(path, rule.strExpandedPath) && (!rule.bEmptyFoldersOnly || IsFolderEmpty(path)))
      return &rule;
  return nullptr;
}

const FolderRule* CFSCollect::FileFolderRule(const std::string& folder) const {
  for (const FolderRule& rule : m_includeFolders) {
    // A rule for empty folders only never collects files, since a folder with files is not what it
    // is for.
    if (!rule.bEnabled || rule.bEmptyFoldersOnly || rule.strExpandedPath.empty()) continue;
    if (CFSUtil::PathMatch(folder, rule.strExpandedPath, rule.bIncludeFilesInSubfolders)) return &rule;
  }
  return nullptr;
}

void CFSCollect::CollectFolder(const platform::FindData& data, const std::string& path) {
  if (!PassesAttributes(data.dwFileAttributes, m_attributes.dwFolderExclude, m_attributes.dwFolderInclude)) return;
  if (IsExcludedFolder(path)) return;
  if (RootRule(path)) {
    AddResult(true, path, data.qwFileSize, kStrReasonRootFolder);
  } else if (SubfolderRule(path)) {
    AddResult(true, path, data.qwFileSize, kStrReasonSubFolder);
  }
}

// Reads the members and flags directly, not the getters: an unset maximum reads back as 0 there
// and would reject every file that is not empty. Limits are inclusive, so with 1000 and 2000 set,
// files of exactly 1000 and 2000 bytes pass while 999 and 2001 fail.
bool CFSCollect::PassesFileFilters(const platform::FindData& data) const {
  if ((m_dwFlags & kAccessedAfter) && data.ftLastAccessTime < m_ftAccessedAfter) return false;
  if ((m_dwFlags & kAccessedBefore) && data.ftLastAccessTime > m_ftAccessedBefore) return false;
  if ((m_dwFlags & kMinSize) && data.qwFileSize < m_qwMinSize) return false;
  return !(m_dwFlags & kMaxSize) || data.qwFileSize <= m_qwMaxSize;
}

// The pointer leads into the given vector and is valid only until that list changes.
const FileRule* CFSCollect::MatchingFileRule(const std::vector<FileRule>& rules, const std::string& name) {
  for (const FileRule& rule : rules)
    if (rule.bEnabled && CFSUtil::WildMatch(name, rule.strMask)) return &rule;
  return nullptr;
}

// The files of an excluded folder stay out whether the rule is enabled or
// not; only an enabled rule keeps its sub-folders out as items.
uint32_t CFSCollect::FileReason(const platform::FindData& data, const std::string& folder) const {
  for (const FolderRule& rule : m_excludeFolders)
    if (!rule.strExpandedPath.empty() && CFSUtil::PathMatch(folder, rule.strExpandedPath, true)) return kNotCollected;
  if (!PassesAttributes(data.dwFileAttributes, m_attributes.dwFileExclude, m_attributes.dwFileInclude))
    return kNotCollected;
  if (MatchingFileRule(m_excludeFiles, data.strFileName)) return kNotCollected;
  if (FileFolderRule(folder)) return kStrReasonFolderItem;
  return MatchingFileRule(m_includeFiles, data.strFileName) ? kStrReasonIncludeFile : kNotCollected;
}

// The date and size filters come before the file rules; as neither changes
// anything, they are asked last, of the files the rules collect.
void CFSCollect::CollectFile(const platform::FindData& data, const std::string& folder, const std::string& path) {
  const uint32_t nReason = FileReason(data, folder);
  if (nReason == kNotCollected || !PassesFileFilters(data)) return;
  AddResult(false, path, data.qwFileSize, nReason);
  m_qwTotalSize += data.qwFileSize;
  m_qwTotalSizeOnDisk += CFSUtil::GetSizeOnDisk(path, data.qwFileSize);
}

void CFSCollect::AddResult(bool bFolder, const std::string& path, uint64_t qwSize, uint32_t nReason) {
  if (m_bSizeOnly || !m_pResults) return;
  m_pResults->Add(bFolder, path, qwSize, m_strName, LoadStringText(nReason));
}

std::string CFSCollect::GetRulesFolder() {
  const std::string folder = CFSUtil::JoinPath(CFSUtil::JoinPath(ApplicationFolder(), kRulesFolderName), "");
  // The folder's creation is not checked: it usually exists already, and
  // where it cannot be made the rule-set file's own write fails and says so.
  (void)platform::FileSystem::CreateDirectory(CFSUtil::StripTrailingBackslash(folder));
  return folder;
}

std::string CFSCollect::RuleSetPath(std::string_view baseName) {
  return GetRulesFolder() + std::string(baseName) + CRuleSetFile::kExtension;
}

// The whole file is written beside the old one and put in its place at
// once, so a failed save leaves the old rule set as it was.
bool CFSCollect::SaveToFile(std::string_view baseName) const {
  const std::string path = RuleSetPath(baseName);
  const std::string bytes = CRuleSetFile::Write(*this);
  if (platform::FileSystem::WriteFileAtomically(path, bytes.data(), bytes.size())) return true;
  LogWarning("  Could not save file %s (%s)", path, platform::ErrorCodeText(platform::LastErrorCode()));
  return false;
}

// A file that is refused leaves the object as it was.
bool CFSCollect::LoadFromFile(std::string_view baseName) {
  std::string bytes;
  if (!ReadWholeFile(RuleSetPath(baseName), &bytes)) return false;
  // Reading into a copy lets fields the file does not hold keep their present values. The copy
  // also carries the cancel flag's pointer, so the move back does not lose it.
  CFSCollect loaded(*this);
  if (!CRuleSetFile::Read(bytes, baseName, &loaded)) return false;
  *this = std::move(loaded);
  return true;
}

bool CFSCollect::IsFolderEmpty(std::string_view path) {
  CFileCounter counter;
  CFSUtil::EnumerateFS(path, kAllEntries, &counter, true);
  if (counter.Files() > 0) return false;
  // A folder below that was not read may hold files.
  if (counter.FoldersNotRead() > 0) {
    LogNotice("  Folder '%s' holds folders that could not be read in full, it is not taken as empty...", path);
    return false;
  }
  LogNotice("  Folder '%s' is empty...", path);
  return true;
}
