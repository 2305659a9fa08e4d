#include "tools/cleanup/RuleSetFolder.h"

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"
#include "tools/cleanup/FSCollect.h"
#include "tools/cleanup/RuleSetFile.h"

namespace {

constexpr int kFirstNumber = 2;

[[nodiscard]] bool Save(const CFSCollect& collect, const std::string& base) {
  LogNotice("  Saving to file '%s'...", base);
  return collect.SaveToFile(base);
}

// The rules folder's lock, taken for one change; it logs when it cannot be had.
class RulesFolderLock {
 public:
  RulesFolderLock() : m_lock(CFSCollect::GetRulesFolder()) {
    if (!m_lock.Held())
      LogError("  Could not lock the rules folder '%s' (%s)...", CFSCollect::GetRulesFolder(),
               platform::ErrorCodeText(platform::LastErrorCode()));
  }
  bool Held() const { return m_lock.Held(); }

 private:
  platform::FolderLock m_lock;
};

[[nodiscard]] bool DeleteRuleSetFile(std::string_view base) {
  const std::string path = CFSCollect::RuleSetPath(base);
  if (platform::FileSystem::DeleteFile(path)) return true;
  LogError("  Could not delete file '%s'...", path);
  return false;
}

// Another rule set (not the file ownBase) that holds name in any case.
[[nodiscard]] bool FindTakenName(std::string_view name, std::string_view ownBase, std::string* pBase) {
  for (const CRuleSetFolder::Entry& entry : CRuleSetFolder::List()) {
    if (entry.strFile == ownBase || !platform::EqualsNoCase(entry.strName, name)) continue;
    LogWarning("  A rule set named '%s' exists already (file '%s')...", entry.strName, entry.strFile);
    *pBase = entry.strFile;
    platform::SetLastErrorCode(platform::kErrorAlreadyExists);
    return true;
  }
  return false;
}

}  // namespace

std::vector<CRuleSetFolder::Entry> CRuleSetFolder::List() {
  const std::string pattern = CFSCollect::GetRulesFolder() + "*" + CRuleSetFile::kExtension;
  LogNotice("  Enumerating '%s'...", pattern);
  const size_t extension = std::string_view(CRuleSetFile::kExtension).size();
  std::vector<Entry> entries;
  platform::FindFile find;
  platform::FindData data;
  if (!find.First(pattern, &data)) return entries;
  CFSCollect collect;
  do {
    // The name must be longer than the extension or no base name is left: "a.fsc" has 5 characters
    // against 4 and gives "a".
    if ((data.dwFileAttributes & platform::kAttrDirectory) || data.strFileName.size() <= extension) continue;
    const std::string base = data.strFileName.substr(0, data.strFileName.size() - extension);
    // One object serves all files, and a file holds only the limits its flags announce, so older
    // values must go first.
    collect.ResetRuleSet();
    if (collect.LoadFromFile(base)) entries.push_back({collect.GetName(), base, collect.IsEnabled()});
  } while (find.Next(&data));
  return entries;
}

std::string CRuleSetFolder::UniqueBaseName(std::string_view name) {
  const std::string clean = CFSUtil::MakeValidFileName(name);
  std::string base = clean;
  // The number is added to the clean name, not to the last try: "Mail", "Mail2", "Mail3".
  for (int n = kFirstNumber; CFSUtil::FileExists(CFSCollect::RuleSetPath(base)); ++n)
    base = FormatText("%s%d", clean, n);
  return base;
}

bool CRuleSetFolder::SaveNew(const CFSCollect& collect, std::string* pBase, TakenName taken) {
  const RulesFolderLock lock;
  if (!lock.Held()) return false;
  if (taken == TakenName::kRefuse && FindTakenName(collect.GetName(), {}, pBase)) return false;
  *pBase = UniqueBaseName(collect.GetName());
  return Save(collect, *pBase);
}

bool CRuleSetFolder::SaveEdited(const CFSCollect& collect, std::string_view oldBaseName, std::string* pBase,
                                TakenName taken) {
  const std::string oldBase(oldBaseName);  // pBase may hold it
  const RulesFolderLock lock;
  if (!lock.Held()) return false;
  if (taken == TakenName::kRefuse && FindTakenName(collect.GetName(), oldBase, pBase)) return false;
  const std::string clean = CFSUtil::MakeValidFileName(collect.GetName());
  if (platform::EqualsNoCase(clean, oldBase)) {
    *pBase = oldBase;
    return Save(collect, oldBase);
  }
  *pBase = UniqueBaseName(clean);
  if (!Save(collect, *pBase)) return false;
  LogNotice("  File name changed from '%s' to '%s', deleting old file...", oldBase, *pBase);
  if (DeleteRuleSetFile(oldBase)) return true;
  // Two files would hold one rule set: the set stays in its old file, as
  // it was, and the old file's error is the one to tell.
  (void)DeleteRuleSetFile(*pBase);
  *pBase = oldBase;
  return false;
}

bool CRuleSetFolder::Delete(std::string_view base) {
  const RulesFolderLock lock;
  return lock.Held() && DeleteRuleSetFile(base);
}

bool CRuleSetFolder::SetEnabled(std::string_view base, bool bEnabled) {
  const RulesFolderLock lock;
  if (!lock.Held()) return false;
  CFSCollect collect;
  if (!collect.LoadFromFile(base)) return false;
  collect.SetEnabled(bEnabled);
  return collect.SaveToFile(base);
}
