#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/IProgressSink.h"
#include "platform/FileSystem.h"
#include "storage/IEnumFS.h"
#include "tools/cleanup/ITokenResolver.h"
#include "tools/cleanup/PathTokens.h"
#include "app/ProtectedPaths.h"

class CCollectResultList;

// A folder a rule set includes or excludes. The path may hold tokens; its
// expansion is computed when the rule is added and is not stored.
struct FolderRule {
  bool bEnabled = true;
  std::string strName;
  std::string strPath;
  std::string strExpandedPath;
  bool bIncludeFilesInSubfolders = false;
  bool bIncludeSubfolders = false;
  bool bIncludeRoot = false;
  bool bEmptyFoldersOnly = false;
  uint32_t dwReserved = 0;
};

// A wildcard mask for file names that a rule set includes or excludes.
struct FileRule {
  bool bEnabled = true;
  std::string strName;
  std::string strMask;
  uint32_t dwReserved = 0;
};

// One rule set of the file system cleanup: a start folder and a global
// mask for the walk, filters on location, attributes, access times and
// sizes, and four lists of rules. CollectFiles walks the start folder and
// adds what the rules collect to a result list, totalling the file sizes.
//
// Precedence: location and attribute filters first; enabled exclude folder
// rules beat everything (the files of an excluded folder stay out even
// when the rule is disabled); for files the date and size filters come
// next; an enabled include folder rule collects the files of its folder
// unless an enabled exclude file rule names them; without one, enabled
// exclude file rules beat enabled include file rules. Folders are
// collected only by enabled include folder rules, and the first matching
// rule gives the reason. The program's own files are never collected.
class CFSCollect : public IEnumFS, public ITokenResolver {
 public:
  enum Flags : uint32_t {
    kSkipStorageCards = 0x01,
    kSkipRAM = 0x02,
    kAccessedBefore = 0x04,
    kAccessedAfter = 0x08,
    kMinSize = 0x10,
    kMaxSize = 0x20,
  };
  static constexpr uint32_t kAllFlags = 0x3F;
  static constexpr size_t kMaxRules = 10001;  // per list
  static constexpr uint64_t kDefaultMaxSize = 0xFFFFFFFF;
  static constexpr const char* kDefaultStartFolder = "\\";
  static constexpr const char* kDefaultMask = "*.*";

  CFSCollect();

  // Every field back to its default and the rule lists emptied; the cancel
  // flag stays.
  void ResetRuleSet();

  // Append a rule; false (and a warning) when the list is full.
  [[nodiscard]] bool AddIncludeFolder(std::string_view name, std::string_view path, bool bIncludeFilesInSubfolders,
                                      bool bIncludeSubfolders, bool bIncludeRoot, bool bEnabled, bool bEmptyFoldersOnly,
                                      uint32_t dwReserved);
  [[nodiscard]] bool AddExcludeFolder(std::string_view name, std::string_view path, bool bIncludeSubfolders,
                                      bool bEnabled, uint32_t dwReserved);
  [[nodiscard]] bool AddIncludeFileRule(std::string_view name, std::string_view mask, bool bEnabled,
                                        uint32_t dwReserved);
  [[nodiscard]] bool AddExcludeFileRule(std::string_view name, std::string_view mask, bool bEnabled,
                                        uint32_t dwReserved);

  // The path with its %tokens% expanded, in canonical form; empty when a
  // token cannot be expanded or the path climbs above the root.
  std::string ExpandPath(std::string_view path);
  [[nodiscard]] bool ResolveToken(std::string_view token, std::string* value) override;

  // Walks the start folder. bSizeOnly totals the sizes without adding
  // results; pResults may be null.
  void CollectFiles(bool bSizeOnly, CCollectResultList* pResults);
  [[nodiscard]] bool EnumItemFS(const platform::FindData& data, const std::string& folder) override;
  bool WantsDetails(const platform::FindData& brief, const std::string& folder) override;

  // Whether no file lies anywhere below the folder, every folder below it
  // read in full.
  static bool IsFolderEmpty(std::string_view path);

  // Rule-set files: "<rules folder><base name>.fsc". Saving replaces the
  // file at once or leaves it as it was; loading replaces the fields the
  // file holds and the four lists (reset the object first).
  [[nodiscard]] bool SaveToFile(std::string_view baseName) const;
  [[nodiscard]] bool LoadFromFile(std::string_view baseName);
  // The application folder's "FSCRules\", created when missing.
  static std::string GetRulesFolder();
  static std::string RuleSetPath(std::string_view baseName);

  // A walk stops at its next entry once this flag is set. The flag stays
  // the caller's; a reset does not clear it.
  void SetCancelFlag(const std::atomic<bool>* pCancel) { m_pCancel = pCancel; }
  // Told of every entry a walk meets (kEventCandidateFound), on the
  // walking thread; may be null. Like the flag, it stays through a reset.
  void SetSink(IProgressSink* pSink) { m_pSink = pSink; }

  const std::string& GetName() const { return m_strName; }
  void SetName(std::string_view name) { m_strName = name; }
  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
  const std::string& GetStartFolder() const { return m_strStartFolder; }
  void SetStartFolder(std::string_view folder) { m_strStartFolder = folder; }
  const std::string& GetGlobalMask() const { return m_strGlobalMask; }
  void SetGlobalMask(std::string_view mask) { m_strGlobalMask = mask; }
  bool GetIncludeSubfolders() const { return m_bIncludeSubfolders; }
  void SetIncludeSubfolders(bool bInclude) { m_bIncludeSubfolders = bInclude; }
  uint32_t GetFlags() const { return m_dwFlags; }
  void SetFlags(uint32_t dwFlags) { m_dwFlags = dwFlags; }
  // Limits read back as 0 while their flag is clear.
  platform::FileTime GetAccessedAfter() const;
  void SetAccessedAfter(platform::FileTime time) { m_ftAccessedAfter = time; }
  platform::FileTime GetAccessedBefore() const;
  void SetAccessedBefore(platform::FileTime time) { m_ftAccessedBefore = time; }
  uint64_t GetMinSize() const;
  void SetMinSize(uint64_t size) { m_qwMinSize = size; }
  uint64_t GetMaxSize() const;
  void SetMaxSize(uint64_t size) { m_qwMaxSize = size; }

  struct AttributeMasks {
    uint32_t dwFolderInclude;
    uint32_t dwFileInclude;
    uint32_t dwFolderExclude;
    uint32_t dwFileExclude;
  };
  const AttributeMasks& GetAttributeMasks() const { return m_attributes; }
  void SetAttributeMasks(const AttributeMasks& masks) { m_attributes = masks; }

  uint64_t GetTotalSize() const { return m_qwTotalSize; }
  uint64_t GetTotalSizeOnDisk() const { return m_qwTotalSizeOnDisk; }

  std::vector<FolderRule>& IncludeFolders() { return m_includeFolders; }
  std::vector<FolderRule>& ExcludeFolders() { return m_excludeFolders; }
  std::vector<FileRule>& IncludeFiles() { return m_includeFiles; }
  std::vector<FileRule>& ExcludeFiles() { return m_excludeFiles; }
  const std::vector<FolderRule>& IncludeFolders() const { return m_includeFolders; }
  const std::vector<FolderRule>& ExcludeFolders() const { return m_excludeFolders; }
  const std::vector<FileRule>& IncludeFiles() const { return m_includeFiles; }
  const std::vector<FileRule>& ExcludeFiles() const { return m_excludeFiles; }

 private:
  bool Cancelled() const { return m_pCancel && m_pCancel->load(); }
  bool PassesLocation(const std::string& path) const;
  bool IsExcludedFolder(const std::string& path) const;
  const FolderRule* RootRule(const std::string& path) const;
  const FolderRule* SubfolderRule(const std::string& path) const;
  const FolderRule* FileFolderRule(const std::string& folder) const;
  bool PassesFileFilters(const platform::FindData& data) const;
  static const FileRule* MatchingFileRule(const std::vector<FileRule>& rules, const std::string& name);
  // The reason the file rules, the folder rules and the attributes collect
  // a file for; 0 when they do not.
  uint32_t FileReason(const platform::FindData& data, const std::string& folder) const;
  void CollectFolder(const platform::FindData& data, const std::string& path);
  void CollectFile(const platform::FindData& data, const std::string& folder, const std::string& path);
  void AddResult(bool bFolder, const std::string& path, uint64_t qwSize, uint32_t nReason);

  platform::FileTime m_ftAccessedAfter = 0;
  platform::FileTime m_ftAccessedBefore = 0;
  std::string m_strName;
  uint32_t m_dwFlags = 0;
  AttributeMasks m_attributes{};
  uint64_t m_qwMinSize = 0;
  uint64_t m_qwMaxSize = kDefaultMaxSize;
  std::string m_strStartFolder;
  std::string m_strGlobalMask;
  bool m_bIncludeSubfolders = true;
  const std::atomic<bool>* m_pCancel = nullptr;
  IProgressSink* m_pSink = nullptr;  // not owned
  bool m_bEnabled = true;
  bool m_bSizeOnly = false;
  uint64_t m_qwTotalSize = 0;
  uint64_t m_qwTotalSizeOnDisk = 0;
  CCollectResultList* m_pResults = nullptr;
  CProtectedPaths m_protected;
  CPathTokens m_tokens;
  std::vector<FolderRule> m_includeFolders;
  std::vector<FolderRule> m_excludeFolders;
  std::vector<FileRule> m_includeFiles;
  std::vector<FileRule> m_excludeFiles;
};
